/*
 * Forwards cursor records, picking the output by comparing the arrival port's address with input
 * B; any other port, input A included, maps to output A.
 */
#include "platform/input/cursor/Double.h"

namespace Korvane::Input::Cursor
{

Double::Double()
    : inputA(AddInput(Builder::RecordType::Cursor)), inputB(AddInput(Builder::RecordType::Cursor)),
      outputA(AddOutput(Builder::RecordType::Cursor)),
      outputB(AddOutput(Builder::RecordType::Cursor))
{
}

Double::~Double()
{
    Disconnect();
}

void Double::Process(Builder::Port& input, const CursorRecord& record)
{
    Emit(&input == &inputB ? outputB : outputA, record);
}

} // namespace Korvane::Input::Cursor
