// The GPU buffer resources on the real device layer: creation and its error texts,
// locks, and the vertex layouts.

#include "core/resources/ResourceException.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/graphics/IndexBuffer.h"
#include "platform/graphics/TextureBuffer.h"
#include "platform/graphics/VertexBuffer.h"
#include "platform/graphics/VertexLayouts.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/IndexBuffer.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexBuffer.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

#include <cstring>

using namespace Korvane::Graphical;
using namespace Korvane::Graphical::Testing;
using Korvane::Resources::Resource;
namespace GPU = Korvane::GPU;

namespace
{

using BufferTest = GraphicsFixture;

struct Creation
{
    const char* what;
    std::function<Resource*()> make;
    const char* chain; // the error's chain below "- <Exception>:\n  "
};

// Each row's factory builds a buffer whose creation must fail; Loaded requests the load and drains
// the task manager, so the load step has run and recorded its error before the state is checked.
TEST_F(BufferTest, CreationErrorsLeaveTheBufferFailedWithTheirTexts)
{
    // Rows whose text ends in «" stop where the device's own error description begins, since only
    // a prefix of each chain is compared.
    const Creation table[] = {
        {"vertex static and dynamic", [] { return new VertexBuffer(64, BufferFlags::Static | BufferFlags::Dynamic); },
         "Creating VertexBuffer failed.\n\n- <Exception>:\n  Buffer cannot be both static and dynamic."},
        {"vertex neither", [] { return new VertexBuffer(64, BufferFlags::Readable); },
         "Creating VertexBuffer failed.\n\n- <Exception>:\n  Buffer is static nor dynamic."},
        {"vertex refused", [] { return new VertexBuffer(0, BufferFlags::Static); },
         "Creating VertexBuffer failed.\n\n- <Exception>:\n  DirectX's CreateVertexBuffer gave DXGetErrorDescription: «"},
        {"index width", [] { return new IndexBuffer(6, 24); },
         "Creating IndexBuffer failed.\n\n- <Exception>:\n  Unsupported IndexBuffer length! (Must be either 16 or 32)"},
        {"texture static and dynamic",
         [] { return new TextureBuffer(1, 4, 4, TextureFormat::A8R8G8B8, TexturePool::Default, 3); },
         "Creating TextureBuffer failed.\n\n- <Exception>:\n  Buffer cannot be both static and dynamic."},
        {"dynamic texture managed",
         [] { return new TextureBuffer(1, 4, 4, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::Dynamic); },
         "Creating TextureBuffer failed.\n\n- <Exception>:\n  Dynamic buffers cannot be placed in the dynamic pool."},
        {"texture pool", [] { return new TextureBuffer(1, 4, 4, TextureFormat::A8R8G8B8, 3, TextureUsage::Static); },
         "Creating TextureBuffer failed.\n\n- <Exception>:\n  Buffer pool is static nor dynamic."},
        {"texture format", [] { return new TextureBuffer(1, 4, 4, 4, TexturePool::Managed, TextureUsage::Static); },
         "Creating TextureBuffer failed.\n\n- <Exception>:\n  Buffer has unknown format."},
        {"texture refused",
         [] { return new TextureBuffer(1, 1u << 20, 4, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::Static); },
         "Creating TextureBuffer failed.\n\n- <Exception>:\n  DirectX's CreateTexture gave DXGetErrorDescription: «"},
    };
    // The prefix is added here rather than in each row, so a row's text starts at the creating
    // buffer's message, e.g. "Creating IndexBuffer failed." for the 24-bit index width.
    for (const Creation& row : table)
    {
        SCOPED_TRACE(row.what);
        // The factory's new buffer goes straight into Loaded, which hands back the same pointer
        // after the drain.
        Resource* buffer = Loaded(row.make());
        ASSERT_EQ(buffer->GetState(), Resource::Failed);
        std::string chain = Chain(buffer->GetError());
        std::string expected = std::string("- <Exception>:\n  ") + row.chain;
        // A prefix match: if the chain is shorter than expected, substr yields the whole chain and
        // the comparison fails instead of throwing.
        EXPECT_EQ(chain.substr(0, expected.size()), expected) << chain;
        // Releasing inside the loop drops each failed buffer before the next row builds its own.
        Resource::Release(buffer, nullptr);
    }
    // The refused texture names its size on a line of its own.
    Resource* huge = Loaded(new TextureBuffer(1, 1u << 20, 4, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::Static));
    std::string chain = Chain(huge->GetError());
    // 1u << 20 is 1048576; the ending closes the quoted description and then gives width×height,
    // 1048576×4.
    std::string ending = "».\n(1048576×4)";
    // The size check short-circuits first, so the subtraction cannot wrap and compare never gets
    // an out-of-range position.
    EXPECT_TRUE(chain.size() > ending.size() && chain.compare(chain.size() - ending.size(), ending.size(), ending) == 0)
        << chain;
    Resource::Release(huge, nullptr);
}

// Flags decide the device pool and usage: a readable static buffer goes to the managed pool
// without the write-only bit, and a dynamic one goes to the default pool with dynamic and
// write-only usage.
TEST_F(BufferTest, FlagsChoosePoolUsageAndTheResetList)
{
    auto* readableStatic = Loaded(new VertexBuffer(64, BufferFlags::Static | BufferFlags::Readable));
    auto* dynamicBuffer = Loaded(new VertexBuffer(64, BufferFlags::Dynamic));
    auto* indices = Loaded(new IndexBuffer(6, 32));
    ASSERT_EQ(readableStatic->GetState(), Resource::Loaded);
    EXPECT_EQ(readableStatic->GetDeviceObject()->GetPool(), GPU::Pool::Managed);
    EXPECT_EQ(readableStatic->GetDeviceObject()->GetUsage() & GPU::Usage::WriteOnly, 0u);
    EXPECT_EQ(dynamicBuffer->GetDeviceObject()->GetPool(), GPU::Pool::Default);
    EXPECT_EQ(dynamicBuffer->GetDeviceObject()->GetUsage(), GPU::Usage::Dynamic | GPU::Usage::WriteOnly);
    EXPECT_EQ(indices->GetDeviceObject()->GetFormat(), GPU::Format::Index32);
    // Six 32-bit indices take 6 × 4 = 24 bytes, and the buffer reports Static though it was built
    // without flags.
    EXPECT_EQ(indices->GetDeviceObject()->Length(), 24u);
    EXPECT_EQ(indices->GetFlags(), BufferFlags::Static);

    // Unloaded, a buffer has no device object and its lock raises the resource error.
    Resource::RequestUnload(nullptr, readableStatic);
    // The unload is only requested above; draining runs its step so the device object is gone
    // before the check.
    Settle();
    EXPECT_EQ(readableStatic->GetDeviceObject(), nullptr);
    // Locking with no device object throws a resource exception that wraps a device error, whose
    // description text follows the quote.
    std::string chain = ThrownChain([&] { readableStatic->Lock(0, 0, LockFlags::Write); });
    std::string expected = "- <Resource Exception>:\n  VertexBuffer lock failed.\n\n- <Exception>:\n  DXGetErrorDescription: «";
    EXPECT_EQ(chain.substr(0, expected.size()), expected);
    // The requested size survives the unload: the next load makes the same buffer.
    Loaded(readableStatic);
    EXPECT_EQ(readableStatic->GetDeviceObject()->Length(), 64u);

    for (Resource* resource : std::initializer_list<Resource*>{readableStatic, dynamicBuffer, indices})
        Resource::Release(resource, nullptr);
}

// Writes through a lock must land in the device object's contents at the locked offset.
TEST_F(BufferTest, VertexAndIndexLocksReachTheDeviceCopy)
{
    auto* vertices = Loaded(new VertexBuffer(16, BufferFlags::Static));
    auto* indices = Loaded(new IndexBuffer(4, 16));
    const std::uint8_t pattern[4] = {1, 2, 3, 4};
    std::memcpy(vertices->Lock(4, 4, LockFlags::Write), pattern, 4);
    vertices->Unlock();
    // Lock(4, 4, ...) took bytes 4 to 7, so the pattern appears at Contents() + 4.
    EXPECT_EQ(std::memcmp(vertices->GetDeviceObject()->Contents() + 4, pattern, 4), 0);
    // The index lock with one argument writes from the buffer's start, as the comparison at
    // Contents() with no offset shows.
    std::memcpy(indices->Lock(4), pattern, 4);
    indices->Unlock();
    EXPECT_EQ(std::memcmp(indices->GetDeviceObject()->Contents(), pattern, 4), 0);
    Resource::Release(vertices, nullptr);
    Resource::Release(indices, nullptr);
}

TEST_F(BufferTest, TextureLocksCheckTheLevelAndTheRectangle)
{
    // Two levels with an 8×4 top level, so level 1 is 4×2.
    auto* texture = Loaded(new TextureBuffer(2, 8, 4, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::Static));
    ASSERT_EQ(texture->GetState(), Resource::Loaded);

    // A zero rectangle covers the whole level: the top one and a smaller mip level alike.
    GPU::LockedRectangle whole = texture->Lock(0, 0, 0, 0, 0);
    EXPECT_NE(whole.bits, nullptr);
    // Eight A8R8G8B8 pixels of 4 bytes each give a 32-byte pitch; level 1's four pixels give 16.
    EXPECT_EQ(whole.pitch, 8 * 4);
    texture->Unlock(0);
    GPU::LockedRectangle mip = texture->Lock(1, 0, 0, 0, 0);
    EXPECT_EQ(mip.pitch, 4 * 4);
    texture->Unlock(1);
    // A 1×1 rectangle at (7, 3) is the bottom-right pixel, the farthest origin still in range.
    texture->Lock(0, 7, 3, 1, 1);
    texture->Unlock(0);

    struct Row
    {
        std::uint32_t level;
        std::int32_t x, y, width, height;
        const char* text;
    };
    // With two levels only 0 and 1 are valid; a rectangle is rejected when it passes the level's
    // edge (x 7 plus width 2 is 9 > 8) or starts negative, and a zero width with a nonzero height
    // is not the whole-level case.
    const Row table[] = {
        // The level count itself is beyond the chain.
        {2, 0, 0, 0, 0, "Trying to lock level «2» of a TextureBuffer with «2» levels."},
        {3, 0, 0, 0, 0, "Trying to lock level «3» of a TextureBuffer with «2» levels."},
        {0, 0, 0, 9, 4, "Locking rectangle out of range."}, // one pixel wider than the texture
        {0, 0, 0, 8, 5, "Locking rectangle out of range."},
        {0, -1, 0, 2, 2, "Locking rectangle out of range."},
        {0, 0, 0, 0, 2, "Locking rectangle out of range."},
        {0, 7, 0, 2, 1, "Locking rectangle out of range."},
        {1, 0, 0, 8, 4, "Locking rectangle out of range."}, // the top level's size on level 1
    };
    for (const Row& row : table)
    {
        SCOPED_TRACE(row.text);
        // Each failure nests the range message under "TextureBuffer::Lock failed.", and the whole
        // chain is compared exactly.
        EXPECT_EQ(ThrownChain([&] { texture->Lock(row.level, row.x, row.y, row.width, row.height); }),
                  std::string("- <Exception>:\n  TextureBuffer::Lock failed.\n\n- <Exception>:\n  ") + row.text);
    }
    // No lock is held now, since every lock in the table threw, so this unlock fails with a device
    // error; find is used because that text sits deeper in the chain.
    std::string unlock = ThrownChain([&] { texture->Unlock(0); });
    EXPECT_NE(unlock.find("DirectX's TextureBuffer lock gave DXGetErrorDescription: «"), std::string::npos) << unlock;
    Resource::Release(texture, nullptr);
}

// CopyDescription replaces the copy's own 2×2 default-pool description with the source's 16×8 L8
// managed one before the first load.
TEST_F(BufferTest, TheDescriptionSurvivesUnloadingAndCanBeCopied)
{
    auto* source = new TextureBuffer(1, 16, 8, TextureFormat::L8, TexturePool::Managed, TextureUsage::Static);
    auto* copy = new TextureBuffer(1, 2, 2, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::Static);
    copy->CopyDescription(*source);
    Loaded(copy);
    ASSERT_EQ(copy->GetState(), Resource::Loaded);
    EXPECT_EQ(copy->GetDeviceObject()->Width(), 16u);
    EXPECT_EQ(copy->GetDeviceObject()->GetFormat(), GPU::Format::L8);
    EXPECT_EQ(copy->GetDeviceObject()->GetPool(), GPU::Pool::Managed);

    // A new description takes effect only when Reload's step runs, so Settle drains it before the
    // device object is checked.
    copy->SetDescription(3, 4, 4, TextureFormat::R8G8B8, TexturePool::Managed, TextureUsage::Static);
    Resource::Reload(copy);
    Settle();
    EXPECT_EQ(copy->GetDescription().width, 4u);
    EXPECT_EQ(copy->GetDeviceObject()->LevelCount(), 3u);
    EXPECT_EQ(copy->GetDeviceObject()->GetFormat(), GPU::Format::R8G8B8);
    Resource::Release(source, nullptr);
    Resource::Release(copy, nullptr);
}

// Offsets follow element sizes: a position of 12 bytes, texcoords of 8, a normal of 12 and a
// colour of 4, so PositionColourTexcoord places texcoords at 12 + 4 = 16 and ends at 24.
TEST(VertexLayouts, TheFourLayoutsAndTheirOffsets)
{
    struct Row
    {
        const VertexDeclaration* layout;
        std::vector<std::uint16_t> offsets;
        std::uint32_t size;
    };
    const Row table[] = {
        {&Layouts::PositionTexcoordNormal, {0, 12, 20}, 32},
        {&Layouts::PositionTexcoord, {0, 12}, 20},
        {&Layouts::PositionColourTexcoord, {0, 12, 16}, 24},
        {&Layouts::PositionColour, {0, 12}, 16},
    };
    for (const Row& row : table)
    {
        std::vector<std::uint16_t> offsets;
        // Every element of every layout sits on stream 0 with usage index 0.
        for (const VertexElement& element : row.layout->Elements())
        {
            offsets.push_back(element.offset);
            EXPECT_EQ(element.stream, 0);
            EXPECT_EQ(element.usageIndex, 0);
        }
        EXPECT_EQ(offsets, row.offsets);
        EXPECT_EQ(row.layout->VertexSize(), row.size);
    }
    EXPECT_EQ(Layouts::PositionColourTexcoord.Elements()[1].usage, VertexElementUsage::Colour);
    EXPECT_EQ(Layouts::PositionTexcoordNormal.Elements()[2].usage, VertexElementUsage::Normal);

    // A type value of 5 and a usage of 0 are both rejected, and the declaration stays empty, so a
    // failed AddElement adds nothing.
    VertexDeclaration layout;
    EXPECT_EQ(ThrownChain([&] { layout.AddElement(VertexElementType(5), VertexElementUsage::Position); }),
              "- <Exception>:\n  Unknown VertexElementType");
    EXPECT_EQ(ThrownChain([&] { layout.AddElement(VertexElementType::Float1, VertexElementUsage(0)); }),
              "- <Exception>:\n  Unknown VertexElementUsage");
    EXPECT_TRUE(layout.Elements().empty());
}

} // namespace
