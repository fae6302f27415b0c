#pragma once
// The exchange between a screen-text or subtitles entity (in the scene's update) and its
// menu (in the GUI's timed updates): a SharedKeyValues block that neither side reaches
// past. The entity writes requests and sets "Updated"; the menu takes them out, resets
// "Updated" and deletes what it took, all under the block's lock, and builds or
// destroys its surfaces after it has let go of the lock.
//
// Each side keeps one of these; a copy is another handle on the same block, so the
// block lives until the entity and the menu have both let go of it, in either order.
//
//   "Init"     ID, Style, CPS (texts)   the menu's root name and class and a style sheet
//   "Updated"  Int 1                    something below changed
//   "Area"     IntArray l, t, w, h      ScreenText: where the root goes (l = -1: fill)
//   "New"      one copy per request     ScreenText: "AddSurface" values
//   "Delete"   one copy per request     ScreenText: "RemoveSurface" values
//   "Hide"     Int 1 / 0                Subtitles: hide or show the lines
//   "Add"      "Data" {ID, Text}        Subtitles: a record to show
//   "Remove"   "Data" {ID}              Subtitles: a record that ended

#include "toolbox/entities/base/world/SharedKeyValues.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Toolbox::Entities::Common
{

class ScreenMailbox
{
public:
    struct InitValues
    {
        std::u16string id;
        std::u16string style;
        std::u16string styleSheet;
    };

    // A new block.
    ScreenMailbox();

    // The entity's XML settings for the menu's opening.
    void WriteInit(const InitValues& values);
    // The settings, once: they are deleted as they are taken.
    std::optional<InitValues> TakeInit();

    // Lets go of this side's handle; requests posted afterwards go nowhere.
    void Release() { block.Reset(); }
    bool IsReleased() const { return !block; }
    std::int32_t GetHandleCount();
    Base::SharedKeyValues* GetBlock() const { return block.Get(); }

protected:
    Base::SharedKeyValues::Handle block;
};

class ScreenTextMailbox : public ScreenMailbox
{
public:
    // Left, top, width, height; left -1 asks the root to fill its parent.
    struct Area
    {
        std::int32_t left = -1;
        std::int32_t top = -1;
        std::int32_t width = -1;
        std::int32_t height = -1;

        bool Fills() const { return left == -1; }
        bool operator==(const Area&) const = default;
    };

    struct Requests
    {
        bool updated = false;
        // Absent when no area was ever posted.
        std::optional<Area> area;
        std::vector<std::unique_ptr<Korvane::Collections::KeyValues>> added;
        std::vector<std::unique_ptr<Korvane::Collections::KeyValues>> removed;
    };

    void PostArea(const Area& area);
    // A copy of `values` appended to "New" or "Delete".
    void PostNew(const Korvane::Collections::KeyValues& values);
    void PostDelete(const Korvane::Collections::KeyValues& values);
    // Everything posted since the last take; nothing (not updated) when "Updated" is not
    // set.
    Requests TakeRequests();

private:
    void Post(const char* list, const Korvane::Collections::KeyValues& values);
};

class SubtitlesMailbox : public ScreenMailbox
{
public:
    struct Line
    {
        std::int32_t id = 0;
        std::u16string text;
    };

    struct Requests
    {
        bool updated = false;
        // true: hide, false: show; absent: no change.
        std::optional<bool> hide;
        std::vector<Line> added;
        std::vector<std::int32_t> removed;
    };

    void PostHide(bool hide);
    void PostAdd(std::int32_t id, std::u16string_view text);
    void PostRemove(std::int32_t id);
    Requests TakeRequests();
};

} // namespace Toolbox::Entities::Common
