#pragma once
// The thoughts file of a controlled character, read into plain descriptions in file
// order. Gesture names stay names here; the character resolves them.
//
//   <Thoughts>
//     <Thought>
//       <Chapter name="Start"/>
//       <Pause time="1.5"/>
//       <Sound file="./sound/voice/start01.ogg" subtitle="start01"/>
//       <Special>
//         <Variable name="thirsty" to="1"/>  <Setting name="SwitchTiring" to="0.9"/>
//         <Boost name="Drink" amount="0.4"/> <Trigger name="clock" trigger="Tick" values=""
//         timer="2"/> <SkipIf action="Drink"/> <WaitFor action="Rest"/> <ForceDo action="Sit"/>
//       </Special>
//     </Thought>
//   </Thoughts>

#include "game/control/MovementsFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Corvel::Worlds
{

struct ThoughtDescription
{
    struct Setting
    {
        std::u16string name;
        float value = 0.0f;
    };
    struct Boost
    {
        std::u16string gesture;
        float amount = 0.0f;
    };

    float pause = 0.0f;
    std::u16string soundPath;
    std::u16string subtitle;
    std::optional<std::u16string> chapter;
    std::vector<Thought::Assignment> assignments;
    std::vector<Setting> settings;
    std::vector<Boost> boosts;
    std::vector<TriggerDescription> triggers;
    std::vector<std::u16string> skipIf;
    std::optional<std::u16string> waitFor;
    std::optional<std::u16string> forceDo;
};

struct ThoughtsFile
{
    std::vector<ThoughtDescription> thoughts;

    // Reads a parsed document whose root element is "Thoughts".
    static ThoughtsFile Read(const Korvane::IO::XmlNode& root);
    static ThoughtsFile Load(Korvane::Core::VirtualFileMan& files, std::u16string_view path);
};

} // namespace Corvel::Worlds
