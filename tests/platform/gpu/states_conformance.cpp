// The parts of the device that need no window: state checking, program keys and their
// generated text, buffer lock bookkeeping, frame pacing.

#include "platform/gpu/BufferStorage.h"
#include "platform/gpu/FramePacer.h"
#include "platform/gpu/PipelineKey.h"
#include "platform/gpu/ProgramSource.h"
#include "platform/gpu/StateBlock.h"

#include <chrono>
#include <gtest/gtest.h>

namespace Korvane::GPU
{
namespace
{

TEST(StateBlockChecks, RefusesUnknownStatesAndValuesWithoutChangingAnything)
{
    struct Case
    {
        RenderState state;
        std::uint32_t value;
    };
    const Case refused[] = {
        {RenderState::CullMode, 0},
        {RenderState::CullMode, 4},
        {RenderState::FillMode, 4},
        {RenderState::SourceBlend, 0},
        {RenderState::SourceBlend, 11},
        {RenderState::DestinationBlend, 11},
        {RenderState::BlendOperation, 6},
        {RenderState::BlendOperationAlpha, 0},
        {RenderState::AlphaFunction, 9},
        {RenderState::ZFunction, 0},
        {RenderState::AlphaReference, 256},
        {RenderState::ZEnable, 2},
        {RenderState::DiffuseMaterialSource, 3},
        {RenderState(12), 0},
    };
    StateBlock states;
    states.ClearChanges();
    for (const Case& c : refused)
    {
        std::uint32_t before = states.GetRenderState(c.state);
        EXPECT_EQ(states.SetRenderState(c.state, c.value), Result::InvalidCall)
            << int(c.state) << " = " << c.value;
        EXPECT_EQ(states.GetRenderState(c.state), before);
    }
    EXPECT_EQ(states.Changes(), 0u);

    EXPECT_EQ(states.SetSamplerState(SamplerState::MinFilter, 0), Result::InvalidCall);
    EXPECT_EQ(states.SetSamplerState(SamplerState::MipFilter, 3), Result::InvalidCall);
    EXPECT_EQ(states.SetSamplerState(SamplerState::AddressU, 5), Result::InvalidCall);
    EXPECT_EQ(states.SetSamplerState(SamplerState(3), 1), Result::InvalidCall);
    EXPECT_EQ(states.SetTextureStageState(TextureStageState::ColourOperation, 8),
              Result::InvalidCall);
    EXPECT_EQ(states.SetTextureStageState(TextureStageState::AlphaArgument1, 4),
              Result::InvalidCall);
    EXPECT_EQ(states.SetTransform(TransformType(17), Matrix::Identity()), Result::InvalidCall);
    // The pyramidal and gaussian filters the engine's quality settings name are accepted.
    EXPECT_EQ(states.SetSamplerState(SamplerState::MinFilter, 6), Result::Ok);
}

TEST(StateBlockChecks, DefaultsAreTheOriginalPlatformsAndResetRestoresThem)
{
    StateBlock states(false);
    EXPECT_EQ(states.GetRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(states.GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(states.GetRenderState(RenderState::CullMode),
              std::uint32_t(CullMode::CounterClockwise));
    EXPECT_EQ(states.GetSamplerState(SamplerState::MipFilter), std::uint32_t(TextureFilter::None));
    EXPECT_EQ(states.GetTextureStageState(TextureStageState::ColourOperation),
              std::uint32_t(TextureOperation::Modulate));

    ASSERT_EQ(states.SetRenderState(RenderState::Lighting, 0), Result::Ok);
    Matrix moved = Matrix::Identity();
    moved.m[3][0] = 5;
    ASSERT_EQ(states.SetTransform(TransformType::World, moved), Result::Ok);
    states.ResetToDefaults(true);
    EXPECT_EQ(states.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(states.GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(states.GetTransform(TransformType::World), Matrix::Identity());
    EXPECT_EQ(states.Changes(), std::uint32_t(StateBlock::AllChanged));
}

TEST(StateBlockChecks, CombinedTransformIsWorldThenViewThenProjection)
{
    StateBlock states;
    Matrix world = Matrix::Identity();
    world.m[3][0] = 2; // translate x by 2
    Matrix view = Matrix::Identity();
    view.m[0][0] = 3; // scale x by 3
    ASSERT_EQ(states.SetTransform(TransformType::World, world), Result::Ok);
    ASSERT_EQ(states.SetTransform(TransformType::View, view), Result::Ok);
    // The point x = 1 goes to (1 + 2) × 3.
    EXPECT_FLOAT_EQ(states.CombinedTransform().m[0][0] * 1 + states.CombinedTransform().m[3][0],
                    9.0f);
    view.m[0][0] = 1;
    ASSERT_EQ(states.SetTransform(TransformType::View, view), Result::Ok);
    EXPECT_FLOAT_EQ(states.CombinedTransform().m[3][0], 2.0f);
}

TEST(PipelineKeys, StatesWithoutVisibleEffectShareAKey)
{
    StateBlock states;
    PipelineKey base = PipelineKey::From(states, true, true);

    StateBlock current;
    ASSERT_EQ(current.SetTextureStageState(TextureStageState::ColourArgument2,
                                           std::uint32_t(TextureArgument::Diffuse)),
              Result::Ok);
    EXPECT_EQ(PipelineKey::From(current, true, true), base) << "current is diffuse at stage 0";

    StateBlock alphaOff;
    ASSERT_EQ(alphaOff.SetRenderState(RenderState::AlphaFunction, std::uint32_t(Comparison::Less)),
              Result::Ok);
    EXPECT_EQ(PipelineKey::From(alphaOff, true, true), base) << "alpha test off";
    ASSERT_EQ(alphaOff.SetRenderState(RenderState::AlphaTestEnable, 1), Result::Ok);
    EXPECT_NE(PipelineKey::From(alphaOff, true, true), base);

    StateBlock unlit;
    ASSERT_EQ(unlit.SetRenderState(RenderState::Lighting, 0), Result::Ok);
    PipelineKey unlitKey = PipelineKey::From(unlit, true, true);
    ASSERT_EQ(unlit.SetRenderState(RenderState::DiffuseMaterialSource, 0), Result::Ok);
    ASSERT_EQ(unlit.SetRenderState(RenderState::ColourVertex, 0), Result::Ok);
    EXPECT_EQ(PipelineKey::From(unlit, true, true), unlitKey) << "sources unused without lighting";
    EXPECT_NE(PipelineKey::From(unlit, false, true), unlitKey) << "vertices without colour";

    // Without a texture, the default stage passes the diffuse colour on, like a
    // disabled stage.
    StateBlock disabled;
    ASSERT_EQ(disabled.SetTextureStageState(TextureStageState::ColourOperation,
                                            std::uint32_t(TextureOperation::Disable)),
              Result::Ok);
    EXPECT_EQ(PipelineKey::From(states, true, false), PipelineKey::From(disabled, true, true));
}

TEST(ProgramSources, ReflectTheKey)
{
    PipelineKey key;
    key.alphaTest = Comparison::GreaterEqual;
    key.lighting = true;
    key.diffuseFromVertex = true;
    ProgramSource source = ProgramSource::Generate(key);
    EXPECT_NE(source.fragment.find("alphaByte >= alphaReference"), std::string::npos);
    EXPECT_NE(source.fragment.find("discard"), std::string::npos);
    EXPECT_NE(source.vertex.find("vec4 diffuseSource = inColour"), std::string::npos);
    EXPECT_NE(source.vertex.find("vec4 emissiveSource = materialEmissive"), std::string::npos);

    PipelineKey plain;
    plain.alphaTest = Comparison::Always;
    ProgramSource untested = ProgramSource::Generate(plain);
    EXPECT_EQ(untested.fragment.find("discard"), std::string::npos);
    EXPECT_EQ(untested.vertex.find("materialEmissive"), std::string::npos);
}

TEST(BufferLocks, NestedLocksUploadTheUnionOnce)
{
    BufferStorage storage(100);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(storage.Lock(10, 10, 0, &first), Result::Ok);
    ASSERT_EQ(storage.Lock(50, 5, LockFlag::NoOverwrite, &second), Result::Ok);
    EXPECT_EQ(static_cast<std::uint8_t*>(second) - static_cast<std::uint8_t*>(first), 40);
    BufferStorage::Upload upload;
    ASSERT_EQ(storage.Unlock(upload), Result::Ok);
    EXPECT_FALSE(upload.needed) << "a lock is still open";
    ASSERT_EQ(storage.Unlock(upload), Result::Ok);
    EXPECT_TRUE(upload.needed);
    EXPECT_EQ(upload.offset, 10u);
    EXPECT_EQ(upload.size, 45u);
    EXPECT_FALSE(upload.noOverwrite) << "only one of the locks promised it";
    EXPECT_EQ(storage.Unlock(upload), Result::InvalidCall);
}

TEST(BufferLocks, RangesFlagsAndReadOnlyLocks)
{
    BufferStorage storage(64);
    void* data = nullptr;
    BufferStorage::Upload upload;

    ASSERT_EQ(storage.Lock(0, 0, 0, &data), Result::Ok); // everything
    ASSERT_EQ(storage.Unlock(upload), Result::Ok);
    EXPECT_EQ(upload.offset, 0u);
    EXPECT_EQ(upload.size, 64u);

    ASSERT_EQ(storage.Lock(16, 0, LockFlag::Discard, &data), Result::Ok); // to the end
    ASSERT_EQ(storage.Unlock(upload), Result::Ok);
    EXPECT_EQ(upload.size, 48u);
    EXPECT_TRUE(upload.discard);

    // Both flags: the range is written without synchronising, the rest is kept.
    ASSERT_EQ(storage.Lock(16, 16, LockFlag::Discard | LockFlag::NoOverwrite, &data), Result::Ok);
    ASSERT_EQ(storage.Unlock(upload), Result::Ok);
    EXPECT_TRUE(upload.noOverwrite);
    EXPECT_FALSE(upload.discard);

    ASSERT_EQ(storage.Lock(0, 8, LockFlag::ReadOnly, &data), Result::Ok);
    ASSERT_EQ(storage.Unlock(upload), Result::Ok);
    EXPECT_FALSE(upload.needed);

    EXPECT_EQ(storage.Lock(60, 8, 0, &data), Result::InvalidCall);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(storage.Lock(64, 0, 0, &data), Result::InvalidCall);
    EXPECT_FALSE(storage.IsLocked());
}

TEST(FramePacing, EarlyFramesWaitForTheTickOthersDoNot)
{
    using namespace std::chrono_literals;
    FramePacer pacer;
    pacer.SetPeriod(16ms);
    const FramePacer::Clock::time_point t0{};
    struct Step
    {
        std::chrono::milliseconds arrival;
        std::chrono::milliseconds waitUntil;
    };
    const Step steps[] = {
        {0ms, 0ms},   // the first frame starts the grid
        {2ms, 16ms},  // early: held until the tick
        {17ms, 32ms}, // next tick is 32
        {45ms, 45ms}, // within a quarter period of its tick (48): let through
        {50ms, 64ms}, // the grid kept its tick at 48
        {85ms, 85ms}, // late (tick 80): a new grid starts at 85
        {87ms, 101ms},
    };
    auto waitUntil = [&](std::chrono::milliseconds arrival)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   pacer.AfterPresent(t0 + arrival) - t0)
            .count();
    };
    for (const Step& step : steps)
        EXPECT_EQ(waitUntil(step.arrival), step.waitUntil.count())
            << "frame at " << step.arrival.count() << " ms";

    pacer.SetPeriod(0ms);
    EXPECT_EQ(waitUntil(110ms), 110);
    EXPECT_EQ(waitUntil(111ms), 111);
}

} // namespace
} // namespace Korvane::GPU
