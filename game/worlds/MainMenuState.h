#pragma once
// What a menu manager and its main menu share: the visibility the manager wants, the
// entry the player chose and the manager's request that the menu close. The manager
// (the world's frame task) and the menu (the GUI's timed updates and event callbacks,
// on other workers) never call each other; each holds this block through a shared
// pointer and reads or writes it under its lock, so either side may go first.
//
// Only the first choice counts: later choices are ignored until the manager clears the
// one it took.

#include <mutex>
#include <optional>

namespace Corvel::Worlds
{

class MainMenuState
{
public:
    void SetShow(bool show);
    bool GetShow();

    // True when the choice was taken (no choice was pending).
    bool Choose(int entry);
    std::optional<int> GetChoice();
    void ClearChoice();

    void RequestClose();
    bool IsCloseRequested();

private:
    std::mutex lock;
    bool show = false;
    std::optional<int> choice;
    bool closeRequested = false;
};

} // namespace Corvel::Worlds
