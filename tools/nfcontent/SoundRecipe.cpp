/*
 * Renders a sound recipe into mono samples and encodes them as WAV or Ogg Vorbis. The first
 * "sound" statement is the header, giving rate, length, seed, loop and peak; every other statement
 * is a layer that Layer mixes additively into one float buffer. All layers draw from one random
 * generator in statement order, so inserting or reordering a layer changes the randomness of the
 * layers after it. Render then cross-fades the loop tail and normalises to the peak, and Save
 * passes the samples to Wave or Vorbis.
 */
#include "SoundRecipe.h"

#include "Noise.h"
#include "Recipe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <vorbis/vorbisenc.h>

namespace NfContent
{

namespace
{

constexpr float Pi = 3.14159265358979f;

// The header is the first "sound" statement wherever it stands; a second one reaches Layer and
// fails there as an unknown layer.
const Statement& Header(const Recipe& recipe)
{
    for (const Statement& s : recipe.statements)
        if (s.keyword == "sound")
            return s;
    throw RecipeError(recipe.path + ": a sound recipe begins with \"sound\"");
}

// A layer's span and envelope: linear attack, exponential decay (time constant), and a
// 5 ms fade at its end so that no layer stops with a click.
struct Span
{
    int first = 0, count = 0;
    float attack = 0, decay = 0, amp = 1;

    // Seconds truncate to whole samples: at=0.5 at 44100 Hz gives first 22050. The default length
    // runs to the end of total, which includes any loop overlap, and is negative when at= lies
    // past it.
    Span(const Statement& s, int rate, float total)
    {
        float at = s.Number("at", 0);
        float length = s.Number("length", total - at);
        if (at < 0 || length < 0)
            s.Fail("at= and length= must not be negative");
        first = int(at * float(rate));
        count = int(length * float(rate));
        attack = s.Number("attack", 0);
        decay = s.Number("decay", 0);
        amp = s.Number("amp", 0.5f);
    }

    // t is seconds from the layer's start. With amp 0.5, attack 0.01 and decay 0.2, at t=0.21 the
    // envelope is 0.5*exp(-1), about 0.18; with 2.5 ms left it is halved again.
    float Envelope(float t, float length) const
    {
        float e = amp;
        if (attack > 0 && t < attack)
            e *= t / attack;
        if (decay > 0)
            e *= std::exp(-std::max(0.0f, t - attack) / decay);
        float left = length - t;
        if (left < 0.005f)
            e *= std::max(0.0f, left / 0.005f);
        return e;
    }
};

// A decaying resonance struck at a sample: a sine of `frequency` fading with `decay`.
void Ping(std::vector<float>& out, int start, float frequency, float decay, float amp, int rate)
{
    // Six time constants leave exp(-6), about 0.25% of the amplitude; the ring is also cut at the
    // buffer's end, and a start past it writes nothing.
    int length = std::min(int(decay * 6 * float(rate)), int(out.size()) - start);
    for (int i = 0; i < length; ++i)
    {
        float t = float(i) / float(rate);
        out[std::size_t(start + i)] +=
            amp * std::sin(2 * Pi * frequency * t) * std::exp(-t / decay);
    }
}

void Layer(std::vector<float>& out, const Statement& s, int rate, float total, std::mt19937& random)
{
    Span span(s, rate, total);
    // Taken from the truncated sample count so the envelope's end fade lands on the last sample
    // written; end keeps every write inside the buffer.
    float spanLength = float(span.count) / float(rate);
    int end = std::min(int(out.size()), span.first + span.count);
    std::uniform_real_distribution<float> unit(0, 1);
    if (s.keyword == "tone")
    {
        float frequency = s.RequiredNumber("freq"), glide = s.Number("glide", frequency);
        float phase = 0;
        float vibrato = s.Number("vibrato", 0);
        for (int i = span.first; i < end; ++i)
        {
            float t = float(i - span.first) / float(rate);
            // The frequency glides linearly from freq to glide across the span, so 440 gliding to
            // 220 is 330 halfway; vibrato is a relative 5 Hz wobble, and accumulating phase keeps
            // the sine continuous while the frequency moves.
            float f = frequency + (glide - frequency) * (t / std::max(spanLength, 1e-6f));
            f *= 1 + vibrato * std::sin(2 * Pi * 5 * t);
            phase += 2 * Pi * f / float(rate);
            out[std::size_t(i)] += std::sin(phase) * span.Envelope(t, spanLength);
        }
    }
    else if (s.keyword == "noise")
    {
        std::string colour = s.Text("colour", "white");
        if (colour != "white" && colour != "pink" && colour != "brown")
            s.Fail("colour must be white, pink or brown");
        float lowpass = s.Number("lowpass", 0), highpass = s.Number("highpass", 0);
        // One-pole filters: the low pass smooths, the high pass removes what a second
        // low pass keeps.
        float lowAlpha = lowpass > 0 ? 1 - std::exp(-2 * Pi * lowpass / float(rate)) : 1;
        float highAlpha = highpass > 0 ? 1 - std::exp(-2 * Pi * highpass / float(rate)) : 0;
        float brown = 0, pink = 0, low = 0, highLow = 0;
        float flutter = s.Number("flutter", 0);
        // Seeded with one draw from the shared generator even when flutter is 0.
        Noise slow{std::uint32_t(random())};
        for (int i = span.first; i < end; ++i)
        {
            float t = float(i - span.first) / float(rate);
            float white = unit(random) * 2 - 1;
            float value = white;
            if (colour == "brown")
            {
                // Brown noise is leaky integrated white noise, clamped and scaled up by 3; the
                // pink branch smooths white noise with one pole and adds some raw white noise
                // back.
                brown = std::clamp(brown * 0.998f + white * 0.06f, -1.0f, 1.0f);
                value = brown * 3;
            }
            else if (colour == "pink")
            {
                pink = pink * 0.95f + white * 0.3f;
                value = pink * 1.5f + white * 0.2f;
            }
            low += (value - low) * lowAlpha;
            value = low;
            if (highpass > 0)
            {
                highLow += (value - highLow) * highAlpha;
                value -= highLow;
            }
            float gain = 1;
            if (flutter > 0)
                gain = 1 - flutter + flutter * 2 * slow.Value(t / 8, 0.5f, 64);
            out[std::size_t(i)] += value * gain * span.Envelope(t, spanLength);
        }
    }
    else if (s.keyword == "drops")
    {
        float perSecond = s.Number("rate", 20);
        auto frequency = s.Pair("freq", {2000, 6000});
        float decay = s.Number("ring", 0.01f);
        // Drops arrive at exponentially distributed gaps with a mean of 1/rate seconds (50 ms at
        // the default 20), each at a uniform frequency inside the freq pair.
        std::exponential_distribution<float> gap(perSecond);
        float t = gap(random);
        while (t < spanLength)
        {
            int start = span.first + int(t * float(rate));
            if (start >= end)
                break;
            float f = frequency[0] + (frequency[1] - frequency[0]) * unit(random);
            float strength = 0.3f + 0.7f * unit(random) * unit(random);
            Ping(out, start, f, decay, span.Envelope(t, spanLength) * strength, rate);
            t += gap(random);
        }
    }
    else if (s.keyword == "creak")
    {
        auto pulseRate = s.Pair("freq", {40, 70});
        float body = s.Number("body", 600), ring = s.Number("ring", 0.004f),
              jitter = s.Number("jitter", 0.2f);
        float t = 0;
        while (t < spanLength)
        {
            // The pulse rate moves linearly from the first freq value to the second; each gap is
            // 1/f stretched by up to ±jitter, so at 50 Hz with jitter 0.2 it lies between 16 and
            // 24 ms.
            float f = pulseRate[0] + (pulseRate[1] - pulseRate[0]) * (t / spanLength);
            int start = span.first + int(t * float(rate));
            if (start >= end)
                break;
            float e = span.Envelope(t, spanLength) * (0.6f + 0.4f * unit(random));
            Ping(out, start, body * (0.95f + 0.1f * unit(random)), ring, e, rate);
            // Each pulse rings the body within ±5% and adds an overtone at 2.7 times with half the
            // ring and 0.4 of the level.
            Ping(out, start, body * 2.7f, ring * 0.5f, e * 0.4f, rate);
            t += (1 + jitter * (unit(random) - 0.5f) * 2) / f;
        }
    }
    else if (s.keyword == "chirps")
    {
        float perSecond = s.Number("rate", 1.5f), frequency = s.Number("freq", 4500);
        int pulses = s.Integer("pulses", 3);
        std::exponential_distribution<float> gap(perSecond);
        float t = gap(random);
        while (t < spanLength)
        {
            float e = span.Envelope(t, spanLength) * (0.5f + 0.5f * unit(random));
            // Each chirp is `pulses` bursts of 25 ms, 45 ms apart, each shaped by a half-sine
            // window that starts and ends at zero; the sine restarts at phase 0 in every burst.
            for (int p = 0; p < pulses; ++p)
            {
                int start = span.first + int((t + float(p) * 0.045f) * float(rate));
                int length = int(0.025f * float(rate));
                for (int i = 0; i < length && start + i < end; ++i)
                {
                    float u = float(i) / float(length);
                    out[std::size_t(start + i)] +=
                        e * std::sin(2 * Pi * frequency * float(i) / float(rate)) *
                        std::sin(Pi * u);
                }
            }
            t += gap(random);
        }
    }
    else
        s.Fail("unknown layer \"" + s.keyword + "\"");
}

// Writes the low count bytes of value, least significant first, as RIFF fields are little-endian.
void Append16(std::vector<std::uint8_t>& bytes, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(std::uint8_t(value >> (8 * i)));
}

} // namespace

std::string SoundRecipe::Format(const Recipe& recipe)
{
    const Statement& header = Header(recipe);
    std::string format = header.Text("format", "wav");
    if (format != "wav" && format != "ogg")
        header.Fail("format must be wav or ogg");
    return format;
}

float SoundRecipe::Quality(const Recipe& recipe)
{
    const Statement& header = Header(recipe);
    float quality = header.Number("quality", 0.2f);
    if (quality < -0.1f || quality > 1)
        header.Fail("quality must be -0.1 to 1");
    return quality;
}

SoundRecipe::Samples SoundRecipe::Render(const Recipe& recipe)
{
    recipe.RefuseVariants();
    const Statement& header = Header(recipe);
    Samples samples;
    samples.rate = header.Integer("rate", 44100);
    float length = header.RequiredNumber("length");
    if (samples.rate < 8000 || samples.rate > 48000 || !(length > 0 && length <= 120))
        header.Fail("rate must be 8000 to 48000 and length above 0 (up to 120 seconds)");
    bool loop = header.HasWord("loop");
    // A loop renders extra time past its length, a quarter of it up to 0.5 seconds: length 1
    // renders 1.25 seconds.
    float overlap = loop ? std::min(0.5f, length / 4) : 0;
    std::vector<float> out(std::size_t((length + overlap) * float(samples.rate)), 0.0f);
    std::mt19937 random(std::uint32_t(header.Integer("seed", 1)));
    for (const Statement& s : recipe.statements)
        if (&s != &header)
            Layer(out, s, samples.rate, length + overlap, random);
    std::size_t count = std::size_t(length * float(samples.rate));
    if (loop)
    {
        // The tail beyond the length fades into the start, so the end meets the start.
        std::size_t fade = out.size() - count;
        // At i = 0 the start takes the tail sample out[count], which directly followed the last
        // kept sample, so the seam is continuous; towards i = fade the original start returns.
        for (std::size_t i = 0; i < fade; ++i)
        {
            float t = float(i) / float(fade);
            out[i] = out[i] * t + out[count + i] * (1 - t);
        }
    }
    out.resize(count);
    float largest = 0;
    for (float value : out)
        largest = std::max(largest, std::fabs(value));
    float peak = header.Number("peak", 0.8f);
    // Scaled so the largest magnitude equals peak, 0.8 unless given; a silent buffer stays silent
    // instead of dividing by zero.
    float scale = largest > 0 ? peak / largest : 0;
    for (float& value : out)
        value *= scale;
    samples.values = std::move(out);
    return samples;
}

std::vector<std::uint8_t> SoundRecipe::Wave(const Samples& samples)
{
    // 16-bit mono PCM: 2 bytes per sample, and the RIFF size counts the 36 header bytes after it
    // plus the data.
    std::uint32_t dataBytes = std::uint32_t(samples.values.size() * 2);
    std::vector<std::uint8_t> bytes;
    auto text = [&bytes](const char* four)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(four[i]));
    };
    text("RIFF");
    Append16(bytes, 36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    Append16(bytes, 16, 4);
    Append16(bytes, 1, 2); // PCM
    Append16(bytes, 1, 2); // mono
    Append16(bytes, std::uint32_t(samples.rate), 4);
    Append16(bytes, std::uint32_t(samples.rate) * 2, 4);
    Append16(bytes, 2, 2);
    Append16(bytes, 16, 2);
    text("data");
    Append16(bytes, dataBytes, 4);
    // Samples are clamped to -1..1, scaled by 32767 and rounded, and the signed result is written
    // as its two's-complement bytes: -1 becomes -32767, written as 0x8001.
    for (float value : samples.values)
        Append16(bytes,
                 std::uint32_t(std::uint16_t(
                     std::int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767)))),
                 2);
    return bytes;
}

std::vector<std::uint8_t> SoundRecipe::Vorbis(const Samples& samples, float quality,
                                              const std::vector<std::string>& comments)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // On failure only info has been initialised, so it alone is cleared before throwing.
    if (vorbis_encode_init_vbr(&info, 1, samples.rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        throw RecipeError("the Vorbis encoder refused rate " + std::to_string(samples.rate));
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "nfcontent");
    for (const std::string& line : comments)
        vorbis_comment_add(&comment, line.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::vector<std::uint8_t> bytes;
    auto writePage = [&bytes](const ogg_page& page)
    {
        std::size_t at = bytes.size();
        bytes.resize(at + std::size_t(page.header_len) + std::size_t(page.body_len));
        std::memcpy(bytes.data() + at, page.header, std::size_t(page.header_len));
        std::memcpy(bytes.data() + at + std::size_t(page.header_len), page.body,
                    std::size_t(page.body_len));
    };
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // Flushing forces the three header packets onto their own pages before any audio packet enters
    // the stream.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);

    // Feeds the samples in blocks, then an empty block that ends the stream.
    constexpr std::size_t blockSize = 4096;
    std::size_t position = 0;
    bool ended = false;
    while (!ended)
    {
        // Samples go in 4096 at a time into the single mono channel; a write of 0 tells the
        // encoder the input has ended.
        std::size_t count = std::min(blockSize, samples.values.size() - position);
        if (count == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            std::memcpy(buffer[0], samples.values.data() + position, count * sizeof(float));
            vorbis_analysis_wrote(&dsp, int(count));
            position += count;
        }
        // Each block the analysis yields is encoded and paged out; the loop stops once a page
        // carries end-of-stream or after the round that wrote the empty block.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    writePage(page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        if (count == 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}

void SoundRecipe::Save(const Samples& samples, const std::string& format, float quality,
                       const std::string& path)
{
    // Any format other than "ogg" is written as WAV.
    std::vector<std::uint8_t> bytes = format == "ogg" ? Vorbis(samples, quality) : Wave(samples);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open also leaves the stream failed, so this one test covers opening and writing.
    if (!file)
        throw RecipeError("cannot write " + path);
}

} // namespace NfContent
