// The style-sheet reader on arbitrary bytes: decoding and reading must fail with an
// engine exception or give rules that can be matched against a small surface tree and
// applied to it, without reading past the text, recursing without bound or touching
// memory it does not own. The bytes are read twice: as a file (byte-order mark and all)
// and, after a little-endian mark, as text, so the parser sees every byte pattern.

#include "core/debug/Exception.h"
#include "gui/styles/StyleSheet.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"

#include <cstdint>
#include <vector>

namespace
{

void ReadAndApply(const std::vector<std::uint8_t>& bytes)
{
    Skein::Surfaces::Desktop desktop(nullptr, nullptr);
    desktop.SetSize(64, 48);
    auto* window = Skein::Surfaces::Surface::Create<Skein::Surfaces::Surface>(&desktop, u"win",
                                                                              u"Window Main");
    auto* button = Skein::Surfaces::Surface::Create<Skein::Surfaces::Active>(window, u"ok",
                                                                             u"Button CloseButton");
    button->AddAdjective(u"Hover");
    try
    {
        std::u16string text = Skein::Styles::StyleSheet::Decode(bytes.data(), bytes.size());
        desktop.GetStyle().LoadText(text);
    }
    catch (Korvane::Debug::Exception* error)
    {
        delete error;
        return;
    }
    try
    {
        desktop.Restyle();
        button->AddAdjective(u"Dragged");
        desktop.FrameUpdate(16);
        desktop.FrameUpdate(1000);
        desktop.Draw();
    }
    catch (Korvane::Debug::Exception* error)
    {
        // Properties may name images, which this desktop cannot load: not a reader fault.
        delete error;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    ReadAndApply(std::vector<std::uint8_t>(data, data + size));
    std::vector<std::uint8_t> marked{0xFF, 0xFE};
    marked.insert(marked.end(), data, data + size);
    ReadAndApply(marked);
    return 0;
}
