// A small program on the engine's real launch that records what reaches the input
// manager's entry nodes, one line per record, in the file named by its argument:
//
//     key <virtual-key code> down|up        keyboard key node
//     char <UTF-16 unit>                    keyboard character node
//     position <x> <y>                      mouse cursor node, channel A (window messages)
//     move <x> <y> <wheel>                  mouse cursor node, channel B (buffered mouse)
//     button <index> down|up <name>         mouse button node
//
// "ready" is written once the recorders are connected, "closed" when the close request
// arrived. Its first task polls the mouse the way a frame task does (waiting for data
// with a timeout) until the window is asked to close, then posts the root's Quit.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/events/Listener.h"
#include "core/strings/String.h"
#include "core/tasks/Task.h"
#include "platform/input/InputManager.h"
#include "platform/input/cursor/Node.h"
#include "platform/input/keys/Node.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

using namespace Korvane;

namespace
{
class Log
{
public:
    explicit Log(const char* path) : file(std::fopen(path, "w")) {}
    ~Log()
    {
        if (file)
            std::fclose(file);
    }
    void Write(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!file)
            return;
        std::fprintf(file, "%s\n", line.c_str());
        std::fflush(file);
    }

private:
    std::mutex lock;
    std::FILE* file;
};

enum class KeySource
{
    Keys,
    Characters,
    Buttons,
};

class KeyLogger final : public Input::Keys::Node
{
public:
    KeyLogger(Log& log, KeySource source)
        : log(log), source(source), input(AddInput(Input::Builder::RecordType::Key))
    {
    }
    ~KeyLogger() override { Disconnect(); }
    void Process(Input::Builder::Port&, const Input::KeyRecord& record) override
    {
        std::string change = record.transition == Input::KeyState::Pressed ? "down" : "up";
        switch (source)
        {
        case KeySource::Keys:
            log.Write("key " + std::to_string(record.code) + " " + change);
            break;
        case KeySource::Characters:
            log.Write("char " + std::to_string(record.code));
            break;
        case KeySource::Buttons:
            log.Write("button " + std::to_string(record.code) + " " + change + " " +
                      (record.name ? Strings::ToUtf8(record.name) : std::string("(none)")));
            break;
        }
    }
    Input::Builder::Port& Input() { return input; }

private:
    Log& log;
    KeySource source;
    Input::Builder::Port& input;
};

class CursorLogger final : public Input::Cursor::Node
{
public:
    CursorLogger(Log& log, bool relative)
        : log(log), relative(relative), input(AddInput(Input::Builder::RecordType::Cursor))
    {
    }
    ~CursorLogger() override { Disconnect(); }
    void Process(Input::Builder::Port&, const Input::CursorRecord& record) override
    {
        auto number = [](float value) { return std::to_string(long(value)); };
        if (relative)
            log.Write("move " + number(record.x) + " " + number(record.y) + " " + number(record.z));
        else
            log.Write("position " + number(record.x) + " " + number(record.y));
    }
    Input::Builder::Port& Input() { return input; }

private:
    Log& log;
    bool relative;
    Input::Builder::Port& input;
};

class RecordInput : public Tasks::Task
{
public:
    explicit RecordInput(const char* path) : log(path)
    {
        Core::Root::Get()->CloseRequested().Subscribe(&closeListener);
    }

    void Run() override
    {
        Input::InputManager& input = *Core::Root::Get()->GetInput();
        const Input::InputManager::Keyboard& keyboard = input.Keyboards().front();
        const Input::InputManager::PointerDevice& mouse = input.PointerDevices().front();
        Input::Builder::Connect(keyboard.keys->Output(), keys.Input());
        Input::Builder::Connect(keyboard.characters->Output(), characters.Input());
        Input::Builder::Connect(mouse.buttons->Output(), buttons.Input());
        Input::Builder::Connect(mouse.cursor->OutputA(), positions.Input());
        Input::Builder::Connect(mouse.cursor->OutputB(), movements.Input());
        log.Write("ready");
        while (!closeRequested)
        {
            input.WaitForMouseData(100);
            input.PollMouse();
        }
        log.Write("closed");
        Core::Root::Get()->Quit().Post();
    }

private:
    void OnCloseRequested(Events::Event*, Collections::KeyValues*)
    {
        closeRequested = true;
        if (Input::InputManager* input = Core::Root::Get()->GetInput())
            input->WakeMouseWaiters();
    }

    Log log;
    KeyLogger keys{log, KeySource::Keys}, characters{log, KeySource::Characters},
        buttons{log, KeySource::Buttons};
    CursorLogger positions{log, false}, movements{log, true};
    std::atomic<bool> closeRequested{false};
    Events::SmartTypeListener<RecordInput> closeListener{this, &RecordInput::OnCloseRequested};
};
} // namespace

int main(int argumentCount, char** arguments)
{
    const char* logPath = argumentCount > 1 ? arguments[1] : "input-log.txt";
    return Core::Root::RunProgram(u"Input recorder",
                                  [logPath]
                                  {
                                      Collections::KeyValues settings("Settings");
                                      settings.SetWString("Game/Title", u"Input recorder");
                                      settings.SetInt("Graphical/Resolution/Width", 320);
                                      settings.SetInt("Graphical/Resolution/Height", 240);
                                      settings.SetInt("Graphical/Resolution/Window Width", 320);
                                      settings.SetInt("Graphical/Resolution/Window Height", 240);
                                      settings.SetInt("Graphical/Resolution/Full Screen", 0);
                                      Core::Root::Get()->Launch(&settings, nullptr,
                                                                new RecordInput(logPath));
                                  });
}
