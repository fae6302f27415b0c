/*
 * Runs the login screen: a list of existing profiles to log in with, a language list for a new
 * user, and a form for the new user's name. Loaded finds the layout's parts, fills both lists and
 * shows the user list or, when there is no profile yet, the language list first. HandleEvent moves
 * between these panels: picking a language selects it and opens the name form, CheckName enables
 * Create only for an acceptable name, and CreateUser makes and saves the profile, then logs in.
 * Profile failures are shown in a message box.
 */
#include "toolbox/ui/LoginMenu.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "gui/surfaces/functionality/FuncActive.h"
#include "gui/surfaces/functionality/FuncLabel.h"
#include "gui/surfaces/widgets/Graphical.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/List.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "io/profiles/LanguageExtension.h"
#include "core/strings/String.h"
#include "io/profiles/Profile.h"
#include "platform/text/LanguageDictionary.h"
#include "platform/text/LanguageInfo.h"
#include "toolbox/ui/MessageBox.h"
#include "toolbox/ui/ProfileNames.h"

namespace Toolbox::UI
{

using Korvane::Collections::KeyValues;
using Skein::Surfaces::LabelField;
using Skein::Surfaces::List;
using Skein::Surfaces::Surface;

// Does nothing for a part that is not a label.
void SetPartText(Surface* part, std::u16string_view text)
{
    if (auto* label = dynamic_cast<Skein::Surfaces::Functionality::FuncLabel*>(part))
        label->SetText(text);
}

// Empty for a part that is not a label.
std::u16string GetPartText(const Surface* part)
{
    if (auto* label = dynamic_cast<const Skein::Surfaces::Functionality::FuncLabel*>(part))
        return label->GetText();
    return {};
}

void SetPartDisabled(Surface* part, bool disabled)
{
    if (auto* active = dynamic_cast<Skein::Surfaces::Functionality::FuncActive*>(part))
        active->SetDisabled(disabled);
}

// False for a part that cannot be disabled.
bool IsPartDisabled(const Surface* part)
{
    auto* active = dynamic_cast<const Skein::Surfaces::Functionality::FuncActive*>(part);
    return active && active->IsDisabled();
}

namespace
{

// A missing part of the login menu is a programming error of its layout.
void Require(Surface* part, const char* condition)
{
    // The condition text names the missing part for the failure report.
    if (!part)
        Korvane::Debug::FailAssertion("Menu Users", __LINE__, condition);
}

Korvane::Core::Profile* Profiles()
{
    return Korvane::Core::Root::Get()->GetProfiles();
}

} // namespace

namespace
{
void AddChoice(List* list, std::u16string_view id, std::u16string_view style, std::u16string_view name,
               std::u16string_view meta, std::u16string_view icon, int height);
} // namespace

LoginMenu::LoginMenu(Surface* parent, std::u16string_view layoutPath, std::u16string_view nodeName)
    : Menu(parent, layoutPath, nodeName)
{
}

void LoginMenu::Loaded()
{
    // Every part except the language panel and its list is required by the layout.
    userSelect = FindPart(u"UserSelect");
    Require(userSelect, "UserSelect");
    userList = dynamic_cast<List*>(userSelect->FindByName(u"List"));
    Require(userList, "UserSelectList");
    createNew = userSelect->FindByName(u"CreateNew");
    Require(createNew, "UserSelectNew");
    newUserSelect = FindPart(u"NewUserSelect");
    Require(newUserSelect, "NewUserSelect");
    welcome = newUserSelect->FindByName(u"Welcome");
    Require(welcome, "NewUserWelcome");
    nameField = dynamic_cast<LabelField*>(newUserSelect->FindByName(u"Name"));
    Require(nameField, "NewUserName");
    create = newUserSelect->FindByName(u"Create");
    Require(create, "NewUserCreate");
    cancel = newUserSelect->FindByName(u"Cancel");
    Require(cancel, "NewUserCancel");
    simpleCancel = newUserSelect->FindByName(u"SimpleCancel");
    Require(simpleCancel, "NewUserSimpleCancel");
    alreadyInUse = newUserSelect->FindByName(u"AlreadyInUse");
    Require(alreadyInUse, "NewUserAlreadyInUse");
    languageSelect = FindPart(u"LanguageSelect");
    // The language panel is optional; without it the list stays null and FillLanguages adds
    // nothing.
    languageList = languageSelect ? dynamic_cast<List*>(languageSelect->FindByName(u"LanguageList")) : nullptr;

    // 1. The users.
    std::vector<std::u16string> names;
    if (Korvane::Core::Profile* profiles = Profiles())
        names = profiles->Names();
    userList->SetSelectable(true);
    for (const std::u16string& name : names)
        AddChoice(userList, name, u"User", name, {}, {}, 36);
    bool anyProfile = !names.empty();
    if (anyProfile)
    {
        // The menu texts' language follows the stored preference only when there are users to
        // show.
        LoadListLanguage();
        userSelect->Show();
        if (languageSelect)
            languageSelect->Hide();
    }
    else
    {
        userSelect->Hide();
        if (languageSelect)
            languageSelect->Show();
    }
    // 2. The languages.
    FillLanguages();
    // 3. The new user, hidden until a language is picked.
    newUserSelect->Hide();
    alreadyInUse->Hide();
    SetPartDisabled(create, true);
    // Cancel leads back to the user list, so it is hidden when there is no user to go back to.
    if (anyProfile)
        cancel->Show();
    else
        cancel->Hide();

    Listen(userList, u"OnSelect");
    Listen(createNew, u"OnPressed");
    Listen(languageList, u"OnSelect");
    Listen(nameField, u"OnChange");
    Listen(create, u"OnPressed");
    Listen(cancel, u"OnPressed");
    Listen(simpleCancel, u"OnPressed");
}

namespace
{

// A list element built like a layout's "Surface" element: a surface `height` pixels high
// of class `style` holding a "Name" label, a "Meta" label and a flag image, none of which
// takes the mouse (a click anywhere selects the element).
void AddChoice(List* list, std::u16string_view id, std::u16string_view style, std::u16string_view name,
               std::u16string_view meta, std::u16string_view icon, int height)
{
    Korvane::IO::XmlDocument document(u"Elements");
    Korvane::IO::XmlNode* elements = document.GetRootElement();
    Korvane::IO::XmlNode* element = elements->AddChild(u"Surface");
    element->SetAttribute(u"Type", u"Surface");
    element->SetAttribute(u"ID", id);
    element->SetAttribute(u"Style", style);
    element->SetAttribute(u"Class", u"Choice");
    Korvane::IO::XmlNode* alignment = element->AddChild(u"Alignment");
    // For a height of 36 the area becomes "0 0 0 auto auto 36".
    alignment->SetAttribute(u"Area", u"0 0 0 auto auto " + std::u16string(Korvane::Strings::FormatIntWide(height)));
    element->AddChild(u"Input")->SetAttribute(u"AcceptMouse", u"ignore");
    auto part = [&](std::u16string_view type, std::u16string_view partName, std::u16string_view area,
                    std::u16string_view text)
    {
        Korvane::IO::XmlNode* surface = element->AddChild(u"Surface");
        surface->SetAttribute(u"Type", type);
        // Named apart from the window's own parts ("Name" is the new user's field).
        surface->SetAttribute(u"ID", u"Choice" + std::u16string(partName));
        surface->SetAttribute(u"Class", partName);
        surface->AddChild(u"Alignment")->SetAttribute(u"Area", area);
        if (!text.empty() && type == u"Label")
            surface->AddChild(u"Label")->AddChild(u"Text")->SetAttribute(u"Text", text);
        return surface;
    };
    bool hasMeta = !meta.empty();
    // Without a meta text the name label takes the element's whole height instead of its upper
    // part.
    part(u"Label", u"Name", hasMeta ? u"44 4 8 auto auto 20" : u"44 0 8 0 auto auto", name);
    if (hasMeta)
        part(u"Label", u"Meta", u"44 24 8 auto auto 16", meta);
    // The flag surface is always made, even without an image, so every element has the same parts.
    Korvane::IO::XmlNode* flag = part(u"Graphical", u"Flag", u"10 auto auto auto 24 16", {});
    if (!icon.empty())
        flag->AddChild(u"Graphical")->SetAttribute(u"Image", icon);
    // The list builds the element from the document; the document itself lives only for this call.
    list->LoadElements(*elements);
    if (List::Element* made = list->FindElement(id))
        made->holder->SetProperty(u"mouse-accept", u"ignore");
}

} // namespace

void LoginMenu::FillLanguages()
{
    Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage();
    if (!languageList || !dictionary)
        return;
    languageList->SetSelectable(true);
    // Languages without a name are skipped; the name is the element's ID, which PickLanguage
    // selects.
    for (const auto& language : dictionary->GetLanguages())
        if (language->name)
            AddChoice(languageList, *language->name, language->original ? u"Language Original" : u"Language",
                      language->localName.value_or(*language->name), language->meta.value_or(u""),
                      language->icon.value_or(u""), 48);
}

void LoginMenu::LoadListLanguage()
{
    Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage();
    // Nothing to do when a language is current and its menu texts are already loaded.
    if (!dictionary || (dictionary->GetCurrentLanguage() && dictionary->IsGroupLoaded(u"Menus")))
        return;
    std::u16string wanted;
    if (Korvane::Core::Profile* profiles = Profiles())
        if (auto* language = dynamic_cast<Korvane::Core::Profiles::LanguageExtension*>(
                profiles->FindExtension("Language")))
        {
            // The extension is locked while its language is read.
            language->Lock();
            wanted = language->language;
            language->Unlock();
        }
    const Korvane::Text::LanguageInfo* chosen = nullptr;
    // An exact match with the profile's language wins; otherwise the first original language found
    // is kept. Example: with [A (original), B] and wanted B, A is taken first, then B replaces it
    // and the loop stops.
    for (const auto& language : dictionary->GetLanguages())
        if (language->name && (*language->name == wanted || (!chosen && language->original)))
        {
            chosen = language.get();
            if (*language->name == wanted)
                break;
        }
    // With no match and no original language, the dictionary stays as it was.
    if (!chosen)
        return;
    dictionary->SelectLanguage(*chosen->name);
    dictionary->LoadGroup(u"Menus");
}

void LoginMenu::ClearLanguageSelection()
{
    if (!languageList)
        return;
    for (const auto& element : languageList->GetElements())
        languageList->Deselect(element.get());
}

void LoginMenu::ShowNewUserTexts()
{
    // The texts are set again after each language pick, so they are read in the language just
    // selected.
    SetPartText(welcome, u"#Users/NewUserWelcome");
    SetPartText(nameField, u"#Users/PleaseEnterYourName");
    SetPartText(create, u"#Users/CreateButton");
    SetPartText(cancel, u"#Users/CancelButton");
    SetPartText(alreadyInUse, u"#Users/NameAlreadyInUse");
}

void LoginMenu::HandleEvent(Surface* sender, std::u16string_view type, KeyValues* values)
{
    if (!sender || !window)
    {
        Menu::HandleEvent(sender, type, values);
        return;
    }
    Surface* element = nullptr;
    // The selected or pressed element, when the event carries one, is passed as a pointer under
    // "Element".
    if (values && values->Find("Element"))
        element = static_cast<Surface*>(values->Find("Element")->PtrValue());
    if (sender == userList && type == u"OnSelect")
    {
        if (element)
            LogIn(element->GetName());
    }
    else if (sender == createNew && type == u"OnPressed")
    {
        userSelect->Hide();
        if (languageSelect)
            languageSelect->Show();
        // Earlier selections are cleared, so picking the same language again still sends a select
        // event.
        ClearLanguageSelection();
    }
    else if (sender == languageList && type == u"OnSelect")
        PickLanguage(element);
    else if (sender == nameField && type == u"OnChange")
        CheckName();
    else if (sender == create && type == u"OnPressed")
        CreateUser();
    else if (sender == cancel && type == u"OnPressed")
    {
        newUserSelect->Hide();
        userSelect->Show();
    }
    else if (sender == simpleCancel && type == u"OnPressed")
    {
        ClearLanguageSelection();
        if (languageSelect)
            languageSelect->Show();
        newUserSelect->Hide();
    }
    else
        Menu::HandleEvent(sender, type, values);
}

void LoginMenu::PickLanguage(Surface* element)
{
    // A language element always carries its language's name as ID; an empty one is a layout error.
    if (!element || element->GetName().empty())
        Korvane::Debug::FailAssertion("Menu Users", __LINE__, "Name");
    if (Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage())
    {
        dictionary->SelectLanguage(element->GetName());
        dictionary->LoadGroup(u"Menus");
    }
    if (languageSelect)
        languageSelect->Hide();
    ShowNewUserTexts();
    // The name field's placeholder text goes away with the first key typed.
    nameField->SetEraseNext();
    alreadyInUse->Hide();
    // Create stays disabled until CheckName finds the typed name acceptable.
    SetPartDisabled(create, true);
    newUserSelect->Show();
}

void LoginMenu::CheckName()
{
    alreadyInUse->Hide();
    std::vector<std::u16string> names;
    if (Korvane::Core::Profile* profiles = Profiles())
        names = profiles->Names();
    // Checked against the current profile names on each change; only an acceptable name enables
    // Create.
    switch (CheckProfileName(nameField->GetText(), names))
    {
    case NameCheck::Acceptable:
        SetPartDisabled(create, false);
        break;
    case NameCheck::InUse:
        alreadyInUse->Show();
        SetPartDisabled(create, true);
        break;
    case NameCheck::Forbidden:
        SetPartDisabled(create, true);
        break;
    }
}

void LoginMenu::CreateUser()
{
    Korvane::Core::Profile* profiles = Profiles();
    std::u16string name = nameField->GetText();
    std::vector<std::u16string> names;
    if (profiles)
        names = profiles->Names();
    // The button is enabled only for an acceptable name; the name is checked again, as
    // it reaches the file system.
    if (!profiles || CheckProfileName(name, names) != NameCheck::Acceptable)
    {
        SetPartDisabled(create, true);
        return;
    }
    try
    {
        // Selecting an unknown name makes the profile, which then takes the current language as
        // its preference.
        profiles->Select(name);
        if (auto* language = dynamic_cast<Korvane::Core::Profiles::LanguageExtension*>(
                profiles->FindExtension("Language")))
        {
            const Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage();
            const Korvane::Text::LanguageInfo* current = dictionary ? dictionary->GetCurrentLanguage() : nullptr;
            if (current && current->name)
            {
                language->Lock();
                language->language = *current->name;
                language->Unlock();
            }
        }
        // Save and select errors arrive as thrown exception pointers; after one, no login follows.
        profiles->Save();
    }
    catch (Korvane::Debug::Exception* error)
    {
        MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
        return;
    }
    LogIn(name);
}

void LoginMenu::LogIn(std::u16string_view profileName)
{
    Korvane::Core::Profile* profiles = Profiles();
    if (!profiles)
        return;
    try
    {
        // Selecting is the login; a failure leaves the menu as it is and shows a message.
        profiles->Select(profileName);
    }
    catch (Korvane::Debug::Exception* error)
    {
        MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
    }
}

} // namespace Toolbox::UI
