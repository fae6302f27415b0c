#pragma once
// Two pass-through cursor channels in one node: what arrives on input A leaves on output
// A, what arrives on input B leaves on output B. A pointer device's entry node carries
// absolute positions on A and relative movement on B.

#include "platform/input/cursor/Node.h"

namespace Korvane::Input::Cursor
{

class Double final : public Node
{
public:
    Double();
    ~Double() override;

    void Process(Builder::Port& input, const CursorRecord& record) override;

    Builder::Port& InputA() { return inputA; }
    Builder::Port& InputB() { return inputB; }
    Builder::Port& OutputA() { return outputA; }
    Builder::Port& OutputB() { return outputB; }

private:
    Builder::Port& inputA;
    Builder::Port& inputB;
    Builder::Port& outputA;
    Builder::Port& outputB;
};

} // namespace Korvane::Input::Cursor
