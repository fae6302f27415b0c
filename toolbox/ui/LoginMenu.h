#pragma once
// The profile choice at the start: the list of users, or, on a first start (no profiles
// yet), the list of languages; after a language is picked, the new user's name. The
// layout is given by the opener (the framework's: "./data/ui/Users Menu.xml", node
// "UserMenu").
//
// Window parts (a missing one is a fatal assertion, source "Menu Users"):
//   "UserSelect"      holding "List" (one element per profile, named by the profile) and
//                     "CreateNew";
//   "LanguageSelect"  holding "LanguageList" (one element per language: class
//                     "Language Original" or "Language", a "Name" label, a "Meta" label
//                     and the flag image, named by the language's identifier);
//   "NewUserSelect"   holding "Welcome", "Name" (a label field), "Create", "Cancel",
//                     "SimpleCancel" and "AlreadyInUse".
//
// Creating a user: the profile manager makes the profile from "[default]" under the
// name, the language extension takes the current language, the profiles are saved and
// LogIn follows. A save that fails shows a message box; the menu stays.

#include "toolbox/ui/Menu.h"

#include <string>
#include <vector>

namespace Skein::Surfaces
{
class LabelField;
class List;
} // namespace Skein::Surfaces

namespace Toolbox::UI
{

class LoginMenu : public Menu
{
public:
    LoginMenu(Skein::Surfaces::Surface* parent, std::u16string_view layoutPath = u"./data/ui/Users Menu.xml",
              std::u16string_view nodeName = u"UserMenu");

    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;

    // The new-user part's texts, in the dictionary's current language.
    virtual void ShowNewUserTexts();
    // Selects the profile (the game adds the start of play).
    virtual void LogIn(std::u16string_view profileName);

protected:
    // The name field changed: the checks of ProfileNames.h decide "Create".
    virtual void CheckName();
    virtual void CreateUser();
    virtual void PickLanguage(Skein::Surfaces::Surface* element);
    void ClearLanguageSelection();
    void FillLanguages();
    // The list of players is shown before anyone has picked a language: its texts come
    // from the current profile's language (the original language when the dictionary
    // does not know it), unless the menus' texts are loaded already.
    void LoadListLanguage();

    Skein::Surfaces::Surface* userSelect = nullptr;
    Skein::Surfaces::List* userList = nullptr;
    Skein::Surfaces::Surface* createNew = nullptr;
    Skein::Surfaces::Surface* languageSelect = nullptr;
    Skein::Surfaces::List* languageList = nullptr;
    Skein::Surfaces::Surface* newUserSelect = nullptr;
    Skein::Surfaces::Surface* welcome = nullptr;
    Skein::Surfaces::LabelField* nameField = nullptr;
    Skein::Surfaces::Surface* create = nullptr;
    Skein::Surfaces::Surface* cancel = nullptr;
    Skein::Surfaces::Surface* simpleCancel = nullptr;
    Skein::Surfaces::Surface* alreadyInUse = nullptr;
};

// Shared by the menus: the text of a label-like part, and enabling a button.
void SetPartText(Skein::Surfaces::Surface* part, std::u16string_view text);
std::u16string GetPartText(const Skein::Surfaces::Surface* part);
void SetPartDisabled(Skein::Surfaces::Surface* part, bool disabled);
bool IsPartDisabled(const Skein::Surfaces::Surface* part);

} // namespace Toolbox::UI
