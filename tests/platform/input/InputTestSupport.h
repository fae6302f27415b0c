/*
 * Provides two recorder nodes, equality and printing for the two record types, and a focus helper.
 * Each recorder adds one input port when built and appends every record delivered to it under its
 * own mutex. It hands out a copy, so a test thread can read while another thread delivers. Focus
 * alternates pumping messages with xdotool commands, which it runs through RunCommand, until the
 * window reports the focus or the attempts run out.
 */
#pragma once
// Nodes that record what reaches them, and a way to give a test window the input focus.

#include "core/strings/String.h"
#include "platform/input/cursor/Node.h"
#include "platform/input/keys/Node.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Window.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Korvane::Input
{

inline bool operator==(const KeyRecord& a, const KeyRecord& b)
{
    return a.code == b.code && a.transition == b.transition && a.name == b.name;
}

inline bool operator==(const CursorRecord& a, const CursorRecord& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// gtest finds these PrintTo overloads by argument-dependent lookup and uses them in failure
// messages. The transition is cast to int so it prints as a number, and a null name prints as
// null.
inline void PrintTo(const KeyRecord& record, std::ostream* out)
{
    *out << "{" << record.code << ", " << int(record.transition) << ", "
         << (record.name ? Strings::ToUtf8(record.name) : std::string("null")) << "}";
}

inline void PrintTo(const CursorRecord& record, std::ostream* out)
{
    *out << "{" << record.x << ", " << record.y << ", " << record.z << ", " << record.w << "}";
}

} // namespace Korvane::Input

namespace Korvane::Input::Testing
{

class KeyRecorder final : public Keys::Node
{
public:
    KeyRecorder() : input(AddInput(Builder::RecordType::Key)) {}
    // Disconnects while the mutex and the vector still exist, since records may be delivered from
    // another thread's emission.
    ~KeyRecorder() override { Disconnect(); }
    void Process(Builder::Port&, const KeyRecord& record) override
    {
        std::lock_guard<std::mutex> guard(lock);
        records.push_back(record);
    }
    std::vector<KeyRecord> Records()
    {
        std::lock_guard<std::mutex> guard(lock);
        return records;
    }
    Builder::Port& Input() { return input; }

private:
    Builder::Port& input;
    std::mutex lock;
    std::vector<KeyRecord> records;
};

class CursorRecorder final : public Cursor::Node
{
public:
    CursorRecorder() : input(AddInput(Builder::RecordType::Cursor)) {}
    ~CursorRecorder() override { Disconnect(); }
    void Process(Builder::Port&, const CursorRecord& record) override
    {
        std::lock_guard<std::mutex> guard(lock);
        records.push_back(record);
    }
    std::vector<CursorRecord> Records()
    {
        std::lock_guard<std::mutex> guard(lock);
        return records;
    }
    Builder::Port& Input() { return input; }

private:
    Builder::Port& input;
    std::mutex lock;
    std::vector<CursorRecord> records;
};

// The output is empty if popen fails. Trailing newlines and spaces are stripped, so "123\n" comes
// back as "123", ready to paste into the next command.
inline std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// Shows the window and gives it the input focus (with xdotool on an X server, where no
// window manager does it). Messages pumped meanwhile go to `pump`. False when the window
// does not get the focus.
template <typename Pump> bool Focus(OS::Window& window, const std::string& title, Pump pump)
{
    window.Show();
    window.Raise();
    std::string id;
    // Runs at most 50 rounds of about 20 ms each. The window id is searched for by its exact title
    // until found. While the id stays empty, for instance without xdotool or an X server, the
    // rounds only pump and wait.
    for (int attempt = 0; attempt < 50 && !window.HasInputFocus(); ++attempt)
    {
        pump();
        if (id.empty())
            id = RunCommand("xdotool search --name '^" + title + "$' 2>/dev/null | head -1");
        if (!id.empty())
            RunCommand("xdotool windowfocus --sync " + id + " 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pump();
    // The last pump handles focus messages from the final round. The window counts as focused only
    // when it has the input focus and is also the foreground window.
    return window.HasInputFocus() && OS::Window::Foreground() == &window;
}

} // namespace Korvane::Input::Testing
