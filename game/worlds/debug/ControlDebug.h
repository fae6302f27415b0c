#pragma once
// The developer's "Controlled Characters" panel: a window on the GUI desktop with a
// drop-down list of the current scene's controlled characters and, for the chosen one,
// its name, its current gesture and one row per gesture (name, key, desire). It exists
// only in developer mode (the profile's "Developer" extension); otherwise the object is
// inert and puts nothing on the desktop.
//
// The world owns the panel: it creates it with its debug panels, registers it as a debug
// element, hands it the "ControlledCharacter" entities whenever its current scene changes
// (ChangedWorld), and unregisters and deletes it with its debug panels.
//
// Two threads meet here. The world's frame task gives the list and runs RunFrame; the GUI
// desktop's update task owns the window. The panel never reads a character on the GUI
// side: RunFrame (frame task, where the characters live) turns the characters that are
// still entities of the world's active, loaded scene into display texts, and hands them
// over under the panel's lock; the window is built, refreshed and closed through the
// desktop's deferred calls, so every surface is touched on the GUI thread only. A
// character pointer from an older list is never followed: it must be found in the
// active scene's entity list first.
//
// Lock order: the panel's lock before the desktop's (PostDeferred takes the latter).

#include "toolbox/entities/base/world/IDebugElement.h"

#include <memory>
#include <string>
#include <vector>

namespace Korvane::Core
{
class Profile;
}

namespace Skein::Surfaces
{
class Desktop;
}

namespace Toolbox::Entities::Base
{
class IEntity;
class Scene;
} // namespace Toolbox::Entities::Base

namespace Corvel::Worlds::Debug
{

class ControlDebug : public Toolbox::Entities::Base::IDebugElement
{
public:
    static constexpr std::u16string_view Title = u"Controlled Characters";
    static constexpr std::u16string_view NoneText = u"[none]";
    static constexpr std::u16string_view UnnamedText = u"[unnamed]";
    // The window's surface name on the desktop.
    static constexpr std::u16string_view WindowName = u"ControlDebug";

    // One gesture row as shown.
    struct GestureRow
    {
        std::u16string name;
        std::u16string key; // the key as written, "-" for none
        std::u16string desire;
        bool current = false;
        bool available = true;
        friend bool operator==(const GestureRow&, const GestureRow&) = default;
    };
    // One character as shown: its list name (unique in the list) and its gestures.
    struct CharacterView
    {
        std::u16string name;
        std::u16string currentGesture; // NoneText while it has none
        std::vector<GestureRow> gestures;
        friend bool operator==(const CharacterView&, const CharacterView&) = default;
    };

    // The panel on the current environment's desktop, in developer mode when the current
    // profile's "Developer" extension says so.
    ControlDebug();
    // The panel on `desktop` (may be null: no window), built only when `developerMode`.
    ControlDebug(Skein::Surfaces::Desktop* desktop, bool developerMode);
    // Closes the window (at the start of a later GUI frame).
    ~ControlDebug() override;

    ControlDebug(const ControlDebug&) = delete;
    ControlDebug& operator=(const ControlDebug&) = delete;

    // Whether the current profile of `profiles` (the engine root's when null) is in
    // developer mode; false without profiles or their "Developer" extension.
    static bool IsDeveloperModeOn(const Korvane::Core::Profile* profiles = nullptr);

    // "ChangedWorld": the world's controlled characters after a scene change (entities of
    // other types are left out). The texts follow on the next RunFrame that finds the
    // active scene loaded. Any thread.
    void ChangedWorld(const std::vector<Toolbox::Entities::Base::IEntity*>& characters);
    // The frame task: reads the characters through the world's active scene.
    void RunFrame(Toolbox::Entities::Base::World* world) override;
    // RunFrame's work with the scene given: nothing while it is null or not loaded.
    void ReadCharacters(Toolbox::Entities::Base::Scene* activeScene);

    void Open() override { Show(); }
    void Close() override { Hide(); }
    bool IsOpen() override;
    void Show() override;
    void Hide() override;
    bool IsShown() override;

    bool IsDeveloperMode() const { return developerMode; }
    // The texts handed over last (for tests and tools).
    std::vector<CharacterView> GetViews();

    struct Shared;

private:
    void SetShown(bool shown);

    bool developerMode;
    std::shared_ptr<Shared> shared;
};

} // namespace Corvel::Worlds::Debug
