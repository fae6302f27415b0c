// The login menu on the shipped "Users Menu.xml", the dictionaries of content/language
// and a profile folder: a first start offers the languages, a picked language leads to
// the new user's name, and "Create" writes the profile; the name checks; a missing part
// is a fatal assertion naming it.

#include "MenuTestSupport.h"

#include "core/strings/String.h"
#include "gui/surfaces/functionality/FuncLabel.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/List.h"
#include "io/profiles/LanguageExtension.h"
#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/ProfileNames.h"

namespace Toolbox::Tests
{
namespace
{

using Skein::Surfaces::LabelField;
using Skein::Surfaces::List;
using Skein::Surfaces::Surface;
using Skein::Tests::ToUtf8;
using UI::LoginMenu;

// Names are recorded only after the base LogIn has returned, so loggedIn shows exactly the log-ins
// that went through.
class RecordingLogin : public LoginMenu
{
public:
    RecordingLogin(Surface* parent, std::vector<std::u16string>& loggedIn) : LoginMenu(parent), loggedIn(loggedIn) {}
    void LogIn(std::u16string_view name) override
    {
        LoginMenu::LogIn(name);
        loggedIn.emplace_back(name);
    }

private:
    // A reference to the fixture's vector, which outlives every menu a test opens.
    std::vector<std::u16string>& loggedIn;
};

class Login : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // Setup errors arrive as thrown pointers. Each is taken into a unique_ptr so it is
        // deleted, and FAIL reports its description and ends SetUp.
        try
        {
            UseShippedUi();
            UseProfilesAndLanguages();
        }
        catch (Korvane::Debug::Exception* error)
        {
            std::unique_ptr<Korvane::Debug::Exception> owned(error);
            FAIL() << ToUtf8(error->Describe());
        }
    }

    RecordingLogin* Open()
    {
        // One step after creation loads the layout and creates the window.
        auto* menu = new RecordingLogin(desktop.get(), loggedIn);
        Step();
        EXPECT_NE(menu->GetWindow(), nullptr);
        return menu;
    }
    Surface* Part(LoginMenu* menu, std::u16string_view name) { return menu->GetWindow()->FindByName(name); }
    // Clears the name field and types `name` into it.
    void TypeName(LoginMenu* menu, std::u16string_view name)
    {
        auto* field = static_cast<LabelField*>(Part(menu, u"Name"));
        // A field already being edited takes keys without another click.
        if (!field->IsEditing())
            ClickOn(field);
        // Eighty backspaces clear any earlier name; the longest name typed in these tests is 65
        // characters.
        Type(std::u16string(80, u'\b') + std::u16string(name));
        Step();
    }
    // Create counts as enabled exactly when it lacks the "Disabled" adjective.
    bool CreateEnabled(LoginMenu* menu) { return !Part(menu, u"Create")->HasAdjective(u"Disabled"); }

    std::vector<std::u16string> loggedIn;
};

TEST_F(Login, AFirstStartOffersTheLanguagesAndCreatesTheNewUser)
{
    RecordingLogin* menu = Open();
    EXPECT_FALSE(Part(menu, u"UserSelect")->IsShown());
    ASSERT_TRUE(Part(menu, u"LanguageSelect")->IsShown());
    EXPECT_FALSE(Part(menu, u"NewUserSelect")->IsShown());
    auto* languages = static_cast<List*>(Part(menu, u"LanguageList"));
    // Two languages come from the shipped folder; English carries the "Original" class word and
    // German does not.
    ASSERT_EQ(languages->GetElements().size(), 2u);
    Surface* english = languages->FindElement(u"English")->surface;
    EXPECT_TRUE(english->HasClassWord(u"Original"));
    EXPECT_FALSE(languages->FindElement(u"German")->surface->HasClassWord(u"Original"));

    ClickOn(english);
    Step();
    EXPECT_FALSE(Part(menu, u"LanguageSelect")->IsShown());
    ASSERT_TRUE(Part(menu, u"NewUserSelect")->IsShown());
    EXPECT_EQ(ToUtf8(UI::GetPartText(Part(menu, u"Welcome"))), "#Users/NewUserWelcome");
    EXPECT_EQ(ToUtf8(desktop->Translate(u"#Users/CreateButton")), "Create");
    EXPECT_FALSE(CreateEnabled(menu));
    // On a first start no profile exists, so only SimpleCancel is offered.
    EXPECT_FALSE(Part(menu, u"Cancel")->IsShown()) << "no profile to go back to";
    EXPECT_TRUE(Part(menu, u"SimpleCancel")->IsShown());

    // The field's hint goes with the first key.
    ClickOn(Part(menu, u"Name"));
    Type(u"Aurel");
    Step();
    EXPECT_EQ(ToUtf8(UI::GetPartText(Part(menu, u"Name"))), "Aurel");
    ASSERT_TRUE(CreateEnabled(menu));
    ClickOn(Part(menu, u"Create"));
    Step();
    ASSERT_EQ(loggedIn.size(), 1u);
    EXPECT_EQ(ToUtf8(loggedIn[0]), "Aurel");
    EXPECT_EQ(ToUtf8(profiles->DisplayName()), "Aurel");
    // The profile is saved as user/<name>.user, holding the name and the picked language.
    std::string saved = ReadHostFile("user/Aurel.user");
    EXPECT_NE(saved.find("Name=\"Aurel\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("English"), std::string::npos) << saved;
}

TEST_F(Login, PickingGermanSwitchesTheDictionaryAndStoresIt)
{
    RecordingLogin* menu = Open();
    ClickOn(static_cast<List*>(Part(menu, u"LanguageList"))->FindElement(u"German")->surface);
    Step();
    // Picking German switches the translations at once, before any profile is created.
    EXPECT_EQ(ToUtf8(desktop->Translate(u"#Users/CreateButton")), "Anlegen");
    TypeName(menu, u"Mira");
    ClickOn(Part(menu, u"Create"));
    Step();
    auto* language = dynamic_cast<Korvane::Core::Profiles::LanguageExtension*>(profiles->FindExtension("Language"));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(ToUtf8(language->language), "German");
    EXPECT_NE(ReadHostFile("user/Mira.user").find("German"), std::string::npos);
}

TEST_F(Login, ExistingUsersAreListedAndPickingOneLogsIn)
{
    // Each AddProfile saves a profile and restarts the manager, so the menu opens on a list of two
    // users.
    AddProfile(u"Aurel");
    AddProfile(u"Mira");
    RecordingLogin* menu = Open();
    EXPECT_TRUE(Part(menu, u"UserSelect")->IsShown());
    EXPECT_FALSE(Part(menu, u"LanguageSelect")->IsShown());
    auto* users = static_cast<List*>(Part(menu, u"List"));
    ASSERT_NE(users->FindElement(u"Mira"), nullptr);
    ClickOn(users->FindElement(u"Mira")->surface);
    Step();
    ASSERT_EQ(loggedIn.size(), 1u);
    EXPECT_EQ(ToUtf8(loggedIn[0]), "Mira");
    EXPECT_EQ(ToUtf8(profiles->DisplayName()), "Mira");

    // "CreateNew" leads to the languages; "SimpleCancel" back to them, "Cancel" to the users.
    ClickOn(Part(menu, u"CreateNew"));
    EXPECT_FALSE(Part(menu, u"UserSelect")->IsShown());
    EXPECT_TRUE(Part(menu, u"LanguageSelect")->IsShown());
    ClickOn(static_cast<List*>(Part(menu, u"LanguageList"))->FindElement(u"English")->surface);
    // Once a profile exists, the new-user page offers Cancel, which returns to the user list.
    EXPECT_TRUE(Part(menu, u"Cancel")->IsShown());
    ClickOn(Part(menu, u"Cancel"));
    EXPECT_TRUE(Part(menu, u"UserSelect")->IsShown());
    EXPECT_FALSE(Part(menu, u"NewUserSelect")->IsShown());
}

TEST_F(Login, ALaterStartShowsThePlayersInTheProfilesLanguageNotAPlaceholder)
{
    // No language has been picked at a later start; the list's texts read "## No
    // dictionary loaded ##" until one was.
    AddProfile(u"Aurel");
    // Yields "no label" instead of crashing if the part is not a FuncLabel.
    auto prompt = [&](LoginMenu* menu) {
        auto* label = dynamic_cast<Skein::Surfaces::Functionality::FuncLabel*>(Part(menu, u"UserSelectPrompt"));
        return label ? ToUtf8(label->GetShownText()) : std::string("no label");
    };
    RecordingLogin* menu = Open();
    EXPECT_EQ(prompt(menu), "Who is sitting at the table?") << "the default profile's language";
    // The menu is closed and given three steps to go before the next one opens.
    menu->RequestClose();
    Steps(3);

    // The current profile's language, when the dictionary knows it.
    dictionary->SelectLanguage(u"");
    auto* language = dynamic_cast<Korvane::Core::Profiles::LanguageExtension*>(profiles->FindExtension("Language"));
    ASSERT_NE(language, nullptr);
    // Set directly on the profile's language extension; the next menu's prompt follows it because
    // the dictionary has German. For a language it lacks, as below, the prompt falls back to the
    // original English text.
    language->language = u"German";
    menu = Open();
    EXPECT_EQ(prompt(menu), "Wer sitzt am Tisch?");
    menu->RequestClose();
    Steps(3);

    dictionary->SelectLanguage(u"");
    language->language = u"Klingon";
    menu = Open();
    EXPECT_EQ(prompt(menu), "Who is sitting at the table?") << "otherwise the original language";
}

TEST_F(Login, NewUserNamesAreCheckedAsTheyAreTyped)
{
    AddProfile(u"Aurel");
    RecordingLogin* menu = Open();
    ClickOn(Part(menu, u"CreateNew"));
    ClickOn(static_cast<List*>(Part(menu, u"LanguageList"))->FindElement(u"English")->surface);
    // Each case is a name, whether Create should be enabled for it, and whether the "AlreadyInUse"
    // notice should show.
    struct Case
    {
        std::u16string name;
        bool enabled;
        bool notice;
    };
    const std::vector<Case> cases = {
        {u"Mira", true, false},
        {u"aUREL", false, true},             // an existing name in other letter case
        {u"Aurel", false, true},
        {u"[default]", false, false},        // the profile new users start from
        {u"[DEFAULT]", false, false},
        {u"a/b", false, false},              // could not be a file name
        {u"a\\b", false, false},
        {u"what?", false, false},
        {u"", false, false},
        {u".", false, false},
        {u"..", false, false},
        {u"...", true, false},
        {std::u16string(64, u'x'), true, false},
        {std::u16string(65, u'x'), false, false},
        {u"Ärger", true, false},
    };
    for (const Case& c : cases)
    {
        TypeName(menu, c.name);
        // The field shows exactly what was typed, refused names included; only the button and the
        // notice react.
        EXPECT_EQ(ToUtf8(UI::GetPartText(Part(menu, u"Name"))), ToUtf8(c.name));
        EXPECT_EQ(CreateEnabled(menu), c.enabled) << ToUtf8(c.name);
        EXPECT_EQ(Part(menu, u"AlreadyInUse")->IsShown(), c.notice) << ToUtf8(c.name);
    }
    // A refused name creates nothing, even when "Create" is reached another way.
    TypeName(menu, u"a/b");
    // Sending OnPressed directly skips the disabled button, so the refusal must also happen in the
    // menu's own handling.
    menu->HandleEvent(Part(menu, u"Create"), u"OnPressed", nullptr);
    EXPECT_TRUE(loggedIn.empty());
}

TEST_F(Login, ASaveThatFailsShowsAMessageInsteadOfEndingTheGame)
{
    // A folder where the new profile's file would go: the save cannot replace it.
    std::filesystem::create_directories("user/Mira.user/inside");
    RecordingLogin* menu = Open();
    ClickOn(static_cast<List*>(Part(menu, u"LanguageList"))->FindElement(u"English")->surface);
    TypeName(menu, u"Mira");
    ASSERT_TRUE(CreateEnabled(menu));
    ClickOn(Part(menu, u"Create"));
    Step();
    EXPECT_TRUE(loggedIn.empty());
    Surface* box = desktop->FindByName(u"MessageBox");
    ASSERT_NE(box, nullptr) << "the failure is shown";
    std::string shown = ToUtf8(UI::GetPartText(box->FindByName(u"Message")));
    // rfind with position 0 is a prefix check: the message must start with this text.
    EXPECT_EQ(shown.rfind("The player's settings could not be saved:\n", 0), 0u) << shown;
    EXPECT_NE(menu->GetWindow(), nullptr) << "the menu stays";
    EXPECT_TRUE(Part(menu, u"NewUserSelect")->IsShown());
}

TEST(ProfileNames, TheRulesOnTheirOwn)
{
    const std::vector<std::u16string> existing = {u"Aurel", u"mira"};
    EXPECT_EQ(UI::CheckProfileName(u"MIRA", existing), UI::NameCheck::InUse);
    // "ă" is not folded to "a", so "Miră" does not clash with "mira".
    EXPECT_EQ(UI::CheckProfileName(u"Miră", existing), UI::NameCheck::Acceptable) << "only A to Z fold";
    // Each of the nine characters is appended to "a" and refused on its own.
    for (const char16_t* forbidden : {u"<", u">", u":", u"\"", u"/", u"\\", u"|", u"?", u"*"})
        EXPECT_EQ(UI::CheckProfileName(std::u16string(u"a") + forbidden, existing), UI::NameCheck::Forbidden);
    // 64 characters, a surrogate pair counting as one.
    std::u16string pairs;
    // Sixty-four characters outside the basic plane take 128 UTF-16 units yet count as 64, so this
    // is accepted while one more character is refused, matching the 64 and 65 "x" cases.
    for (int i = 0; i < 64; ++i)
        pairs += u"\U0001F34E";
    EXPECT_EQ(UI::CheckProfileName(pairs, existing), UI::NameCheck::Acceptable);
    EXPECT_EQ(UI::CheckProfileName(pairs + u"x", existing), UI::NameCheck::Forbidden);
}

TEST_F(Login, AMissingPartIsAFatalAssertionNamingIt)
{
    std::string layout = ReadHostFile("data/ui/Users Menu.xml");
    std::size_t at = layout.find("ID=\"SimpleCancel\"");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of ID="SimpleCancel" (4 + 12 + 1), so the whole attribute is replaced and
    // the layout lacks that part.
    layout.replace(at, 17, "ID=\"Other\"");
    WriteHostFile("data/ui/Broken.xml", layout);
    // Loaded by hand from the broken file, so the failed assertion is thrown here as a string
    // pointer rather than during a step.
    auto* menu = new LoginMenu(desktop.get(), u"./data/ui/Broken.xml", u"UserMenu");
    try
    {
        menu->Load();
        ADD_FAILURE() << "no assertion";
    }
    catch (Korvane::Strings::WString* thrown)
    {
        std::unique_ptr<Korvane::Strings::WString> text(thrown);
        std::string shown = ToUtf8(text->GetView());
        // The thrown text names the menu and the missing part's assertion.
        EXPECT_NE(shown.find("| Menu Users\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Fatal Assertion failed:\n Assert(NewUserSimpleCancel);"), std::string::npos) << shown;
    }
    // The load failed; no frame runs it again.
    delete menu;
}

} // namespace
} // namespace Toolbox::Tests
