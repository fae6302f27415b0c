#include "platform/input/keys/Node.h"

namespace Korvane::Input::Keys
{

void Node::Accept(Builder::Port& input, const void* record)
{
    // Connect joins key ports only to key ports.
    Process(input, *static_cast<const KeyRecord*>(record));
}

void Node::Emit(Builder::Port& output, const KeyRecord& record)
{
    output.Emit(&record);
}

} // namespace Korvane::Input::Keys
