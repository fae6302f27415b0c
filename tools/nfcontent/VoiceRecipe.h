#pragma once
// Voice recipes: the voice lines of a character's thoughts, spoken from the subtitle
// texts and written as Ogg Vorbis where the thoughts file says the lines are.
//
//   voices thoughts=AurelThoughts.xml dictionary=../../../language/english/Thoughts.xml
//          voice=rms stretch=1.2 pitch=92 quality=0.4
//
// Every "Thought" of the thoughts file whose "Sound" names a "file" and a "subtitle"
// gets its line: the subtitle ("#Key" is looked up in the dictionary, "Folder"
// elements building the key as the game's language dictionary does; any other text is
// spoken as it stands; "[timeout: ...]" settings are left out) is spoken by flite with
// the voice= named (stretch= slows it down, pitch= sets the mean pitch in Hz), by
// espeak-ng's male voice where flite is missing, and encoded to Ogg Vorbis at quality=.
// Paths (thoughts=, dictionary=) are relative to the recipe; the sound files must lie
// below "./data/" of the game folder and end in ".ogg".
//
// Each line's file carries a fingerprint of its text and of the speaking settings in
// its Vorbis comments; a line whose file already carries the right fingerprint is not
// spoken again, so editing one thought rebuilds only its line. The lines to be made are
// spoken and encoded in parallel, one worker per core.

#include <string>
#include <vector>

namespace NfContent
{

class Recipe;

class VoiceRecipe
{
public:
    struct Line
    {
        std::string file; // relative to the game folder ("data/...ogg")
        std::string text; // what is spoken
    };

    // The lines of the recipe's thoughts file, in order.
    static std::vector<Line> Lines(const Recipe& recipe);
    // Speaks and writes every line whose file is missing or out of date; returns every
    // line's file (relative to the game folder), spoken now or before.
    static std::vector<std::string> Build(const Recipe& recipe, const std::string& gameFolder);

    // The program that speaks: "flite" when it is on the PATH, else "espeak-ng", else
    // empty.
    static std::string Speaker();
    // The fingerprint written into a line's file for `text` under the recipe's settings.
    static std::string Fingerprint(const Recipe& recipe, const std::string& speaker,
                                   const std::string& text);
};

} // namespace NfContent
