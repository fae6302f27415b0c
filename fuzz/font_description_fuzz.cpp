// Font description files: the input is parsed as XML and read as a description of a
// folder holding two real faces, then faces are looked up with style words taken from
// the input and a few glyphs drawn from what was found.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/VirtualFileMan.h"
#include "io/XmlNode.h"
#include "io/XmlParser.h"
#include "platform/text/FaceEntry.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/Glyph.h"
#include "platform/text/SizedFont.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace Korvane;

// A scratch folder holding two DejaVu faces, made once. Descriptions name font files
// relative to it; the working folder stays where libFuzzer keeps its corpus.
const std::u16string& FontFolder()
{
    static const std::u16string folder = []
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvelle-font-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSerif.ttf"})
            std::filesystem::copy_file(std::filesystem::path("/usr/share/fonts/truetype/dejavu") /
                                           name,
                                       std::filesystem::path(pattern) / name);
        return Strings::FromUtf8(pattern);
    }();
    return folder;
}

void Exercise(Text::FontManager& fonts, std::u16string_view style, std::u16string_view family)
{
    Text::FontFace* face = fonts.FindFace(style, family);
    if (!face)
        return;
    Text::FontTransform transform;
    auto sized = fonts.CreateSizedFont(Text::FontSize{14, 14}, transform, *face);
    face->Release();
    for (char32_t code : {U'A', U'\u2983', U'\U0010FFFD'})
        sized->GetGlyph(code, true)->Render();
    sized->GetKerning(U'A', U'V');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The file names in a description are used as paths below the folder: stay inside it.
    if (bytes.find("..") != std::string::npos)
        return 0;
    const std::u16string text = Strings::FromUtf8(bytes);

    Core::VirtualFileMan files;
    Text::FontManager fonts(files);
    Collections::KeyValues settings("Fonts");
    try
    {
        fonts.Initialise(settings);
        IO::XmlParser parser(text);
        IO::XmlNode* nodes = parser.ParseNodes();
        std::unique_ptr<IO::XmlNode, void (*)(IO::XmlNode*)> owned(nodes, IO::XmlNode::DeleteList);
        for (IO::XmlNode* node = nodes; node; node = node->GetNext())
            fonts.ReadDescription(*node, FontFolder());
    }
    catch (Debug::Exception* exception)
    {
        delete exception;
    }

    // Every family listed, with its own style and a few others.
    try
    {
        for (const auto& entry : fonts.GetEntries())
            for (std::u16string_view style :
                 {std::u16string_view(entry->GetStyle()), std::u16string_view(u""),
                  std::u16string_view(u"Bold italic")})
                Exercise(fonts, style, entry->GetFamily());
        Exercise(fonts, u"", u"");
    }
    catch (Debug::Exception* exception)
    {
        delete exception;
    }
    return 0;
}
