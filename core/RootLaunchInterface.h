#pragma once
// What a game gives the launch besides its settings: the order-fixed steps in which it
// may prepare the settings and create the managers that depend on it. The launch points
// the interface at the root's Settings before the first call, calls the steps in the
// launch order and deletes the interface once the managers exist. A game derives from
// this class and overrides what it needs.
//
// DefaultScreenSize and CreateFiles need layers above the core (screen metrics, the
// file manager); they are defined with the launch in platform/RootLaunch.cpp.

#include <memory>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Text
{
class LanguageDictionary;
}

namespace Korvane::Core
{

class Profile;
class VirtualFileMan;

// The launch's resources object: created at launch and deleted at teardown, nothing
// else uses it.
class LaunchResources
{
public:
    virtual ~LaunchResources() = default;
};

class RootLaunchInterface
{
public:
    virtual ~RootLaunchInterface() = default;

    // "Game/Title" gets "Nightfold Game" when it holds no value; "Graphical/Title" gets
    // the game title when it holds no value, and becomes a wide string either way.
    virtual void PrepareSettings();
    virtual void BeforeProfiles() {}
    // A new profile manager on the root's file manager; the launch initialises it from
    // the "Profiles" node.
    virtual std::unique_ptr<Profile> CreateProfiles();
    virtual void BeforeLanguage() {}
    // A new, empty language dictionary on the root's file manager; the launch
    // initialises it from the "Language" node.
    virtual std::unique_ptr<Text::LanguageDictionary> CreateLanguage();
    virtual void BeforeResources() {}
    virtual std::unique_ptr<LaunchResources> CreateResources();
    // A non-positive "Graphical/Resolution/Width" (default 1024) or "Height" (default
    // 768) becomes the screen's size. The launch does not call this step.
    virtual void DefaultScreenSize();
    virtual void BeforeFiles() {}
    // A new, empty virtual file manager.
    virtual std::unique_ptr<VirtualFileMan> CreateFiles();

    void SetSettings(Collections::KeyValues* rootSettings) { settings = rootSettings; }
    Collections::KeyValues* GetSettings() const { return settings; }

protected:
    Collections::KeyValues* settings = nullptr; // the root's Settings, not owned
};

} // namespace Korvane::Core
