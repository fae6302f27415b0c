#pragma once
// GUI surfaces put on the screen from a scene ("ScreenText"): "AddSurface" builds a
// surface from the description in its values and fades it in, "RemoveSurface" fades the
// named one out and destroys it. The surfaces live in a menu on the world's overlay
// desktop; the entity talks to it only through their mailbox (ScreenMailbox), from the
// scene's update, and the menu acts in the GUI's timed updates.
//
// The menu's root follows the frame's viewport rectangle while adapting is on ("Set"
// with "AdaptToViewport"), and fills the desktop otherwise.
//
// Scene XML (child "ScreenText" of the entity element): "id" names the menu's root,
// "style" gives it a class, "loadcps" names a style sheet loaded when the menu opens.

#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/common/ScreenMailbox.h"

#include <cstdint>

namespace Toolbox::Entities::Common
{

class ScreenText : public Base::IEntity
{
public:
    class ScreenTextMenu;

    ScreenText();
    ~ScreenText() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void UnloadResources(LoadingInterface* loading) override;
    // Opens the menu on the first call, then posts the area the root should take; every
    // frame.
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    virtual void PostNewSurface(KeyValues* values);    // 37
    virtual void PostDeleteSurface(KeyValues* values); // 38
    // "Set": "AdaptToViewport" above 0 follows the viewport.
    virtual void OnSet(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    virtual void OnAddSurface(FrameInfo* frameInfo, IEntity* source, KeyValues* values);    // 40
    virtual void OnRemoveSurface(FrameInfo* frameInfo, IEntity* source, KeyValues* values); // 41

    bool IsAdaptingToViewport() const { return adaptToViewport; }
    const ScreenTextMailbox::Area& GetLastArea() const { return lastArea; }
    ScreenTextMailbox& GetMailbox() { return mailbox; }
    ScreenTextMenu* GetMenu() const { return menu; }

private:
    // A new menu on the frame's world's overlay desktop (null without one).
    ScreenTextMenu* OpenMenu(FrameInfo* frameInfo);
    // Closes the menu (it fades out on its own and deletes itself) and forgets it.
    void CloseMenu();

    bool adaptToViewport = true;
    ScreenTextMailbox::Area lastArea{0, 0, 0, 0};
    ScreenTextMailbox mailbox;
    ScreenTextMenu* menu = nullptr;
    bool unloaded = false;
};

} // namespace Toolbox::Entities::Common
