/*
 * Guards every field of the state shared by a menu and its manager with one mutex. Each getter
 * returns a snapshot and each setter makes a single write, so the two sides never wait on each
 * other for long.
 */
#include "game/worlds/MainMenuState.h"

namespace Corvel::Worlds
{

void MainMenuState::SetShow(bool value)
{
    std::lock_guard<std::mutex> guard(lock);
    show = value;
}

bool MainMenuState::GetShow()
{
    std::lock_guard<std::mutex> guard(lock);
    return show;
}

bool MainMenuState::Choose(int entry)
{
    std::lock_guard<std::mutex> guard(lock);
    // Example: Choose(2) then Choose(0) keeps 2, and the second call returns false until
    // ClearChoice.
    if (choice)
        return false;
    choice = entry;
    return true;
}

std::optional<int> MainMenuState::GetChoice()
{
    std::lock_guard<std::mutex> guard(lock);
    return choice;
}

void MainMenuState::ClearChoice()
{
    std::lock_guard<std::mutex> guard(lock);
    choice.reset();
}

void MainMenuState::RequestClose()
{
    std::lock_guard<std::mutex> guard(lock);
    closeRequested = true;
}

bool MainMenuState::IsCloseRequested()
{
    std::lock_guard<std::mutex> guard(lock);
    return closeRequested;
}

} // namespace Corvel::Worlds
