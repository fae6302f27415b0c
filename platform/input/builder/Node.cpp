/*
 * Owns each port through a unique pointer, so the reference that AddInput or AddOutput returns
 * stays valid while later ports are appended.
 */
#include "platform/input/builder/Node.h"

namespace Korvane::Input::Builder
{

Node::~Node()
{
    // Repeats harmlessly after a derived destructor's own call, since each port's link list is
    // already empty by then.
    Disconnect();
}

Port& Node::AddInput(RecordType recordType)
{
    inputs.push_back(std::make_unique<Port>(*this, Direction::Input, recordType));
    return *inputs.back();
}

Port& Node::AddOutput(RecordType recordType)
{
    outputs.push_back(std::make_unique<Port>(*this, Direction::Output, recordType));
    return *outputs.back();
}

void Node::Disconnect()
{
    for (auto& port : inputs)
        port->Disconnect();
    for (auto& port : outputs)
        port->Disconnect();
}

} // namespace Korvane::Input::Builder
