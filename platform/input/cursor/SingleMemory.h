#pragma once
// A cursor node that keeps the last record it received (an absolute position, say)
// until its owner reads it.

#include "core/threading/CriticalSection.h"
#include "platform/input/cursor/Node.h"

namespace Korvane::Input::Cursor
{

class SingleMemory final : public Node
{
public:
    SingleMemory();
    ~SingleMemory() override;

    void Process(Builder::Port& input, const CursorRecord& record) override;

    CursorRecord Peek();
    // The value; it becomes 0 0 0 0.
    CursorRecord Take();

    Builder::Port& Input() { return input; }

private:
    Builder::Port& input;
    Threads::CriticalSection lock;
    CursorRecord value;
};

} // namespace Korvane::Input::Cursor
