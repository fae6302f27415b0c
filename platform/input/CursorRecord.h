#pragma once
// A cursor event as it travels through the input graph. An absolute position fills x
// and y (client-area pixels); a relative movement fills exactly one of x (horizontal),
// y (vertical) or z (wheel). The other components, and w always, are 0.

namespace Korvane::Input
{

struct CursorRecord
{
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};

} // namespace Korvane::Input
