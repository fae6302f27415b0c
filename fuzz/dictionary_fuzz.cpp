// Language and dictionary files: the input is parsed as XML and read both as a language
// file and as a dictionary file; keys seen in the input are then looked up.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "io/XmlParser.h"
#include "platform/text/DictionaryGroup.h"
#include "platform/text/LanguageInfo.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace Korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text =
        Strings::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        IO::XmlParser parser(text);
        IO::XmlNode* nodes = parser.ParseNodes();
        std::unique_ptr<IO::XmlNode, void (*)(IO::XmlNode*)> owned(nodes, IO::XmlNode::DeleteList);
        Text::DictionaryGroup group(u"Menus");
        for (IO::XmlNode* node = nodes; node; node = node->GetNext())
        {
            const auto language = Text::LanguageInfo::Read(*node);
            for (const auto& dictionary : language->dictionaries)
                for (const auto& file : dictionary.files)
                    group.Find(file);
            group.ReadEntries(*node);
        }
        // Look up every attribute value as a key, and a key built from the first ones.
        std::u16string joined;
        for (IO::XmlNode* node = nodes; node; node = node->GetFirstChild())
            for (auto* attribute = node->GetFirstAttribute(); attribute;
                 attribute = attribute->GetNext())
            {
                group.Find(attribute->GetValue());
                joined += attribute->GetValue() + u"/";
                group.Find(joined);
            }
    }
    catch (Debug::Exception* exception)
    {
        delete exception;
    }
    return 0;
}
