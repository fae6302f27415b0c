// The game folder the content build wrote, as the shipped game reads it: every text key a
// layout, a scene, a thoughts file or the program's code names is in both dictionaries;
// the four scenes of the game (with the sky box they stand in front of) use every entity
// type the engine and the game register; the voice lines are heard and spoken at a human
// pace; and no sound of the folder reaches full scale (a clipped sample).

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "game/entities/GameEntities.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlAttribute.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/audio/SoundParcer.h"
#include "platform/text/LanguageDictionary.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <typeindex>

namespace
{

namespace fs = std::filesystem;
using Korvane::IO::XmlNode;
using Korvane::Strings::FromUtf8;
using Korvane::Strings::ToUtf8;

const fs::path GameFolder = fs::path(CORVELLE_BINARY_DIR) / "game";
const fs::path SourceFolder = CORVELLE_SOURCE_DIR;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Is(const XmlNode& node, std::u16string_view name)
{
    return !node.GetTextView() && node.GetName().View() == name;
}

// The files of a folder below the game folder whose names end in `extension`, as the
// game names them ("./data/...").
std::vector<std::string> GameFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(GameFolder / folder))
        if (entry.is_regular_file() && entry.path().string().ends_with(extension))
            found.push_back("./" + fs::relative(entry.path(), GameFolder).generic_string());
    std::sort(found.begin(), found.end());
    return found;
}

class ShippedContent : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        previous = new fs::path(fs::current_path());
        fs::current_path(GameFolder);
        files = new Korvane::Core::VirtualFileMan;
    }
    static void TearDownTestSuite()
    {
        fs::current_path(*previous);
        delete previous;
        delete files;
    }

    static std::unique_ptr<Korvane::IO::XmlDocument> Read(const std::string& path)
    {
        auto file = files->Open(FromUtf8(path), Korvane::IO::OpenFlags::Read);
        return std::make_unique<Korvane::IO::XmlDocument>(*file);
    }

    // The PCM samples of a sound file as the engine decodes it, scaled to -1..1.
    static std::vector<float> Decode(const std::string& path, int& rate, int& channels)
    {
        Korvane::Audio::SoundParcer reader(files);
        reader.OpenPath(FromUtf8(path));
        rate = reader.GetSampleRate();
        channels = reader.GetChannels();
        std::unique_ptr<std::uint8_t[]> data;
        std::int32_t bytes = reader.ReadRest(data);
        std::vector<float> samples;
        if (reader.GetBitsPerSample() == 16)
            for (std::int32_t i = 0; i + 1 < bytes; i += 2)
                samples.push_back(float(std::int16_t(data[i] | (data[i + 1] << 8))) / 32768.0f);
        else
            for (std::int32_t i = 0; i < bytes; ++i)
                samples.push_back((float(data[i]) - 128.0f) / 128.0f);
        reader.Close();
        return samples;
    }

    static inline fs::path* previous = nullptr;
    static inline Korvane::Core::VirtualFileMan* files = nullptr;
};

// Dictionary keys: "#Folder/.../name" in any XML file of the data folder (layouts,
// scenes, thoughts, the values of triggers) and u"#..." literals in the program's code.
TEST_F(ShippedContent, EveryTextKeyInLayoutsScenesAndCodeIsInEnglishAndGerman)
{
    std::map<std::string, std::string> keys; // key -> where it was first seen
    const std::regex dataKey("#([A-Z][A-Za-z0-9]*(?:/[A-Za-z0-9_]+)+)");
    for (const std::string& path : GameFiles("data", ".xml"))
    {
        std::string text = ReadText(GameFolder / path.substr(2));
        for (std::sregex_iterator it(text.begin(), text.end(), dataKey), end; it != end; ++it)
            keys.emplace((*it)[1].str(), path);
    }
    std::size_t fromData = keys.size();
    // Whole keys only: a literal the code extends ("#Menu/Settings/Quality" + level) is
    // no key of its own.
    const std::regex codeKey("u\"#([A-Z][A-Za-z0-9]*(?:/[A-Za-z0-9_]+)+)\"(?!\\s*\\+)");
    for (const char* room : {"game", "toolbox", "gui", "tools/nfview"})
        for (const auto& entry : fs::recursive_directory_iterator(SourceFolder / room))
        {
            std::string name = entry.path().string();
            if (!entry.is_regular_file() || !(name.ends_with(".cpp") || name.ends_with(".h")))
                continue;
            std::string text = ReadText(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), codeKey), end; it != end; ++it)
                keys.emplace((*it)[1].str(), fs::relative(entry.path(), SourceFolder).string());
        }
    ASSERT_GT(fromData, 40u) << "the walk found too few keys to be looking at the game's data";
    ASSERT_GT(keys.size(), fromData) << "no key found in the code";

    Korvane::Collections::KeyValues settings("Language");
    Korvane::Text::LanguageDictionary dictionary(*files);
    dictionary.Initialise(settings);
    for (const char16_t* language : {u"English", u"German"})
    {
        dictionary.SelectLanguage(language);
        dictionary.LoadGroup(u"Menus");
        dictionary.LoadGroup(u"Game");
        for (const auto& [key, where] : keys)
        {
            std::optional<std::u16string> text = dictionary.Translate(FromUtf8(key));
            EXPECT_TRUE(text && !text->empty() && *text != u"## String Not Found ##")
                << ToUtf8(language) << " lacks \"" << key << "\" (named in " << where << ")";
        }
    }
}

// The game's scenes are the four of its sequence and the sky boxes they stand in front
// of; together they use every entity type of the engine and the game.
TEST_F(ShippedContent, TheShippedScenesUseEveryEntityType)
{
    // The engine's and the game's own types; a test program registers types of its own.
    std::set<std::type_index> shipped;
    for (const std::type_info* type : Toolbox::Entities::Common::CommonEntities::Link())
        shipped.insert(*type);
    for (const std::type_info* type : Corvel::Worlds::GameEntities::Link())
        shipped.insert(*type);
    std::vector<std::string> scenes{"./data/nightfold/Nightfold.xml", "./data/kitchen/StartupKitchen.xml",
                                    "./data/kitchen/Kitchen.xml", "./data/kitchen/ClosedownKitchen.xml"};
    std::set<std::string> used;
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        auto document = Read(scenes[i]);
        const XmlNode* root = document->GetRootElement();
        ASSERT_NE(root, nullptr) << scenes[i];
        if (const XmlNode* meta = root->Find(u"Meta"))
            if (const XmlNode* background = meta->Find(u"Background"))
                if (const XmlNode* sky = background->Find(u"SkyBox"))
                    if (const std::u16string* path = sky->GetAttribute(u"path"))
                        if (std::find(scenes.begin(), scenes.end(), ToUtf8(*path)) == scenes.end())
                            scenes.push_back(ToUtf8(*path));
        const XmlNode* entities = root->Find(u"Entities");
        for (const XmlNode* node = entities ? entities->GetFirstChild() : nullptr; node; node = node->GetNext())
            if (Is(*node, u"Entity"))
                if (const std::u16string* type = node->GetAttribute(u"type"))
                {
                    used.insert(ToUtf8(*type));
                    EXPECT_NE(Toolbox::Entities::Base::Technical::EntityFactoryRegistry::Find(*type), nullptr)
                        << scenes[i] << " uses the unknown type " << ToUtf8(*type);
                }
    }
    EXPECT_GT(scenes.size(), 4u) << "the night kitchen's sky box was not found";
    int types = 0;
    for (const std::u16string& type : Toolbox::Entities::Base::Technical::EntityFactoryRegistry::GetTypeNames())
    {
        std::unique_ptr<Toolbox::Entities::Base::IEntity> entity(
            Toolbox::Entities::Base::Technical::EntityFactoryRegistry::Create(type));
        if (!shipped.count(typeid(*entity)))
            continue;
        ++types;
        EXPECT_TRUE(used.count(ToUtf8(type))) << "no shipped scene uses " << ToUtf8(type);
    }
    EXPECT_EQ(types, int(shipped.size())) << "a type of the engine or the game has no factory";
}

// Every voice line of the thoughts is heard (a loud enough voice, not silence or a
// click) and spoken at a pace a listener can follow: 0.25 to 1.2 seconds per word of
// its English subtitle.
TEST_F(ShippedContent, VoiceLinesAreAudibleAndSpokenAtAHumanPace)
{
    std::map<std::string, std::string> english;
    {
        auto document = Read("./language/english/Thoughts.xml");
        std::vector<std::pair<const XmlNode*, std::string>> pending{{document->GetRootElement(), ""}};
        while (!pending.empty())
        {
            auto [node, prefix] = pending.back();
            pending.pop_back();
            for (const XmlNode* child = node->GetFirstChild(); child; child = child->GetNext())
            {
                if (child->GetTextView())
                    continue;
                const std::u16string* name = child->GetAttribute(u"name");
                if (Is(*child, u"Folder") && name)
                    pending.push_back({child, prefix + ToUtf8(*name) + "/"});
                else if (const std::u16string* value = child->GetAttribute(u"value"); value && name)
                    english[prefix + ToUtf8(*name)] = ToUtf8(*value);
            }
        }
    }
    auto thoughts = Read("./data/kitchen/aurel/AurelThoughts.xml");
    int lines = 0;
    for (const XmlNode* thought = thoughts->GetRootElement()->GetFirstChild(); thought; thought = thought->GetNext())
    {
        const XmlNode* sound = Is(*thought, u"Thought") ? thought->Find(u"Sound") : nullptr;
        if (!sound)
            continue;
        std::string path = ToUtf8(*sound->GetAttribute(u"file"));
        std::string key = ToUtf8(*sound->GetAttribute(u"subtitle")).substr(1);
        SCOPED_TRACE(path);
        ASSERT_TRUE(english.count(key)) << key;
        std::istringstream words(english[key]);
        int wordCount = int(std::distance(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()));
        int rate = 0, channels = 0;
        std::vector<float> samples = Decode(path, rate, channels);
        ASSERT_GT(rate, 0);
        ASSERT_FALSE(samples.empty());
        double seconds = double(samples.size()) / double(rate * std::max(channels, 1));
        double squares = 0, peak = 0;
        for (float sample : samples)
        {
            squares += double(sample) * sample;
            peak = std::max(peak, double(std::fabs(sample)));
        }
        double rms = std::sqrt(squares / double(samples.size()));
        EXPECT_GT(peak, 0.3) << "too quiet to be heard over the room";
        EXPECT_GT(rms, 0.03) << "mostly silence";
        double perWord = seconds / std::max(wordCount, 1);
        EXPECT_GE(perWord, 0.25) << seconds << " s for " << wordCount << " words: too fast";
        EXPECT_LE(perWord, 1.2) << seconds << " s for " << wordCount << " words: too slow";
        ++lines;
    }
    EXPECT_GE(lines, 40);
}

// A synthesised sound or a voice that reaches full scale has been clipped.
TEST_F(ShippedContent, NoSoundIsClipped)
{
    std::vector<std::string> sounds = GameFiles("data", ".wav");
    for (const std::string& path : GameFiles("data", ".ogg"))
        sounds.push_back(path);
    ASSERT_GT(sounds.size(), 50u);
    for (const std::string& path : sounds)
    {
        int rate = 0, channels = 0;
        std::vector<float> samples = Decode(path, rate, channels);
        std::size_t full = 0;
        for (float sample : samples)
            if (std::fabs(sample) >= 32767.0f / 32768.0f)
                ++full;
        EXPECT_EQ(full, 0u) << path << " has " << full << " samples at full scale";
    }
}

} // namespace
