#pragma once
// The base of every input node: a list of input ports and a list of output ports.
// Records reach a node through Accept on one of its input ports, by pointer, and are
// valid only during that call; nodes that keep them copy them.
//
// Destruction: a node that another thread may be delivering to must call Disconnect()
// first thing in its own destructor (every node class here is final and does), because
// once destruction has reached this base the node's own members are gone and a
// delivery waiting on a link lock would run into them. Disconnect lets go of every
// link, waiting for a delivery in progress over each of them.

#include "platform/input/builder/Port.h"

#include <memory>
#include <vector>

namespace Korvane::Input::Builder
{

class Node
{
public:
    Node() = default;
    virtual ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Takes a record that arrived on `input`, one of this node's input ports; the record
    // is of that port's type.
    virtual void Accept(Port& input, const void* record) = 0;

    const std::vector<std::unique_ptr<Port>>& Inputs() const { return inputs; }
    const std::vector<std::unique_ptr<Port>>& Outputs() const { return outputs; }

protected:
    Port& AddInput(RecordType recordType);
    Port& AddOutput(RecordType recordType);
    // Input ports first, then output ports. Idempotent.
    void Disconnect();

private:
    std::vector<std::unique_ptr<Port>> inputs;
    std::vector<std::unique_ptr<Port>> outputs;
};

} // namespace Korvane::Input::Builder
