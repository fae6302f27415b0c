// The GUI's software drawing on a 1280 × 720 desktop of 200 styled surfaces (squares
// with outline borders in 20 windows, a quarter of them half transparent). Each figure is
// a ratio to a reference measured in the same run ("ratio"):
//   FullRedraw      the whole desktop drawn again, against a plain memcpy of the picture;
//   OneLabelChange  one surface's colour changed (its dirty region only), against the
//                   full redraw;
//   StillFrame      a frame update and draw with nothing changed, against the full
//                   redraw; "rows" counts the picture rows it leaves to upload (0).

#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/Surface.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using Skein::Surfaces::Desktop;
using Skein::Surfaces::Surface;

struct Scene
{
    std::unique_ptr<Desktop> desktop = std::make_unique<Desktop>(nullptr, nullptr);
    Surface* label = nullptr;

    Scene()
    {
        desktop->SetSize(1280, 720);
        desktop->GetStyle().LoadText(uR"(
.Window { background: square; background-colour: ff303848; border: outline; border-colour: ff8090a0; border-thickness: 2; }
.Window.Faded { opacity: 0.5; }
.Item { background: square; background-colour: c0x40608080; border: outline; border-colour: ffc0c0c0; }
.Item:Selected { background-colour: ffff8000; }
)");
        for (int window = 0; window < 20; ++window)
        {
            auto* frame = Surface::Create<Surface>(desktop.get(), u"",
                                                   window % 4 == 0 ? u"Window Faded" : u"Window");
            frame->SetPixelPlace((window % 5) * 250 + 10, (window / 5) * 175 + 10, 240, 165);
            for (int item = 0; item < 9; ++item)
            {
                auto* child = Surface::Create<Surface>(frame, u"", u"Item");
                child->SetPixelPlace(10 + (item % 3) * 75, 10 + (item / 3) * 50, 70, 45);
                if (!label)
                    label = child;
            }
        }
        desktop->FrameUpdate(0);
        desktop->Draw();
    }

    void FullRedraw()
    {
        desktop->InvalidateArea({0, 0, 1280, 720});
        desktop->Draw();
    }
};

// Milliseconds per call of `work`, over `count` calls.
template <typename Work> double Time(int count, Work&& work)
{
    auto start = Clock::now();
    for (int index = 0; index < count; ++index)
        work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
}

double CopyReference(const Scene& scene)
{
    const auto& picture = scene.desktop->GetPicture();
    std::vector<std::uint8_t> copy(picture.SizeInBytes());
    return Time(50,
                [&]
                {
                    std::memcpy(copy.data(), picture.Data(), copy.size());
                    benchmark::DoNotOptimize(copy.data());
                    benchmark::ClobberMemory();
                });
}

void FullRedraw(benchmark::State& state)
{
    Scene scene;
    double reference = CopyReference(scene);
    auto start = Clock::now();
    for (auto _ : state)
        scene.FullRedraw();
    double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                          double(state.iterations());
    state.counters["ms"] = milliseconds;
    state.counters["ratio"] = milliseconds / reference;
}

void OneLabelChange(benchmark::State& state)
{
    Scene scene;
    double reference = Time(10, [&] { scene.FullRedraw(); });
    bool selected = false;
    auto start = Clock::now();
    for (auto _ : state)
    {
        selected = !selected;
        if (selected)
            scene.label->AddAdjective(u"Selected");
        else
            scene.label->RemoveAdjective(u"Selected");
        scene.desktop->Draw();
    }
    double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                          double(state.iterations());
    state.counters["ms"] = milliseconds;
    state.counters["ratio"] = milliseconds / reference;
}

void StillFrame(benchmark::State& state)
{
    Scene scene;
    double reference = Time(10, [&] { scene.FullRedraw(); });
    scene.desktop->TakeDrawnRows();
    auto start = Clock::now();
    for (auto _ : state)
    {
        scene.desktop->FrameUpdate(16);
        scene.desktop->Draw();
    }
    double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                          double(state.iterations());
    auto rows = scene.desktop->TakeDrawnRows();
    state.counters["rows"] = double(rows.second - rows.first);
    state.counters["ratio"] = milliseconds / reference;
}

BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(OneLabelChange)->Unit(benchmark::kMillisecond);
BENCHMARK(StillFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
