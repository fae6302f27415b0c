/*
 * Runs a menu from creation to self-deletion. The constructor posts Load to the desktop's next
 * frame, and Load builds the window from an XML layout and listens to it. RequestClose and
 * TimedUpdate turn a close request into Close, and the window's "OnClose" returns through OnEvent
 * and HandleEvent to retire the menu. The timed state and the window pointer change under the
 * timed element's lock.
 */
#include "toolbox/ui/Menu.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"

#include <memory>

namespace Toolbox::UI
{

using Korvane::Collections::KeyValues;
using Korvane::Debug::Exception;
using Korvane::Threads::Guard;
using Skein::Surfaces::Surface;
using Skein::Surfaces::Window;

// Without a parent there is no desktop, so nothing posts Load: the menu stays Created and never
// gets a window.
Menu::Menu(Surface* parent, std::u16string_view layoutPath, std::u16string_view nodeName)
    : desktop(parent ? parent->GetDesktop() : nullptr), parent(parent), layoutPath(layoutPath),
      nodeName(nodeName)
{
    SetTimedState(Created);
    if (desktop)
        desktop->PostDeferred(&Menu::RunLoad, this);
}

// Undoes every registration: the menu manager forgets the menu, the listener leaves the desktop
// and its sources, and the timed list drops it, so no callback reaches a deleted menu.
Menu::~Menu()
{
    if (Core::Environment* environment = Core::Environment::Current())
        if (Core::CommonMenuManager* manager = environment->GetCommonMenuManager())
            manager->Forget(this);
    if (desktop)
        desktop->RemoveListener(&listener, nullptr, u"");
    listener.Disconnect(nullptr);
    if (Core::Environment* environment = Core::Environment::Current())
        environment->ScheduleTimed(this, NotScheduled);
}

void Menu::RunLoad(void* menu)
{
    static_cast<Menu*>(menu)->Load();
}

void Menu::Load()
{
    Window* made = nullptr;
    // An empty path skips the file and gives a bare window under the parent.
    if (layoutPath.empty())
        made = Surface::Create<Window>(parent);
    else
    {
        try
        {
            Korvane::Core::VirtualFileMan* files = Korvane::Core::Root::Get()->GetFileMan();
            if (!files)
                throw new Exception(u"No file manager to read «" + layoutPath + u"» with.");
            std::unique_ptr<Korvane::IO::IFile> file =
                files->Open(layoutPath, Korvane::IO::OpenFlags::Read);
            Korvane::IO::XmlDocument document(*file);
            file.reset();
            const Korvane::IO::XmlNode* root = document.GetRootElement();
            const Korvane::IO::XmlNode* found = nullptr;
            // The node is the root element when its name matches, otherwise the first non-text
            // child with that name.
            if (root && root->GetName() == nodeName)
                found = root;
            for (const Korvane::IO::XmlNode* child = root ? root->GetFirstChild() : nullptr;
                 child && !found; child = child->GetNext())
                if (!child->GetTextView() && child->GetName() == nodeName)
                    found = child;
            if (!found)
                throw new Exception(u"Cannot find node by name of «" + layoutPath + u"»");
            made = Window::Load(*found, parent);
        }
        catch (Exception* cause)
        {
            // Every Exception thrown above, including the missing file manager or node, is
            // rethrown with the path and the original as its cause.
            throw new Exception(u"Cannot load Menu from the .xml file: «" + layoutPath + u"»", cause);
        }
    }
    {
        // Set under the lock that GetWindow and Close also take before reading it.
        Guard guard(GetLock());
        window = made;
    }
    if (made)
    {
        Listen(made);
        made->SetDestroyOnClose(true);
    }
    // The root's close request arrives without a sending surface, so OnEvent passes it to
    // HandleOtherEvent.
    Korvane::Core::Root::Get()->CloseRequested().Subscribe(&listener);
    Loaded();
    // A close requested meanwhile: the timed update already scheduled closes the menu.
    std::int32_t state = GetTimedState();
    // Created becomes Open and CloseRequestedWhileLoading becomes Closing; the exchange is retried
    // because RequestClose may change the state from another thread meanwhile.
    while (!ExchangeTimedState(state, state == CloseRequestedWhileLoading ? Closing : Open))
    {
    }
}

Window* Menu::GetWindow()
{
    Guard guard(GetLock());
    return window;
}

void Menu::Close()
{
    {
        Guard guard(GetLock());
        // A retired menu is already handed over for deletion; a second Close must not retire it
        // again.
        if (retired)
            return;
        if (window)
        {
            // The window's close: "OnClose" once, which closes the window (it was marked
            // to be destroyed) and comes back through HandleEvent.
            if (!closeFired)
            {
                closeFired = true;
                window->SetDestroyOnClose(true);
                window->Fire(u"OnClose", nullptr);
            }
            return;
        }
        retired = true;
    }
    Retire();
}

void Menu::HandleEvent(Surface* sender, std::u16string_view type, KeyValues*)
{
    bool closed = false;
    {
        Guard guard(GetLock());
        // Only the window's own OnClose ends the menu; events of parts do nothing in the base.
        if (window && sender == window && type == u"OnClose")
        {
            closed = true;
            // The window destroys itself: nothing here names it any more.
            if (desktop)
                desktop->RemoveListener(&listener, window, u"");
        }
    }
    if (!closed)
        return;
    // Closed runs while the window pointer is still set; the Close after it finds no window and
    // retires the menu.
    Closed();
    {
        Guard guard(GetLock());
        window = nullptr;
    }
    Close();
}

void Menu::TimedUpdate()
{
    if (GetTimedState() == Closing)
        Close();
}

void Menu::RequestClose()
{
    // Without the menu's lock: a thread that holds a menu manager's lock may ask, while
    // the menu's own update (holding its lock) closes other menus through that manager.
    // Open becomes closing and a loading menu remembers the request; a menu already
    // closing stays so (a second request must not make it inactive).
    std::int32_t state = GetTimedState();
    for (;;)
    {
        // Example: Open (1) gives Closing (2), Created (0) gives 3; Closing and 3 map to
        // themselves and leave the loop without an exchange.
        std::int32_t next = state == Open ? Closing : state == Created ? CloseRequestedWhileLoading : state;
        if (next == state || ExchangeTimedState(state, next))
            break;
    }
    // Due at once, even when a longer period had put its next update further ahead.
    Schedule(NotScheduled);
    // Removing first, then adding with period 0, resets the due time.
    Schedule(0);
}

void Menu::Schedule(std::int32_t period)
{
    if (Core::Environment* environment = Core::Environment::Current())
        environment->ScheduleTimed(this, period);
}

void Menu::Listen(Surface* sender, std::u16string_view type)
{
    if (desktop && sender)
        desktop->AddListener(&listener, sender, type);
}

void Menu::StopListening(Surface* sender, std::u16string_view type)
{
    if (desktop && sender)
        desktop->RemoveListener(&listener, sender, type);
}

Surface* Menu::FindPart(std::u16string_view name) const
{
    return window ? window->FindByName(name) : nullptr;
}

std::u16string Menu::Translate(std::u16string_view text) const
{
    return desktop ? desktop->Translate(text) : std::u16string(text);
}

void Menu::Retire()
{
    if (Core::Environment* environment = Core::Environment::Current())
        environment->RetireTimed(this);
    else
        delete this;
}

void Menu::OnEvent(Korvane::Events::Event* event, KeyValues* payload)
{
    // GUI events carry the sender, the type and the values in the payload; anything else goes to
    // HandleOtherEvent.
    if (payload && payload->Find("SenderSurface"))
    {
        auto* sender = static_cast<Surface*>(payload->Find("SenderSurface")->PtrValue());
        std::u16string type = payload->WStringOf("Type", u"");
        HandleEvent(sender, type, payload->Find("Values"));
        return;
    }
    HandleOtherEvent(event, payload);
}

} // namespace Toolbox::UI
