#pragma once
// Shared pieces of the GUI tests: a scratch working folder with a file manager and a
// desktop, UTF-16 style sheets written from UTF-8 text, layouts loaded from XML text,
// real input nodes feeding the desktop's mouse buttons, and a listener that records the
// GUI events it receives.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/events/Listener.h"
#include "core/strings/String.h"
#include "gui/layouts/LayoutLoader.h"
#include "gui/surfaces/Desktop.h"
#include "io/IFile.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "platform/input/KeyRecord.h"
#include "platform/input/builder/Port.h"
#include "platform/input/keys/Normal.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Skein::Tests
{

using Korvane::Strings::FromUtf8;
using Korvane::Strings::ToUtf8;

// Runs `action` and returns the thrown engine exception (null, with a failure, if none).
template <typename Action> std::unique_ptr<Korvane::Debug::Exception> Thrown(Action&& action)
{
    try
    {
        action();
    }
    catch (Korvane::Debug::Exception* thrown)
    {
        return std::unique_ptr<Korvane::Debug::Exception>(thrown);
    }
    ADD_FAILURE() << "nothing thrown";
    return nullptr;
}

// The innermost message of an exception chain.
inline std::string Innermost(const Korvane::Debug::Exception* exception)
{
    while (exception && exception->Inner())
        exception = exception->Inner();
    return exception ? ToUtf8(exception->GetMessage()) : std::string();
}

// UTF-16LE with a byte-order mark.
inline std::string Utf16File(const std::string& utf8)
{
    std::u16string text = FromUtf8(utf8);
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text)
    {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

// An uncompressed 32-bit Targa file of `width` × `height` pixels 0xAARRGGBB, top row first.
inline std::string TargaFile(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 32;
    bytes[17] = char(0x28); // 8 alpha bits, top-left origin
    for (std::uint32_t pixel : pixels)
        for (int shift : {0, 8, 16, 24})
            bytes.push_back(char((pixel >> shift) & 0xFF));
    return bytes;
}

// Records the GUI events a desktop delivers: "<sender name>:<type>".
class EventRecorder : public Korvane::Events::SmartListener
{
public:
    ~EventRecorder() override { Disconnect(nullptr); }
    void Invoke(Korvane::Events::Event*, Korvane::Collections::KeyValues* payload) override
    {
        auto* sender = static_cast<Surfaces::Surface*>(payload->GetPtr("SenderSurface"));
        received.push_back(ToUtf8(sender->GetName()) + ":" +
                           ToUtf8(payload->GetWString("Type", u"")));
        if (onEvent)
            onEvent(payload);
    }
    std::vector<std::string> received;
    std::function<void(Korvane::Collections::KeyValues*)> onEvent;
};

class GuiTest : public Korvane::Tests::ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        desktop = std::make_unique<Surfaces::Desktop>(&files, nullptr);
        desktop->SetSize(200, 100);
        Korvane::Input::Builder::Connect(buttons.Output(), desktop->ButtonInput());
    }

    void TearDown() override
    {
        desktop.reset();
        ScratchFolder::TearDown();
    }

    void WriteStyle(const std::string& path, const std::string& text)
    {
        WriteHostFile(path, Utf16File(text));
    }

    // Loads style text into the desktop through a file.
    void Style(const std::string& text)
    {
        WriteStyle("style.cps", text);
        desktop->LoadStyle(u"./style.cps");
    }

    // Loads the first element of an XML text as a layout under `parent` (the desktop).
    Surfaces::Surface* Layout(const std::string& xml, Surfaces::Surface* parent = nullptr)
    {
        WriteHostFile("layout.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + xml);
        std::unique_ptr<Korvane::IO::IFile> file =
            files.Open(u"./layout.xml", Korvane::IO::OpenFlags::Read);
        Korvane::IO::XmlDocument document(*file);
        return Layouts::LayoutLoader::Load(document.GetRootElement(),
                                           parent ? parent : desktop.get());
    }

    void Button(int index, std::uint8_t transition)
    {
        Korvane::Input::KeyRecord record;
        record.code = std::uint16_t(index);
        record.transition = transition;
        buttons.Accept(buttons.Input(), &record);
    }
    void Press(int index = 0) { Button(index, Korvane::Input::KeyState::Pressed); }
    void Release(int index = 0) { Button(index, Korvane::Input::KeyState::Released); }

    // One GUI frame with the cursor at (x, y).
    void Frame(float x, float y, std::uint32_t elapsed = 16)
    {
        desktop->SetCursor(x, y);
        desktop->FrameUpdate(elapsed);
    }

    std::uint32_t Pixel(int x, int y) const { return desktop->GetPicture().At(x, y); }

    Korvane::Core::VirtualFileMan files;
    Korvane::Input::Keys::Normal buttons;
    std::unique_ptr<Surfaces::Desktop> desktop;
};

} // namespace Skein::Tests
