#pragma once
// A pass-through key node: every record arriving on its input leaves on its output.
// The input manager's entry nodes are of this kind.

#include "platform/input/keys/Node.h"

namespace Korvane::Input::Keys
{

class Normal final : public Node
{
public:
    Normal();
    ~Normal() override;

    void Process(Builder::Port& input, const KeyRecord& record) override;

    Builder::Port& Input() { return input; }
    Builder::Port& Output() { return output; }

private:
    Builder::Port& input;
    Builder::Port& output;
};

} // namespace Korvane::Input::Keys
