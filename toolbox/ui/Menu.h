#pragma once
// A menu: a window loaded from a GUI layout file, with the code that reacts to its
// buttons. Menus live on the GUI desktop, hear its events through a listener and use the
// environment's timed updates for what must happen later (their closing above all).
//
// Life of a menu:
//
//   created (0) --next GUI frame: Load--> open (1) --RequestClose--> closing (2)
//       --next timed update: Close--> the window fires "OnClose" and closes itself
//       --HandleEvent sees "OnClose": Closed, the window is forgotten, Close again-->
//       the menu retires and the environment deletes it.
//
// A close requested before the load has finished (state 3) is honoured right after the
// window is built: Load turns state 3 into 2, and the timed update already scheduled
// closes the menu. States 0 and 3 are the inactive timed states, so the environment's
// walk does not call a menu that is still loading.
//
// Threads: Load, the events and the timed updates run on the GUI's update thread (the
// desktop-update task), which alone touches surfaces; RequestClose and Schedule may be
// called from any thread. The menu's lock is its timed element's lock (the walk holds it
// around TimedUpdate); it guards the state and the window pointer.
//
// A menu is always made with new and never deleted by its opener: it deletes itself
// through the environment (Environment::RetireTimed) once its window has closed.

#include "core/events/Listener.h"
#include "toolbox/core/TimedElement.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Skein::Surfaces
{
class Desktop;
class Surface;
class Window;
} // namespace Skein::Surfaces

namespace Toolbox::UI
{

class Menu : public Core::TimedElement
{
public:
    enum State : std::int32_t
    {
        Created = 0,
        Open = 1,
        Closing = 2,
        CloseRequestedWhileLoading = 3,
    };

    // The class word of a window that only carries other surfaces over the whole picture
    // (the world's overlay, the subtitles, the screen texts): the style sheets give it
    // no panel of its own, so it draws nothing but what it holds.
    static constexpr std::u16string_view CarrierClass = u"Carrier";

    // Copies the path and node name (an empty path: an empty window) and asks the
    // desktop of `parent` to run Load at the start of its next frame.
    Menu(Skein::Surfaces::Surface* parent, std::u16string_view layoutPath = {},
         std::u16string_view nodeName = {});

    // Builds the window from the layout (the element named by the node name, every
    // "Window" inside it; the first is the menu's window), listens to its events, marks it
    // to be destroyed when it closes, then Loaded. Errors: "Cannot find node by name of
    // «path»" for a missing node, every failure wrapped in "Cannot load Menu from the
    // .xml file: «path»".
    virtual void Load();
    // After Load built the window (derived menus find their parts here).
    virtual void Loaded() {}
    // When the window has closed.
    virtual void Closed() {}
    // With a window: the window closes (it fires "OnClose" and destroys itself, and
    // HandleEvent comes back here). Without one: the menu leaves the timed list and
    // retires.
    virtual void Close();
    ~Menu() override;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // The menu's window: null before Load and after it closed.
    virtual Skein::Surfaces::Window* GetWindow();
    // Events that are not GUI events (the engine root's CloseRequested).
    virtual void HandleOtherEvent(Korvane::Events::Event*, Korvane::Collections::KeyValues*) {}
    // A GUI event of the window or of a part the menu listens to. The base: the window's
    // "OnClose" runs Closed, forgets the window and runs Close.
    virtual void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                             Korvane::Collections::KeyValues* values);
    // A closing menu closes.
    void TimedUpdate() override;

    // Any thread: open becomes closing, anything else "close requested while loading";
    // the menu is scheduled with period 0, so its timed update closes it.
    virtual void RequestClose();
    // Schedules the menu as a timed element with this period in milliseconds (−1: off
    // the list).
    void Schedule(std::int32_t period);

    std::int32_t GetState() const { return GetTimedState(); }
    Skein::Surfaces::Desktop* GetDesktop() const { return desktop; }
    Skein::Surfaces::Surface* GetParentSurface() const { return parent; }
    const std::u16string& GetLayoutPath() const { return layoutPath; }
    const std::u16string& GetNodeName() const { return nodeName; }
    Korvane::Threads::CriticalSection& GetLock() { return TimedLock(); }

protected:
    // Listens for GUI events of `sender` (of one type, or of every type when empty).
    void Listen(Skein::Surfaces::Surface* sender, std::u16string_view type = {});
    void StopListening(Skein::Surfaces::Surface* sender, std::u16string_view type = {});
    // A part of the window by name (null when there is no window or no such part).
    Skein::Surfaces::Surface* FindPart(std::u16string_view name) const;
    template <typename T> T* FindPartAs(std::u16string_view name) const
    {
        return dynamic_cast<T*>(FindPart(name));
    }
    // Translates a "#" text through the desktop's dictionary.
    std::u16string Translate(std::u16string_view text) const;
    // Leaves the timed list and hands the menu to the environment for deletion. The
    // caller must not touch the menu afterwards beyond leaving its lock.
    void Retire();

    Skein::Surfaces::Window* window = nullptr;

private:
    static void RunLoad(void* menu);
    void OnEvent(Korvane::Events::Event* event, Korvane::Collections::KeyValues* payload);

    Skein::Surfaces::Desktop* desktop;
    Skein::Surfaces::Surface* parent;
    std::u16string layoutPath;
    std::u16string nodeName;
    bool closeFired = false;
    bool retired = false;
    Korvane::Events::SmartTypeListener<Menu> listener{this, &Menu::OnEvent};
};

} // namespace Toolbox::UI
