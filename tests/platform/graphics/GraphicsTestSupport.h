#pragma once
// A real graphical manager (window and device) on the test display, installed in the
// engine root with a task manager whose workers run the buffers' load and unload steps.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/resources/Resource.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "platform/graphics/GraphicalManager.h"
#include "tests/platform/os/TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Korvane::Graphical::Testing
{

constexpr std::int32_t WindowWidth = 64;
constexpr std::int32_t WindowHeight = 48;

inline std::string Narrow(const std::u16string& text)
{
    return Strings::ToUtf8(text);
}

// The whole chain of an exception, outermost first (empty for null).
inline std::string Chain(const Debug::Exception* exception)
{
    return Narrow(Debug::Exception::DescribeOrEmpty(exception));
}

// Runs `body`, which must throw an engine exception, and returns its chain.
inline std::string ThrownChain(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (Debug::Exception* caught)
    {
        std::unique_ptr<Debug::Exception> owned(caught);
        return Chain(owned.get());
    }
    return "(nothing thrown)";
}

inline std::unique_ptr<Collections::KeyValues> SmallWindowSettings()
{
    auto settings = std::make_unique<Collections::KeyValues>("Graphical");
    settings->SetWString("Title", u"Graphics test");
    settings->SetInt("Resolution/Window Width", WindowWidth);
    settings->SetInt("Resolution/Window Height", WindowHeight);
    return settings;
}

class GraphicsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OS::Testing::UseTestDisplay();
        Core::Root::Get()->CreateTaskManager(3);
        settings = SmallWindowSettings();
        Configure(*settings);
        manager = std::make_unique<GraphicalManager>(*settings);
        Core::Root::Get()->SetGraphics(manager.get());
    }

    void TearDown() override
    {
        Tasks().Drain();
        manager.reset();
        Core::Root::Get()->SetGraphics(nullptr);
        Tasks().StopThreads();
    }

    // For fixtures that start from other settings.
    virtual void Configure(Collections::KeyValues&) {}

    Core::TaskManager& Tasks() { return *Core::Root::Get()->GetTaskManager(); }

    // Runs every queued load and unload step to its end.
    void Settle() { Tasks().Drain(); }

    // Edits the held settings the way the root does and applies them.
    void Apply(const std::function<void(Collections::KeyValues&)>& edit)
    {
        Collections::KeyValues edits("Graphical");
        edit(edits);
        manager->SetSettings(edits);
        if (manager->IsChanged())
            manager->ApplySettings();
    }

    template <typename Buffer> Buffer* Loaded(Buffer* buffer)
    {
        Resources::Resource::RequestLoad(nullptr, buffer);
        Settle();
        return buffer;
    }

    std::unique_ptr<Collections::KeyValues> settings;
    std::unique_ptr<GraphicalManager> manager;
};

// Waits (bounded) until `condition` holds; for conditions other threads make true.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace Korvane::Graphical::Testing
