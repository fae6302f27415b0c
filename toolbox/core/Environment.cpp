#include "toolbox/core/Environment.h"

#include "core/Clock.h"
#include "core/Root.h"
#include "core/debug/Assert.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/gpu/Device.h"
#include "platform/input/InputManager.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/TimedElement.h"
#include "toolbox/tools/IRenderInterface.h"
#include "toolbox/tools/RenderColours.h"
#include "toolbox/tools/SkeinRenderer.h"
#include "gui/surfaces/Desktop.h"

#include <algorithm>

namespace Toolbox::Core
{

using Korvane::Threads::Guard;

namespace
{

std::atomic<Environment*> current{nullptr};

// Waits on the mouse, when there is one to wait on (the input manager is configured);
// false at once without one.
bool WaitForMouse(std::uint32_t limit)
{
    Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput();
    if (!input || !input->GetMouse())
        return false;
    input->WaitForMouseData(limit);
    return true;
}

void WakeInputWaiters()
{
    if (Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput())
        input->WakeMouseWaiters();
}

} // namespace

Environment::Environment()
{
    Korvane::Core::Root::Get()->CloseRequested().Subscribe(&closeListener);
    if (Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput())
        input->SetActivityHandler([this] { Wake(); });
}

Environment::~Environment()
{
    closeListener.Disconnect(nullptr);
    if (Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput())
        input->SetActivityHandler(nullptr);
    // Retired elements (menus) may still name the desktop: they go first.
    DeleteRetired();
    guiRenderer.reset();
    desktop.reset();
    Environment* self = this;
    current.compare_exchange_strong(self, nullptr);
}

Environment* Environment::Current()
{
    return current.load();
}

void Environment::MakeCurrent()
{
    current = this;
    Init();
}

void Environment::Close()
{
    Release();
}

void Environment::Release()
{
    if (guiRenderer)
        guiRenderer->ReleaseResources();
}

void Environment::OnCloseRequested(Korvane::Events::Event*, Korvane::Collections::KeyValues*)
{
    {
        std::lock_guard<std::mutex> guard(frameLock);
        closing = true;
    }
    // A waiting HandleInput wakes at once, finds the program closing and ends its chain.
    framePresented.notify_all();
    WakeInputWaiters();
    Wake();
}

void Environment::Wake()
{
    {
        std::lock_guard<std::mutex> guard(frameLock);
        ++wakes;
    }
    wakeCondition.notify_all();
}

void Environment::Recheck()
{
    {
        std::lock_guard<std::mutex> guard(frameLock);
        ++rechecks;
    }
    wakeCondition.notify_all();
}

void Environment::RedrawNeeded()
{
    redrawNeeded = true;
    Wake();
}

void Environment::AddRenderInterface(Tools::IRenderInterface* element)
{
    {
        Guard guard(lock);
        renderInterfaces.push_back(element);
    }
    RedrawNeeded();
}

void Environment::RemoveRenderInterface(Tools::IRenderInterface* element)
{
    RedrawNeeded();
    Guard guard(lock);
    if (walkingRenderInterfaces)
    {
        removedDuringWalk.push_back(element);
        return;
    }
    renderInterfaces.erase(std::remove(renderInterfaces.begin(), renderInterfaces.end(), element),
                           renderInterfaces.end());
}

void Environment::RunAfterFrame(std::function<void()> work)
{
    Guard guard(lock);
    if (walkingRenderInterfaces)
        afterWalk.push_back(std::move(work));
    else
        work();
}

void Environment::SetAfterGuiStep(std::function<bool()> step)
{
    Guard guard(lock);
    afterGuiStep = std::move(step);
}

std::size_t Environment::RenderInterfaceCount()
{
    Guard guard(lock);
    return renderInterfaces.size();
}

void Environment::SetRenderColours(std::unique_ptr<Tools::RenderColours> colours)
{
    {
        Guard guard(lock);
        renderColours = std::move(colours);
    }
    RedrawNeeded();
}

void Environment::SetDesktop(std::unique_ptr<Skein::Surfaces::Desktop> shown)
{
    {
        Guard guard(lock);
        if (guiRenderer)
            guiRenderer->SetDesktop(shown.get());
        if (shown)
            shown->SetWakeHandler([this] { Wake(); });
        desktop = std::move(shown);
    }
    RedrawNeeded();
}

void Environment::SetGuiRenderer(std::unique_ptr<Tools::SkeinRenderer> renderer)
{
    Guard guard(lock);
    if (guiRenderer)
        guiRenderer->ReleaseResources();
    guiRenderer = std::move(renderer);
    if (guiRenderer && desktop)
        guiRenderer->SetDesktop(desktop.get());
    redrawNeeded = true;
}

void Environment::SetCommonMenuManager(std::unique_ptr<CommonMenuManager> manager)
{
    commonMenuManager = std::move(manager);
}

void Environment::ScheduleTimed(TimedElement* element, std::int32_t period)
{
    Guard guard(timedLock);
    if (period == TimedElement::NotScheduled)
    {
        Guard removalGuard(timedRemovalLock);
        timedElements.erase(std::remove(timedElements.begin(), timedElements.end(), element), timedElements.end());
        element->period = TimedElement::NotScheduled;
        element->dueTime = 0;
        return;
    }
    // A retired element waits for its deletion: it is never listed again.
    if (std::find(retiredElements.begin(), retiredElements.end(), element) != retiredElements.end())
        return;
    if (std::find(timedElements.begin(), timedElements.end(), element) == timedElements.end())
        timedElements.push_back(element);
    element->period = period;
    std::uint32_t now = Korvane::Core::MillisecondsSinceStart();
    std::uint32_t next = element->dueTime + std::uint32_t(period);
    element->dueTime = Korvane::Core::StampBefore(next, now) ? now : next;
    // A still screen waits until the earliest due time: this one may be earlier.
    Recheck();
}

void Environment::RetireTimed(TimedElement* element)
{
    if (!element)
        return;
    Guard guard(timedLock);
    {
        Guard removalGuard(timedRemovalLock);
        timedElements.erase(std::remove(timedElements.begin(), timedElements.end(), element), timedElements.end());
    }
    element->period = TimedElement::NotScheduled;
    element->dueTime = 0;
    if (std::find(retiredElements.begin(), retiredElements.end(), element) == retiredElements.end())
        retiredElements.push_back(element);
}

std::size_t Environment::RetiredCount()
{
    Guard guard(timedLock);
    return retiredElements.size();
}

void Environment::DeleteRetired()
{
    std::vector<TimedElement*> retired;
    {
        Guard guard(timedLock);
        retired.swap(retiredElements);
    }
    for (TimedElement* element : retired)
    {
        // Whoever still holds the element's lock (the thread that retired it from inside
        // a locked section) leaves it before the element goes.
        {
            Guard elementGuard(element->timedLock);
        }
        delete element;
    }
}

bool Environment::NextTimedDue(std::uint32_t& due)
{
    Guard guard(timedLock);
    bool any = false;
    for (TimedElement* element : timedElements)
    {
        if (!element->IsTimedActive() || element->period == TimedElement::NotScheduled)
            continue;
        if (!any || Korvane::Core::StampBefore(element->dueTime, due))
            due = element->dueTime;
        any = true;
    }
    return any;
}

bool Environment::IsTimed(TimedElement* element)
{
    Guard guard(timedLock);
    return std::find(timedElements.begin(), timedElements.end(), element) != timedElements.end();
}

void Environment::RunTimedUpdates()
{
    std::unique_lock<Korvane::Threads::CriticalSection> guard(timedLock);
    std::uint32_t now = Korvane::Core::MillisecondsSinceStart();
    std::size_t index = 0;
    while (index < timedElements.size())
    {
        TimedElement* element = timedElements[index];
        if (!element->IsTimedActive() || element->period == TimedElement::NotScheduled ||
            Korvane::Core::StampBefore(now, element->dueTime))
        {
            ++index;
            continue;
        }
        updatingElement = element;
        // The update may schedule and unschedule elements, itself included: it runs
        // under the element's own lock without the list's. The two are never held
        // together, so code that holds an element's lock may schedule it at any time.
        guard.unlock();
        {
            Guard elementGuard(element->timedLock);
            element->TimedUpdate();
        }
        guard.lock();
        updatingElement = nullptr;

        // An element that took itself off the list (or retired) is not touched again:
        // the walk goes on with the element that took its place.
        auto listed = std::find(timedElements.begin(), timedElements.end(), element);
        if (listed != timedElements.end())
        {
            // The next due time never lags behind the walk: an update that took longer
            // than its period is due again at the next walk.
            std::uint32_t next = element->dueTime + std::uint32_t(element->period);
            element->dueTime = Korvane::Core::StampBefore(next, now) ? now : next;
            index = std::size_t(listed - timedElements.begin()) + 1;
        }
    }
    guard.unlock();
    DeleteRetired();
}

void Environment::AdvanceFrameTime()
{
    std::uint32_t now = Korvane::Core::MillisecondsSinceStart();
    frameDelta = now - lastFrameTime;
    lastFrameTime = now;
    if (limitNextDelta)
    {
        frameDelta = std::min(frameDelta, StepAfterStill);
        limitNextDelta = false;
    }
}

Environment::Stillness Environment::GetStillness(int& period)
{
    period = -1;
    if (closing.load() || redrawNeeded.load())
        return Stillness::Moving;
    {
        std::lock_guard<std::mutex> guard(frameLock);
        if (framesPresented == 0)
            return Stillness::Moving;
    }
    if (Korvane::Core::MillisecondsSinceStart() - lastPresentTime.load() >= SafetyRedraw)
        return Stillness::Moving;
    {
        Guard guard(lock);
        if (renderInterfaces.empty())
        {
            if (renderColours && !renderColours->IsStill())
                return Stillness::Moving;
        }
        for (Tools::IRenderInterface* element : renderInterfaces)
        {
            if (!element->IsStill())
                return Stillness::Moving;
            int wanted = element->GetStillUpdatePeriod();
            if (wanted >= 0 && (period < 0 || wanted < period))
                period = wanted;
        }
        if (guiRenderer && guiRenderer->GetDesktop())
        {
            if (guiRenderer->IsUpdateRunning())
                return Stillness::Settling;
            if (!guiRenderer->IsSettled())
                return Stillness::Moving;
        }
    }
    return Stillness::Still;
}

bool Environment::WaitWhileStill()
{
    auto moving = [this]
    {
        // The first frame after a still stretch steps its clocks by little.
        if (stillStretch)
        {
            limitNextDelta = true;
            limitNextGuiStep = true;
        }
        stillStretch = false;
        return false;
    };
    using Korvane::Core::StampBefore;
    bool settlingSeen = false;
    for (;;)
    {
        std::uint64_t seenWakes, seenRechecks;
        {
            std::lock_guard<std::mutex> guard(frameLock);
            seenWakes = wakes;
            seenRechecks = rechecks;
        }
        int period = -1;
        Stillness state = GetStillness(period);
        // A desktop update under way is waited for once: what it draws decides.
        if (state == Stillness::Moving || (state == Stillness::Settling && settlingSeen))
            return moving();
        std::uint32_t now = Korvane::Core::MillisecondsSinceStart();
        std::uint32_t deadline;
        if (state == Stillness::Settling)
        {
            settlingSeen = true;
            deadline = now + InputWaitLimit;
        }
        else
        {
            auto earlier = [](std::uint32_t a, std::uint32_t b) { return StampBefore(a, b) ? a : b; };
            auto later = [](std::uint32_t a, std::uint32_t b) { return StampBefore(a, b) ? b : a; };
            deadline = lastPresentTime.load() + SafetyRedraw;
            std::uint32_t due;
            if (NextTimedDue(due))
                deadline = earlier(deadline, later(due, lastStillStep + ShortestStillStep));
            if (period >= 0)
                deadline = earlier(deadline, lastStillStep + std::uint32_t(std::max(period, int(ShortestStillStep))));
            if (!StampBefore(now, deadline))
            {
                // Due: a still step, or the safety frame.
                if (now - lastPresentTime.load() >= SafetyRedraw)
                    return moving();
                stillStretch = true;
                lastStillStep = now;
                ++stillSteps;
                return true;
            }
        }
        std::unique_lock<std::mutex> guard(frameLock);
        wakeCondition.wait_for(guard, std::chrono::milliseconds(deadline - now),
                               [&] { return wakes != seenWakes || rechecks != seenRechecks || closing.load(); });
        stillStretch = true;
        if (wakes != seenWakes || closing.load())
        {
            guard.unlock();
            return moving();
        }
    }
}

std::uint64_t Environment::GetStillSteps()
{
    return stillSteps.load();
}

void Environment::DrawFrame(bool still)
{
    Guard guard(lock);
    auto removedDuringThisWalk = [this](Tools::IRenderInterface* element)
    {
        return std::find(removedDuringWalk.begin(), removedDuringWalk.end(), element) !=
               removedDuringWalk.end();
    };
    auto endWalk = [this]
    {
        walkingRenderInterfaces = false;
        // Elements that left during the walk go now, then the work they asked for runs
        // (which may delete them).
        for (Tools::IRenderInterface* element : removedDuringWalk)
            renderInterfaces.erase(std::remove(renderInterfaces.begin(), renderInterfaces.end(), element),
                                   renderInterfaces.end());
        removedDuringWalk.clear();
        std::vector<std::function<void()>> work;
        work.swap(afterWalk);
        for (std::function<void()>& step : work)
            step();
    };
    if (still)
    {
        // Nothing is drawn: the elements that still need updates have them, and the
        // desktop its update (timed updates, routing).
        walkingRenderInterfaces = true;
        for (std::size_t index = 0; index < renderInterfaces.size(); ++index)
        {
            Tools::IRenderInterface* element = renderInterfaces[index];
            if (!removedDuringThisWalk(element) && element->GetStillUpdatePeriod() >= 0)
                element->Update();
        }
        endWalk();
        if (guiRenderer)
        {
            guiRenderer->LimitNextStep(StepAfterStill);
            guiRenderer->KeepUpdating();
        }
        return;
    }
    // What changes from here on asks for another frame.
    redrawNeeded = false;
    if (guiRenderer && limitNextGuiStep)
        guiRenderer->LimitNextStep(StepAfterStill);
    limitNextGuiStep = false;
    Korvane::Graphical::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    KORVANE_ASSERT(graphics);
    bool anyElements = !renderInterfaces.empty();
    // First the elements' updates, without the device: loader threads may upload while
    // they run. While closing, an element ready to go leaves here and is not drawn.
    walkingRenderInterfaces = anyElements;
    std::size_t updated = 0;
    if (anyElements)
    {
        bool isClosing = closing.load();
        for (std::size_t index = 0; index < renderInterfaces.size();)
        {
            Tools::IRenderInterface* element = renderInterfaces[index];
            bool removed = removedDuringThisWalk(element);
            if (!removed && isClosing && element->ReadyToClose())
            {
                renderInterfaces.erase(renderInterfaces.begin() + std::ptrdiff_t(index));
                continue;
            }
            if (!removed)
                element->Update();
            ++index;
        }
        updated = renderInterfaces.size();
    }
    // Present stays inside the device use: a settings change may re-create the device as
    // soon as the last user has left, and Present reads it. The device mutex is held from
    // BeginScene to Present, so the GL context moves to this thread once per frame.
    Korvane::Graphical::DeviceUse use(*graphics);
    Korvane::GPU::Device* device = graphics->GetDevice();
    std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
    device->BeginScene();
    if (!anyElements)
    {
        if (renderColours)
            renderColours->Render();
    }
    else
    {
        for (std::size_t index = 0; index < renderInterfaces.size(); ++index)
        {
            Tools::IRenderInterface* element = renderInterfaces[index];
            if (removedDuringThisWalk(element))
                continue;
            // An element that joined during the updates has its update now.
            if (index >= updated)
                element->Update();
            element->Render();
        }
        endWalk();
    }
    // The GUI over the frame; the renderer starts the next desktop update when the last
    // one has finished.
    if (guiRenderer)
        guiRenderer->Render();
    if (afterGuiStep && afterGuiStep())
        afterGuiStep = nullptr;
    device->EndScene();
    graphics->Present();
    lastPresentTime = Korvane::Core::MillisecondsSinceStart();
    {
        std::lock_guard<std::mutex> frameGuard(frameLock);
        if (framesPresented++ == 0)
            firstFrameTime = Korvane::Core::MillisecondsSinceStart();
    }
    framePresented.notify_all();
    WakeInputWaiters();
}

void Environment::WaitForInputOrFrame()
{
    if (WaitForMouse(InputWaitLimit))
        return;
    // No mouse to wait on: the next frame paces the polls.
    std::unique_lock<std::mutex> guard(frameLock);
    std::uint64_t seen = framesPresented;
    framePresented.wait_for(guard, std::chrono::milliseconds(InputWaitLimit),
                            [&] { return framesPresented != seen || closing.load(); });
}

std::uint64_t Environment::GetFramesPresented()
{
    std::lock_guard<std::mutex> guard(frameLock);
    return framesPresented;
}

std::uint32_t Environment::GetFirstFrameTime()
{
    std::lock_guard<std::mutex> guard(frameLock);
    return firstFrameTime;
}

} // namespace Toolbox::Core
