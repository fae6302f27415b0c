#pragma once
// Timed subtitle lines in a band at the bottom of the screen ("Subtitles"). Each
// "PushSubtitle" adds the records of its text (SubtitleSyntax: delays, times left,
// several records, "#" dictionary keys); the entity counts them down on the scene's
// scaled time and tells its menu, through their mailbox, when a record shows and when it
// ends. The menu shows one line at a time: a new line replaces the current one, and the
// end of a line that was already replaced changes nothing. "HideSubtitles" hides the
// current line and every line shown after it until "ShowSubtitles".
//
// The menu opens on the entity's first frame, on the world's overlay desktop; the
// entity therefore never fires its "FirstFrame" triggers.
//
// Scene XML (child "Subtitles" of the entity element): "id", "style", "loadcps" as for
// ScreenText.

#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/common/ScreenMailbox.h"
#include "toolbox/entities/common/SubtitleSyntax.h"

#include <cstdint>
#include <vector>

namespace Korvane::Text
{
class LanguageDictionary;
}

namespace Toolbox::Entities::Common
{

class Subtitles : public Base::IEntity
{
public:
    class SubtitlesMenu;
    using Record = SubtitleRecord;

    static constexpr std::u16string_view UnsetText = u"-## UNSET SUBTITLE ##-";

    Subtitles();
    ~Subtitles() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void UnloadResources(LoadingInterface* loading) override;
    // Counts the records down by the frame's scaled milliseconds; every frame.
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    // Opens the menu (instead of firing "FirstFrame").
    void FireFirstFrame(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    virtual void RemoveRecord(std::size_t index);   // 37
    virtual void ParseSubtitle(KeyValues* values);  // 38
    virtual void OnPushSubtitle(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    virtual void OnShowSubtitles(FrameInfo* frameInfo, IEntity* source, KeyValues* values); // 40
    virtual void OnHideSubtitles(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    // The dictionary "#" texts are looked up in: the root's unless one is set here.
    void SetDictionary(Korvane::Text::LanguageDictionary* dictionary) { this->dictionary = dictionary; }

    const std::vector<Record>& GetRecords() const { return records; }
    std::uint32_t GetNextIdentifier() const { return nextIdentifier; }
    SubtitlesMailbox& GetMailbox() { return mailbox; }
    SubtitlesMenu* GetMenu() const { return menu; }

private:
    // The text of a push: its "Text" value, translated when it begins with "#".
    std::u16string SubtitleText(KeyValues* values) const;
    // A new menu on the frame's world's overlay desktop (null without one).
    SubtitlesMenu* OpenMenu(FrameInfo* frameInfo);
    void CloseMenu();

    std::vector<Record> records;
    std::uint32_t nextIdentifier = 0;
    SubtitlesMailbox mailbox;
    SubtitlesMenu* menu = nullptr;
    Korvane::Text::LanguageDictionary* dictionary = nullptr;
    bool unloaded = false;
};

} // namespace Toolbox::Entities::Common
