/*
 * A message box whose answer lives in a shared result that the opener also holds. The constructor
 * sets the result to Pending, the buttons or the window's close button set Yes or No, and Close
 * lets the base menu delete the box while the result outlives it.
 */
#include "toolbox/ui/MessageBox.h"

#include "core/debug/Exception.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/Window.h"

#include <memory>

namespace Toolbox::UI
{

using Skein::Surfaces::Surface;

MessageBox::MessageBox(Surface* parent, std::u16string_view message, std::u16string_view title,
                       bool twoButtons)
    : Menu(parent, u"./data/ui/Common Menus.xml", u"MessageBox"),
      message(message.empty() ? std::u16string(DefaultMessage) : std::u16string(message)),
      title(title), twoButtons(twoButtons), result(Entities::Base::SharedKeyValues::Create())
{
    result->SetInt("Result", Pending);
}

// A null handle, or a result without the key, reads as Pending.
std::int32_t MessageBox::Read(const SharedResult& result)
{
    return result ? result->GetInt("Result", Pending) : Pending;
}

MessageBox* MessageBox::ShowFailure(Surface* parent, std::u16string_view heading,
                                    Korvane::Debug::Exception* error)
{
    // The box owns the error at once and frees it on return; its messages are copied into the text
    // first.
    std::unique_ptr<Korvane::Debug::Exception> owned(error);
    Skein::Surfaces::Desktop* desktop = parent ? parent->GetDesktop() : nullptr;
    std::u16string text = desktop ? desktop->Translate(heading) : std::u16string(heading);
    // Example: a heading and an error wrapping one cause give three lines: the heading, the outer
    // message, the inner message.
    for (const Korvane::Debug::Exception* cause = error; cause; cause = cause->Inner())
        text += u"\n" + cause->GetMessage();
    return new MessageBox(parent, text, u"#MessageBoxDefaultTitle", false);
}

void MessageBox::SetResult(std::int32_t answer)
{
    result->SetInt("Result", answer);
}

void MessageBox::Loaded()
{
    if (!window)
        return;
    yes = FindPart(u"Yes");
    no = FindPart(u"No");
    Listen(yes, u"OnPressed");
    Listen(no, u"OnPressed");
    // With no title, the window's decorations are turned off instead of showing an empty bar.
    if (title.empty())
        window->SetAppearance(false, false, false, false);
    else
        window->SetTitle(title);
    if (auto* text = FindPartAs<Skein::Surfaces::Label>(u"Message"))
        text->SetText(message);
    window->SetProperty(u"mouse-accept", u"accept");
    // A one-button box keeps "No" in the layout but hides it.
    if (no && !twoButtons)
        no->Hide();
}

void MessageBox::AnswerYes()
{
    SetResult(Yes);
    Close();
}

void MessageBox::AnswerNo()
{
    SetResult(No);
    Close();
}

void MessageBox::HandleEvent(Surface* sender, std::u16string_view type,
                             Korvane::Collections::KeyValues* values)
{
    if (type == u"OnPressed" && sender && (sender == yes || sender == no))
    {
        if (sender == yes)
            AnswerYes();
        else
            AnswerNo();
        return;
    }
    // A close not caused by a button still leaves an answer: No for a question, Yes otherwise. An
    // answer a button set earlier is kept.
    if (type == u"OnClose" && sender && sender == GetWindow() && Read(result) == Pending)
        SetResult(twoButtons ? No : Yes);
    Menu::HandleEvent(sender, type, values);
}

} // namespace Toolbox::UI
