#pragma once
// A cursor node that sums the records it receives component by component (relative
// movement and wheel steps) until its owner takes the total.

#include "core/threading/CriticalSection.h"
#include "platform/input/cursor/Node.h"

namespace Korvane::Input::Cursor
{

class SingleAdditiveMemory final : public Node
{
public:
    SingleAdditiveMemory();
    ~SingleAdditiveMemory() override;

    void Process(Builder::Port& input, const CursorRecord& record) override;

    CursorRecord Peek();
    // The total; it becomes 0 0 0 0.
    CursorRecord Take();

    Builder::Port& Input() { return input; }

private:
    Builder::Port& input;
    Threads::CriticalSection lock;
    CursorRecord value;
};

} // namespace Korvane::Input::Cursor
