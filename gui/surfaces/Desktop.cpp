/*
 * The root surface of the tree owns the frame picture, the input memories, the event queue with
 * its listeners and callbacks, deferred calls, transitions, focus and drag lists, dirty areas, the
 * style sheet and the image and font caches. FrameUpdate drives one frame in a fixed order: cursor
 * poll, snapshot, drag steps, deferred calls, pending events, routing, typed text, transitions,
 * then events again. Draw merges the dirty areas and redraws the tree into them, and TakeDrawnRows
 * reports the rows it touched. A surface being destroyed must be passed to Forget so that no list
 * keeps its pointer. The lock guards the cursor position, deferred calls, listeners, callbacks and
 * the wake handler.
 */
#include "gui/surfaces/Desktop.h"

#include "core/Clock.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/events/Listener.h"
#include "core/strings/String.h"
#include "gui/drawing/DrawContext.h"
#include "gui/drawing/Image.h"
#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/KeyboardMemory.h"
#include "gui/surfaces/functionality/FuncActive.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "platform/images/Images.h"
#include "platform/input/CursorRecord.h"
#include "platform/input/builder/Port.h"
#include "platform/input/cursor/SingleMemory.h"
#include "platform/input/keys/Memory.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/LanguageDictionary.h"
#include "platform/text/SizedFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Skein::Surfaces
{

using Korvane::Collections::KeyValues;
using Korvane::Threads::Guard;

namespace
{

// An entry's null sender or empty type acts as a wildcard: an entry for (null, u"") matches every
// event, while one for (S, u"Click") matches only S's clicks.
bool Matches(const Surface* entrySender, std::u16string_view entryType, const Surface* sender,
             std::u16string_view type)
{
    return (!entrySender || entrySender == sender) && (entryType.empty() || entryType == type);
}

// A call's null sender or empty type matches any entry.
bool CallMatches(const Surface* callSender, std::u16string_view callType, const Surface* sender,
                 std::u16string_view type)
{
    return (!callSender || callSender == sender) && (callType.empty() || callType == type);
}

// Bitmaps with 4-byte elements are copied row by row as they are. Any other element size is read
// as one grey byte per pixel and widened to opaque grey, so grey 0x80 becomes 0xFF808080.
std::unique_ptr<Drawing::Picture> ToPicture(const Korvane::Collections::Bitmap& bitmap)
{
    auto picture = std::make_unique<Drawing::Picture>(bitmap.Width(), bitmap.Height());
    for (std::int32_t y = 0; y < bitmap.Height(); ++y)
    {
        const std::uint8_t* source = bitmap.Row(y);
        std::uint32_t* row = picture->Row(y);
        if (bitmap.ElementSize() == 4)
        {
            std::memcpy(row, source, std::size_t(bitmap.Width()) * 4);
        }
        else
        {
            for (std::int32_t x = 0; x < bitmap.Width(); ++x)
            {
                std::uint32_t grey = source[x];
                row[x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
            }
        }
    }
    return picture;
}

} // namespace

// Until SetSize is called the picture is 0 by 0, so Draw clips every rectangle away and returns
// false.
Desktop::Desktop(Korvane::Core::VirtualFileMan* files, Korvane::Text::FontManager* fonts)
    : Surface(nullptr, u"Desktop"), files(files), fontManager(fonts),
      picture(std::make_unique<Drawing::Picture>(0, 0)),
      cursorMemory(std::make_unique<Korvane::Input::Cursor::SingleMemory>()),
      buttonMemory(std::make_unique<Korvane::Input::Keys::Memory>()),
      keyboard(std::make_unique<KeyboardMemory>())
{
    BecomeDesktop(this);
}

Desktop::~Desktop()
{
    // The tree goes first, while every list it may still be on exists; its surfaces
    // release their images and fonts.
    while (!GetChildren().empty())
        delete GetChildren().back();
    // Images still cached once the tree is gone are deleted here, whatever references remain.
    for (auto& [name, image] : images)
        delete image;
    images.clear();
    // The base's destructor must not reach this desktop's lists: they are gone by then.
    BecomeDesktop(nullptr);
}

// Negative sizes are clamped to zero. The picture is replaced, so its old pixels are lost. Dirty
// entries are dropped because they were measured against the old size, and the whole new area is
// invalidated so the next Draw repaints everything.
void Desktop::SetSize(std::int32_t width, std::int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    picture = std::make_unique<Drawing::Picture>(width, height);
    SetPixelPlace(0, 0, width, height);
    dirty.clear();
    InvalidateArea({0, 0, width, height});
}

// Only this method sets positionsBound. A cursor source connected through CursorInput is therefore
// never polled by FrameUpdate, and its position reaches the desktop only through SetCursor.
void Desktop::BindInput(Korvane::Input::Builder::Port& cursorPositions,
                        Korvane::Input::Builder::Port& buttons,
                        Korvane::Input::Builder::Port& characters)
{
    Korvane::Input::Builder::Connect(cursorPositions, cursorMemory->Input());
    Korvane::Input::Builder::Connect(buttons, buttonMemory->Input());
    Korvane::Input::Builder::Connect(characters, keyboard->Characters());
    Guard guard(lock);
    positionsBound = true;
}

void Desktop::BindKeys(Korvane::Input::Builder::Port& keys)
{
    Korvane::Input::Builder::Connect(keys, keyboard->Keys());
}

Korvane::Input::Builder::Port& Desktop::KeyInput()
{
    return keyboard->Keys();
}

Korvane::Input::Builder::Port& Desktop::ButtonInput()
{
    return buttonMemory->Input();
}

Korvane::Input::Builder::Port& Desktop::CharacterInput()
{
    return keyboard->Characters();
}

Korvane::Input::Builder::Port& Desktop::CursorInput()
{
    return cursorMemory->Input();
}

// Reads the latest cursor record without consuming it. SetCursor then ignores it when the position
// has not changed.
void Desktop::PollInput()
{
    Korvane::Input::CursorRecord position = cursorMemory->Peek();
    SetCursor(position.x, position.y);
}

// Only a real change is stored and wakes the host. The handler is copied under the lock and called
// after the lock is released, so it runs without the lock held.
void Desktop::SetCursor(float x, float y)
{
    std::function<void()> wake;
    {
        Guard guard(lock);
        if (cursorX == x && cursorY == y)
            return;
        cursorX = x;
        cursorY = y;
        wake = wakeHandler;
    }
    if (wake)
        wake();
}

void Desktop::SetWakeHandler(std::function<void()> handler)
{
    Guard guard(lock);
    wakeHandler = std::move(handler);
}

// Only the deferred list is read under the lock, because PostDeferred writes it. The event,
// transition and dirty lists are read without the lock.
bool Desktop::IsSettled()
{
    {
        Guard guard(lock);
        if (!deferred.empty())
            return false;
    }
    return pending.empty() && transitions.empty() && dirty.empty();
}

// The negated comparisons also treat NaN as outside. An outside cursor keeps last frame's
// position: with a width of 800, cursorX 799.7 gives x = 799, while 800.0 or −1 leaves x at
// lastInput.x and clears insideDesktop.
void Desktop::TakeCursorSnapshot(InputState& input)
{
    input.previousX = lastInput.x;
    input.previousY = lastInput.y;
    input.x = lastInput.x;
    input.y = lastInput.y;
    {
        Guard guard(lock);
        bool outside = !(cursorX >= 0) || !(cursorY >= 0) || cursorX >= float(Width()) ||
                       cursorY >= float(Height());
        input.insideDesktop = !outside;
        if (!outside)
        {
            input.x = std::int32_t(cursorX);
            input.y = std::int32_t(cursorY);
        }
    }
    // Button records whose code lies beyond the buttons array are dropped.
    for (const Korvane::Input::KeyRecord& record : buttonMemory->Snapshot())
        if (record.code < input.buttons.size())
            input.buttons[record.code] = std::int8_t(record.transition);
}

void Desktop::FrameUpdate()
{
    FrameUpdateAtMost(0xFFFFFFFFu);
}

// The first frame counts as 0 ms. Unsigned subtraction survives a wrap of the millisecond counter:
// last 4294967290 and now 5 give an elapsed time of 11. A stall of 2500 ms with longestStep 100 is
// stepped as 100.
void Desktop::FrameUpdateAtMost(std::uint32_t longestStep)
{
    std::uint32_t now = Korvane::Core::MillisecondsSinceStart();
    std::uint32_t elapsed = firstFrame ? 0 : now - lastFrameTime;
    firstFrame = false;
    lastFrameTime = now;
    FrameUpdate(std::min(elapsed, longestStep));
}

void Desktop::FrameUpdate(std::uint32_t elapsed)
{
    bool bound;
    {
        Guard guard(lock);
        bound = positionsBound;
    }
    // Step 1: the cursor is polled only after BindInput has connected the cursor port.
    if (bound)
        PollInput();

    // 2. The cursor snapshot, 3. the typed text.
    InputState input;
    TakeCursorSnapshot(input);
    std::vector<KeyStroke> strokes = keyboard->Take();

    // 4. The drag step for the surfaces that held a button at the end of the last routing.
    std::vector<DragEntry> dragging;
    // The live list restarts empty, so only surfaces added again by AddToDragList before the next
    // frame receive a drag step then.
    dragging.swap(dragList);
    for (std::size_t index = 0; index < dragging.size(); ++index)
    {
        // A drag event's listener cannot run before delivery, so the entries stay valid;
        // Forget still clears the live list for surfaces destroyed in between.
        dragging[index].active->DragStep(input);
    }

    // 5. Deferred calls.
    {
        Guard guard(lock);
        // Swapping under the lock means that calls posted while these run wait for the next frame.
        runningDeferred.swap(deferred);
    }
    // A call may destroy a surface that owns a later call: Forget drops those.
    for (std::size_t index = 0; index < runningDeferred.size(); ++index)
    {
        Deferred call = runningDeferred[index];
        // Each entry is read at its index as the loop reaches it, so an entry that Forget cleared
        // earlier in this loop is skipped.
        if (call.function)
            call.function(call.argument);
    }
    runningDeferred.clear();

    // 6. Events pending from before.
    DeliverRounds();

    // 7. Routing.
    HandleInput(input);
    // Only the positions and buttons carry over to the next snapshot. The clip stack and the taken
    // pointer belong to this frame's routing.
    lastInput = input;
    lastInput.clipStack.clear();
    lastInput.taken = nullptr;

    // 8. Typed text to the focus list: runs of characters as text, editing keys between
    // them one by one, in the order they were typed.
    for (std::size_t at = 0; at < strokes.size();)
    {
        // Strokes 'a', 'b', Backspace, 'c' give TypeText("ab"), then TypeKey(Backspace), then
        // TypeText("c").
        std::u16string text;
        const KeyStroke* key = nullptr;
        if (strokes[at].key)
            key = &strokes[at++];
        else
            while (at < strokes.size() && !strokes[at].key)
                text.push_back(char16_t(strokes[at++].code));
        // A copy is walked because typing may change focus. Surfaces removed by an earlier surface
        // in this pass are skipped.
        for (Surface* surface : std::vector<Surface*>(focus))
        {
            if (std::find(focus.begin(), focus.end(), surface) == focus.end())
                continue;
            if (key)
                surface->TypeKey(*key);
            else
                surface->TypeText(text);
        }
    }

    // 9. Transitions, 10. the events fired meanwhile.
    RunTransitions(elapsed);
    DeliverRounds();
}

// One round runs, plus up to MaxExtraDeliveryRounds more while listeners keep queueing events.
// Anything still pending after that waits for the next DeliverRounds call.
void Desktop::DeliverRounds()
{
    DeliverOnce();
    for (int round = 0; round < MaxExtraDeliveryRounds && !pending.empty(); ++round)
        DeliverOnce();
}

void Desktop::DeliverOnce()
{
    // Events queued during delivery land in the fresh pending list and go out in the next round.
    delivering = std::move(pending);
    pending.clear();
    for (std::size_t index = 0; index < delivering.size(); ++index)
    {
        // The sender is null when Forget ran for it after the event was queued.
        if (!delivering[index].sender)
            continue;
        const std::u16string type = delivering[index].type;
        std::vector<ListenerEntry> targets;
        std::vector<CallbackEntry> called;
        {
            Guard guard(lock);
            for (const ListenerEntry& entry : listeners)
                if (Matches(entry.sender, entry.type, delivering[index].sender, type))
                    targets.push_back(entry);
            for (const CallbackEntry& entry : callbacks)
                if (Matches(entry.sender, entry.type, delivering[index].sender, type))
                    called.push_back(entry);
        }
        for (const ListenerEntry& target : targets)
        {
            Surface* sender = delivering[index].sender;
            // A listener may destroy the sender; Forget then clears it, and the event's remaining
            // listeners and callbacks are skipped.
            if (!sender)
                break;
            {
                // Listeners removed by an earlier listener of this event are skipped.
                Guard guard(lock);
                bool listed = std::any_of(listeners.begin(), listeners.end(),
                                          [&](const ListenerEntry& entry)
                                          {
                                              return entry.listener == target.listener &&
                                                     entry.sender == target.sender &&
                                                     entry.type == target.type;
                                          });
                if (!listed)
                    continue;
            }
            // Each listener gets its own "Data" tree holding SenderSurface, Type and a "Values"
            // child, which is either what Clone returns or an empty node. The tree is freed as
            // soon as Receive returns.
            auto* payload = new KeyValues("Data");
            payload->SetPtr("SenderSurface", sender);
            payload->SetWString("Type", type);
            KeyValues* values =
                delivering[index].values ? delivering[index].values->Clone() : new KeyValues();
            values->SetName("Values");
            payload->AppendChild(values);
            std::unique_ptr<KeyValues> owned(payload);
            target.listener->Receive(&guiEvent, payload);
        }
        for (const CallbackEntry& target : called)
        {
            Surface* sender = delivering[index].sender;
            if (!sender)
                break;
            {
                Guard guard(lock);
                bool listed = std::any_of(callbacks.begin(), callbacks.end(),
                                          [&](const CallbackEntry& entry)
                                          {
                                              return entry.callback == target.callback &&
                                                     entry.sender == target.sender &&
                                                     entry.type == target.type;
                                          });
                if (!listed)
                    continue;
            }
            // Callbacks get the event's own values, which may be null and live only until the
            // queue entry is cleared.
            target.callback->OnGuiEvent(sender, type, delivering[index].values.get());
        }
    }
    delivering.clear();
}

// The queue takes ownership of values and frees them after delivery.
void Desktop::QueueEvent(Surface* sender, std::u16string_view type, KeyValues* values)
{
    pending.push_back({sender, std::u16string(type), std::unique_ptr<KeyValues>(values)});
}

// Uses the same wildcard rule as delivery, so a listener registered with a null sender and an
// empty type counts for every event.
bool Desktop::HasListener(const Surface* sender, std::u16string_view type)
{
    Guard guard(lock);
    for (const ListenerEntry& entry : listeners)
        if (Matches(entry.sender, entry.type, sender, type))
            return true;
    for (const CallbackEntry& entry : callbacks)
        if (Matches(entry.sender, entry.type, sender, type))
            return true;
    return false;
}

// Matching here is exact. Adding the same triple twice leaves one entry, moved to the end, so the
// listener is served once and after the others.
void Desktop::AddListener(Korvane::Events::Listener* listener, const Surface* sender,
                          std::u16string_view type)
{
    Guard guard(lock);
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [&](const ListenerEntry& entry) {
                                       return entry.listener == listener &&
                                              entry.sender == sender && entry.type == type;
                                   }),
                    listeners.end());
    listeners.push_back({listener, sender, std::u16string(type)});
}

void Desktop::RemoveListener(Korvane::Events::Listener* listener, const Surface* sender,
                             std::u16string_view type)
{
    Guard guard(lock);
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [&](const ListenerEntry& entry) {
                                       // Wildcards come from the call side here: RemoveListener(l,
                                       // nullptr, u"") removes every entry of l. An entry
                                       // registered with a null sender is removed only by a call
                                       // whose sender is null.
                                       return entry.listener == listener &&
                                              CallMatches(sender, type, entry.sender, entry.type);
                                   }),
                    listeners.end());
}

void Desktop::AddCallback(IEventCallback* callback, const Surface* sender, std::u16string_view type,
                          const Surface* owner)
{
    Guard guard(lock);
    callbacks.erase(std::remove_if(callbacks.begin(), callbacks.end(),
                                   [&](const CallbackEntry& entry) {
                                       return entry.callback == callback &&
                                              entry.sender == sender && entry.type == type;
                                   }),
                    callbacks.end());
    // The owner is recorded so that Forget drops the callback when its owner is destroyed, not
    // only when its sender is.
    callbacks.push_back({callback, sender, std::u16string(type), owner});
}

void Desktop::RemoveCallback(IEventCallback* callback, const Surface* sender,
                             std::u16string_view type)
{
    Guard guard(lock);
    callbacks.erase(std::remove_if(callbacks.begin(), callbacks.end(),
                                   [&](const CallbackEntry& entry) {
                                       return entry.callback == callback &&
                                              CallMatches(sender, type, entry.sender, entry.type);
                                   }),
                    callbacks.end());
}

// The call runs in step 5 of the next FrameUpdate unless Forget drops it because its owner was
// destroyed. Posting wakes the host, as a cursor move does.
void Desktop::PostDeferred(DeferredFunction function, void* argument, const Surface* owner)
{
    std::function<void()> wake;
    {
        Guard guard(lock);
        deferred.push_back({function, argument, owner});
        wake = wakeHandler;
    }
    if (wake)
        wake();
}

void Desktop::StartTransition(const Transition& transition)
{
    // Only one transition runs per value: a new one replaces any running one on that value,
    // whichever surface started it.
    StopTransition(transition.value);
    transitions.push_back(transition);
}

void Desktop::StopTransition(void* value)
{
    transitions.erase(std::remove_if(transitions.begin(), transitions.end(),
                                     [&](const Transition& entry) { return entry.value == value; }),
                      transitions.end());
}

void Desktop::RunTransitions(std::uint32_t elapsed)
{
    // Telling a surface may start, replace or end transitions (and destroy surfaces), so
    // the walk goes over the entries by value and checks each is still listed.
    std::vector<Transition> running = transitions;
    for (const Transition& snapshot : running)
    {
        auto entry = std::find_if(transitions.begin(), transitions.end(),
                                  [&](const Transition& listed) {
                                      return listed.value == snapshot.value &&
                                             listed.surface == snapshot.surface;
                                  });
        if (entry == transitions.end())
            continue;
        // The entry is erased before TransitionStep, so the surface may start a new transition on
        // the same value during the call without losing it. The surface and value are read first
        // because erasing invalidates the entry.
        bool goesOn = entry->Step(elapsed);
        Surface* surface = entry->surface;
        void* value = entry->value;
        if (!goesOn)
            transitions.erase(entry);
        surface->TransitionStep(value);
    }
}

void Desktop::AddFocus(Surface* surface)
{
    // Duplicates are ignored. Typed text reaches focused surfaces in the order they were added.
    if (std::find(focus.begin(), focus.end(), surface) == focus.end())
        focus.push_back(surface);
}

void Desktop::RemoveFocus(Surface* surface)
{
    focus.erase(std::remove(focus.begin(), focus.end(), surface), focus.end());
}

void Desktop::AddToDragList(Functionality::FuncActive* active)
{
    if (std::none_of(dragList.begin(), dragList.end(),
                     [&](const DragEntry& entry) { return entry.active == active; }))
        dragList.push_back({active, &active->GetSurface()});
}

// Events the surface sent are erased from pending but only nulled in delivering and
// runningDeferred, because those lists are being walked by index. Dirty entries keep their area,
// so the place the surface covered is still repainted. Callbacks go when the surface is either
// their sender or their owner.
void Desktop::Forget(const Surface* surface)
{
    for (PendingEvent& event : pending)
        if (event.sender == surface)
            event.sender = nullptr;
    for (PendingEvent& event : delivering)
        if (event.sender == surface)
            event.sender = nullptr;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [](const PendingEvent& event) { return !event.sender; }),
                  pending.end());
    transitions.erase(std::remove_if(transitions.begin(), transitions.end(),
                                     [&](const Transition& entry)
                                     { return entry.surface == surface; }),
                      transitions.end());
    focus.erase(std::remove(focus.begin(), focus.end(), surface), focus.end());
    dragList.erase(std::remove_if(dragList.begin(), dragList.end(),
                                  [&](const DragEntry& entry) { return entry.surface == surface; }),
                   dragList.end());
    for (DirtyEntry& entry : dirty)
        if (entry.surface == surface)
            entry.surface = nullptr;
    Guard guard(lock);
    for (Deferred& call : runningDeferred)
        if (call.owner == surface)
            call.function = nullptr;
    deferred.erase(std::remove_if(deferred.begin(), deferred.end(),
                                  [&](const Deferred& call) { return call.owner == surface; }),
                   deferred.end());
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [&](const ListenerEntry& entry)
                                   { return entry.sender == surface; }),
                    listeners.end());
    callbacks.erase(std::remove_if(callbacks.begin(), callbacks.end(),
                                   [&](const CallbackEntry& entry)
                                   { return entry.sender == surface || entry.owner == surface; }),
                    callbacks.end());
}

// One entry is kept per surface. Its area is taken now, and Draw adds the surface's rectangle
// again at draw time, so after a move both the old and the new place are repainted.
void Desktop::InvalidateSurface(Surface* surface)
{
    for (const DirtyEntry& entry : dirty)
        if (entry.surface == surface)
            return;
    dirty.push_back({surface, surface->GetVisibleDesktopRect()});
}

void Desktop::InvalidateArea(const Drawing::Rect& area)
{
    if (!area.Empty())
        dirty.push_back({nullptr, area});
}

bool Desktop::Draw()
{
    Drawing::ClipRegion region;
    for (const DirtyEntry& entry : dirty)
    {
        region.push_back(entry.area);
        if (entry.surface && entry.surface->IsPlaced())
            region.push_back(entry.surface->GetVisibleDesktopRect());
    }
    dirty.clear();
    Drawing::Rect whole{0, 0, picture->Width(), picture->Height()};
    // Rectangles are clipped to the picture, and any that end up empty are dropped.
    for (Drawing::Rect& rect : region)
        rect = rect.Intersect(whole);
    region.erase(std::remove_if(region.begin(), region.end(),
                                [](const Drawing::Rect& rect) { return rect.Empty(); }),
                 region.end());
    // Overlapping rectangles become their union, until none overlap.
    for (bool merged = true; merged;)
    {
        merged = false;
        // The scan restarts after every merge, because the grown rectangle may now overlap ones
        // already passed.
        for (std::size_t first = 0; first < region.size() && !merged; ++first)
            for (std::size_t second = first + 1; second < region.size(); ++second)
                if (region[first].Overlaps(region[second]))
                {
                    region[first] = region[first].Union(region[second]);
                    region.erase(region.begin() + std::ptrdiff_t(second));
                    merged = true;
                    break;
                }
    }
    if (region.empty())
        return false;
    // The region is cleared to transparent, then the tree draws into it.
    for (const Drawing::Rect& rect : region)
    {
        for (std::int32_t y = rect.y; y < rect.Bottom(); ++y)
            std::fill(picture->Row(y) + rect.x, picture->Row(y) + rect.Right(), 0u);
        // drawnBottom not above drawnTop marks an empty range, as TakeDrawnRows leaves it. For
        // example, rectangles on rows 10–20 and then 50–60 give a range of 10 to 60.
        if (drawnBottom <= drawnTop)
        {
            drawnTop = rect.y;
            drawnBottom = rect.Bottom();
        }
        else
        {
            drawnTop = std::min(drawnTop, rect.y);
            drawnBottom = std::max(drawnBottom, rect.Bottom());
        }
    }
    Drawing::DrawContext context(*picture, region);
    Surface::Draw(context);
    return true;
}

std::pair<std::int32_t, std::int32_t> Desktop::TakeDrawnRows()
{
    // The range is [top, bottom) with the bottom row excluded. A result of {0, 0} means nothing
    // was drawn since the last call.
    std::pair<std::int32_t, std::int32_t> rows{drawnTop, drawnBottom};
    drawnTop = drawnBottom = 0;
    return rows;
}

void Desktop::LoadStyle(std::u16string_view path)
{
    // Exceptions are thrown as pointers. A failure from LoadFile is wrapped with it as the cause,
    // and Restyle runs only when loading succeeded.
    try
    {
        if (!files)
            throw new Korvane::Debug::Exception(u"Style::CreateFromFile: Cannot create style.");
        style.LoadFile(*files, path);
    }
    catch (Korvane::Debug::Exception* cause)
    {
        throw new Korvane::Debug::Exception(u"Cannot create style from file.", cause);
    }
    Restyle();
}

// Passed to every Image together with the desktop as owner. It removes the image's cache entry by
// name and deletes the image.
void Desktop::ReleaseImage(void* owner, Drawing::Image* image)
{
    auto* desktop = static_cast<Desktop*>(owner);
    desktop->images.erase(image->GetName());
    delete image;
}

Drawing::Image* Desktop::GetImage(std::u16string_view name)
{
    // An empty name or "none" means no image.
    if (name.empty() || name == u"none")
        return nullptr;
    std::u16string key(name);
    if (auto cached = images.find(key); cached != images.end())
    {
        cached->second->AddReference();
        return cached->second;
    }
    if (!files)
        return nullptr;
    // Content folders are tried in the order they were read, and the first one holding the file
    // wins. A slash is added only when neither side has one: "./data/ui/images" and "corner.png"
    // give "./data/ui/images/corner.png".
    for (const std::u16string& folder : style.GetContentPaths())
    {
        std::u16string path = folder;
        if (!path.empty() && path.back() != u'/' && name.front() != u'/')
            path += u'/';
        path += name;
        if (!files->Exists(path))
            continue;
        std::unique_ptr<Korvane::IO::IFile> file = files->Open(path, Korvane::IO::OpenFlags::Read);
        std::unique_ptr<Korvane::Collections::Bitmap> bitmap = Korvane::Images::Images::Load(*file);
        auto* image = new Drawing::Image(key, ToPicture(*bitmap), &Desktop::ReleaseImage, this);
        images[key] = image;
        return image;
    }
    return nullptr;
}

Korvane::Text::SizedFont* Desktop::AcquireFont(std::u16string_view family,
                                               std::u16string_view styleWords, float size)
{
    // A size that is not positive, or is NaN, yields null.
    if (!fontManager || !(size > 0))
        return nullptr;
    // The size is keyed in 1/64 steps: 12.5 becomes 800, so sizes that round to the same step
    // share one font.
    std::u16string key = std::u16string(family) + u'\n' + std::u16string(styleWords) + u'\n' +
                         Korvane::Strings::FormatIntWide(std::lround(size * 64.0f));
    FontEntry& entry = fonts[key];
    if (!entry.font)
    {
        Korvane::Text::FontFace* face = fontManager->FindFace(styleWords, family);
        if (!face)
        {
            // A failed lookup removes the empty entry that operator[] just created.
            fonts.erase(key);
            return nullptr;
        }
        entry.font = fontManager->CreateSizedFont(Korvane::Text::FontSize{size, size},
                                                  Korvane::Text::FontTransform{}, *face);
        face->Release();
    }
    ++entry.references;
    return entry.font.get();
}

// The font is found by its pointer. An unknown font is ignored, and the entry is erased once its
// references reach zero.
void Desktop::ReleaseFont(Korvane::Text::SizedFont* font)
{
    for (auto entry = fonts.begin(); entry != fonts.end(); ++entry)
        if (entry->second.font.get() == font)
        {
            if (--entry->second.references <= 0)
                fonts.erase(entry);
            return;
        }
}

std::u16string Desktop::Translate(std::u16string_view text) const
{
    // Only text beginning with '#' is looked up, and only when a language is set, without the '#':
    // "#Ok" looks up "Ok". A missing translation gives an empty string.
    if (!language || text.empty() || text.front() != u'#')
        return std::u16string(text);
    return language->Translate(text.substr(1)).value_or(u"");
}

} // namespace Skein::Surfaces
