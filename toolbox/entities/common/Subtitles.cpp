/*
 * Keeps the pending and shown subtitle records on the entity side and feeds a separate menu
 * through the shared mailbox. Pushes are parsed into records. Each scheduled update counts them
 * down and posts an add when a record's delay runs out and a remove when its time left does. The
 * show and hide events post straight to the mailbox. The menu opens lazily on the world's overlay
 * desktop, is retried every update until one exists, and is asked to close on unload or
 * destruction; after unload, pushes are ignored and no menu is reopened.
 */
#include "toolbox/entities/common/Subtitles.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "io/XmlNode.h"
#include "platform/text/LanguageDictionary.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/SubtitlesMenu.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace Toolbox::Entities::Common
{

namespace
{

Base::Technical::EntityFactory<Subtitles> factory(u"Subtitles");

// A missing element or missing attribute gives an empty string.
std::u16string AttributeText(Korvane::IO::XmlNode* element, std::u16string_view name)
{
    const std::u16string* text = element ? element->GetAttribute(name) : nullptr;
    return text ? *text : std::u16string();
}

} // namespace

Subtitles::Subtitles() = default;

Subtitles::~Subtitles()
{
    CloseMenu();
}

bool Subtitles::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    static const Base::EventTable<Subtitles> table{{"PushSubtitle", &Subtitles::OnPushSubtitle},
                                                   {"ShowSubtitles", &Subtitles::OnShowSubtitles},
                                                   {"HideSubtitles", &Subtitles::OnHideSubtitles}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Subtitles::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    // Arms the first scheduled update; ScheduledUpdate re-arms it at its end.
    SetScheduledUpdateDelay(0);
    XmlNode* own = EntityValues::FindChild(element, u"Subtitles");
    mailbox.WriteInit({AttributeText(own, u"id"), AttributeText(own, u"style"), AttributeText(own, u"loadcps")});
}

void Subtitles::UnloadResources(LoadingInterface* loading)
{
    CloseMenu();
    // Keeps FireFirstFrame and ScheduledUpdate from opening a new menu, and makes later pushes be
    // dropped.
    unloaded = true;
    mailbox.Release();
    records.clear();
    IEntity::UnloadResources(loading);
}

void Subtitles::FireFirstFrame(FrameInfo* frameInfo)
{
    if (!menu && !unloaded)
        menu = OpenMenu(frameInfo);
}

void Subtitles::ScheduledUpdate(FrameInfo* frameInfo)
{
    // A first frame without the world's overlay tries again on the next.
    if (!menu && !unloaded)
        menu = OpenMenu(frameInfo);
    std::int32_t milliseconds = frameInfo ? frameInfo->GetFrameTimeMs() : 0;
    // The index advances only when the record stays, since RemoveRecord shifts the next record
    // into its place.
    for (std::size_t index = 0; index < records.size();)
    {
        Record& record = records[index];
        if (!record.shown)
        {
            // Every pending delay counts from its push, so all pending records count down together
            // and the running totals from SplitSubtitle space them out.
            if (milliseconds < record.delay)
            {
                record.delay -= milliseconds;
            }
            else
            {
                // The overshoot comes off the time left. A delay of 30, a time left of 2000 and a
                // 50 ms frame give 2000 - (50 - 30) = 1980. The add is posted this frame, and the
                // record is checked for its end only from the next.
                record.shown = true;
                // Kept inside 32 bits whatever the settings said.
                std::int64_t left = std::int64_t(record.timeLeft) - (std::int64_t(milliseconds) - record.delay);
                record.timeLeft = std::int32_t(std::clamp<std::int64_t>(
                    left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
                record.delay = 0;
                mailbox.PostAdd(std::int32_t(record.identifier), record.text);
            }
            ++index;
            continue;
        }
        // A time left of 0 or below, whether from settings or from overshoot, ends the record on
        // the next update, even with a 0 ms frame.
        if (milliseconds < record.timeLeft)
        {
            record.timeLeft -= milliseconds;
            ++index;
            continue;
        }
        mailbox.PostRemove(std::int32_t(record.identifier));
        RemoveRecord(index);
    }
    SetScheduledUpdateDelay(0);
}

void Subtitles::RemoveRecord(std::size_t index)
{
    // Out-of-range indices are ignored.
    if (index < records.size())
        records.erase(records.begin() + std::ptrdiff_t(index));
}

std::u16string Subtitles::SubtitleText(KeyValues* values) const
{
    std::optional<std::u16string> text;
    // "Text: ...;" arrives as the "Text" node itself.
    if (values && values->Name() == "Text" && !values->FirstChild())
    {
        // Wrapping a clone under a "PushSubtitle" root lets EntityValues::Text find it as a child,
        // the same way as in the usual form.
        auto root = std::make_unique<KeyValues>("PushSubtitle");
        root->AppendChild(values->Clone());
        text = EntityValues::Text(root.get(), "Text");
    }
    else
    {
        text = EntityValues::Text(values, "Text");
    }
    // A push without a Text value still shows, as UnsetText.
    if (!text)
        return std::u16string(UnsetText);
    if (text->empty() || text->front() != u'#')
        return *text;
    // For example "#intro" looks up "intro". An unknown key gives empty text, and settings inside
    // the translated text are still parsed by SplitSubtitle.
    Korvane::Text::LanguageDictionary* language = dictionary ? dictionary : Korvane::Core::Root::Get()->GetLanguage();
    if (!language)
        return std::u16string(Korvane::Text::LanguageDictionary::NoDictionaryLoaded);
    return language->Translate(std::u16string_view(*text).substr(1)).value_or(std::u16string());
}

void Subtitles::ParseSubtitle(KeyValues* values)
{
    // Identifiers continue from earlier pushes, and the new records follow the pending ones; their
    // delays count from this push.
    std::vector<Record> pushed = SplitSubtitle(SubtitleText(values), nextIdentifier);
    for (Record& record : pushed)
        records.push_back(std::move(record));
}

void Subtitles::OnPushSubtitle(FrameInfo*, IEntity*, KeyValues* values)
{
    if (!unloaded)
        ParseSubtitle(values);
}

void Subtitles::OnShowSubtitles(FrameInfo*, IEntity*, KeyValues*)
{
    // Posted whether or not a menu is open.
    mailbox.PostHide(false);
}

void Subtitles::OnHideSubtitles(FrameInfo*, IEntity*, KeyValues*)
{
    mailbox.PostHide(true);
}

bool Subtitles::IsType(std::u16string_view typeName) const
{
    return typeName == u"Subtitles" || IEntity::IsType(typeName);
}

Subtitles::SubtitlesMenu* Subtitles::OpenMenu(FrameInfo* frameInfo)
{
    Base::World* world = frameInfo ? frameInfo->GetWorld() : nullptr;
    Skein::Surfaces::Surface* overlay = world ? world->GetOverlayDesktop() : nullptr;
    // Without a frame, world or overlay this returns null, and ScheduledUpdate tries again on the
    // next frame.
    if (!overlay)
        return nullptr;
    // The menu keeps a handle of its own on the mailbox.
    return new SubtitlesMenu(overlay, mailbox);
}

void Subtitles::CloseMenu()
{
    // The menu closes on its next timed update and deletes itself.
    if (menu)
        menu->RequestClose();
    // The pointer is dropped at once, so a second call, as from UnloadResources and then the
    // destructor, requests nothing more.
    menu = nullptr;
}

} // namespace Toolbox::Entities::Common
