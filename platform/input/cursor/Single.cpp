/*
 * Forwards every cursor record unchanged from its single input to its single output, whichever
 * port delivered it.
 */
#include "platform/input/cursor/Single.h"

namespace Korvane::Input::Cursor
{

Single::Single()
    : input(AddInput(Builder::RecordType::Cursor)), output(AddOutput(Builder::RecordType::Cursor))
{
}

Single::~Single()
{
    Disconnect();
}

void Single::Process(Builder::Port&, const CursorRecord& record)
{
    Emit(output, record);
}

} // namespace Korvane::Input::Cursor
