#pragma once
// A key node that collects typed text: the code of every record that went down is
// appended as one UTF-16 unit, everything else is ignored. Connected to a keyboard's
// character node it gathers what the user typed since its owner last took the text.

#include "core/threading/CriticalSection.h"
#include "platform/input/keys/Node.h"

#include <string>

namespace Korvane::Input::Keys
{

class PressedList final : public Node
{
public:
    PressedList();
    ~PressedList() override;

    void Process(Builder::Port& input, const KeyRecord& record) override;

    // The text gathered so far (a copy; the buffer stays).
    virtual std::u16string PeekText();
    // The text gathered so far; the buffer is emptied.
    virtual std::u16string TakeText();
    virtual void ClearText();

    Builder::Port& Input() { return input; }

private:
    Builder::Port& input;
    Threads::CriticalSection lock;
    std::u16string text;
};

} // namespace Korvane::Input::Keys
