/*
 * Checks the Direct mouse device on the test display. SetUp creates the DirectInput object and the
 * mouse. Prepare then sets the data format and the buffer size and acquires, in that order, since
 * the format and the buffer size are refused once the device is acquired. Read asks for up to room
 * items, checks the result code and trims the vector to the count returned.
 */
#include "platform/input/direct/DirectInput.h"
#include "platform/input/direct/Mouse.h"
#include "platform/os/Video.h"
#include "tests/platform/os/TestDisplay.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Korvane::Input::Direct;

namespace
{
class MouseDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        Korvane::OS::Testing::UseTestDisplay();
        ASSERT_EQ(DirectInput::Create(DirectInput::Version, directInput), Result::Ok);
        ASSERT_EQ(directInput->CreateMouse(mouse), Result::Ok);
    }

    void Prepare(std::uint32_t bufferSize)
    {
        ASSERT_EQ(mouse->SetDataFormat(DataFormat::Mouse2), Result::Ok);
        ASSERT_EQ(mouse->SetBufferSize(bufferSize), Result::Ok);
        ASSERT_EQ(mouse->Acquire(), Result::Ok);
    }

    std::vector<DeviceObjectData> Read(std::uint32_t room, Result expected)
    {
        std::vector<DeviceObjectData> items(room);
        // count goes in as the room available and comes back as the number of items written.
        std::uint32_t count = room;
        EXPECT_EQ(mouse->GetDeviceData(items.data(), count), expected);
        items.resize(count);
        return items;
    }

    std::unique_ptr<DirectInput> directInput;
    std::unique_ptr<Mouse> mouse;
};
} // namespace

TEST_F(MouseDevice, AFullBufferKeepsItsOldestItemsAndReportsTheOverflowOnce)
{
    // Puts 40 items into a 32-item buffer: items 0 to 31 are kept and 32 to 39 are lost. The first
    // read of 10 reports BufferOverflow, and the read after it returns Ok with the remaining 22.
    Prepare(32);
    for (std::uint32_t index = 0; index < 40; ++index)
        mouse->Add(MouseOffset::X, index);

    std::vector<DeviceObjectData> first = Read(10, Result::BufferOverflow);
    ASSERT_EQ(first.size(), 10u);
    std::vector<DeviceObjectData> rest = Read(256, Result::Ok);
    ASSERT_EQ(rest.size(), 22u);
    first.insert(first.end(), rest.begin(), rest.end());
    for (std::uint32_t index = 0; index < 32; ++index)
    {
        EXPECT_EQ(first[index].data, index);
        if (index > 0)
        {
            // Sequence numbers run on without a break across the two reads.
            EXPECT_EQ(first[index].sequence, first[index - 1].sequence + 1);
        }
    }
    EXPECT_TRUE(Read(256, Result::Ok).empty());

    // The ring keeps working after wrapping round.
    mouse->Add(MouseOffset::Button0 + 2, ButtonDown);
    std::vector<DeviceObjectData> after = Read(256, Result::Ok);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].offset, MouseOffset::Button0 + 2);
    EXPECT_EQ(after[0].data, ButtonDown);
}

TEST_F(MouseDevice, ReadsReportAMissingBufferTheLostInputOnceAndTheUnacquiredDevice)
{
    ASSERT_EQ(mouse->SetDataFormat(DataFormat::Mouse2), Result::Ok);
    ASSERT_EQ(mouse->Acquire(), Result::Ok);
    // Without a buffer size, reads fail with NotBuffered, and the size cannot be set while the
    // device is acquired.
    Read(256, Result::NotBuffered);
    EXPECT_EQ(mouse->SetBufferSize(32), Result::Acquired);
    ASSERT_EQ(mouse->Unacquire(), Result::Ok);
    ASSERT_EQ(mouse->SetBufferSize(32), Result::Ok);
    Read(256, Result::NotAcquired);
    mouse->Add(MouseOffset::X, 1); // not acquired: not kept

    ASSERT_EQ(mouse->Acquire(), Result::Ok);
    EXPECT_EQ(mouse->Acquire(), NoEffect);
    mouse->Add(MouseOffset::Y, 2);
    // LoseInput unacquires the mouse. The first read reports InputLost and later reads report
    // NotAcquired until the next Acquire.
    mouse->LoseInput();
    EXPECT_FALSE(mouse->IsAcquired());
    EXPECT_TRUE(Read(256, Result::InputLost).empty()) << "the loss drops what was buffered";
    Read(256, Result::NotAcquired);
    ASSERT_EQ(mouse->Acquire(), Result::Ok);
    EXPECT_TRUE(Read(256, Result::Ok).empty());
}

TEST_F(MouseDevice, SetUpChecksTheFormatAndTheAcquiredState)
{
    // Acquire needs a data format first, and the keyboard format is refused for a mouse.
    EXPECT_EQ(mouse->Acquire(), Result::InvalidParam) << "no data format yet";
    EXPECT_EQ(mouse->SetDataFormat(DataFormat::Keyboard), Result::InvalidParam);
    Prepare(8);
    EXPECT_EQ(mouse->SetDataFormat(DataFormat::Mouse2), Result::Acquired);

    std::unique_ptr<DirectInput> other;
    // A version below the supported one and a version above it fail with different results, and
    // other stays null.
    EXPECT_EQ(DirectInput::Create(0x0700, other), Result::OldDirectInputVersion);
    EXPECT_EQ(DirectInput::Create(0x0900, other), Result::BetaDirectInputVersion);
    EXPECT_EQ(other, nullptr);
}

TEST_F(MouseDevice, AWaitEndsWhenDataArriveWhenWokenOrWhenTheTimeRunsOut)
{
    Prepare(32);
    EXPECT_FALSE(mouse->WaitForData(20));

    std::thread producer(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            mouse->Add(MouseOffset::Wheel, std::uint32_t(-WheelDelta));
        });
    EXPECT_TRUE(mouse->WaitForData(10000));
    producer.join();
    EXPECT_TRUE(mouse->WaitForData(10000)) << "returns at once while items are unread";
    Read(256, Result::Ok);

    auto start = std::chrono::steady_clock::now();
    std::thread waker(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            mouse->Wake();
        });
    // Wake ends the wait with false, long before its time limit.
    EXPECT_FALSE(mouse->WaitForData(10000));
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
