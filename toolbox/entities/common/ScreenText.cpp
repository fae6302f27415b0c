/*
 * Runs the scene side of a screen text. Loading writes the menu's settings into the mailbox. The
 * first scheduled update that finds an overlay desktop opens the menu, and later updates post the
 * viewport area whenever it changes. Surface events are only copied into the mailbox. Unloading
 * closes the menu and releases this side's handle, after which posts are dropped.
 */
#include "toolbox/entities/common/ScreenText.h"

#include "core/collections/KeyValues.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenTextMenu.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <memory>

namespace Toolbox::Entities::Common
{

namespace
{

// Registers the entity under the type name "ScreenText".
Base::Technical::EntityFactory<ScreenText> factory(u"ScreenText");

std::u16string AttributeText(Korvane::IO::XmlNode* element, std::u16string_view name)
{
    // A missing element or attribute gives empty text, which Open treats as no style and no style
    // sheet.
    const std::u16string* text = element ? element->GetAttribute(name) : nullptr;
    return text ? *text : std::u16string();
}

} // namespace

ScreenText::ScreenText() = default;

ScreenText::~ScreenText()
{
    CloseMenu();
}

bool ScreenText::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    static const Base::EventTable<ScreenText> table{{"Set", &ScreenText::OnSet},
                                                    {"AddSurface", &ScreenText::OnAddSurface},
                                                    {"RemoveSurface", &ScreenText::OnRemoveSurface}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void ScreenText::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    SetScheduledUpdateDelay(0);
    XmlNode* own = EntityValues::FindChild(element, u"ScreenText");
    // Written even without a "ScreenText" element, with three empty texts.
    mailbox.WriteInit({AttributeText(own, u"id"), AttributeText(own, u"style"), AttributeText(own, u"loadcps")});
}

void ScreenText::UnloadResources(LoadingInterface* loading)
{
    // The menu is asked to close first. Then `unloaded` stops later events from posting, and only
    // after that is this side's handle released.
    CloseMenu();
    unloaded = true;
    mailbox.Release();
    IEntity::UnloadResources(loading);
}

void ScreenText::ScheduledUpdate(FrameInfo* frameInfo)
{
    if (unloaded)
        return;
    if (!menu)
        menu = OpenMenu(frameInfo);
    if (adaptToViewport)
    {
        if (frameInfo)
        {
            Interfaces::ViewportRectangle viewport = frameInfo->GetViewport();
            ScreenTextMailbox::Area area{viewport.left, viewport.top, viewport.width, viewport.height};
            // `lastArea` starts at {0, 0, 0, 0}, so the first real viewport is posted. For
            // example, 1280×720 at (0, 0) is posted once and then not again until it changes.
            if (area != lastArea)
            {
                lastArea = area;
                mailbox.PostArea(area);
            }
        }
    }
    else if (lastArea.left != -1)
    {
        // Marking `lastArea` as fill posts the fill area only once. It also makes the next
        // viewport post again when adapting is turned back on.
        lastArea.left = -1;
        mailbox.PostArea(ScreenTextMailbox::Area{});
    }
    SetScheduledUpdateDelay(0);
}

void ScreenText::OnSet(FrameInfo*, IEntity*, KeyValues* values)
{
    if (!values)
        return;
    // Accepts either the node itself or a child named "AdaptToViewport".
    KeyValues* node = values->Name() == "AdaptToViewport" ? values : values->Find("AdaptToViewport");
    if (!node)
        return;
    if (!node->HasValue())
    {
        adaptToViewport = true;
        return;
    }
    // The clone keeps ToInt from converting the event's own values. For example, "0" turns
    // adapting off and "2" turns it on.
    std::unique_ptr<KeyValues> number(node->Clone());
    number->ToInt();
    adaptToViewport = number->IntValue() > 0;
}

void ScreenText::OnAddSurface(FrameInfo*, IEntity*, KeyValues* values)
{
    PostNewSurface(values);
}

void ScreenText::OnRemoveSurface(FrameInfo*, IEntity*, KeyValues* values)
{
    PostDeleteSurface(values);
}

void ScreenText::PostNewSurface(KeyValues* values)
{
    // Dropped after unloading, because the handle is gone.
    if (values && !unloaded)
        mailbox.PostNew(*values);
}

void ScreenText::PostDeleteSurface(KeyValues* values)
{
    if (values && !unloaded)
        mailbox.PostDelete(*values);
}

bool ScreenText::IsType(std::u16string_view typeName) const
{
    return typeName == u"ScreenText" || IEntity::IsType(typeName);
}

ScreenText::ScreenTextMenu* ScreenText::OpenMenu(FrameInfo* frameInfo)
{
    // Returns null when there is no world or no overlay desktop.
    Base::World* world = frameInfo ? frameInfo->GetWorld() : nullptr;
    Skein::Surfaces::Surface* overlay = world ? world->GetOverlayDesktop() : nullptr;
    if (!overlay)
        return nullptr;
    // The menu keeps a handle of its own on the mailbox.
    return new ScreenTextMenu(overlay, mailbox);
}

void ScreenText::CloseMenu()
{
    // The menu closes on its next timed update and deletes itself.
    if (menu)
        menu->RequestClose();
    // The menu deletes itself later, so the pointer must not be kept.
    menu = nullptr;
}

} // namespace Toolbox::Entities::Common
