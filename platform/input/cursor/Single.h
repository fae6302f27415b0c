#pragma once
// A pass-through cursor node: every record arriving on its input leaves on its output.

#include "platform/input/cursor/Node.h"

namespace Korvane::Input::Cursor
{

class Single final : public Node
{
public:
    Single();
    ~Single() override;

    void Process(Builder::Port& input, const CursorRecord& record) override;

    Builder::Port& Input() { return input; }
    Builder::Port& Output() { return output; }

private:
    Builder::Port& input;
    Builder::Port& output;
};

} // namespace Korvane::Input::Cursor
