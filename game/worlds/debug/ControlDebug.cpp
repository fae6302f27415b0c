/*
 * Implements the developer panel, split between an object the world owns and a PanelWindow on the
 * GUI desktop. Both hold a shared_ptr to Shared, so that state outlives whichever side goes first:
 * the window's destructor clears Shared::window, and the owner's destructor sets closed. On the
 * frame task, ReadCharacters turns characters into CharacterView texts and, only when they differ
 * from the last ones, stores them and posts a refresh. On the GUI thread, Refresh copies them and
 * rebuilds the list and the gesture rows. Construction posts BuildWindow; destruction posts
 * CloseWindow.
 */
#include "game/worlds/debug/ControlDebug.h"

#include "core/Root.h"
#include "core/strings/String.h"
#include "core/threading/CriticalSection.h"
#include "game/control/ControlledCharacter.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Container.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/profiles/DevExtension.h"
#include "io/profiles/Profile.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"

#include <algorithm>
#include <cmath>

namespace Corvel::Worlds::Debug
{

namespace
{

using Skein::Surfaces::Container;
using Skein::Surfaces::Desktop;
using Skein::Surfaces::DropDownList;
using Skein::Surfaces::Label;
using Skein::Surfaces::Surface;
using Toolbox::Entities::Base::IEntity;
using Guard = Korvane::Threads::Guard;

class PanelWindow;

// The window's geometry, in pixels inside its content part.
constexpr std::int32_t PanelWidth = 240;
constexpr std::int32_t TitleHeight = 14;
constexpr std::int32_t Margin = 4;
constexpr std::int32_t LineHeight = 14;
// The name label ends at 56 + 14 = 70, which leaves 8 pixels above the gesture rows.
constexpr std::int32_t RowsTop = 78;
// Column starts inside a row: the name runs from 0 to 150, the key from 150 to 180, and the desire
// from 180 to the content width of 240 - 2 * 4 = 232.
constexpr std::int32_t KeyColumn = 150;
constexpr std::int32_t DesireColumn = 180;

} // namespace

// What the frame task and the GUI thread share; every field under `lock`.
struct ControlDebug::Shared
{
    // Guards every field below; the frame task and the GUI thread each take it only briefly.
    Korvane::Threads::CriticalSection lock;
    Desktop* desktop = nullptr;
    // Frame-task side: the list of the last ChangedWorld, and the texts read from it.
    std::vector<IEntity*> characters;
    std::vector<CharacterView> views;
    // GUI side: the window once built (cleared by its destructor) and the chosen entry.
    PanelWindow* window = nullptr;
    std::u16string selectedName;
    // Set while a RefreshWindow call is queued, so several changes within one GUI frame post only
    // one call; cleared when Refresh runs or the window is destroyed.
    bool refreshPosted = false;
    // Starts true, so a newly built window shows until it is hidden or closed.
    bool wantShown = true;
    // The panel object is gone: nothing is built any more.
    bool closed = false;
};

namespace
{

// Example: 0 gives the "No" text, 1 gives "1 controlled character" and 3 gives "3 controlled
// characters".
std::u16string CountText(std::size_t count)
{
    if (count == 0)
        return u"No controlled characters";
    std::u16string text = Korvane::Strings::FormatIntWide(std::int64_t(count));
    return text + (count == 1 ? u" controlled character" : u" controlled characters");
}

void PlaceLabel(Label* label, std::int32_t x, std::int32_t y, std::int32_t width)
{
    label->SetPixelPlace(x, y, width, LineHeight);
    // Text wider than the label is clipped horizontally.
    label->SetProperty(u"text-clip", u"horizontal");
}

// The window on the desktop. Built, refreshed and closed by deferred calls, so on the
// GUI thread only; it keeps its own copy of the texts between refreshes.
class PanelWindow : public Skein::Surfaces::Window
{
public:
    PanelWindow(Surface* parent, std::shared_ptr<ControlDebug::Shared> shared)
        : Window(parent, ControlDebug::WindowName, u"DebugPanel ControlDebug"),
          shared(std::move(shared))
    {
        SetAppearance(true, true, false, true);
        SetTitlebarHeight(TitleHeight);
        SetTitle(ControlDebug::Title);
        SetMinimumSize(120, TitleHeight);
        SetProperty(u"background", u"square");
        SetProperty(u"background-colour", u"e0xff1c1c24");
        GetTitlebar()->SetProperty(u"background", u"square");
        GetTitlebar()->SetProperty(u"background-colour", u"ff3a3a58");

        Surface* content = GetContent();
        smallInfo = Surface::Create<Label>(content, u"SmallInfo", u"SmallInfo");
        PlaceLabel(smallInfo, Margin, 24, PanelWidth - 2 * Margin);
        divider = Surface::Create<Label>(content, u"Divider", u"Divider");
        PlaceLabel(divider, Margin, 40, PanelWidth - 2 * Margin);
        name = Surface::Create<Label>(content, u"Name", u"Name");
        PlaceLabel(name, Margin, 56, PanelWidth - 2 * Margin);
        rowsHolder =
            Surface::Create<Container>(content, u"SubContainer", u"SubContainer ControlCharacter");
        // Starts with height 0; Fit sizes it to the rows.
        rowsHolder->SetPixelPlace(Margin, RowsTop, PanelWidth - 2 * Margin, 0);
        smallInfo->SetText(CountText(0));
        divider->SetText(ControlDebug::NoneText);
        name->SetText(ControlDebug::NoneText);
        // list is still null here, so MakeList creates the first drop-down, with no entries.
        MakeList({});
        Fit();

        Desktop* desktop = GetDesktop();
        // The window is right-aligned with a 10-pixel gap: on a desktop 1280 wide, left is 1280 -
        // 240 - 10 = 1030; on desktops narrower than 250 it is clamped to 0.
        std::int32_t left = desktop ? std::max(desktop->Width() - PanelWidth - 10, 0) : 0;
        SetPixelPlace(left, 10, PanelWidth, GetPlace().height);
    }

    ~PanelWindow() override
    {
        // The callback registered in MakeList is removed so the desktop stops sending events to
        // this window.
        if (Desktop* desktop = GetDesktop())
            desktop->RemoveCallback(this, list, u"OnChoose");
        Guard guard(shared->lock);
        shared->window = nullptr;
        // With window null, PostRefresh posts nothing more; refreshPosted is reset along with it.
        shared->refreshPosted = false;
    }

    // Takes the texts the frame task handed over and shows them.
    void Refresh()
    {
        bool wantShown;
        {
            Guard guard(shared->lock);
            // Cleared first, under the lock, so that a change stored after this copy posts a new
            // refresh.
            shared->refreshPosted = false;
            // The window works from its own copy, so the lock is not held while surfaces change.
            views = shared->views;
            wantShown = shared->wantShown;
        }
        // Show or Hide is called only when the wish differs from the current state.
        if (wantShown != IsShown())
            wantShown ? Show() : Hide();
        std::vector<std::u16string> names;
        for (const ControlDebug::CharacterView& view : views)
            names.push_back(view.name);
        // The drop-down is rebuilt only when the names or their order changed.
        if (names != list->GetElementNames())
            MakeList(names);
        smallInfo->SetText(CountText(views.size()));
        ShowSelected();
    }

    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override
    {
        if (sender == list && type == u"OnChoose")
        {
            // The drop-down's text is the chosen entry, which is a view's unique list name.
            ChangedSelection(list->GetText());
            return;
        }
        if (sender == this && type == u"OnClose")
        {
            Guard guard(shared->lock);
            // Closing with the title bar records the wish, so the next Refresh does not show the
            // window again.
            shared->wantShown = false;
        }
        Window::OnGuiEvent(sender, type, values);
    }

    // "ChangedSelection": the entry of that name becomes the chosen character.
    void ChangedSelection(std::u16string_view chosen)
    {
        {
            Guard guard(shared->lock);
            shared->selectedName = chosen;
        }
        ShowSelected();
    }

private:
    struct Row
    {
        Label* name;
        Label* key;
        Label* desire;
    };

    // A drop-down list cannot forget its elements: a changed list is made anew.
    void MakeList(const std::vector<std::u16string>& names)
    {
        Desktop* desktop = GetDesktop();
        // The old list is unregistered before it is deleted.
        if (list)
        {
            if (desktop)
                desktop->RemoveCallback(this, list, u"OnChoose");
            delete list;
        }
        list = Surface::Create<DropDownList>(GetContent(), u"Characters", u"DropDownList");
        list->SetPixelPlace(Margin, Margin, PanelWidth - 2 * Margin, 16);
        for (const std::u16string& entry : names)
            list->AddElement(entry);
        if (desktop)
            desktop->AddCallback(this, list, u"OnChoose", this);
        std::u16string selected;
        {
            Guard guard(shared->lock);
            // A chosen name that is no longer listed is forgotten; a name still present stays
            // chosen in the new list.
            if (std::find(names.begin(), names.end(), shared->selectedName) == names.end())
                shared->selectedName.clear();
            selected = shared->selectedName;
        }
        list->SetText(selected);
    }

    void ShowSelected()
    {
        std::u16string selected;
        {
            Guard guard(shared->lock);
            selected = shared->selectedName;
        }
        const ControlDebug::CharacterView* view = nullptr;
        // An empty selection matches nothing; list names are unique, so at most one view matches.
        for (const ControlDebug::CharacterView& candidate : views)
            if (!selected.empty() && candidate.name == selected)
                view = &candidate;
        name->SetText(view ? view->name : ControlDebug::NoneText);
        divider->SetText(view ? u"Gesture: " + view->currentGesture : ControlDebug::NoneText);
        const std::vector<ControlDebug::GestureRow> none;
        const std::vector<ControlDebug::GestureRow>& gestures = view ? view->gestures : none;
        // Rows are added and removed only at the end, so existing labels are reused and only
        // surplus rows are deleted.
        while (rows.size() > gestures.size())
        {
            delete rows.back().name;
            delete rows.back().key;
            delete rows.back().desire;
            rows.pop_back();
        }
        while (rows.size() < gestures.size())
        {
            // Tops are relative to rowsHolder: the row at index 2 sits at 2 * 14 = 28.
            std::int32_t top = std::int32_t(rows.size()) * LineHeight;
            Row row{Surface::Create<Label>(rowsHolder, u"elemName", u"elemName"),
                    Surface::Create<Label>(rowsHolder, u"elemKey", u"elemKey"),
                    Surface::Create<Label>(rowsHolder, u"elemDesire", u"elemDesire")};
            PlaceLabel(row.name, 0, top, KeyColumn);
            PlaceLabel(row.key, KeyColumn, top, DesireColumn - KeyColumn);
            // The desire column takes the rest of the width: 240 - 8 - 180 = 52 pixels.
            PlaceLabel(row.desire, DesireColumn, top, PanelWidth - 2 * Margin - DesireColumn);
            rows.push_back(row);
        }
        for (std::size_t index = 0; index < gestures.size(); ++index)
        {
            const ControlDebug::GestureRow& gesture = gestures[index];
            Row& row = rows[index];
            row.name->SetText((gesture.current ? u"> " : u"  ") + gesture.name);
            row.key->SetText(gesture.key);
            row.desire->SetText(gesture.desire);
            for (Label* label : {row.name, row.key, row.desire})
            {
                // Adjectives and colour are set both ways every time, because a reused row may
                // have shown another gesture.
                gesture.current ? label->AddAdjective(u"Current")
                                : label->RemoveAdjective(u"Current");
                gesture.available ? label->RemoveAdjective(u"Unavailable")
                                  : label->AddAdjective(u"Unavailable");
                // Colour precedence is current first, then available, then unavailable.
                label->SetProperty(u"text-colour", gesture.current     ? u"ffffd060"
                                                   : gesture.available ? u"ffe0e0e0"
                                                                       : u"ff808080");
            }
        }
        Fit();
    }

    void Fit()
    {
        std::int32_t rowsHeight = std::int32_t(rows.size()) * LineHeight;
        rowsHolder->SetPixelPlace(Margin, RowsTop, PanelWidth - 2 * Margin, rowsHeight);
        // A minimized window keeps its size. Example: 3 rows give 14 + 78 + 42 + 4 = 138 pixels.
        if (!IsMinimized())
            SetWindowSize(PanelWidth, TitleHeight + RowsTop + rowsHeight + Margin);
    }

    std::shared_ptr<ControlDebug::Shared> shared;
    std::vector<ControlDebug::CharacterView> views;
    DropDownList* list = nullptr;
    Label* smallInfo = nullptr;
    Label* divider = nullptr;
    Label* name = nullptr;
    Container* rowsHolder = nullptr;
    std::vector<Row> rows;
};

// Deferred calls (GUI thread).
void BuildWindow(void* argument)
{
    // Takes ownership of the heap-allocated shared_ptr the constructor posted, so it is freed on
    // every return path.
    std::unique_ptr<std::shared_ptr<ControlDebug::Shared>> held(
        static_cast<std::shared_ptr<ControlDebug::Shared>*>(argument));
    ControlDebug::Shared& shared = **held;
    PanelWindow* window;
    {
        Guard guard(shared.lock);
        // Nothing is built once the owner is gone, when a window already exists, or without a
        // desktop.
        if (shared.closed || shared.window || !shared.desktop)
            return;
        // The window is created under the lock, so the owner's destructor either sees it and posts
        // its close, or has already set closed.
        window = Surface::Create<PanelWindow>(shared.desktop, *held);
        shared.window = window;
    }
    // Called after the lock is released, since Refresh takes the lock itself; this first refresh
    // shows the texts and the shown state stored so far.
    window->Refresh();
}

void RefreshWindow(void* argument)
{
    // The argument is the window pointer that PostRefresh posted.
    static_cast<PanelWindow*>(argument)->Refresh();
}

void CloseWindow(void* argument)
{
    static_cast<PanelWindow*>(argument)->Close();
}

// Asks the GUI for a refresh (once until it has run); under the shared lock.
void PostRefresh(ControlDebug::Shared& shared)
{
    // With no window yet nothing is posted; BuildWindow's own Refresh picks up the current texts.
    if (shared.window && !shared.refreshPosted)
    {
        shared.refreshPosted = true;
        shared.desktop->PostDeferred(RefreshWindow, shared.window, shared.window);
    }
}

// "0.4", "-1.2": a value to one decimal.
std::u16string TenthsText(float value)
{
    if (!std::isfinite(value))
        return u"?";
    // Rounded to tenths, half away from zero: 0.44 gives 4, shown as "0.4"; -1.25 gives -13, shown
    // as "-1.3". The sign comes from the rounded value, so -0.04 shows as "0.0".
    long long tenths = std::llround(double(value) * 10.0);
    std::u16string sign = tenths < 0 ? u"-" : u"";
    tenths = tenths < 0 ? -tenths : tenths;
    return sign + Korvane::Strings::FormatIntWide(tenths / 10) + u"." +
           Korvane::Strings::FormatIntWide(tenths % 10);
}

// The texts of one character: names, keys, the desire to one decimal, the current
// gesture and the gestures the current one leads to.
ControlDebug::CharacterView ViewOf(ControlledCharacter& character, std::u16string listName)
{
    ControlDebug::CharacterView view;
    view.name = std::move(listName);
    CharacterControl& control = character.GetControl();
    const Gesture* current = control.GetCurrentGesture();
    view.currentGesture = current ? current->name : std::u16string(ControlDebug::NoneText);
    for (const std::unique_ptr<Gesture>& gesture : control.GetGestures())
    {
        ControlDebug::GestureRow row;
        row.name = gesture->name;
        // A key of 0 shows as "-"; any other key shows as that single character.
        row.key = gesture->key ? std::u16string(1, gesture->key) : std::u16string(u"-");
        row.desire = TenthsText(gesture->desire);
        // The current row is found by object identity, not by name.
        row.current = gesture.get() == current;
        // A gesture counts as available only when its own flag is set and it is either the current
        // gesture or a link target of the control.
        row.available = gesture->available && (row.current || control.IsLinkTarget(gesture.get()));
        view.gestures.push_back(std::move(row));
    }
    return view;
}

} // namespace

ControlDebug::ControlDebug()
    : ControlDebug(Toolbox::Core::Environment::Current()
                       ? Toolbox::Core::Environment::Current()->GetDesktop()
                       : nullptr,
                   IsDeveloperModeOn())
{
}

ControlDebug::ControlDebug(Desktop* desktop, bool developerMode)
    : developerMode(developerMode && desktop), shared(std::make_shared<Shared>())
{
    shared->desktop = desktop;
    // The posted argument is a new shared_ptr that BuildWindow takes over, which keeps Shared
    // alive until the call runs even if this object is gone.
    if (this->developerMode)
        desktop->PostDeferred(BuildWindow, new std::shared_ptr<Shared>(shared));
}

ControlDebug::~ControlDebug()
{
    Guard guard(shared->lock);
    // Set under the lock, so a BuildWindow still queued builds nothing.
    shared->closed = true;
    shared->characters.clear();
    // The window is closed later, on the GUI thread.
    if (shared->window)
        shared->desktop->PostDeferred(CloseWindow, shared->window, shared->window);
}

bool ControlDebug::IsDeveloperModeOn(const Korvane::Core::Profile* profiles)
{
    if (!profiles)
        profiles = Korvane::Core::Root::Get()->GetProfiles();
    auto* developer = profiles ? dynamic_cast<Korvane::Core::Profiles::DevExtension*>(
                                     profiles->FindExtension("Developer"))
                               : nullptr;
    return developer && developer->isInDeveloperMode;
}

void ControlDebug::ChangedWorld(const std::vector<IEntity*>& characters)
{
    Guard guard(shared->lock);
    // The new list replaces the previous one; null entries and entities of other types are
    // dropped.
    shared->characters.clear();
    for (IEntity* entity : characters)
        if (entity && entity->IsType(u"ControlledCharacter"))
            shared->characters.push_back(entity);
}

void ControlDebug::RunFrame(Toolbox::Entities::Base::World* world)
{
    if (developerMode && world)
        ReadCharacters(world->GetActiveScene());
}

void ControlDebug::ReadCharacters(Toolbox::Entities::Base::Scene* activeScene)
{
    if (!developerMode || !activeScene || !activeScene->IsLoaded())
        return;
    // The list is copied under the lock, and the characters are read without holding it.
    std::vector<IEntity*> characters;
    {
        Guard guard(shared->lock);
        characters = shared->characters;
    }
    const std::vector<IEntity*>& entities = activeScene->GetEntities();
    std::vector<CharacterView> views;
    for (IEntity* entity : characters)
    {
        // Only an entity of the active scene is followed; an older list may name freed ones.
        if (std::find(entities.begin(), entities.end(), entity) == entities.end())
            continue;
        // Entities of the scene that are not ControlledCharacter are skipped.
        auto* character = dynamic_cast<ControlledCharacter*>(entity);
        if (!character)
            continue;
        const auto& entityName = character->GetName();
        // A missing or empty name becomes UnnamedText.
        std::u16string base =
            entityName && !entityName->empty() ? *entityName : std::u16string(UnnamedText);
        std::u16string listName = base;
        // Repeated names get a counter: three characters named Cook become "Cook", "Cook (2)" and
        // "Cook (3)".
        for (int copy = 2;
             std::any_of(views.begin(), views.end(),
                         [&](const CharacterView& view) { return view.name == listName; });
             ++copy)
            listName = base + u" (" + Korvane::Strings::FormatIntWide(copy) + u")";
        views.push_back(ViewOf(*character, std::move(listName)));
    }
    Guard guard(shared->lock);
    // The whole set of views is compared every frame, so a refresh is posted only when something
    // shown has changed.
    if (views == shared->views)
        return;
    shared->views = std::move(views);
    PostRefresh(*shared);
}

bool ControlDebug::IsOpen()
{
    Guard guard(shared->lock);
    // True while a window exists, whether or not it is shown.
    return shared->window != nullptr;
}

void ControlDebug::Show()
{
    SetShown(true);
}

void ControlDebug::Hide()
{
    SetShown(false);
}

bool ControlDebug::IsShown()
{
    Guard guard(shared->lock);
    // Without developer mode this reports hidden, whatever wantShown holds.
    return developerMode && shared->wantShown;
}

void ControlDebug::SetShown(bool shown)
{
    Guard guard(shared->lock);
    shared->wantShown = shown;
    // The wish is stored even when no window exists; BuildWindow's first Refresh applies it.
    PostRefresh(*shared);
}

std::vector<ControlDebug::CharacterView> ControlDebug::GetViews()
{
    Guard guard(shared->lock);
    return shared->views;
}

} // namespace Corvel::Worlds::Debug
