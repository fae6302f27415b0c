#include "platform/input/cursor/Node.h"

namespace Korvane::Input::Cursor
{

void Node::Accept(Builder::Port& input, const void* record)
{
    // Connect joins cursor ports only to cursor ports.
    Process(input, *static_cast<const CursorRecord*>(record));
}

void Node::Emit(Builder::Port& output, const CursorRecord& record)
{
    output.Emit(&record);
}

} // namespace Korvane::Input::Cursor
