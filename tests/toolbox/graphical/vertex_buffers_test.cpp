// The streaming vertex buffer's batching rules and the GUI's screen quad, on the real
// device.

#include "platform/graphics/VertexLayouts.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/States.h"
#include "platform/gpu/VertexBuffer.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"
#include "toolbox/graphical/screenVertexBuffer.h"

#include <cstring>

using namespace Korvane::Graphical;
using namespace Korvane::Graphical::Testing;
using Korvane::Resources::Resource;
using Toolbox::Graphical::StreamingVertexBuffer;
namespace GPU = Korvane::GPU;

namespace
{

struct ColouredVertex
{
    float x, y, z;
    std::uint32_t colour;
};
static_assert(sizeof(ColouredVertex) == 16);

class StreamingTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        streaming = Loaded(new StreamingVertexBuffer());
        ASSERT_EQ(streaming->GetState(), Resource::Loaded);
    }
    void TearDown() override
    {
        Resource::Release(streaming, nullptr);
        GraphicsFixture::TearDown();
    }

    // Reserves `count` vertices and fills them with one colour at the screen's middle.
    void Add(std::uint32_t count, bool triangles)
    {
        auto* vertices = static_cast<ColouredVertex*>(streaming->Reserve(count, triangles));
        for (std::uint32_t index = 0; index < count; ++index)
            vertices[index] = ColouredVertex{0.0f, 0.0f, 0.5f, 0xFF00FF00};
    }

    StreamingVertexBuffer* streaming = nullptr;
};

TEST_F(StreamingTest, BatchesFlushOnAModeChangeAWholeStagingAreaAndAStrideChange)
{
    GPU::Device* device = manager->GetDevice();
    std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
    manager->SetVertexDeclaration(Layouts::PositionColour);
    streaming->SetStride(16);
    ASSERT_EQ(device->BeginScene(), GPU::Result::Ok);

    Add(3, true);
    EXPECT_EQ(streaming->GetStagedBytes(), 48u);
    EXPECT_EQ(streaming->GetWriteOffset(), 0u);
    Add(3, true); // same mode: staged together
    EXPECT_EQ(streaming->GetStagedBytes(), 96u);

    Add(2, false); // lines after triangles: the triangles go first
    EXPECT_EQ(streaming->GetWriteOffset(), 96u);
    EXPECT_EQ(streaming->GetStagedBytes(), 32u);

    // 32 + 4064 bytes would fill the staging area exactly: it is flushed first.
    Add(254, false);
    EXPECT_EQ(streaming->GetWriteOffset(), 128u);
    EXPECT_EQ(streaming->GetStagedBytes(), 4064u);
    streaming->Flush();
    EXPECT_EQ(streaming->GetWriteOffset(), 4192u);
    EXPECT_EQ(streaming->GetStagedBytes(), 0u);
    streaming->Flush(); // nothing staged: nothing moves
    EXPECT_EQ(streaming->GetWriteOffset(), 4192u);

    // Batches go round the 16 KB buffer; a flush that ends within one staging area of its
    // end starts the ring over.
    Add(254, false);
    streaming->Flush();
    EXPECT_EQ(streaming->GetWriteOffset(), 8256u);
    Add(254, false);
    streaming->Flush();
    EXPECT_EQ(streaming->GetWriteOffset(), 0u) << "ended at 12320: less than a staging area was left";
    Add(1, true);
    EXPECT_EQ(streaming->GetStagedBytes(), 16u);

    streaming->SetStride(16); // the same stride keeps what is staged
    EXPECT_EQ(streaming->GetStagedBytes(), 16u);
    streaming->SetStride(24); // another stride flushes and starts the ring over
    EXPECT_EQ(streaming->GetStagedBytes(), 0u);
    EXPECT_EQ(streaming->GetWriteOffset(), 0u);
    EXPECT_EQ(device->EndScene(), GPU::Result::Ok);
}

TEST_F(StreamingTest, TheRingWrapsAfterAFlushEndingAt12288OrMore)
{
    GPU::Device* device = manager->GetDevice();
    std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
    streaming->SetStride(16);
    // Three batches of 4080 bytes end at 12240: a whole staging area still fits after it.
    for (int batch = 0; batch < 3; ++batch)
    {
        Add(255, false);
        streaming->Flush();
    }
    EXPECT_EQ(streaming->GetWriteOffset(), 12240u);
    // A batch that ends at 12288 leaves exactly one staging area: the next one goes to 0.
    Add(3, false);
    streaming->Flush();
    EXPECT_EQ(streaming->GetWriteOffset(), 0u);
}

TEST_F(StreamingTest, ReservationsThatCannotFitAreRefused)
{
    EXPECT_EQ(ThrownChain([&] { streaming->Reserve(1, true); }),
              "- <Exception>:\n  StreamingVertexBuffer::Reserve without a stride.");
    GPU::Device* device = manager->GetDevice();
    std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
    streaming->SetStride(16);
    // A whole staging area or more would be written past its end.
    EXPECT_EQ(ThrownChain([&] { streaming->Reserve(256, true); }),
              "- <Exception>:\n  StreamingVertexBuffer::Reserve of «4096» bytes does not fit the staging area of "
              "«4096» bytes.");
    EXPECT_EQ(streaming->GetStagedBytes(), 0u);
    Add(255, true); // 4080 bytes: the largest batch there is
    EXPECT_EQ(streaming->GetStagedBytes(), 4080u);
}

TEST_F(StreamingTest, AFlushDrawsTheStagedTriangles)
{
    GPU::Device* device = manager->GetDevice();
    std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
    device->SetRenderState(GPU::RenderState::Lighting, 0);
    device->SetRenderState(GPU::RenderState::CullMode, std::uint32_t(GPU::CullMode::None));
    manager->SetTexture(0, nullptr);
    manager->SetVertexDeclaration(Layouts::PositionColour);
    streaming->SetStride(16);
    ASSERT_EQ(device->BeginScene(), GPU::Result::Ok);
    manager->Clear(ClearFlags::Target | ClearFlags::Depth, 0xFF000000, 1.0f);
    // One triangle over the whole clip space (identity transforms), in red.
    auto* vertices = static_cast<ColouredVertex*>(streaming->Reserve(3, true));
    vertices[0] = {-1.0f, -1.0f, 0.5f, 0xFFFF0000};
    vertices[1] = {3.0f, -1.0f, 0.5f, 0xFFFF0000};
    vertices[2] = {-1.0f, 3.0f, 0.5f, 0xFFFF0000};
    streaming->Flush();
    ASSERT_EQ(device->EndScene(), GPU::Result::Ok);
    GPU::Image image;
    ASSERT_EQ(device->ReadBackBuffer(image), GPU::Result::Ok);
    EXPECT_EQ(image.Pixel(WindowWidth / 2, WindowHeight / 2), 0xFFFF0000u);
}

using ScreenQuadTest = GraphicsFixture;

TEST_F(ScreenQuadTest, HoldsTheUnitSquareAfterEveryLoad)
{
    auto* quad = Loaded(new Toolbox::Graphical::screenVertexBuffer());
    ASSERT_EQ(quad->GetState(), Resource::Loaded);
    const float expected[4][5] = {
        {0, 0, 0, 0, 0},
        {1, 0, 0, 1, 0},
        {1, 1, 0, 1, 1},
        {0, 1, 0, 0, 1},
    };
    ASSERT_EQ(quad->GetDeviceObject()->Length(), sizeof expected);
    EXPECT_EQ(std::memcmp(quad->GetDeviceObject()->Contents(), expected, sizeof expected), 0);
    EXPECT_EQ(quad->GetDeviceObject()->GetPool(), GPU::Pool::Managed);

    Resource::Reload(quad);
    Settle();
    EXPECT_EQ(std::memcmp(quad->GetDeviceObject()->Contents(), expected, sizeof expected), 0);
    Resource::Release(quad, nullptr);
}

} // namespace
