#pragma once
// The viewer's command line: nfview SCENE [--shot FILE] [--frames N].

#include <cstdint>
#include <optional>
#include <string>

namespace Corvel::Viewer
{

struct ViewerOptions
{
    static constexpr std::int32_t DefaultFrames = 30;

    // The scene's path in the virtual file system ("./..." relative to the working
    // folder, as the game's own scene paths).
    std::u16string scene;
    // Where the picture goes (a host path); none: the viewer stays open.
    std::optional<std::string> shot;
    // Frames drawn with the scene before the picture is taken.
    std::int32_t frames = DefaultFrames;

    // Reads the arguments; on a usage error returns nothing and sets `error`.
    static std::optional<ViewerOptions> Parse(int argumentCount, const char* const* arguments, std::string& error);
    static const char* Usage();
};

} // namespace Corvel::Viewer
