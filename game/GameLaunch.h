#pragma once
// The game's start: its launch settings and the program run that hands them, the game's
// launch interface and its first task to the engine root.

#include <memory>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Corvel
{

inline constexpr const char16_t* GameTitle = u"Corvelle 1.0.0";

// The launch settings tree ("Settings") with the game's values.
std::unique_ptr<Korvane::Collections::KeyValues> BuildLaunchSettings();

// The whole program: launch, run until closed, tear down. Returns the exit status.
int RunGame();

} // namespace Corvel
