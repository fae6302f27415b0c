// Aurel's evening as the content build wrote it: the thoughts run through the five
// chapters in order, every line has its voice (spoken from its current English text)
// and its subtitle in English and German, every gesture a file names exists and has a
// valid key of its own and an animation of his whole skeleton, and the story can be
// walked from each chapter to the end: every gesture a thought waits for can be reached
// from where the player stands, through the links the story variables leave open.

#include "Recipe.h"
#include "VoiceRecipe.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlAttribute.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/text/LanguageDictionary.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <vorbis/vorbisfile.h>

namespace NfContent
{
namespace
{

namespace fs = std::filesystem;
using Korvane::IO::XmlNode;
using Korvane::Strings::FromUtf8;
using Korvane::Strings::ToUtf8;

// The chapters in the order their first thoughts must appear; the walk test starts a run at each.
const std::vector<std::string> Chapters{"Start", "Clock", "Bread", "Soup", "Cigarette"};

// One variable element of a gesture: "set" assigns the value on entry, the other operations are
// conditions that must hold for the gesture to be offered.
struct Rule
{
    std::string variable, operation;
    int value = 0;
};

// One gesture as read from the movements file: links are gestures offered next, copies name
// gestures whose links are borrowed, and a timer > 0 moves on to timerDefault.
struct Gesture
{
    std::string name, key, animation, timerDefault;
    float timer = 0;
    std::vector<std::string> links, copies;
    std::vector<Rule> rules;
    // Icon cells as (column, row); row is -1 when the texture attribute has no comma.
    std::vector<std::array<int, 2>> cells;
    // The props it moves: entity, animation, and the one it settles into afterwards.
    std::vector<std::array<std::string, 3>> extras;
    // Entities the gesture triggers; the prop test checks they exist in the kitchen.
    std::vector<std::string> triggerEntities;
};

struct Trigger
{
    // A message sent by a thought: entity, trigger name, and the delay after which it is sent.
    std::string entity, trigger;
    float timer = 0;
};

struct Thought
{
    std::string chapter, file, subtitle;
    // Variables a thought sets, with their values, when it is played.
    std::vector<std::pair<std::string, int>> variables;
    std::vector<std::string> skipIf, boosts;
    // waitFor names a gesture the player must make the character perform; forceDo names a gesture
    // the thought puts him into.
    std::string waitFor, forceDo;
    std::vector<Trigger> triggers;
};

// Absent and empty attributes both give an empty string, so callers cannot tell them apart.
std::string Attribute(const XmlNode& node, std::u16string_view name)
{
    const std::u16string* value = node.GetAttribute(name);
    return value ? ToUtf8(*value) : std::string();
}

bool Is(const XmlNode& node, std::u16string_view name)
{
    // Text nodes are excluded first, so only elements with the given name match.
    return !node.GetTextView() && node.GetName().View() == name;
}

class AurelStory : public ::testing::Test
{
protected:
    // Loads the files once for the whole suite. The working directory moves to the build's game
    // directory so the "./data/..." paths resolve, and the previous one is kept for teardown.
    static void SetUpTestSuite()
    {
        previous = new fs::path(fs::current_path());
        fs::current_path(fs::path(CORVELLE_BINARY_DIR) / "game");
        files = new Korvane::Core::VirtualFileMan;
        try
        {
            ReadMovements();
            ReadThoughts();
        }
        catch (Korvane::Debug::Exception* thrown)
        {
            // The exception arrives as a pointer; owning it here deletes it once its message is
            // copied.
            std::unique_ptr<Korvane::Debug::Exception> owned(thrown);
            loadError = ToUtf8(thrown->GetMessage());
        }
    }
    static void TearDownTestSuite()
    {
        fs::current_path(*previous);
        delete previous;
        delete files;
    }
    void SetUp() override
    {
        // Load failures from the suite setup are reported at the start of every test, so each
        // fails with the cause.
        ASSERT_TRUE(loadError.empty()) << loadError;
        ASSERT_FALSE(gestures.empty());
        ASSERT_FALSE(thoughts.empty());
    }

    static std::unique_ptr<Korvane::IO::XmlDocument> Read(const char16_t* path)
    {
        // Files are opened through the virtual file manager, relative to the game directory set in
        // the suite setup.
        auto file = files->Open(path, Korvane::IO::OpenFlags::Read);
        return std::make_unique<Korvane::IO::XmlDocument>(*file);
    }

    static void ReadMovements()
    {
        auto document = Read(u"./data/kitchen/aurel/AurelMovements.xml");
        const XmlNode* root = document->GetRootElement();
        ASSERT_TRUE(root && Is(*root, u"gestures"));
        for (const XmlNode* node = root->GetFirstChild(); node; node = node->GetNext())
        {
            if (Is(*node, u"meta"))
            {
                start = Attribute(*node, u"start");
                for (const XmlNode* child = node->GetFirstChild(); child; child = child->GetNext())
                    if (Is(*child, u"icons"))
                    {
                        iconMaterials = {Attribute(*child, u"material"),
                                         Attribute(*child, u"materialShadow")};
                        // A missing scale reads as 0, which the icon test rejects.
                        scale = std::atoi(Attribute(*child, u"scale").c_str());
                    }
                continue;
            }
            if (!Is(*node, u"gesture"))
                continue;
            Gesture gesture;
            gesture.name = Attribute(*node, u"name");
            gesture.key = Attribute(*node, u"key");
            for (const XmlNode* child = node->GetFirstChild(); child; child = child->GetNext())
            {
                if (Is(*child, u"animation"))
                {
                    gesture.animation = Attribute(*child, u"file");
                    for (const XmlNode* extra = child->GetFirstChild(); extra;
                         extra = extra->GetNext())
                        if (Is(*extra, u"extra"))
                            gesture.extras.push_back({Attribute(*extra, u"entity"),
                                                      Attribute(*extra, u"animation"),
                                                      Attribute(*extra, u"after")});
                }
                else if (Is(*child, u"trigger"))
                    gesture.triggerEntities.push_back(Attribute(*child, u"entity"));
                else if (Is(*child, u"link") && child->GetAttribute(u"copy"))
                    gesture.copies.push_back(Attribute(*child, u"copy"));
                else if (Is(*child, u"link"))
                    gesture.links.push_back(Attribute(*child, u"name"));
                else if (Is(*child, u"timer"))
                {
                    // A missing duration reads as 0, meaning no timer.
                    gesture.timer = std::strtof(Attribute(*child, u"duration").c_str(), nullptr);
                    gesture.timerDefault = Attribute(*child, u"default");
                }
                else if (Is(*child, u"icon"))
                {
                    // "3,1" becomes {3, 1}; "3" becomes {3, -1}, which fails the icon range check.
                    std::string cell = Attribute(*child, u"texture");
                    std::size_t comma = cell.find(',');
                    gesture.cells.push_back(
                        {std::atoi(cell.c_str()),
                         comma == std::string::npos ? -1 : std::atoi(cell.c_str() + comma + 1)});
                }
                else if (Is(*child, u"variable"))
                {
                    // Without any operation attribute the rule reads as equals 0.
                    Rule rule{Attribute(*child, u"name"), "equals", 0};
                    // The first attribute found in this order wins: an element with both set and
                    // equals counts only as set.
                    for (const char16_t* operation :
                         {u"set", u"equals", u"largerthan", u"smallerthan", u"notequals"})
                        if (child->GetAttribute(operation))
                        {
                            rule.operation = ToUtf8(operation);
                            rule.value = std::atoi(Attribute(*child, operation).c_str());
                            break;
                        }
                    gesture.rules.push_back(rule);
                }
            }
            gestures.push_back(gesture);
        }
    }

    static void ReadThoughts()
    {
        auto document = Read(u"./data/kitchen/aurel/AurelThoughts.xml");
        const XmlNode* root = document->GetRootElement();
        ASSERT_TRUE(root && Is(*root, u"Thoughts"));
        for (const XmlNode* node = root->GetFirstChild(); node; node = node->GetNext())
        {
            if (!Is(*node, u"Thought"))
                continue;
            Thought thought;
            for (const XmlNode* child = node->GetFirstChild(); child; child = child->GetNext())
            {
                // Only the first thought of a chapter names it; the following ones leave the
                // chapter empty.
                if (Is(*child, u"Chapter"))
                    thought.chapter = Attribute(*child, u"name");
                else if (Is(*child, u"Sound"))
                {
                    thought.file = Attribute(*child, u"file");
                    thought.subtitle = Attribute(*child, u"subtitle");
                }
                else if (Is(*child, u"Special"))
                    for (const XmlNode* s = child->GetFirstChild(); s; s = s->GetNext())
                    {
                        if (Is(*s, u"Variable"))
                            thought.variables.push_back(
                                {Attribute(*s, u"name"), std::atoi(Attribute(*s, u"to").c_str())});
                        else if (Is(*s, u"SkipIf"))
                            thought.skipIf.push_back(Attribute(*s, u"action"));
                        else if (Is(*s, u"WaitFor"))
                            thought.waitFor = Attribute(*s, u"action");
                        else if (Is(*s, u"ForceDo"))
                            thought.forceDo = Attribute(*s, u"action");
                        else if (Is(*s, u"Boost"))
                            thought.boosts.push_back(Attribute(*s, u"name"));
                        else if (Is(*s, u"Trigger"))
                            thought.triggers.push_back(
                                {Attribute(*s, u"name"), Attribute(*s, u"trigger"),
                                 std::strtof(Attribute(*s, u"timer").c_str(), nullptr)});
                    }
            }
            thoughts.push_back(thought);
        }
    }

    // A linear search returning the first gesture of that name, or nullptr when there is none.
    static const Gesture* Find(const std::string& name)
    {
        for (const Gesture& gesture : gestures)
            if (gesture.name == name)
                return &gesture;
        return nullptr;
    }

    // The link targets of a gesture, with the copies followed as the game does.
    static std::set<std::string> Targets(const Gesture& gesture)
    {
        // Starts from the gesture's own links, then follows copies transitively. The copied set
        // visits each copy source once, so copy cycles end, and unknown names are skipped; the
        // existence test reports them.
        std::set<std::string> targets(gesture.links.begin(), gesture.links.end());
        std::vector<std::string> pending = gesture.copies;
        std::set<std::string> copied;
        while (!pending.empty())
        {
            std::string name = pending.back();
            pending.pop_back();
            const Gesture* source = Find(name);
            if (!source || !copied.insert(name).second)
                continue;
            targets.insert(source->links.begin(), source->links.end());
            pending.insert(pending.end(), source->copies.begin(), source->copies.end());
        }
        return targets;
    }

    using Variables = std::map<std::string, int>;

    // All condition rules must hold; an unset variable counts as 0, and "set" rules never block.
    // Example: largerthan 2 with the variable at 2 fails.
    static bool Available(const Gesture& gesture, const Variables& variables)
    {
        for (const Rule& rule : gesture.rules)
        {
            auto found = variables.find(rule.variable);
            int value = found == variables.end() ? 0 : found->second;
            if ((rule.operation == "equals" && value != rule.value) ||
                (rule.operation == "largerthan" && value <= rule.value) ||
                (rule.operation == "smallerthan" && value >= rule.value) ||
                (rule.operation == "notequals" && value == rule.value))
                return false;
        }
        return true;
    }

    // Applies the gesture's set rules in order; a later set of the same variable overwrites an
    // earlier one.
    static void Enter(const Gesture& gesture, Variables& variables)
    {
        for (const Rule& rule : gesture.rules)
            if (rule.operation == "set")
                variables[rule.variable] = rule.value;
    }

    // Whether the player, standing in `from` with `variables`, can make Aurel do `goal`
    // by keys (through available links) and timers; on success `from` and `variables`
    // become the state on arrival.
    static bool Reach(std::string& from, Variables& variables, const std::string& goal)
    {
        using State = std::pair<std::string, Variables>;
        // A depth-first search over (gesture, variables) states; seen keeps each state from being
        // explored twice.
        std::vector<State> pending{{from, variables}};
        std::set<State> seen{pending.front()};
        while (!pending.empty())
        {
            State state = pending.back();
            pending.pop_back();
            // The goal is checked when a state is taken, so starting on the goal succeeds with no
            // move.
            if (state.first == goal)
            {
                from = state.first;
                variables = state.second;
                return true;
            }
            const Gesture* current = Find(state.first);
            // A state on a gesture that does not exist leads nowhere.
            if (!current)
                continue;
            std::set<std::string> next;
            for (const std::string& target : Targets(*current))
                if (const Gesture* gesture = Find(target);
                    gesture && Available(*gesture, state.second))
                    next.insert(target);
            // The timer's default is taken whatever its rules say, since nothing waits on the
            // player.
            if (current->timer > 0)
                next.insert(current->timerDefault);
            for (const std::string& target : next)
            {
                // The variables are copied per target, and entering the target applies its set
                // rules to the copy.
                State following{target, state.second};
                if (const Gesture* gesture = Find(target))
                    Enter(*gesture, following.second);
                if (seen.insert(following).second)
                    pending.push_back(following);
            }
        }
        return false;
    }

    // Shared by every test in the suite; previous and files are created in the suite setup and
    // deleted in teardown.
    static inline fs::path* previous = nullptr;
    static inline Korvane::Core::VirtualFileMan* files = nullptr;
    static inline std::string loadError;
    static inline std::vector<Gesture> gestures;
    static inline std::vector<Thought> thoughts;
    static inline std::string start;
    static inline std::array<std::string, 2> iconMaterials;
    static inline int scale = 0;
};

TEST_F(AurelStory, TheThoughtsRunThroughTheFiveChaptersInOrderAndEndWithTheMenuManager)
{
    std::vector<std::string> seen;
    std::map<std::string, int> counts;
    // The first thought must open "Start"; otherwise thoughts before the first chapter would be
    // counted under an empty name.
    ASSERT_EQ(thoughts.front().chapter, "Start");
    std::string chapter;
    for (const Thought& thought : thoughts)
    {
        if (!thought.chapter.empty())
        {
            chapter = thought.chapter;
            seen.push_back(chapter);
        }
        // Thoughts without a chapter count towards the last chapter seen.
        ++counts[chapter];
    }
    EXPECT_EQ(seen, Chapters);
    for (const std::string& name : Chapters)
    {
        // Each chapter holds 6 to 10 thoughts.
        EXPECT_GE(counts[name], 6) << name;
        EXPECT_LE(counts[name], 10) << name;
    }
    EXPECT_GE(thoughts.size(), 40u);

    // The last thought hands over to the menu manager: "Preload" before "Exit", and
    // nothing is sent after "Exit".
    const Thought& last = thoughts.back();
    const Trigger* preload = nullptr;
    const Trigger* exit = nullptr;
    // If a trigger name appears twice, the later one is the one checked.
    for (const Trigger& trigger : last.triggers)
    {
        if (trigger.trigger == "Preload")
            preload = &trigger;
        if (trigger.trigger == "Exit")
            exit = &trigger;
    }
    ASSERT_TRUE(preload && exit) << "the last thought must send Preload and Exit";
    EXPECT_EQ(preload->entity, exit->entity);
    // Preload must be sent strictly before Exit.
    EXPECT_LT(preload->timer, exit->timer);
    for (const Trigger& trigger : last.triggers)
        EXPECT_LE(trigger.timer, exit->timer) << trigger.trigger << " comes after Exit";
    // Every thought but the last is checked: none may send Preload or Exit.
    for (std::size_t i = 0; i + 1 < thoughts.size(); ++i)
        for (const Trigger& trigger : thoughts[i].triggers)
            EXPECT_TRUE(trigger.trigger != "Preload" && trigger.trigger != "Exit")
                << "thought " << i << " ends the game early";
}

TEST_F(AurelStory, EveryLineHasItsCurrentVoiceAndSubtitlesInEnglishAndGerman)
{
    Korvane::Collections::KeyValues settings("Language");
    Korvane::Text::LanguageDictionary dictionary(*files);
    dictionary.Initialise(settings);
    std::map<std::string, std::map<std::string, std::u16string>> texts; // language → key → text
    // Each language is loaded in turn; the texts are kept by language and key for the comparisons
    // below.
    for (const char16_t* language : {u"English", u"German"})
    {
        dictionary.SelectLanguage(language);
        dictionary.LoadGroup(u"Game");
        for (const Thought& thought : thoughts)
        {
            // rfind with position 0 tests only whether the subtitle starts with '#'; the key is
            // the rest.
            ASSERT_EQ(thought.subtitle.rfind('#', 0), 0u) << thought.subtitle << " is no key";
            std::string key = thought.subtitle.substr(1);
            std::optional<std::u16string> text = dictionary.Translate(FromUtf8(key));
            ASSERT_TRUE(text.has_value()) << ToUtf8(language) << " " << key;
            // The dictionary answers a missing key with this placeholder rather than an empty
            // result.
            EXPECT_NE(*text, u"## String Not Found ##") << ToUtf8(language) << " lacks " << key;
            EXPECT_FALSE(text->empty()) << key;
            texts[ToUtf8(language)][key] = *text;
        }
    }
    // A German text identical to the English one counts as untranslated.
    for (const auto& [key, english] : texts["English"])
        EXPECT_NE(texts["German"][key], english) << key << " is not translated";

    // Each voice file decodes, lasts as long as a spoken line does, and was spoken from
    // the line's present text.
    Recipe voices =
        Recipe::Read(std::string(CORVELLE_SOURCE_DIR) + "/content/data/kitchen/aurel/Aurel.voices");
    std::map<std::string, std::string> spoken;
    for (const VoiceRecipe::Line& line : VoiceRecipe::Lines(voices))
        spoken["./" + line.file] = line.text;
    std::set<std::string> files;
    for (const Thought& thought : thoughts)
    {
        SCOPED_TRACE(thought.file);
        ASSERT_FALSE(thought.file.empty());
        EXPECT_TRUE(files.insert(thought.file).second) << "two thoughts share a voice file";
        OggVorbis_File vorbis;
        // Dropping the leading "./" leaves a path relative to the game directory, the current one
        // since the suite setup.
        ASSERT_EQ(ov_fopen(thought.file.substr(2).c_str(), &vorbis), 0);
        double seconds = ov_time_total(&vorbis, -1);
        vorbis_comment* comment = ov_comment(&vorbis, -1);
        std::string fingerprint;
        // The text after the 8-character "NFVOICE=" prefix is the fingerprint stored when the line
        // was voiced; a file without the tag leaves it empty.
        for (int i = 0; comment && i < comment->comments; ++i)
            if (std::string(comment->user_comments[i]).rfind("NFVOICE=", 0) == 0)
                fingerprint = comment->user_comments[i] + 8;
        std::string speaker;
        for (int i = 0; comment && i < comment->comments; ++i)
            if (std::string(comment->user_comments[i]).rfind("SPEAKER=", 0) == 0)
                speaker = comment->user_comments[i] + 8;
        // The file is closed before any assertion below can leave the test early.
        ov_clear(&vorbis);
        // A spoken line lasts between 0.8 and 15 seconds.
        EXPECT_GT(seconds, 0.8);
        EXPECT_LT(seconds, 15.0);
        ASSERT_TRUE(spoken.count(thought.file));
        // The recipe's text for this file must equal the current English subtitle.
        EXPECT_EQ(spoken[thought.file], ToUtf8(texts["English"][thought.subtitle.substr(1)]));
        // The fingerprint recomputed from the recipe's speaker and text must equal the stored one,
        // so a file voiced from an older text fails.
        EXPECT_EQ(fingerprint, VoiceRecipe::Fingerprint(voices, speaker, spoken[thought.file]))
            << "the voice was spoken from another text";
    }
}

TEST_F(AurelStory, GesturesHaveTheirOwnKeysIconsAndWholeSkeletonAnimations)
{
    EXPECT_GE(gestures.size(), 15u);
    std::set<std::string> names, keys;
    std::set<std::array<int, 2>> cells;
    ASSERT_GT(scale, 0);
    // The character's rig defines the skeleton every gesture animation must move.
    auto rig = Toolbox::Models::LoadObject(*files, u"./data/kitchen/aurel/Aurel.nfobj");
    auto* model = dynamic_cast<Toolbox::Models::RiggedModel*>(rig.get());
    ASSERT_NE(model, nullptr);
    std::set<std::string> skeleton;
    for (const auto& bone : model->GetBones())
        skeleton.insert(bone.name);
    for (const Gesture& gesture : gestures)
    {
        SCOPED_TRACE(gesture.name);
        EXPECT_TRUE(names.insert(gesture.name).second) << "a second gesture of that name";
        ASSERT_EQ(gesture.key.size(), 1u);
        char key = gesture.key[0];
        // A key is one lowercase letter or digit, and no two gestures share one.
        EXPECT_TRUE((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) << key;
        EXPECT_TRUE(keys.insert(gesture.key).second) << "key " << key << " is taken";
        ASSERT_EQ(gesture.cells.size(), 1u);
        const auto& cell = gesture.cells[0];
        // The icon cell must lie in the scale × scale grid; a missing row (-1) fails here.
        EXPECT_TRUE(cell[0] >= 0 && cell[1] >= 0 && cell[0] < scale && cell[1] < scale);
        EXPECT_TRUE(cells.insert(cell).second) << "icon cell shared";
        auto object = Toolbox::Models::LoadObject(*files, FromUtf8(gesture.animation));
        auto* animation = dynamic_cast<Toolbox::Models::Animation*>(object.get());
        ASSERT_NE(animation, nullptr) << gesture.animation;
        std::set<std::string> bones;
        for (const auto& bone : animation->GetBones())
            bones.insert(bone.name);
        // The animation must name exactly the rig's bones, none missing and none extra.
        EXPECT_EQ(bones, skeleton) << gesture.animation;
    }
    // Both icon materials must exist as .nfmat files.
    for (const std::string& material : iconMaterials)
        EXPECT_TRUE(files->Exists(FromUtf8(material + ".nfmat"))) << material;
}

// The props Aurel's gestures move are animated entities of the kitchen on rigs of their
// own: every animation a gesture plays on one, the one it settles into afterwards and
// the pose it rests in at the start move that rig's whole skeleton. The entities the
// gestures trigger are in the kitchen too, and its movement sounds follow bones of the
// props' rigs.
TEST_F(AurelStory, GesturesMoveAnimatedPropsOfTheKitchenOnTheirOwnRigs)
{
    struct Entity
    {
        // The entity's type, its rig model path, and the default animation it rests in.
        std::string type, model, rest;
    };
    std::map<std::string, Entity> entities;
    auto scene = Read(u"./data/kitchen/Kitchen.xml");
    const XmlNode* list = scene->GetRootElement()->Find(u"Entities");
    ASSERT_NE(list, nullptr);
    for (const XmlNode* node = list->GetFirstChild(); node; node = node->GetNext())
    {
        if (!Is(*node, u"Entity"))
            continue;
        Entity entity{Attribute(*node, u"type"), "", ""};
        // Only entities with an AnimatedEntity element get a model and a rest animation; the
        // others keep empty strings.
        if (const XmlNode* animated = node->Find(u"AnimatedEntity"))
        {
            entity.model = Attribute(*animated, u"model");
            if (const XmlNode* animation = animated->Find(u"Animation"))
                entity.rest = Attribute(*animation, u"default");
        }
        // Keyed by id; a later entity with the same id replaces an earlier one.
        entities[Attribute(*node, u"id")] = entity;
    }
    // Loads an object and collects its bone names from either a rig or an animation; any other
    // kind of object gives an empty set.
    auto bonesOf = [](const std::string& path)
    {
        std::set<std::string> bones;
        auto object = Toolbox::Models::LoadObject(*files, FromUtf8(path));
        if (auto* rig = dynamic_cast<Toolbox::Models::RiggedModel*>(object.get()))
            for (const auto& bone : rig->GetBones())
                bones.insert(bone.name);
        else if (auto* animation = dynamic_cast<Toolbox::Models::Animation*>(object.get()))
            for (const auto& bone : animation->GetBones())
                bones.insert(bone.name);
        return bones;
    };

    std::set<std::string> moved;
    for (const Gesture& gesture : gestures)
    {
        SCOPED_TRACE(gesture.name);
        for (const std::string& name : gesture.triggerEntities)
            EXPECT_TRUE(entities.count(name)) << "triggers " << name;
        for (const auto& [name, animation, after] : gesture.extras)
        {
            auto found = entities.find(name);
            ASSERT_NE(found, entities.end()) << "moves " << name;
            EXPECT_EQ(found->second.type, "AnimatedEntityCV") << name;
            std::set<std::string> skeleton = bonesOf(found->second.model);
            ASSERT_FALSE(skeleton.empty()) << name << " has no rig";
            // The gesture's animation, the one it settles into afterwards and the prop's rest
            // animation must each move exactly the prop's skeleton.
            for (const std::string& path : {animation, after, found->second.rest})
                EXPECT_EQ(bonesOf(path), skeleton) << path;
            moved.insert(name);
        }
    }
    // Exactly these four props are moved by gestures, no more and no fewer.
    EXPECT_EQ(moved, (std::set<std::string>{"breadBoard", "cigarette", "spoon", "windowGlass"}));

    // The kitchen's movement sounds follow bones of those rigs ("entity$bone").
    int followed = 0;
    for (const XmlNode* node = list->GetFirstChild(); node; node = node->GetNext())
    {
        const XmlNode* movement = Is(*node, u"Entity") ? node->Find(u"MovementSound") : nullptr;
        for (const XmlNode* sound = movement ? movement->GetFirstChild() : nullptr; sound;
             sound = sound->GetNext())
        {
            if (!Is(*sound, u"Sound"))
                continue;
            // Anchors have the form "entity$bone": the sound's parent and each Response object.
            std::vector<std::string> anchors{Attribute(*sound, u"parent")};
            for (const XmlNode* response = sound->GetFirstChild(); response;
                 response = response->GetNext())
                if (Is(*response, u"Response"))
                    anchors.push_back(Attribute(*response, u"object"));
            for (const std::string& anchor : anchors)
            {
                // The split is at the first '$': the part before names the entity, the rest names
                // a bone of its rig.
                std::size_t dollar = anchor.find('$');
                ASSERT_NE(dollar, std::string::npos) << anchor;
                auto found = entities.find(anchor.substr(0, dollar));
                ASSERT_NE(found, entities.end()) << anchor;
                EXPECT_TRUE(bonesOf(found->second.model).count(anchor.substr(dollar + 1))) << anchor;
                ++followed;
            }
        }
    }
    // At least one anchor must have been checked, so an empty kitchen cannot pass.
    EXPECT_GT(followed, 0) << "no movement sound in the kitchen";
}

TEST_F(AurelStory, EveryGestureNamedByLinksTimersAndThoughtsExists)
{
    auto exists = [](const std::string& name) { return Find(name) != nullptr; };
    // The start gesture from the movements file's meta element must exist.
    EXPECT_TRUE(exists(start)) << "start " << start;
    for (const Gesture& gesture : gestures)
    {
        for (const std::string& name : gesture.links)
            EXPECT_TRUE(exists(name)) << gesture.name << " links " << name;
        for (const std::string& name : gesture.copies)
            EXPECT_TRUE(exists(name)) << gesture.name << " copies " << name;
        // Only gestures with a timer need a default to time out to.
        if (gesture.timer > 0)
        {
            EXPECT_TRUE(exists(gesture.timerDefault))
                << gesture.name << " times out to " << gesture.timerDefault;
        }
    }
    // Collects every variable a thought sets, for the rule check below.
    std::set<std::string> setByStory;
    for (const Thought& thought : thoughts)
    {
        for (const std::string& name : thought.skipIf)
            EXPECT_TRUE(exists(name)) << "SkipIf " << name;
        for (const std::string& name : thought.boosts)
            EXPECT_TRUE(exists(name)) << "Boost " << name;
        if (!thought.waitFor.empty())
        {
            EXPECT_TRUE(exists(thought.waitFor)) << "WaitFor " << thought.waitFor;
        }
        if (!thought.forceDo.empty())
        {
            EXPECT_TRUE(exists(thought.forceDo)) << "ForceDo " << thought.forceDo;
        }
        for (const auto& [name, value] : thought.variables)
            setByStory.insert(name);
    }
    // A variable a gesture tests must be one the story sets (a misspelt name would
    // close the gesture for ever).
    for (const Gesture& gesture : gestures)
        for (const Rule& rule : gesture.rules)
            EXPECT_TRUE(setByStory.count(rule.variable))
                << gesture.name << " tests " << rule.variable;
}

// Starting at each chapter as the main menu does (the start gesture, no variables set),
// the thoughts are played in order: a ForceDo moves Aurel, a WaitFor must be reachable
// by the player from where he stands, so no chapter can leave the player stuck.
TEST_F(AurelStory, EachChapterCanBeWalkedToTheEnd)
{
    // Each thought that names a chapter starts a walk from the start gesture with no variables
    // set, then plays every thought after it.
    for (std::size_t first = 0; first < thoughts.size(); ++first)
    {
        if (thoughts[first].chapter.empty())
            continue;
        SCOPED_TRACE("from chapter " + thoughts[first].chapter);
        std::string current = start;
        Variables variables;
        for (std::size_t i = first; i < thoughts.size(); ++i)
        {
            const Thought& thought = thoughts[i];
            // A thought's variables are applied before its ForceDo and WaitFor, so both see the
            // new values.
            for (const auto& [name, value] : thought.variables)
                variables[name] = value;
            if (!thought.forceDo.empty())
            {
                current = thought.forceDo;
                // Entering the forced gesture applies its set rules as if it had been reached.
                Enter(*Find(current), variables);
            }
            if (!thought.waitFor.empty())
            {
                // On success Reach moves current and variables to the state on arrival, so the
                // next WaitFor is searched from there; on failure both stay as they were.
                EXPECT_TRUE(Reach(current, variables, thought.waitFor))
                    << "thought " << i << " waits for " << thought.waitFor << ", out of reach from "
                    << current;
            }
        }
    }
}

} // namespace
} // namespace NfContent
