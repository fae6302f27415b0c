#pragma once
// A world whose frame length and pause-key presses the test chooses, and that tells
// the test when it has been deleted.

#include "platform/input/KeyRecord.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/interfaces/ControlInput.h"

#include <vector>

namespace Toolbox::Entities::Tests
{

class TestWorld : public Base::World
{
public:
    using World::World;
    ~TestWorld() override
    {
        if (deleted)
            *deleted = true;
    }

    void Press(std::uint8_t state) { keys.push_back({PauseKey, state, nullptr}); }

    std::uint32_t frameMilliseconds = 16;
    std::vector<Korvane::Input::KeyRecord> keys; // the next frame's first key list
    bool* deleted = nullptr;
    int centred = 0;

protected:
    std::uint32_t GetLastFrameDuration() override { return frameMilliseconds; }
    void ReadInput(Interfaces::ControlInput* input) override
    {
        World::ReadInput(input);
        input->firstKeys = keys;
        keys.clear();
    }
    void CentreCursor() override { ++centred; }
};

} // namespace Toolbox::Entities::Tests
