// Figures of the core's data paths: settings tree look-ups and reads, the compact text
// notation, float formatting and numeral parsing, and posting an event.
#include "core/collections/KeyValues.h"
#include "core/events/Event.h"
#include "core/events/Listener.h"
#include "core/strings/Numerals.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

using Korvane::Collections::KeyValues;

namespace
{

// A settings tree of the usual shape: a few top-level groups with a handful of keys.
std::unique_ptr<KeyValues> MakeSettings()
{
    auto root = std::make_unique<KeyValues>("Settings");
    for (const char* group : {"Files", "Profiles", "Language", "Resources", "Input", "Graphical"})
        for (const char* key : {"Mode", "Path", "Count", "Enabled", "Level"})
            root->SetInt(std::string(group) + "/" + key, 1);
    root->SetInt("Graphical/Resolution/Window Width", 1280);
    root->SetInt("Graphical/Resolution/Window Height", 1024);
    return root;
}

// Creates the three nodes of the path in a tree that lacks them, then drops them again.
void KeyValuesLookupCreate3Levels(benchmark::State& state)
{
    const auto root = MakeSettings();
    for (auto _ : state)
    {
        KeyValues* node = root->Lookup("Audio/Streams/Music Volume", true);
        benchmark::DoNotOptimize(node);
        delete root->Find("Audio");
    }
}
BENCHMARK(KeyValuesLookupCreate3Levels);

void KeyValuesGetIntExisting(benchmark::State& state)
{
    const auto root = MakeSettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->GetInt("Graphical/Resolution/Window Width", 640));
}
BENCHMARK(KeyValuesGetIntExisting);

std::u16string MakeSettingsText(std::size_t length)
{
    std::u16string text;
    for (int group = 0; text.size() < length; ++group)
    {
        text += u"Group" + std::u16string(1, char16_t(u'A' + group % 26)) + u" { ";
        text += u"Width: 1280; Height: 1024; Title: The Kitchen at Night; Volume: 0.75; ";
        text += u"Inner { Colour: 0xFF203040; Flag: ; } }; ";
    }
    text.resize(length);
    // End on a complete entry so the whole text is parsed.
    text.resize(text.rfind(u"; ") + 1);
    return text;
}

void KeyValuesParseText1KiB(benchmark::State& state)
{
    const std::u16string text = MakeSettingsText(1024);
    for (auto _ : state)
    {
        std::unique_ptr<KeyValues> tree(KeyValues::ParseText(text, true));
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size() * 2));
}
BENCHMARK(KeyValuesParseText1KiB);

void FormatFloat(benchmark::State& state)
{
    const float values[] = {1.0f, 640.0f, 0.5f, 3.14159f, 0.001f, -2.5f, 1e10f, 1.67793834f};
    std::size_t index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Korvane::Strings::FormatFloat(values[index]));
        index = (index + 1) % std::size(values);
    }
}
BENCHMARK(FormatFloat);

void ParseNumeral(benchmark::State& state)
{
    const std::string_view texts[] = {"1280", "-12", "0xFF203040", "0b1011", "12 3", "2147483647"};
    std::size_t index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Korvane::Strings::ParseNumeral(texts[index], 10));
        index = (index + 1) % std::size(texts);
    }
}
BENCHMARK(ParseNumeral);

struct Counter
{
    long calls = 0;
    void OnEvent(Korvane::Events::Event*, KeyValues*) { ++calls; }
};

// One post to four listeners with a fresh one-node payload, as the engine posts.
void EventPostFourListeners(benchmark::State& state)
{
    Korvane::Events::Event event;
    Counter counter;
    std::vector<std::unique_ptr<Korvane::Events::SmartTypeListener<Counter>>> listeners;
    for (int i = 0; i < 4; ++i)
    {
        listeners.push_back(std::make_unique<Korvane::Events::SmartTypeListener<Counter>>(
            &counter, &Counter::OnEvent));
        event.Subscribe(listeners.back().get());
    }
    for (auto _ : state)
        event.Post(new KeyValues("Data", 1));
    benchmark::DoNotOptimize(counter.calls);
}
BENCHMARK(EventPostFourListeners);

} // namespace

BENCHMARK_MAIN();
