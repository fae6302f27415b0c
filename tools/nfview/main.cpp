// nfview: shows one scene the way the game does (same launch, same data folders), with a
// free camera when the scene has none. With --shot it draws N frames, writes the
// window's picture as a PNG and exits; a scene that fails ends the program with status 1
// and the error text on standard error.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "game/GameLaunch.h"
#include "game/tasks/LaunchInterface.h"
#include "platform/os/MessageBox.h"
#include "tools/nfview/ViewerOptions.h"
#include "tools/nfview/ViewerStartup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

int Run(const Corvel::Viewer::ViewerOptions& options)
{
    return Korvane::Core::Root::RunProgram(Corvel::GameTitle, [&options] {
        std::unique_ptr<Korvane::Collections::KeyValues> settings = Corvel::BuildLaunchSettings();
        Korvane::Core::Root::Get()->Launch(settings.get(), new Corvel::Tasks::LaunchInterface(),
                                           new Corvel::Viewer::ViewerStartup(options));
    });
}

} // namespace

int main(int argumentCount, char** arguments)
{
    std::string error;
    std::optional<Corvel::Viewer::ViewerOptions> options =
        Corvel::Viewer::ViewerOptions::Parse(argumentCount, arguments, error);
    if (!options)
    {
        std::fprintf(stderr, "nfview: %s\n%s", error.c_str(), Corvel::Viewer::ViewerOptions::Usage());
        return 2;
    }
    if (options->help)
    {
        std::fputs(Corvel::Viewer::ViewerOptions::Usage(), stdout);
        return 0;
    }

    int status = 0;
    if (options->shot)
    {
        // Unattended: errors go to standard error only, never into a box that waits for
        // a click.
        Korvane::OS::MessageBoxRecorder recorder;
        status = Run(*options);
        for (const auto& box : recorder.Boxes())
            std::fprintf(stderr, "%s\n", Korvane::Strings::ToUtf8(box.text).c_str());
    }
    else
        status = Run(*options);

    if (status != 0)
    {
        // After an error the teardown did not run and workers may still be inside
        // tasks: end without running static destructors under their feet.
        std::fflush(nullptr);
        std::quick_exit(status);
    }
    return 0;
}
