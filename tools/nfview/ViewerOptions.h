#pragma once
// The viewer's command line: nfview SCENE [--shot FILE] [--frames N] [--step SECONDS]
// [--viewpoint NAME] [--language NAME] [--animation ENTITY=PATH]...
// [--blend ENTITY=PATH[@WEIGHT]]... [--chapter NAME] [--subtitles] [--gui]

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // Every frame lasts exactly this many seconds (animations, fades); none: the real
    // time between frames.
    std::optional<float> step;
    // The scene's viewpoint looked through, by entity name; none: the scene's own choice.
    std::optional<std::u16string> viewpoint;
    // The language of the scene's menus and subtitles, by the name its language file
    // gives it ("German"); none: the first listed (the original).
    std::optional<std::u16string> language;

    // An animation played on an animated entity of the scene once it is shown, in the
    // order given on the command line.
    struct AnimationChoice
    {
        std::u16string entity;
        std::u16string path; // "./..." as the scene's own paths
        // None: the animation replaces the entity's tracks at once ("SetAnimation" with
        // no fade). A weight: it joins them with that weight and the tracks already
        // playing share the rest.
        std::optional<float> weight;
    };
    std::vector<AnimationChoice> animations;
    // The chapter the story starts at, as the main menu's choice would set it (a
    // "Chapter" name of the thoughts file); none: at the beginning.
    std::optional<std::u16string> chapter;
    // The subtitles are on, as the player's setting would switch them.
    bool subtitles = false;
    // The picture shows the GUI drawn over the scene (menus, subtitles, titles): once the
    // frames are drawn the scene holds still, and the picture is taken when the GUI's
    // picture has stopped changing.
    bool gui = false;
    // "--help" or "-h": the usage is printed and nothing is shown.
    bool help = false;

    // Reads the arguments; on a usage error returns nothing and sets `error`.
    static std::optional<ViewerOptions> Parse(int argumentCount, const char* const* arguments, std::string& error);
    static const char* Usage();
};

} // namespace Corvel::Viewer
