/*
 * Shared machinery for the frame benchmarks: fixture writers that put PNGs (through FreeImage),
 * material XML, a textured box model and scene XML below the working folder, and FrameWorld, which
 * owns the window, file manager and world. The expected order is Open (offscreen driver when
 * needed, a scratch folder made the working folder, the unpaced window, the file manager), then
 * the fixtures, CreateWorld and Show, then timing Frame or ClearFrame with MillisecondsPerFrame.
 * Failures are gathered as text in FrameWorld::problem, which ShowOrSkip and MeasureReference turn
 * into skipped benchmarks or labels. The scratch folder path lives in a file-wide variable set by
 * EnterScratchFolder and removed by RunAndExit, and each frame drawn here holds the device mutex
 * from BeginScene through Present.
 */
#include "FrameBenchSupport.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "platform/gpu/Device.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/models/GeoModel.h"

#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace FrameBench
{

namespace
{
// The scratch folder of this run, removed when the program ends.
std::filesystem::path scratchFolder;

// A world whose clock advances by a fixed step every frame, as a game running at that
// frame rate sees it, whatever the frame really cost: its fades end and its characters
// move the same way on every run.
class SteppedWorld : public Toolbox::Entities::Base::World
{
public:
    // Keeps a reference to the step, not a copy, so the integer passed in must outlive the world;
    // CreateWorld passes the FrameWorld's own field.
    SteppedWorld(Korvane::Core::VirtualFileMan* files, const std::uint32_t& stepMilliseconds)
        : World(files), step(stepMilliseconds)
    {
    }

protected:
    // Answered in place of the measured duration of the last frame: with a step of 16, game time
    // moves 16 ms per frame even when drawing took 40 ms.
    std::uint32_t GetLastFrameDuration() override { return step; }

private:
    const std::uint32_t& step;
};
} // namespace

void WriteText(const std::string& path, const std::string& text)
{
    // Missing parent folders are created first, so a path such as data/materials/x.nfmat needs no
    // set-up; trunc replaces an earlier file of the same name.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void WritePng(const std::string& path, std::uint32_t colour, bool noisy)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // 32 bits per pixel; the FI_RGBA_* offsets below put each channel at the byte FreeImage
    // expects on this platform.
    FIBITMAP* image = FreeImage_Allocate(64, 64, 32);
    for (unsigned y = 0; y < 64; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(image, int(y));
        for (unsigned x = 0; x < 64; ++x)
        {
            // With noise, all three colour channels get (37x + 91y) mod 256 and alpha stays the
            // colour's: at x = 1, y = 1 that is 128, so red, green and blue are 0x80.
            std::uint32_t value =
                noisy ? (colour & 0xFF000000u) | ((x * 37 + y * 91) % 256) * 0x010101u : colour;
            // The colour is read as ARGB: bits 16–23 red, 8–15 green, 0–7 blue, 24–31 alpha.
            row[x * 4 + FI_RGBA_RED] = BYTE(value >> 16);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(value >> 8);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(value);
            row[x * 4 + FI_RGBA_ALPHA] = BYTE(value >> 24);
        }
    }
    FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
    // The bitmap is freed whether or not the save succeeded.
    FreeImage_Unload(image);
}

void WriteMaterial(const std::string& name, std::uint32_t colour, const std::string& shading,
                   bool noisy)
{
    WritePng("data/" + name + ".png", colour, noisy);
    // The shading text goes verbatim inside <M> before the texture element, so it must be
    // well-formed XML; the albedo is named relative to the material's own folder, data/.
    WriteText("data/" + name + ".nfmat", "<?xml version=\"1.0\"?>\n<M>" + shading +
                                             "<Textures albedo=\"" + name + ".png\"/></M>");
}

void WriteBox(Korvane::Core::VirtualFileMan& files, const std::string& name,
              const std::string& material)
{
    namespace Models = Toolbox::Models;
    Models::GeoModel box;
    box.SetName(u"box");
    // 36 sixteen-bit indices: two triangles for each of the six faces.
    box.SetIndexFormat(16, 36);
    // A 20-byte stride is five floats per vertex, position XYZ then UV, with eight vertices, one
    // per corner.
    box.SetVertexFormat(&Models::GeoModel::PositionTexture(), 20, 8);
    float vertices[8 * 5];
    for (int corner = 0; corner < 8; ++corner)
    {
        float* vertex = vertices + corner * 5;
        // Bits 0, 1 and 2 of the corner number pick the −0.4 or +0.4 side on x, y and z, so corner
        // 5 (binary 101) sits at (0.4, −0.4, 0.4).
        vertex[0] = corner & 1 ? 0.4f : -0.4f;
        vertex[1] = corner & 2 ? 0.4f : -0.4f;
        vertex[2] = corner & 4 ? 0.4f : -0.4f;
        // UV comes from bits 0 and 1 of the same number: corner 5 gets (1, 0).
        vertex[3] = float(corner & 1);
        vertex[4] = float((corner >> 1) & 1);
    }
    // Each face lists its four corners as two triangles sharing an edge; the first face, corners
    // 0–3, is the z = −0.4 side.
    const std::uint16_t indices[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // The buffers were sized by SetVertexFormat and SetIndexFormat, so the counts given there must
    // match these arrays.
    std::memcpy(box.GetVertices().data(), vertices, sizeof(vertices));
    std::memcpy(box.GetIndices().data(), indices, sizeof(indices));
    box.SetMaterial(0, 0, Korvane::Strings::FromUtf8(material));
    box.Save(files, Korvane::Strings::FromUtf8("data/" + name));
}

std::string SceneFile(const std::string& colour, const std::string& entities)
{
    // Both arguments are inserted without escaping.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene><Meta><Background colour=\"" +
           colour + "\"/></Meta><Entities>" + entities + "</Entities></Scene>";
}

void UseOffscreenWithoutDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // An unset and an empty DISPLAY both count as no display; the last argument 0 leaves an
    // SDL_VIDEODRIVER the user already set in place. It must run before the window opens for SDL
    // to see it.
    if (!display || !*display)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

bool FrameWorld::EnterScratchFolder(const std::string& prefix)
{
    // mkdtemp replaces the six X in place with a unique suffix, hence the writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
    {
        // On failure the working folder is left as it was.
        problem = "no scratch folder";
        return false;
    }
    // Kept in the file-wide variable that RunAndExit removes; a second call replaces it, so only
    // the last folder is removed.
    scratchFolder = pattern;
    // From here on relative fixture paths such as data/NAME.png resolve inside the scratch folder.
    std::filesystem::current_path(scratchFolder);
    return true;
}

std::unique_ptr<Korvane::Graphical::GraphicalManager> OpenUnpacedWindow(std::u16string_view title,
                                                                        int width, int height,
                                                                        int workers,
                                                                        std::string& problem)
{
    // The task manager is created before the graphics manager.
    Korvane::Core::Root::Get()->CreateTaskManager(workers);
    Korvane::Collections::KeyValues settings("Graphical");
    settings.SetWString("Title", title);
    settings.SetInt("Resolution/Window Width", width);
    settings.SetInt("Resolution/Window Height", height);
    auto graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
    Korvane::Core::Root::Get()->SetGraphics(graphics.get());
    Korvane::GPU::Device* device = graphics->GetDevice();
    // The device lock is held across reading, changing and resetting the present parameters.
    std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
    Korvane::GPU::PresentParameters parameters = device->GetPresentParameters();
    // Immediate presents do not wait for the display's refresh, so frame times are not rounded up
    // to it.
    parameters.presentationInterval = Korvane::GPU::PresentInterval::Immediate;
    // On failure the manager is still returned, so the benchmark runs and can label its figures
    // with the problem.
    if (device->Reset(parameters) != Korvane::GPU::Result::Ok)
        problem = "the device kept its pacing";
    return graphics;
}

bool FrameWorld::Open(const std::string& prefix, std::u16string_view title, int width, int height,
                      int workers)
{
    // Has to come before OpenWindow, which opens the window.
    UseOffscreenWithoutDisplay();
    // Without a scratch folder nothing is opened and graphics stays empty.
    if (!EnterScratchFolder(prefix))
        return false;
    // A pacing failure only sets problem, so Open still returns true.
    OpenWindow(title, width, height, workers);
    OpenFiles();
    return true;
}

void FrameWorld::OpenWindow(std::u16string_view title, int width, int height, int workers)
{
    graphics = OpenUnpacedWindow(title, width, height, workers, problem);
}

void FrameWorld::OpenFiles()
{
    files = std::make_unique<Korvane::Core::VirtualFileMan>();
}

void FrameWorld::CreateWorld()
{
    // The choice is made once: a step of 0 here gives a plain World that later changes to the
    // field never reach, while for instance 16 gives a world that advances 16 ms per frame.
    if (frameStepMilliseconds > 0)
        // The step is read every frame, so a benchmark may change it between frames.
        world = std::make_unique<SteppedWorld>(files.get(), frameStepMilliseconds);
    else
        world = std::make_unique<Toolbox::Entities::Base::World>(files.get());
    // The resource manager is made and initialised before Show loads any scene through it.
    world->CreateResourceMan();
    world->GetResourceMan()->Initialise();
    world->SetCursorFree(true);
}

bool FrameWorld::Show(std::u16string_view path, std::chrono::seconds limit, const char* failure)
{
    // Without a world, problem is left as it was; ShowOrSkip then reports no world.
    if (!world)
        return false;
    Toolbox::Entities::Base::Scene* scene = world->LoadScene(path, false, false);
    // After the release, scene is only compared with the active scene and is not used otherwise.
    world->SwitchToScene(scene);
    world->ReleaseScene(scene);
    auto deadline = Clock::now() + limit;
    // At least three frames are drawn even when the scene is ready at once; after that, drawing
    // stops only when nothing is loading and scene is the active one.
    for (int frame = 0; frame < 3 || world->IsLoading() || world->GetActiveScene() != scene;
         ++frame)
    {
        // Checked before each frame, so a frame begun just before the deadline still runs to its
        // end; a frame that hangs is not interrupted.
        if (Clock::now() > deadline)
        {
            problem = failure;
            return false;
        }
        Frame();
        // The queued tasks run to completion after every frame, so loading work advances between
        // frames.
        Korvane::Core::Root::Get()->GetTaskManager()->Drain();
    }
    return true;
}

void FrameWorld::Frame()
{
    Korvane::GPU::Device* device = graphics->GetDevice();
    // The lock is held from BeginScene through Present, so other users of this lock never touch
    // the device mid-frame.
    std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
    device->BeginScene();
    world->Frame();
    device->EndScene();
    graphics->Present();
}

void FrameWorld::ClearFrame(std::uint32_t colour)
{
    Korvane::GPU::Device* device = graphics->GetDevice();
    std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
    device->BeginScene();
    graphics->Clear(Korvane::Graphical::ClearFlags::Target | Korvane::Graphical::ClearFlags::Depth,
                    colour ^ (clears++ & 1), 1.0f);
    device->EndScene();
    graphics->Present();
}

bool ShowOrSkip(benchmark::State& state, FrameWorld& frames, std::u16string_view path)
{
    if (frames.Show(path))
        return true;
    // An empty problem here means Show failed only because there was no world.
    state.SkipWithError(frames.problem.empty() ? "no world" : frames.problem.c_str());
    return false;
}

void MeasureReference(benchmark::State& state, FrameWorld& frames, std::uint32_t colour)
{
    // problem holds whatever reason Open recorded, if any.
    if (!frames.graphics)
    {
        state.SkipWithError(frames.problem.c_str());
        return;
    }
    frames.referenceMilliseconds =
        MillisecondsPerFrame(state, [&] { frames.ClearFrame(colour); });
    // A pacing problem does not stop the measurement; it is shown as the label.
    if (!frames.problem.empty())
        state.SetLabel(frames.problem);
}

void ReportRatio(benchmark::State& state, double milliseconds, double referenceMilliseconds,
                 const char* name)
{
    // Left out until the reference is measured; 5 ms against a 2 ms reference gives 2.5.
    if (referenceMilliseconds > 0.0)
        state.counters[name] = milliseconds / referenceMilliseconds;
}

void RunAndExit(int argumentCount, char** arguments, bool strictArguments)
{
    // Initialize removes the flags it knows from argumentCount and arguments, so only unknown ones
    // are left for the check below.
    benchmark::Initialize(&argumentCount, arguments);
    if (strictArguments && benchmark::ReportUnrecognizedArguments(argumentCount, arguments))
        std::exit(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!scratchFolder.empty())
    {
        std::error_code ignored;
        // The error code keeps a failed removal from throwing, and the failure is not reported.
        std::filesystem::remove_all(scratchFolder, ignored);
    }
    std::fflush(nullptr);
    // quick_exit skips static destructors and atexit handlers, so nothing after this runs.
    std::quick_exit(0);
}

} // namespace FrameBench
