// "AddSurface" and "RemoveSurface" values from arbitrary text in the settings notation
// (UTF-16 code units), handled as the screen-text menu handles them on a small desktop:
// the surface must either be built, fade in, lay out, draw and fade out again, or be
// refused with an engine exception that leaves nothing behind.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Window.h"
#include "toolbox/entities/common/SurfaceDescription.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>

using Korvane::Collections::KeyValues;
namespace Description = Toolbox::Entities::Common::SurfaceDescription;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 14)
        return 0;
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    std::unique_ptr<KeyValues> values(KeyValues::ParseText(text, true));
    if (!values)
        return 0;

    Skein::Surfaces::Desktop desktop(nullptr, nullptr);
    desktop.SetSize(64, 48);
    auto* root = Skein::Surfaces::Surface::Create<Skein::Surfaces::Window>(&desktop);
    root->SetPixelPlace(0, 0, 64, 48);
    Skein::Surfaces::Surface* content = root->GetContent();

    if (std::optional<Description::Addition> addition = Description::ReadAddition(*values))
    {
        Skein::Surfaces::Surface* made = nullptr;
        try
        {
            made = Description::Build(*addition->surface, content);
        }
        catch (Korvane::Debug::Exception* error)
        {
            delete error;
            if (!content->GetChildren().empty())
                std::abort(); // a refused description must leave nothing behind
            return 0;
        }
        if (!made || made->GetParent() != content)
            std::abort();
        Description::FadeIn(*made, addition->fade);
        if (addition->fade <= 0 && made->GetOpacity() != 255)
            std::abort(); // a fade of 0 shows at once
        desktop.SetCursor(10, 10);
        desktop.FrameUpdate(16);
        desktop.Draw();
        Description::FadeOut(*made, addition->fade);
        desktop.FrameUpdate(std::uint32_t(std::min(addition->fade, 100000)) + 1);
        if (addition->fade <= 100000 && !Description::HasFadedOut(*made))
            std::abort(); // the fade ends on time
        delete made;
        desktop.FrameUpdate(16);
        desktop.Draw();
    }
    if (std::optional<Description::Removal> removal = Description::ReadRemoval(*values))
    {
        if (removal->id.empty() || removal->fade < 0)
            std::abort();
        content->FindByName(removal->id);
    }
    return 0;
}
