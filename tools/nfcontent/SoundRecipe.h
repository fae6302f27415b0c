#pragma once
// Sound recipes: mono sounds synthesised from layers and written as 16-bit WAVE or as
// Ogg Vorbis (libvorbisenc).
//
//   sound format=wav rate=44100 length=0.25 peak=0.7
//   tone at=0 length=0.05 freq=3100 decay=0.006 amp=0.8
//   noise at=0 length=0.02 decay=0.003 highpass=2000 amp=0.3
//
// Layers: tone (a sine with optional glide=), noise (colour=white|pink|brown,
// lowpass=, highpass=), drops (random resonant pings at rate= per second between
// freq=low,high: rain, crackle), creak (a stick-slip pulse train whose rate moves along
// freq=start,end through a body resonance), chirps (groups of short tone bursts:
// crickets). Every layer takes at=, length=, attack=, decay= (seconds; 0 sustains) and
// amp=. "loop" cross-fades the end into the start so the sound repeats without a seam;
// the result is scaled so that its largest sample is peak=.

#include <cstdint>
#include <string>
#include <vector>

namespace NfContent
{

class Recipe;

class SoundRecipe
{
public:
    struct Samples
    {
        int rate = 44100;
        std::vector<float> values; // mono, −1..1
    };

    static Samples Render(const Recipe& recipe);
    static std::string Format(const Recipe& recipe); // "wav" or "ogg"
    static float Quality(const Recipe& recipe);      // Vorbis quality, −0.1..1
    static void Save(const Samples& samples, const std::string& format, float quality,
                     const std::string& path);

    // 16-bit little-endian PCM in a RIFF WAVE file.
    static std::vector<std::uint8_t> Wave(const Samples& samples);
    // `comments` are added to the stream's comments as they are ("NAME=value").
    static std::vector<std::uint8_t> Vorbis(const Samples& samples, float quality,
                                            const std::vector<std::string>& comments = {});
};

} // namespace NfContent
