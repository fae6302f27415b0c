#pragma once
// The movements file of a controlled character, read into plain descriptions: what each
// gesture is called, which key and icon it has, what it animates, where it may lead and
// what it tests or sets. Nothing is looked up here; the character resolves gesture
// names, entities and resources when it builds its gesture graph.
//
//   <gestures>
//     <gesture name="Drink" key="d" location="0 1 0">
//       <icon entity="glass$rim" texture="2,1"/>
//       <trigger entity="clock" trigger="Tick" values="" timer="0.5"/>
//       <variable name="thirsty" equals="1"/>          (or set, largerthan, smallerthan,
//                                                       notequals; none of them: equals 0)
//       <animation file="./anims/drink"><extra entity="glass" animation="…" after="…"/></animation>
//       <link name="Rest"/> <link copy="Sit"/>
//       <timer duration="2.5" default="Rest"/>
//     </gesture>
//     <meta start="Rest">
//       <icons material="…" materialShadow="…" scale="4"/>
//       <speed baseSpeed="0.3" speedMultiply="0.5"/>
//     </meta>
//   </gestures>
//
// Every value reads with "C" conventions; a missing attribute gives its empty default.

#include "game/control/Gestures.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Corvel::Worlds
{

struct TriggerDescription
{
    std::u16string entityName;
    std::string triggerName;
    std::u16string values;
    float delay = 0.0f;
};

struct ExtraDescription
{
    std::u16string entityName;
    std::u16string animationPath;
    std::u16string afterPath;
};

struct GestureDescription
{
    std::u16string name;
    std::optional<std::u16string> key; // the attribute as written; absent: no key
    Toolbox::Entities::Base::Vector3 location{1.0f, 0.0f, 0.0f};
    bool hasIcon = false;
    std::u16string iconEntityName;
    std::optional<std::string> iconHelper;
    std::int32_t iconColumn = 0;
    std::int32_t iconRow = 0;
    std::vector<TriggerDescription> triggers;
    std::vector<VariableRule> variableRules;
    std::u16string animationPath;
    std::vector<ExtraDescription> extras;
    std::vector<std::u16string> links;
    std::vector<std::u16string> copies;
    std::int32_t timerDuration = 0; // milliseconds
    std::optional<std::u16string> timerDefault;
};

struct MovementsFile
{
    std::vector<GestureDescription> gestures;
    std::optional<std::u16string> start;
    std::u16string iconMaterial;
    std::u16string iconShadowMaterial;
    float iconScale = 1.0f; // atlas cells per row and column
    float baseSpeed = 0.0f;
    float speedMultiply = 0.0f;

    // Reads a parsed document whose root element is "gestures"; any other root raises
    // the engine's exception.
    static MovementsFile Read(const Korvane::IO::XmlNode& root);
    // Opens, parses and reads the file; failures raise the exceptions of the virtual file
    // manager and the XML reader, wrapped with the file's path.
    static MovementsFile Load(Korvane::Core::VirtualFileMan& files, std::u16string_view path);
};

// Opens and parses a control file and hands its root element to `read`; every failure
// (missing file, malformed XML, a wrong root) is wrapped with the file's path.
void ReadControlFile(Korvane::Core::VirtualFileMan& files, std::u16string_view path,
                     const std::function<void(const Korvane::IO::XmlNode&)>& read);

// The virtual key of a gesture's key character: "a"–"z" give 0x41–0x5A, "0"–"9"
// 0x30–0x39; every other character binds no key (0).
std::uint16_t GestureKeyCode(char16_t key);

// "x y z" split at single spaces, a missing or empty number counting 0, scaled to length
// 1; a zero (or not finite) vector becomes (1, 0, 0).
Toolbox::Entities::Base::Vector3 ReadLocation(std::u16string_view text);

} // namespace Corvel::Worlds
