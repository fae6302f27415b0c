#pragma once
// The record two joined ports share. Its lock is held for a whole delivery over it and
// while one end lets go, so a node being destroyed waits for a delivery in progress
// and none starts after it. A link with a null end is dead; the port that still lists
// it frees it when it next emits or disconnects.

#include "core/threading/CriticalSection.h"

namespace Korvane::Input::Builder
{

class Port;

class Link
{
public:
    Link(Port* source, Port* target) : source(source), target(target) {}

    Threads::CriticalSection lock;
    Port* source; // an output port; null once its node is gone
    Port* target; // an input port; null once its node is gone

    // Lock held.
    bool IsDead() const { return !source || !target; }
};

} // namespace Korvane::Input::Builder
