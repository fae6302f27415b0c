#pragma once
// The base of the nodes that carry key records (KeyRecord.h): Accept hands a record to
// Process; Emit sends one along an output port's links.

#include "platform/input/KeyRecord.h"
#include "platform/input/builder/Node.h"

namespace Korvane::Input::Keys
{

class Node : public Builder::Node
{
public:
    void Accept(Builder::Port& input, const void* record) override;
    virtual void Process(Builder::Port& input, const KeyRecord& record) = 0;
    virtual void Emit(Builder::Port& output, const KeyRecord& record);
};

} // namespace Korvane::Input::Keys
