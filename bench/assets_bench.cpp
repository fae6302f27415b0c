// Asset loading costs:
//  - a 20,000-triangle model ("XYZUVN9", 16-bit indices) from a mounted pack to the
//    loaded state through the resource manager (object read and checked, vertex and
//    index buffers made and filled on the device, material table built; its material
//    stays held, so only the model's own work is timed), beside the object read alone;
//  - CPU skinning of a 5,000-vertex model with four weights per vertex, in vertices per
//    second on one core, beside the memory-bandwidth limit for the same data (reading the
//    vertices and skin entries and writing the vertices once, as a plain copy) — the
//    ratio shows how far skinning is from being bound by memory;
//  - decoding a 1024 × 1024 PNG and making its whole mip chain by 2 × 2 averaging.

#include "core/Root.h"
#include "core/collections/Bitmap.h"
#include "core/collections/KeyValues.h"
#include "core/tasks/TaskManager.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/images/Images.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/RenderableModel.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/resources/Skinning.h"
#include "toolbox/entities/base/resources/TextureLevels.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/IObject.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{

using namespace Korvane;
using Toolbox::Entities::Base::Skinning;
using Toolbox::Entities::Base::TextureLevels;
using Toolbox::Models::GeoModel;
using Toolbox::Models::RiggedModel;

// The scratch folder of this process and the two file managers over it.
struct Fixture
{
    std::filesystem::path folder;
    std::unique_ptr<Core::VirtualFileMan> loose;
    // Empty until Packed builds and mounts the pack, and emptied again when mounting fails.
    std::unique_ptr<Core::VirtualFileMan> packed;
};

Fixture& Files()
{
    // Built on the first call only and never deleted; the folder name carries the process id, so
    // runs side by side do not share it.
    static Fixture* fixture = []
    {
        auto* made = new Fixture;
        made->folder =
            std::filesystem::temp_directory_path() / ("assets_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(made->folder / "data");
        std::filesystem::create_directories(made->folder / "packed");
        // The working folder changes before the loose file manager is made, so relative fixture
        // paths such as ./data/ground and texture.png land in this folder.
        std::filesystem::current_path(made->folder);
        made->loose = std::make_unique<Core::VirtualFileMan>();
        return made;
    }();
    return *fixture;
}

// A grid of (side + 1)² vertices and 2 × side² triangles.
template <typename Model> void FillGrid(Model& model, std::uint32_t side)
{
    // With side 100 there are 101 columns, 10,201 vertices and 100 × 100 × 6 = 60,000 indices, so
    // 20,000 triangles; the highest index, columns² − 1, must fit in 16 bits, so side may be at
    // most 255.
    std::uint32_t columns = side + 1;
    model.SetIndexFormat(16, side * side * 6);
    // A 56-byte stride is fourteen floats per vertex.
    model.SetVertexFormat(&GeoModel::PositionTextureNormal(), 56, columns * columns);
    for (std::uint32_t vertex = 0; vertex < columns * columns; ++vertex)
    {
        // In a 101-column grid, vertex 205 lies at x = 3, z = 2.
        float x = float(vertex % columns), z = float(vertex / columns);
        // The position (x, 0.1x, z) tilts the grid slightly, UV runs from 0 to 1 across it, and
        // the last nine floats are the same for every vertex.
        const float values[14] = {x, 0.1f * x, z, x / side, z / side, 0, 1, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(model.GetVertices().data() + std::size_t(vertex) * 56, values, 56);
    }
    // Indices are written as 16-bit values straight into the byte buffer that SetIndexFormat
    // sized.
    auto* indices = reinterpret_cast<std::uint16_t*>(model.GetIndices().data());
    for (std::uint32_t row = 0; row < side; ++row)
        for (std::uint32_t column = 0; column < side; ++column)
        {
            std::uint16_t corner = std::uint16_t(row * columns + column);
            // Each quad is two triangles sharing the diagonal from corner + 1 to corner + columns:
            // for corner 0 of a 101-column grid they are (0, 1, 101) and (1, 102, 101).
            const std::uint16_t quad[6] = {corner,
                                           std::uint16_t(corner + 1),
                                           std::uint16_t(corner + columns),
                                           std::uint16_t(corner + 1),
                                           std::uint16_t(corner + columns + 1),
                                           std::uint16_t(corner + columns)};
            std::memcpy(indices, quad, sizeof quad);
            indices += 6;
        }
}

// The grid model, its material and texture, packed and mounted once.
Core::VirtualFileMan* Packed(benchmark::State& state)
{
    Fixture& fixture = Files();
    // Built once; after a failed mount packed is empty again, so a later call writes and packs the
    // files anew.
    if (!fixture.packed)
    {
        GeoModel model; // 100 × 100 quads = 20,000 triangles
        FillGrid(model, 100);
        // The material is named relative to the model's folder; OpenDevice loads the same material
        // from the pack.
        model.SetMaterial(0, 0, u"materials/ground");
        model.Save(*fixture.loose, u"./data/ground");
        std::filesystem::create_directories("data/materials");
        FIBITMAP* image = FreeImage_Allocate(64, 64, 32);
        FreeImage_Save(FIF_PNG, image, "data/materials/ground.png", 0);
        FreeImage_Unload(image);
        std::ofstream("data/materials/ground.nfmat")
            << "<?xml version=\"1.0\"?>\n<M><Textures albedo=\"ground.png\"/></M>\n";
        // Pack writes data.nfpacked in the working folder, and it is moved into packed/ before
        // mounting; the files inside are then read as ./packed/data/…, the paths the benchmarks
        // use.
        fixture.loose->Pack(u"./data");
        std::filesystem::rename("data.nfpacked", "packed/data.nfpacked");
        fixture.packed = std::make_unique<Core::VirtualFileMan>();
        if (!fixture.packed->Mount(u"./packed/data.nfpacked"))
        {
            state.SkipWithError("pack did not mount");
            fixture.packed.reset();
        }
    }
    return fixture.packed.get();
}

void ModelObjectFromPack(benchmark::State& state)
{
    Core::VirtualFileMan* packed = Packed(state);
    if (!packed)
        return;
    std::size_t triangles = 0;
    for (auto _ : state)
    {
        // Only reading and checking the object from the pack is timed; neither the device nor a
        // resource manager takes part.
        auto object = Toolbox::Models::LoadObject(*packed, u"./packed/data/ground.nfobj");
        // The object is treated as the GeoModel that Packed saved; every three indices make one
        // triangle.
        triangles = static_cast<GeoModel&>(*object).GetIndexCount() / 3;
        benchmark::DoNotOptimize(object.get());
    }
    state.counters["triangles"] = double(triangles);
    // Items are triangles, so the library reports triangles per second.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(triangles));
}
BENCHMARK(ModelObjectFromPack)->Unit(benchmark::kMicrosecond);

// A window and device (SDL's offscreen driver without a display), the task manager's
// workers and a resource manager over the pack.
struct Device
{
    std::unique_ptr<Graphical::GraphicalManager> graphics;
    std::unique_ptr<Toolbox::Entities::Base::ResourceMan> resources;
    Toolbox::Entities::Base::Material* material = nullptr;

    // One frame of the manager, then every queued step to its end.
    void Frame()
    {
        // Draining after the update lets the tasks it queued finish before the next update.
        resources->Update();
        Core::Root::Get()->GetTaskManager()->Drain();
    }
};

Device* OpenDevice(benchmark::State& state, Core::VirtualFileMan& packed)
{
    // Built on the first call only: the manager stays over the pack passed then, and the packed
    // argument of later calls is not used. The device is never deleted.
    static Device* device = [&]
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto* made = new Device;
        // The task manager comes first, then the graphics manager, which is registered with the
        // root before any resource manager exists.
        Core::Root::Get()->CreateTaskManager(2);
        Collections::KeyValues settings("Graphical");
        settings.SetInt("Resolution/Window Width", 64);
        settings.SetInt("Resolution/Window Height", 64);
        made->graphics = std::make_unique<Graphical::GraphicalManager>(settings);
        Core::Root::Get()->SetGraphics(made->graphics.get());
        made->resources = std::make_unique<Toolbox::Entities::Base::ResourceMan>(packed);
        made->resources->Initialise();
        // The model's material is loaded here and stays held, so its load is not part of
        // ModelFromPack's time.
        made->material = made->resources->GetMaterial(u"./packed/data/materials/ground", false);
        // At most 100 frames; if the material is still not loaded after them, the check below
        // skips each benchmark that asks for the device.
        for (int frame = 0; frame < 100 && !(made->material->IsLoaded() && made->resources->AreDefaultsLoaded());
             ++frame)
            made->Frame();
        return made;
    }();
    if (!device->material->IsLoaded())
    {
        state.SkipWithError("the material did not load");
        return nullptr;
    }
    return device;
}

void ModelFromPack(benchmark::State& state)
{
    Core::VirtualFileMan* packed = Packed(state);
    if (!packed)
        return;
    Device* device = OpenDevice(state, *packed);
    if (!device)
        return;
    auto& resources = *device->resources;
    std::size_t triangles = 0;
    for (auto _ : state)
    {
        // Manual timing: only the time from the request until the model is loaded or failed is
        // recorded, not the unloading after it.
        auto start = std::chrono::steady_clock::now();
        auto* model = resources.GetRenderableModel(u"./packed/data/ground.nfobj", false);
        // Frames are drawn until the model is loaded or failed, with no time limit.
        while (!model->IsLoaded() && !model->HasFailed())
            device->Frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (model->HasFailed())
        {
            state.SkipWithError("the model failed to load");
            model->Release();
            break;
        }
        // The face count of the first material-table entry; the grid sets only one material, so
        // this is all 20,000 triangles.
        triangles = model->GetMaterialTable().front().front().faceCount;
        // Unloaded and deleted before the next round: only the material stays.
        model->Release();
        // Waits until nothing is queued for unloading and at most two resources remain, so the
        // next round finds no model held and loads it again from the pack.
        while (resources.GetQueueLengths().unload + resources.GetQueueLengths().unloading > 0 ||
               resources.GetResourceCount() > 2)
            device->Frame();
    }
    state.counters["triangles"] = double(triangles);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(triangles));
}
// UseManualTime reports the times given to SetIterationTime instead of the loop's own time.
BENCHMARK(ModelFromPack)->Unit(benchmark::kMicrosecond)->UseManualTime();

void SkinningThroughput(benchmark::State& state)
{
    RiggedModel model;
    FillGrid(model, 70); // 71² = 5,041 vertices
    constexpr std::uint32_t bones = 32;
    model.GetBones().resize(bones);
    std::vector<Skinning::PoseBone> pose;
    for (std::uint32_t bone = 0; bone < bones; ++bone)
    {
        model.GetBones()[bone].name = "bone" + std::to_string(bone);
        float angle = 0.05f * float(bone);
        // Each pose entry pairs a bone name with twelve floats: bone 10 gets an angle of 0.5
        // radians in its cos and sin terms and 1.0 as the tenth value.
        pose.push_back({model.GetBones()[bone].name,
                        {std::cos(angle), std::sin(angle), 0, -std::sin(angle), std::cos(angle), 0,
                         0, 0, 1, 0.1f * float(bone), 0, 0}});
    }
    model.SetTransformationsPerVertex(4);
    for (std::uint32_t vertex = 0; vertex < model.GetVertexCount(); ++vertex)
        for (std::uint32_t entry = 0; entry < 4; ++entry)
        {
            // Four bones per vertex, seven apart: vertex 30 uses bones 30, 5, 12 and 19, each with
            // weight 0.25, so the weights sum to 1.
            std::uint32_t bone = (vertex + entry * 7) % bones;
            float weight = 0.25f;
            // Each skin entry is 8 bytes, a 32-bit bone index followed by a float weight, and a
            // vertex's four entries lie side by side.
            std::uint8_t* place =
                model.GetSkinData().data() + (std::size_t(vertex) * 4 + entry) * 8;
            std::memcpy(place, &bone, 4);
            std::memcpy(place + 4, &weight, 4);
        }
    Skinning::Check(model);
    // The matrices are made once before the loop, so only Skin is timed.
    std::vector<Skinning::Matrix> matrices = Skinning::SkinMatrices(model, pose);
    // The skinned vertices are written here, to a buffer the size of the model's vertex data.
    std::vector<std::uint8_t> target(model.GetVertices().size());

    // The same bytes moved by plain copies: vertices and skin entries read, vertices
    // written. Timed over a fixed number of rounds before the measured loop.
    const std::vector<std::uint8_t>& vertices = model.GetVertices();
    const std::vector<std::uint8_t>& skin = model.GetSkinData();
    std::vector<std::uint8_t> skinSink(skin.size());
    // The copies run on each call of this function and use wall time from steady_clock, as the
    // skinning loop does, so the two rates compare directly.
    constexpr int copyRounds = 2000;
    auto copyStart = std::chrono::steady_clock::now();
    for (int round = 0; round < copyRounds; ++round)
    {
        std::memcpy(target.data(), vertices.data(), vertices.size());
        std::memcpy(skinSink.data(), skin.data(), skin.size());
        // ClobberMemory keeps the copies from being dropped as unused.
        benchmark::ClobberMemory();
    }
    double copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count();
    // Vertices per second the copies moved: 5,041 × 2,000 in 0.5 s would give about 20.2 million.
    double bandwidthVertices = double(model.GetVertexCount()) * copyRounds / copySeconds;

    auto skinStart = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        Skinning::Skin(model, matrices, target.data());
        benchmark::ClobberMemory();
    }
    double skinSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - skinStart).count();
    // Measured over the whole loop, so this is total vertices over total wall time.
    double skinnedVertices =
        double(model.GetVertexCount()) * double(state.iterations()) / skinSeconds;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * model.GetVertexCount());
    state.counters["vertices_per_second"] = skinnedVertices;
    state.counters["bandwidth_limit_vertices_per_second"] = bandwidthVertices;
    // Below 1 when skinning is slower than the copy: 5 million against 20 million vertices per
    // second gives 0.25.
    state.counters["fraction_of_bandwidth_limit"] = skinnedVertices / bandwidthVertices;
}
BENCHMARK(SkinningThroughput)->Unit(benchmark::kMicrosecond);

void PngDecodeAndMips(benchmark::State& state)
{
    // Taken first, so the working folder is the scratch folder before texture.png is looked for
    // and written.
    Fixture& fixture = Files();
    // Written once per process; later runs of this benchmark reuse the file.
    if (!std::filesystem::exists("texture.png"))
    {
        FIBITMAP* image = FreeImage_Allocate(1024, 1024, 32);
        // The fixed seed makes the same image on every run.
        std::uint32_t seed = 12345;
        for (unsigned y = 0; y < 1024; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(image, int(y));
            for (unsigned x = 0; x < 1024 * 4; ++x)
            {
                // Smooth gradients with a little noise: compresses like a real texture.
                seed = seed * 1103515245u + 12345u;
                // x counts bytes, so x / 4 is the pixel column; (column XOR y) / 8 lies in 0–127
                // and the noise adds 0–7, so each of the four channels gets at most 134.
                row[x] = BYTE(((x / 4) ^ y) / 8 + ((seed >> 16) & 7));
            }
        }
        FreeImage_Save(FIF_PNG, image, "texture.png", 0);
        FreeImage_Unload(image);
    }
    for (auto _ : state)
    {
        // The file is opened and decoded afresh in every iteration, so reading it is timed too.
        auto file = fixture.loose->Open(u"texture.png", IO::OpenFlags::Read);
        auto bitmap = Korvane::Images::Images::Load(*file);
        auto level = TextureLevels::ToArgb(*bitmap);
        // From 1024 × 1024, eleven halvings reach 1 × 1; each step replaces level, so only the
        // smallest is kept at the end.
        while (level->Width() > 1 || level->Height() > 1)
            level = TextureLevels::Halve(*level);
        // Keeps the last level's pixels in use, so the chain is not optimised away.
        benchmark::DoNotOptimize(level->Data());
    }
    // Counts the texels of the top level only, not of the whole chain.
    state.counters["texels"] = 1024.0 * 1024.0;
}
BENCHMARK(PngDecodeAndMips)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
