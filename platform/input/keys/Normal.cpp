/*
 * Forwards each key record unchanged from its input port to its output port, keeping no state.
 */
#include "platform/input/keys/Normal.h"

namespace Korvane::Input::Keys
{

Normal::Normal()
    : input(AddInput(Builder::RecordType::Key)), output(AddOutput(Builder::RecordType::Key))
{
}

Normal::~Normal()
{
    Disconnect();
}

void Normal::Process(Builder::Port&, const KeyRecord& record)
{
    Emit(output, record);
}

} // namespace Korvane::Input::Keys
