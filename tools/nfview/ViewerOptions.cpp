#include "tools/nfview/ViewerOptions.h"

#include "core/strings/String.h"

#include <charconv>
#include <string_view>

namespace Corvel::Viewer
{

const char* ViewerOptions::Usage()
{
    return "usage: nfview SCENE [--shot FILE] [--frames N]\n"
           "  SCENE        a scene file below the working folder (e.g. ./data/scenes/kitchen.xml)\n"
           "  --shot FILE  draw N frames of the scene, write the picture to FILE (PNG) and exit\n"
           "  --frames N   frames drawn before the picture (default 30)\n";
}

std::optional<ViewerOptions> ViewerOptions::Parse(int argumentCount, const char* const* arguments, std::string& error)
{
    ViewerOptions options;
    bool haveScene = false;
    for (int index = 1; index < argumentCount; ++index)
    {
        std::string_view argument = arguments[index];
        if (argument == "--shot" || argument == "--frames")
        {
            if (index + 1 >= argumentCount)
            {
                error = std::string(argument) + " needs a value";
                return std::nullopt;
            }
            std::string_view value = arguments[++index];
            if (argument == "--shot")
            {
                options.shot = std::string(value);
                continue;
            }
            std::int32_t frames = 0;
            auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), frames);
            if (status != std::errc() || end != value.data() + value.size() || frames < 1)
            {
                error = "--frames needs a whole number of at least 1, not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            options.frames = frames;
            continue;
        }
        if (argument.starts_with("--") || haveScene)
        {
            error = "unexpected argument \"" + std::string(argument) + "\"";
            return std::nullopt;
        }
        std::string path(argument);
        // The file manager takes paths relative to the working folder, written "./...".
        if (!path.starts_with("./"))
            path = "./" + path;
        options.scene = Korvane::Strings::FromUtf8(path);
        haveScene = true;
    }
    if (!haveScene)
    {
        error = "no scene given";
        return std::nullopt;
    }
    return options;
}

} // namespace Corvel::Viewer
