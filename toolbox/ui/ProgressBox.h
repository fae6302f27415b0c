#pragma once
// A progress box ("./data/ui/Common Menus.xml", node "ProgressBox"): a bar, an activity
// text and a message, read from a shared progress state that the worker whose progress
// is shown writes: "Min" (default 0), "Max" (100), "Cur" (50), "Txt" (the activity) and
// "Msg" (the message). After changing the state the worker calls Reschedule, and the
// box's next timed update shows it. The result is shared like a message box's: 0 while
// running, 1 when cancelled ("Cancel", or the close button of a cancellable box).
//
// Window parts: "Cancel" (a button, shown only when the box is cancellable), "Progress"
// (a ProgressBar), "Message" and "Activity" (labels).

#include "toolbox/entities/base/world/SharedKeyValues.h"
#include "toolbox/ui/Menu.h"

namespace Toolbox::UI
{

class ProgressBox : public Menu
{
public:
    enum Result : std::int32_t
    {
        Running = 0,
        Cancelled = 1,
    };
    using Shared = Entities::Base::SharedKeyValues::Handle;
    static constexpr const char16_t* DefaultTitle = u"#MessageBoxDefaultTitle";
    static constexpr const char16_t* DefaultMessage = u"#MessageBoxMessageTitle";

    ProgressBox(Skein::Surfaces::Surface* parent, std::u16string_view message = {},
                bool cancellable = false);

    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;
    // Shows the progress state, leaves the timed list; a closing box closes.
    void TimedUpdate() override;

    virtual void Cancel();
    // Any thread: the state changed, show it at the next timed update.
    virtual void Reschedule();
    // "Result": 0 running, 1 cancelled.
    virtual Shared GetResult() const { return result; }
    virtual Shared GetProgressState() const { return progress; }

protected:
    std::u16string message;
    bool cancellable;
    Shared result;
    Shared progress;
    Skein::Surfaces::Surface* cancel = nullptr;
};

} // namespace Toolbox::UI
