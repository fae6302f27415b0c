#pragma once
// A message box ("./data/ui/Common Menus.xml", node "MessageBox"): a message, "Yes" and,
// for a question, "No". The answer is kept in a shared, locked result the opener holds
// too, so the opener reads it after the box has deleted itself: 0 while pending, 1 yes,
// 2 no. The window's own close button counts as "No" for a two-button box and as "Yes"
// for a one-button box.
//
// Window parts: "Yes" and "No" (buttons), "Message" (a label). An empty title gives a
// window without title bar.

#include "toolbox/entities/base/world/SharedKeyValues.h"
#include "toolbox/ui/Menu.h"

namespace Korvane::Debug
{
class Exception;
}

namespace Toolbox::UI
{

class MessageBox : public Menu
{
public:
    enum Result : std::int32_t
    {
        Pending = 0,
        Yes = 1,
        No = 2,
    };
    using SharedResult = Entities::Base::SharedKeyValues::Handle;
    static constexpr const char16_t* DefaultMessage = u"#MessageBoxMessageTitle";

    // An empty message shows "#MessageBoxMessageTitle".
    MessageBox(Skein::Surfaces::Surface* parent, std::u16string_view message = {},
               std::u16string_view title = {}, bool twoButtons = false);

    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;

    virtual void AnswerYes();
    virtual void AnswerNo();
    // The shared result (a handle the caller keeps): "Result" 0, 1 or 2.
    virtual SharedResult GetResult() const { return result; }

    // Reads a shared result.
    static std::int32_t Read(const SharedResult& result);
    // A one-button box telling the user that something failed: the translated heading,
    // then the failure's messages from the outermost to the first cause. Takes `error`.
    static MessageBox* ShowFailure(Skein::Surfaces::Surface* parent, std::u16string_view heading,
                                   Korvane::Debug::Exception* error);

protected:
    void SetResult(std::int32_t answer);

    std::u16string message;
    std::u16string title;
    bool twoButtons;
    SharedResult result;
    Skein::Surfaces::Surface* yes = nullptr;
    Skein::Surfaces::Surface* no = nullptr;
};

} // namespace Toolbox::UI
