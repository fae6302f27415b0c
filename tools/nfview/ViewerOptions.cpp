/*
 * Turns nfview's arguments into a ViewerOptions in one left-to-right pass: flags are set as they
 * are met, options that take a value consume the next argument, and the single bare argument is
 * the scene. Animation values are split by ParseAnimation, and both scene and animation paths get
 * a "./" prefix before conversion from UTF-8. The first error stops the pass, fills the error text
 * and yields no options.
 */
#include "tools/nfview/ViewerOptions.h"

#include "core/strings/String.h"

#include <charconv>
#include <string_view>

namespace Corvel::Viewer
{

const char* ViewerOptions::Usage()
{
    return "usage: nfview --help\n"
           "       nfview SCENE [--shot FILE] [--frames N] [--step SECONDS] [--viewpoint NAME]\n"
           "                     [--language NAME] [--animation ENTITY=PATH]...\n"
           "                     [--blend ENTITY=PATH[@WEIGHT]]...\n"
           "                     [--chapter NAME] [--subtitles] [--gui]\n"
           "  SCENE        a scene file below the working folder (e.g. ./data/scenes/kitchen.xml)\n"
           "  --shot FILE  draw N frames of the scene, write the picture to FILE (PNG) and exit\n"
           "  --frames N   frames drawn before the picture (default 30); with animations the\n"
           "               count starts once they have loaded\n"
           "  --step SECONDS\n"
           "               every frame lasts exactly SECONDS (a picture N frames in then shows\n"
           "               the animations N x SECONDS into playing)\n"
           "  --viewpoint NAME\n"
           "               look through the scene's viewpoint entity NAME\n"
           "  --language NAME\n"
           "               menus and subtitles in the language NAME of ./language (e.g.\n"
           "               German; default: the original language)\n"
           "  --animation ENTITY=PATH\n"
           "               the animated entity ENTITY plays the animation PATH (an .nfobj),\n"
           "               replacing its tracks at once\n"
           "  --blend ENTITY=PATH[@WEIGHT]\n"
           "               ENTITY also plays PATH with WEIGHT (0 to 1, default 0.5); the tracks\n"
           "               it already plays share the rest, so --animation E=A --blend E=B\n"
           "               shows A and B half and half\n"
           "  --chapter NAME\n"
           "               the story starts at its chapter NAME, as the main menu's choice does\n"
           "  --subtitles  the subtitles are on, as the player's setting switches them\n"
           "  --gui        the picture shows the GUI over the scene (menus, subtitles, titles):\n"
           "               after N frames the scene holds still and the picture is taken once\n"
           "               the GUI has stopped changing\n";
}

namespace
{

bool ParseNumber(std::string_view text, float& number)
{
    // from_chars reads without a locale and refuses leading spaces or a plus sign; requiring the
    // end to reach the text's end rejects trailing characters such as "0.5s", and empty text
    // fails.
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
    return status == std::errc() && end == text.data() + text.size();
}

std::string WithFolderPrefix(std::string_view path)
{
    // The file manager takes paths relative to the working folder, written "./...".
    std::string prefixed(path);
    // A path that already starts with "./" is kept as it is, so "data/x.xml" and "./data/x.xml"
    // both become "./data/x.xml".
    if (!prefixed.starts_with("./"))
        prefixed = "./" + prefixed;
    return prefixed;
}

// "ENTITY=PATH" or, for a blend, "ENTITY=PATH@WEIGHT".
bool ParseAnimation(std::string_view option, std::string_view value, bool blend,
                    ViewerOptions::AnimationChoice& choice, std::string& error)
{
    std::size_t equals = value.find('=');
    // Splits at the first "=", so the path may itself contain one; a missing "=", an empty entity
    // ("=a") or an empty path ("e=") is rejected.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == value.size())
    {
        error = std::string(option) + " needs ENTITY=PATH, not \"" + std::string(value) + "\"";
        return false;
    }
    std::string_view path = value.substr(equals + 1);
    if (blend)
    {
        float weight = 0.5f;
        std::size_t at = path.rfind('@');
        if (at != std::string_view::npos)
        {
            // The range test is written negated so that NaN, which from_chars accepts, also fails;
            // 0 is refused while 1 is allowed.
            if (!ParseNumber(path.substr(at + 1), weight) || !(weight > 0 && weight <= 1))
            {
                error = "--blend needs a weight above 0 and at most 1, not \"" + std::string(path.substr(at + 1)) +
                        "\"";
                return false;
            }
            path = path.substr(0, at);
        }
        // "E=@0.3" leaves nothing of the path once the weight has been cut off.
        if (path.empty())
        {
            error = "--blend needs ENTITY=PATH, not \"" + std::string(value) + "\"";
            return false;
        }
        // Only a blend gets a weight; an --animation choice leaves it empty.
        choice.weight = weight;
    }
    choice.entity = Korvane::Strings::FromUtf8(std::string(value.substr(0, equals)));
    choice.path = Korvane::Strings::FromUtf8(WithFolderPrefix(path));
    return true;
}

} // namespace

std::optional<ViewerOptions> ViewerOptions::Parse(int argumentCount, const char* const* arguments, std::string& error)
{
    ViewerOptions options;
    bool haveScene = false;
    for (int index = 1; index < argumentCount; ++index)
    {
        std::string_view argument = arguments[index];
        if (argument == "--help" || argument == "-h")
        {
            // Help returns at once, so later arguments go unread and no scene is needed; an error
            // in an earlier argument has already returned.
            options.help = true;
            return options;
        }
        if (argument == "--subtitles" || argument == "--gui")
        {
            (argument == "--gui" ? options.gui : options.subtitles) = true;
            continue;
        }
        if (argument == "--shot" || argument == "--frames" || argument == "--step" ||
            argument == "--viewpoint" || argument == "--language" || argument == "--animation" ||
            argument == "--blend" || argument == "--chapter")
        {
            // The value must exist, and whatever follows is taken as the value, even a word
            // beginning with "--".
            if (index + 1 >= argumentCount)
            {
                error = std::string(argument) + " needs a value";
                return std::nullopt;
            }
            // Advancing the index here keeps the value from being read again as an option or as
            // the scene.
            std::string_view value = arguments[++index];
            if (argument == "--shot")
            {
                // A repeated option overwrites the earlier one; only --animation and --blend
                // accumulate.
                options.shot = std::string(value);
                continue;
            }
            if (argument == "--chapter")
            {
                options.chapter = Korvane::Strings::FromUtf8(std::string(value));
                continue;
            }
            if (argument == "--viewpoint")
            {
                options.viewpoint = Korvane::Strings::FromUtf8(std::string(value));
                continue;
            }
            if (argument == "--language")
            {
                options.language = Korvane::Strings::FromUtf8(std::string(value));
                continue;
            }
            if (argument == "--animation" || argument == "--blend")
            {
                AnimationChoice choice;
                if (!ParseAnimation(argument, value, argument == "--blend", choice, error))
                    return std::nullopt;
                options.animations.push_back(std::move(choice));
                continue;
            }
            if (argument == "--step")
            {
                float step = 0;
                // NaN fails the range test, and a step of 0 is allowed.
                if (!ParseNumber(value, step) || !(step >= 0 && step <= 10))
                {
                    error = "--step needs seconds from 0 to 10, not \"" + std::string(value) + "\"";
                    return std::nullopt;
                }
                options.step = step;
                continue;
            }
            // Only --frames reaches this point, since every other option that takes a value
            // continued above.
            std::int32_t frames = 0;
            auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), frames);
            // A number too large for 32 bits fails with result_out_of_range, "1.5" stops at the
            // dot and fails the end check, and 0 or less is refused.
            if (status != std::errc() || end != value.data() + value.size() || frames < 1)
            {
                error = "--frames needs a whole number of at least 1, not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            options.frames = frames;
            continue;
        }
        // An unknown "--" word, or a second bare argument, is an error; a word with a single "-",
        // other than "-h", counts as the scene.
        if (argument.starts_with("--") || haveScene)
        {
            error = "unexpected argument \"" + std::string(argument) + "\"";
            return std::nullopt;
        }
        options.scene = Korvane::Strings::FromUtf8(WithFolderPrefix(argument));
        haveScene = true;
    }
    // Every other option has a default, but the scene has none.
    if (!haveScene)
    {
        error = "no scene given";
        return std::nullopt;
    }
    return options;
}

} // namespace Corvel::Viewer
