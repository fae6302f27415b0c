// The widgets' text and scrolling on a 1280 × 720 desktop with the system's DejaVu Sans.
// Each figure is a ratio to a full redraw of the same desktop measured in the same run
// ("ratio"), both in the thread's own CPU time, so that other programs on the machine
// do not move the figures:
//   LongLabel   a label of 2,000 words laid out again (its text changed) and drawn;
//   ListScroll  a scroll box holding a list of 1,000 text elements scrolled by one step
//               of its bar (20 pixels), drawing only the dirty region; "rows" is how many
//               of the desktop's 720 rows a step redraws (the box is 400 high: the
//               16,000-pixel list is cut to what the box shows when it moves).

#include "core/strings/String.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/List.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "gui/surfaces/widgets/ScrollBox.h"
#include "io/VirtualFileMan.h"
#include "platform/text/FontManager.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

// The calling thread's CPU time in milliseconds (drawing runs on this thread only).
double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}
using namespace Skein::Surfaces;

// A working folder with the DejaVu face and its description, made once.
void PrepareFonts()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "widgets_bench";
    std::filesystem::create_directories(folder / "fonts");
    std::filesystem::current_path(folder);
    if (!std::filesystem::exists("fonts/DejaVuSans.ttf"))
        std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "fonts/DejaVuSans.ttf");
    std::ofstream("fonts/fonts.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Fonts default="DejaVu Sans">
  <Family name="DejaVu Sans"><Face name="normal" file="DejaVuSans.ttf"/></Family>
</Fonts>)";
}

struct Scene
{
    Korvane::Core::VirtualFileMan files;
    std::unique_ptr<Korvane::Text::FontManager> fonts;
    std::unique_ptr<Desktop> desktop;

    Scene()
    {
        PrepareFonts();
        fonts = std::make_unique<Korvane::Text::FontManager>(files);
        fonts->LoadFolder(u"./fonts");
        desktop = std::make_unique<Desktop>(&files, fonts.get());
        desktop->SetSize(1280, 720);
        desktop->GetStyle().LoadText(uR"(
Label { font-family: "DejaVu Sans"; font-size: 11; text-colour: ffe8e8e8; text-line-count: infinite; }
List, ScrollBox { background: square; background-colour: ff282830; }
.ListElement:Selected { background: square; background-colour: ff406080; }
.Button { background: square; background-colour: ff406080; }
)");
    }

    void FullRedraw()
    {
        desktop->InvalidateArea({0, 0, 1280, 720});
        desktop->Draw();
    }
};

template <typename Work> double Time(int count, Work&& work)
{
    double start = CpuMilliseconds();
    for (int index = 0; index < count; ++index)
        work();
    return (CpuMilliseconds() - start) / count;
}

std::u16string Words(int count, char16_t variant)
{
    static const char16_t* words[] = {u"bread",   u"salt", u"window", u"kitchen", u"spoon",
                                      u"morning", u"warm", u"the",    u"and",     u"light"};
    std::u16string text;
    for (int index = 0; index < count; ++index)
    {
        text += words[index % 10];
        text += index % 17 == 0 ? u". " : u" ";
    }
    text.back() = variant;
    return text;
}

void LongLabel(benchmark::State& state)
{
    Scene scene;
    auto* label = Skein::Surfaces::Surface::Create<Label>(scene.desktop.get(), u"Story");
    label->SetPixelPlace(20, 20, 1240, 680);
    std::u16string texts[2] = {Words(2000, u'.'), Words(2000, u'!')};
    label->SetText(texts[0]);
    scene.FullRedraw();
    double reference = Time(50, [&] { scene.FullRedraw(); });
    int turn = 0;
    double start = CpuMilliseconds();
    for (auto _ : state)
    {
        label->SetText(texts[++turn % 2]);
        scene.desktop->Draw();
    }
    double milliseconds = (CpuMilliseconds() - start) / double(state.iterations());
    state.counters["lines"] = double(label->GetTextLayout().lines.size());
    state.counters["ms"] = milliseconds;
    state.counters["ratio"] = milliseconds / reference;
}

void ListScroll(benchmark::State& state)
{
    Scene scene;
    auto* box = Skein::Surfaces::Surface::Create<ScrollBox>(scene.desktop.get(), u"Box");
    box->SetPixelPlace(20, 20, 300, 400);
    auto* list = Skein::Surfaces::Surface::Create<List>(box->GetChildHolder(), u"Items");
    list->SetPixelPlace(0, 0, 290, 16 * 1000);
    for (int index = 0; index < 1000; ++index)
    {
        std::u16string name = u"Element " + Korvane::Strings::FormatIntWide(index);
        list->AddTextElement(name, name);
    }
    box->Arrange();
    scene.desktop->FrameUpdate(0);
    scene.FullRedraw();
    double reference = Time(50, [&] { scene.FullRedraw(); });
    ScrollBar* bar = box->GetVerticalBar();
    int direction = 1;
    scene.desktop->TakeDrawnRows();
    double rows = 0;
    double start = CpuMilliseconds();
    for (auto _ : state)
    {
        if (bar->GetPosition().y + bar->GetStep() > 16 * 1000 - 400)
            direction = -1;
        else if (bar->GetPosition().y == 0)
            direction = 1;
        box->ScrollTo(0, bar->GetPosition().y + direction * bar->GetStep());
        scene.desktop->Draw();
        std::pair<std::int32_t, std::int32_t> drawn = scene.desktop->TakeDrawnRows();
        rows += double(drawn.second - drawn.first);
    }
    double milliseconds = (CpuMilliseconds() - start) / double(state.iterations());
    state.counters["ms"] = milliseconds;
    state.counters["ratio"] = milliseconds / reference;
    state.counters["rows"] = rows / double(state.iterations());
}

BENCHMARK(LongLabel)->Unit(benchmark::kMillisecond);
BENCHMARK(ListScroll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
