#pragma once
// The widget tests' desktop: GuiTest's, with the DejaVu faces of the golden scene behind
// a real font manager, typed characters and keys fed through real input nodes, and the
// events of the desktop recorded.

#include "GoldenScene.h"
#include "GuiTestSupport.h"

namespace Skein::Tests
{

class WidgetTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Golden::PrepareFolder();
        fonts = std::make_unique<Korvane::Text::FontManager>(files);
        fonts->LoadFolder(u"./fonts");
        desktop = std::make_unique<Surfaces::Desktop>(&files, fonts.get());
        desktop->SetSize(200, 100);
        Korvane::Input::Builder::Connect(buttons.Output(), desktop->ButtonInput());
        Korvane::Input::Builder::Connect(characters.Output(), desktop->CharacterInput());
        Korvane::Input::Builder::Connect(keys.Output(), desktop->KeyInput());
        desktop->AddListener(&recorder, nullptr, u"");
    }
    void TearDown() override
    {
        desktop->RemoveListener(&recorder, nullptr, u"");
        desktop.reset();
        fonts.reset();
        GuiTest::TearDown();
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(recorder.received);
        return taken;
    }
    // Only the events whose type is one of `types`.
    std::vector<std::string> Take(std::initializer_list<std::string> types)
    {
        std::vector<std::string> kept;
        for (const std::string& event : Take())
            for (const std::string& type : types)
                if (event.size() > type.size() &&
                    event.compare(event.size() - type.size(), type.size(), type) == 0 &&
                    event[event.size() - type.size() - 1] == ':')
                    kept.push_back(event);
        return kept;
    }

    void Type(std::u16string_view text)
    {
        for (char16_t unit : text)
        {
            Korvane::Input::KeyRecord record{std::uint16_t(unit), Korvane::Input::KeyState::Pressed,
                                             nullptr};
            characters.Accept(characters.Input(), &record);
        }
    }

    // A key (virtual-key code) going down or up on the keyboard's key node.
    void KeyChange(std::uint16_t virtualKey, bool down)
    {
        Korvane::Input::KeyRecord record{
            virtualKey,
            down ? Korvane::Input::KeyState::Pressed : Korvane::Input::KeyState::Released, nullptr};
        keys.Accept(keys.Input(), &record);
    }
    // A key pressed and released, with Shift (16) or Control (17) held around it.
    void Key(std::uint16_t virtualKey, std::uint16_t modifier = 0)
    {
        if (modifier)
            KeyChange(modifier, true);
        KeyChange(virtualKey, true);
        KeyChange(virtualKey, false);
        if (modifier)
            KeyChange(modifier, false);
    }

    // A click (press in one frame, release in the next) at (x, y).
    void Click(float x, float y)
    {
        Frame(x, y);
        Press();
        Frame(x, y);
        Release();
        Frame(x, y);
    }

    // How many pixels of the rectangle differ from `colour`.
    int PixelsNot(std::uint32_t colour, int left, int top, int width, int height) const
    {
        int count = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                count += Pixel(x, y) != colour;
        return count;
    }

    using Events = std::vector<std::string>;
    std::unique_ptr<Korvane::Text::FontManager> fonts;
    Korvane::Input::Keys::Normal characters;
    Korvane::Input::Keys::Normal keys;
    EventRecorder recorder;
};

} // namespace Skein::Tests
