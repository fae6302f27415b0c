#pragma once
// The base of the nodes that carry cursor records (CursorRecord.h): Accept hands a
// record to Process; Emit sends one along an output port's links.

#include "platform/input/CursorRecord.h"
#include "platform/input/builder/Node.h"

namespace Korvane::Input::Cursor
{

class Node : public Builder::Node
{
public:
    void Accept(Builder::Port& input, const void* record) override;
    virtual void Process(Builder::Port& input, const CursorRecord& record) = 0;
    virtual void Emit(Builder::Port& output, const CursorRecord& record);
};

} // namespace Korvane::Input::Cursor
