#pragma once
// The root surface of a GUI. Once per GUI frame (FrameUpdate, on the desktop-update
// task's thread) it takes the cursor snapshot and the typed text, serves the drag list,
// runs the deferred calls, delivers pending events, routes the mouse through the tree,
// hands the typed text and editing keys to the focus list, runs the transitions and
// delivers the events fired meanwhile; Draw then redraws what was invalidated into the
// desktop's picture.
//
// The desktop keeps what its surfaces share: the style sheet, the images of the style
// sheets' content folders (counted), fonts through the platform's font manager (counted),
// and translation through the language dictionary.
//
// Threads and locks: the desktop's lock guards the cursor snapshot, the listener and
// callback tables and the deferred call list, so the input side and other threads may
// set the cursor, add listeners and post calls at any time. Everything else (the tree,
// events, transitions, drawing) belongs to the update thread.
//
// Events: a surface's Fire queues (sender, type, values). Delivery gives every matching
// listener a KeyValues "Data" with "SenderSurface" (Ptr), "Type" (WString) and "Values"
// (a copy of the values, or empty) through its Receive, and calls every matching
// callback; events fired while delivering are delivered in the next round (at most 20
// more per delivery step). A listener must be removed before it is destroyed.
//
// A surface that leaves the tree is taken off every list here (Forget).

#include "core/events/Event.h"
#include "core/threading/CriticalSection.h"
#include "gui/drawing/Picture.h"
#include "gui/styles/StyleSheet.h"
#include "gui/surfaces/InputState.h"

#include <functional>
#include "gui/surfaces/Surface.h"
#include "gui/surfaces/Transition.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::Events
{
class Listener;
}

namespace Korvane::Input
{
namespace Builder
{
class Port;
}
namespace Cursor
{
class SingleMemory;
}
namespace Keys
{
class Memory;
} // namespace Keys
} // namespace Korvane::Input

namespace Korvane::Text
{
class FontManager;
class LanguageDictionary;
class SizedFont;
} // namespace Korvane::Text

namespace Skein::Drawing
{
class Image;
}

namespace Skein::Surfaces
{

class IEventCallback;
class KeyboardMemory;

namespace Functionality
{
class FuncActive;
}

class Desktop : public Surface
{
public:
    static constexpr int MaxExtraDeliveryRounds = 20;
    using DeferredFunction = void (*)(void* argument);

    // `files` serves style sheets and images; `fonts` may be null (no text).
    Desktop(Korvane::Core::VirtualFileMan* files, Korvane::Text::FontManager* fonts);
    ~Desktop() override;

    std::u16string_view TypeName() const override { return u"Desktop"; }

    // The picture's and the tree's size; everything is redrawn.
    void SetSize(std::int32_t width, std::int32_t height);
    std::int32_t Width() const { return GetPlace().width; }
    std::int32_t Height() const { return GetPlace().height; }

    // Input. BindInput connects the desktop's own input nodes to the input manager's
    // entries: absolute cursor positions, mouse buttons and typed characters. The
    // position reaches the cursor snapshot through PollInput (the input chain) or
    // SetCursor; button transitions gather in the desktop's button memory until a frame
    // takes them.
    void BindInput(Korvane::Input::Builder::Port& cursorPositions,
                   Korvane::Input::Builder::Port& buttons,
                   Korvane::Input::Builder::Port& characters);
    // The editing keys (arrows, Home, End, Control with a letter) and the Shift and
    // Control states from a keyboard's key node; they reach the focus list in the order
    // they were typed among the characters (TypeKey).
    void BindKeys(Korvane::Input::Builder::Port& keys);
    Korvane::Input::Builder::Port& ButtonInput();
    Korvane::Input::Builder::Port& CharacterInput();
    Korvane::Input::Builder::Port& KeyInput();
    Korvane::Input::Builder::Port& CursorInput();
    void PollInput();
    void SetCursor(float x, float y);

    // One GUI frame, with the milliseconds since the last (FrameUpdate() measures them;
    // a frame after a pause takes at most `longestStep` of them, so a fade that begins
    // then does not jump to its end).
    void FrameUpdate();
    void FrameUpdateAtMost(std::uint32_t longestStep);
    void FrameUpdate(std::uint32_t elapsed);
    // Nothing left for the next frame to do by itself: no deferred call, pending event,
    // transition or dirty area. Only for the update thread, or while no update runs.
    bool IsSettled();
    // Called (on the calling thread, outside the desktop's lock) when a call is posted or
    // the cursor moves: whoever keeps a settled desktop waiting wakes up.
    void SetWakeHandler(std::function<void()> handler);
    // Redraws the dirty region into the picture; false when nothing was dirty.
    bool Draw();
    using Surface::Draw;
    const Drawing::Picture& GetPicture() const { return *picture; }
    // The rows drawn since the last call ([top, bottom), empty when none), then forgets them.
    std::pair<std::int32_t, std::int32_t> TakeDrawnRows();

    // Dirty list.
    void InvalidateSurface(Surface* surface);
    void InvalidateArea(const Drawing::Rect& area);
    bool HasDirty() const { return !dirty.empty(); }

    // Events.
    void QueueEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values);
    bool HasListener(const Surface* sender, std::u16string_view type);
    // A null sender or empty type in an entry matches anything; adding removes equal
    // entries first, removing drops every entry the call matches (null/empty: any).
    void AddListener(Korvane::Events::Listener* listener, const Surface* sender,
                     std::u16string_view type);
    void RemoveListener(Korvane::Events::Listener* listener, const Surface* sender,
                        std::u16string_view type);
    // `owner` (may be null): a surface whose destruction removes the entry.
    void AddCallback(IEventCallback* callback, const Surface* sender, std::u16string_view type,
                     const Surface* owner = nullptr);
    void RemoveCallback(IEventCallback* callback, const Surface* sender, std::u16string_view type);
    std::size_t PendingEventCount() const { return pending.size(); }
    // The event object listeners receive GUI events from.
    Korvane::Events::Event& GuiEvent() { return guiEvent; }

    // Runs `function(argument)` at the start of the next GUI frame; dropped if `owner`
    // (may be null) is destroyed first.
    void PostDeferred(DeferredFunction function, void* argument, const Surface* owner = nullptr);

    // Transitions; a new entry for the same value replaces the earlier one.
    void StartTransition(const Transition& transition);
    void StopTransition(void* value);
    std::size_t TransitionCount() const { return transitions.size(); }

    // Focus and drag lists.
    void AddFocus(Surface* surface);
    void RemoveFocus(Surface* surface);
    void AddToDragList(Functionality::FuncActive* active);

    // Style sheets: loads one more file into the desktop's style sheet and restyles the
    // tree; failures come as "Cannot create style from file." around the cause.
    void LoadStyle(std::u16string_view path);
    Styles::StyleSheet& GetStyle() { return style; }

    // Images: "none" gives null; a cached image comes with its count raised; otherwise the
    // content folders are tried in order and the first existing file is loaded. Null when
    // no folder has it. The caller releases the image.
    Drawing::Image* GetImage(std::u16string_view name);
    std::size_t CachedImageCount() const { return images.size(); }

    // Fonts by family, style words and pixel size, shared and counted; null without a
    // font manager or a face. Each AcquireFont is matched by one ReleaseFont.
    Korvane::Text::SizedFont* AcquireFont(std::u16string_view family, std::u16string_view style,
                                          float size);
    void ReleaseFont(Korvane::Text::SizedFont* font);

    // Translation: unchanged without a language or for texts that do not begin with "#";
    // otherwise the dictionary's text for the key after the "#".
    void SetLanguage(Korvane::Text::LanguageDictionary* dictionary) { language = dictionary; }
    std::u16string Translate(std::u16string_view text) const;

    // Takes `surface` off every list (called by the surface's destructor).
    void Forget(const Surface* surface);

    const InputState& LastInput() const { return lastInput; }

private:
    struct PendingEvent
    {
        Surface* sender;
        std::u16string type;
        std::unique_ptr<Korvane::Collections::KeyValues> values;
    };
    struct ListenerEntry
    {
        Korvane::Events::Listener* listener;
        const Surface* sender;
        std::u16string type;
    };
    struct CallbackEntry
    {
        IEventCallback* callback;
        const Surface* sender;
        std::u16string type;
        const Surface* owner;
    };
    struct Deferred
    {
        DeferredFunction function;
        void* argument;
        const Surface* owner;
    };
    struct DirtyEntry
    {
        Surface* surface;
        Drawing::Rect area;
    };
    struct FontEntry
    {
        std::unique_ptr<Korvane::Text::SizedFont> font;
        std::int32_t references = 0;
    };

    void TakeCursorSnapshot(InputState& input);
    // Delivers the pending events in rounds: the first, then at most 20 more while
    // events remain.
    void DeliverRounds();
    void DeliverOnce();
    void RunTransitions(std::uint32_t elapsed);
    static void ReleaseImage(void* owner, Drawing::Image* image);

    Korvane::Core::VirtualFileMan* files;
    Korvane::Text::FontManager* fontManager;
    Korvane::Text::LanguageDictionary* language = nullptr;
    Styles::StyleSheet style;
    std::unique_ptr<Drawing::Picture> picture;

    Korvane::Threads::CriticalSection lock;
    float cursorX = -1;
    float cursorY = -1;
    InputState lastInput;
    std::unique_ptr<Korvane::Input::Cursor::SingleMemory> cursorMemory;
    std::unique_ptr<Korvane::Input::Keys::Memory> buttonMemory;
    std::unique_ptr<KeyboardMemory> keyboard;
    bool positionsBound = false;
    std::uint32_t lastFrameTime = 0;
    bool firstFrame = true;
    std::function<void()> wakeHandler;

    Korvane::Events::Event guiEvent;
    std::vector<PendingEvent> pending;
    std::vector<PendingEvent> delivering;
    std::vector<ListenerEntry> listeners;
    std::vector<CallbackEntry> callbacks;
    std::vector<Deferred> deferred;
    std::vector<Deferred> runningDeferred;
    std::vector<Transition> transitions;
    std::vector<Surface*> focus;
    // A surface holding a button, with its surface kept beside it: a surface's parts are
    // destroyed one after the other, so Forget must not ask the functionality for it.
    struct DragEntry
    {
        Functionality::FuncActive* active;
        const Surface* surface;
    };
    std::vector<DragEntry> dragList;
    std::vector<DirtyEntry> dirty;
    std::int32_t drawnTop = 0;
    std::int32_t drawnBottom = 0;
    std::map<std::u16string, Drawing::Image*> images;
    std::map<std::u16string, FontEntry> fonts;
};

} // namespace Skein::Surfaces
