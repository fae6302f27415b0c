/*
 * Turns a voice recipe's "voices" statement and a thoughts XML file into spoken Ogg Vorbis lines.
 * Lines loads the optional dictionary files into one flat key map, then takes from each Thought
 * its first Sound and yields a path below the game folder and the text to speak. Build keeps lines
 * whose file already carries the matching fingerprint and hands the rest to worker threads. For
 * each line, Speak writes the text to a scratch file, runs flite or espeak-ng into a scratch WAVE
 * file, and reads it back as mono samples, raised in level and faded at both ends. The samples are
 * then encoded to Vorbis with the fingerprint among the comments.
 */
#include "VoiceRecipe.h"

#include "Recipe.h"
#include "SoundRecipe.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "io/PhysFile.h"
#include "io/XmlAttribute.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so the speaker inherits this tool's environment, PATH included.
extern char** environ;

namespace NfContent
{

namespace fs = std::filesystem;

namespace
{

// The header must be the first statement: any statement before a "voices" one is handed to Fail,
// and a recipe with no statements throws RecipeError.
const Statement& Header(const Recipe& recipe)
{
    for (const Statement& s : recipe.statements)
        if (s.keyword == "voices")
            return s;
        else
            s.Fail("unknown statement \"" + s.keyword + "\"");
    throw RecipeError(recipe.path + ": a voice recipe begins with \"voices\"");
}

// The trailing slash lets the result be put straight in front of recipe-relative paths, e.g.
// "voices/aurel.recipe" gives "voices/"; a bare file name gives an empty prefix, so paths resolve
// against the working folder.
std::string FolderOf(const std::string& path)
{
    std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? std::string() : folder + "/";
}

// The engine's exceptions are thrown as pointers; the tool reports them as recipe errors.
std::unique_ptr<Korvane::IO::XmlDocument> ReadXml(const std::string& path)
{
    try
    {
        Korvane::IO::PhysFile file(nullptr, Korvane::Strings::FromUtf8(path),
                                   Korvane::IO::OpenFlags::Read);
        return std::make_unique<Korvane::IO::XmlDocument>(file);
    }
    catch (Korvane::Debug::Exception* thrown)
    {
        // Owning the pointer deletes the engine exception when the handler is left, after its
        // message has been copied into the RecipeError.
        std::unique_ptr<Korvane::Debug::Exception> owned(thrown);
        throw RecipeError("cannot read " + path + ": " +
                          Korvane::Strings::ToUtf8(thrown->GetMessage()));
    }
}

std::string Attribute(const Korvane::IO::XmlNode& node, std::u16string_view name)
{
    // A missing attribute reads as an empty string, which Lines treats as a Sound with nothing to
    // say.
    const std::u16string* value = node.GetAttribute(name);
    return value ? Korvane::Strings::ToUtf8(*value) : std::string();
}

bool Named(const Korvane::IO::XmlNode& node, std::u16string_view name)
{
    // Nodes with a text view never count as named elements, so text between elements never matches
    // a name.
    return !node.GetTextView() && node.GetName().View() == name;
}

// Entries of a dictionary file: "Folder" elements add their name and "/" to the keys of
// what they hold; every other element is one entry, its "name" and "value".
void ReadEntries(const Korvane::IO::XmlNode& parent, const std::string& prefix,
                 std::map<std::string, std::string>& entries)
{
    for (const auto* node = parent.GetFirstChild(); node; node = node->GetNext())
    {
        // Text between elements is skipped, so only element nodes become entries or folders.
        if (node->GetTextView())
            continue;
        // A Folder name="Kitchen" holding an entry name="Door" gives the key "Kitchen/Door".
        // Because emplace keeps the first value, a key repeated within a file or across dictionary
        // files keeps its earliest value.
        if (Named(*node, u"Folder"))
            ReadEntries(*node, prefix + Attribute(*node, u"name") + "/", entries);
        else
            entries.emplace(prefix + Attribute(*node, u"name"), Attribute(*node, u"value"));
    }
}

// The subtitle without its "[name: value]" settings.
std::string Spoken(const std::string& subtitle)
{
    std::string text;
    for (std::size_t i = 0; i < subtitle.size(); ++i)
    {
        // Each bracketed setting is dropped whole: "Hello [timeout: 3] there" becomes "Hello
        // there", keeping both spaces. An unclosed "[" drops the rest of the subtitle.
        if (subtitle[i] == '[')
        {
            std::size_t end = subtitle.find(']', i);
            if (end == std::string::npos)
                break;
            i = end;
            continue;
        }
        text += subtitle[i];
    }
    // Only the ends are trimmed. A subtitle made only of settings or whitespace gives an empty
    // string, which Lines rejects.
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A game path such as "./data/kitchen/voice/Line.ogg" as a path below the game folder;
// refuses anything that would leave "data".
std::string GameFile(const Statement& header, const std::string& path)
{
    // 12 characters is the shortest accepted path: "./data/" (7) plus a one-letter name and ".ogg"
    // (5), as in "./data/a.ogg".
    if (path.rfind("./data/", 0) != 0 || path.size() < 12 ||
        path.compare(path.size() - 4, 4, ".ogg") != 0)
        header.Fail("a voice line's file must lie below ./data/ and end in .ogg: " + path);
    // Dropping "./" leaves "data/...", which Build joins to the game folder.
    std::string relative = path.substr(2);
    // Every component is checked, so "./data/../x.ogg" is refused even though its prefix and
    // extension pass.
    for (const auto& part : fs::path(relative))
        if (part == ".." || part == ".")
            header.Fail("a voice line's file must not step out of its folder: " + path);
    return relative;
}

// Looks for an executable named `program` in each PATH folder, using "/usr/bin:/bin" when PATH is
// unset. Empty entries are skipped.
bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The "<=" still visits the empty entry after a trailing ':'. Once the last folder is done,
    // start becomes size + 1 and the loop ends.
    while (start <= folders.size())
    {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs a program with its arguments as they are (no shell) and waits for it.
void Run(const std::vector<std::string>& arguments)
{
    // The pointers borrow from `arguments`, which outlive the spawn. The vector ends with the null
    // entry that argv needs.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The speaker's chatter stays out of the build's output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno,
    // hence strerror(started).
    int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        throw RecipeError("cannot start " + arguments[0] + ": " + std::strerror(started));
    int status = 0;
    // The wait is repeated when a signal interrupts it; any other failure loses the child's
    // status.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw RecipeError("lost " + arguments[0] + ": " + std::strerror(errno));
    // Both death by a signal and a nonzero exit count as failure. Only standard output was
    // silenced, so the speaker's error messages still reach stderr.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw RecipeError(arguments[0] + " failed");
}

// Reads `count` bytes at `at` as a little-endian value, shifting in from the highest byte down:
// bytes 0x10 0x27 give 0x2710, which is 10000. The caller keeps at + count within the vector.
std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + std::size_t(i)];
    return value;
}

// A 16-bit PCM WAVE file, its channels mixed to one.
SoundRecipe::Samples ReadWave(const std::string& path)
{
    // A missing or unreadable file yields no bytes, which the RIFF check below rejects.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw RecipeError("the speaker wrote no WAVE file");
    int channels = 0, bits = 0;
    SoundRecipe::Samples samples;
    // Walks the RIFF chunks. Each has a 4-byte id, a 4-byte little-endian size and a body padded
    // to an even length; the loop stops when no full chunk header remains.
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        std::uint32_t size = Little(bytes, at + 4, 4);
        std::size_t body = at + 8;
        // The end is clamped so a truncated chunk is read only as far as the file goes.
        std::size_t end = std::min(bytes.size(), body + size);
        // "fmt " must come before "data", since the data branch depends on the channels and bits
        // set here. The body must hold the 16 bytes read below.
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && end - body >= 16)
        {
            // Format tag 1 is uncompressed PCM in the WAVE format.
            if (Little(bytes, body, 2) != 1)
                throw RecipeError("the speaker's WAVE file is not PCM");
            channels = int(Little(bytes, body + 2, 2));
            samples.rate = int(Little(bytes, body + 4, 4));
            bits = int(Little(bytes, body + 14, 2));
        }
        else if (std::memcmp(bytes.data() + at, "data", 4) == 0)
        {
            if (channels < 1 || bits != 16)
                throw RecipeError("the speaker's WAVE file is not 16-bit PCM");
            // A frame holds one 2-byte sample per channel, so a stereo frame is 4 bytes. A
            // trailing partial frame is ignored.
            std::size_t frame = std::size_t(channels) * 2;
            for (std::size_t i = body; i + frame <= end; i += frame)
            {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += float(std::int16_t(Little(bytes, i + std::size_t(c) * 2, 2))) / 32768;
                samples.values.push_back(sum / float(channels));
            }
        }
        // Skips the body and its pad byte; e.g. a chunk of size 7 at 12 moves `at` to 12 + 8 + 7 +
        // 1 = 28.
        at = body + size + (size & 1);
    }
    if (samples.values.empty() || samples.rate <= 0)
        throw RecipeError("the speaker wrote no sound");
    return samples;
}

// Raised to a common loudness, with short fades so no line starts or ends in a click.
void Finish(SoundRecipe::Samples& samples)
{
    // The peak is raised to 0.85, e.g. a peak of 0.5 gives a gain of 1.7. A silent line keeps a
    // gain of 1.
    float peak = 0;
    for (float value : samples.values)
        peak = std::max(peak, std::fabs(value));
    float gain = peak > 0 ? 0.85f / peak : 1;
    // The fades last a hundredth of a second (160 samples at 16000 Hz), capped at half the line.
    // With fewer than two samples or a rate below 100 the fade is 0 and no sample is faded.
    std::size_t fade = std::min(samples.values.size() / 2, std::size_t(samples.rate / 100));
    for (std::size_t i = 0; i < samples.values.size(); ++i)
    {
        float envelope = 1;
        // The envelope rises from 0 at the first sample and falls to exactly 0 at the last.
        if (i < fade)
            envelope = float(i) / float(fade);
        else if (samples.values.size() - i <= fade)
            envelope = float(samples.values.size() - i - 1) / float(fade);
        samples.values[i] *= gain * envelope;
    }
}

// A file of the scratch folder that is removed again when it goes.
struct ScratchFile
{
    std::string path;
    explicit ScratchFile(const std::string& suffix)
    {
        // mkstemps replaces the six X's while keeping the suffix, and creates the file so no other
        // process can claim the same name.
        std::string pattern = (fs::temp_directory_path() / ("nfcontent-voice-XXXXXX" + suffix)).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        int descriptor = mkstemps(name.data(), int(suffix.size()));
        if (descriptor < 0)
            throw RecipeError("cannot make a scratch file: " + std::string(std::strerror(errno)));
        // Only the name is kept: the file is reopened by path, by this tool for the text and by
        // the speaker for the WAVE output.
        close(descriptor);
        path = name.data();
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing; a file that cannot be
        // removed is left behind.
        fs::remove(path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
};

// "%g" gives the short form, 1.15f as "1.15" and 0 as "0". The same text goes on the speaker's
// command line and into Fingerprint.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

SoundRecipe::Samples Speak(const Statement& header, const std::string& speaker,
                           const std::string& text)
{
    ScratchFile textFile(".txt"), waveFile(".wav");
    std::ofstream(textFile.path, std::ios::binary | std::ios::trunc) << text << "\n";
    // These defaults repeat those in Fingerprint, so a file's fingerprint names the settings it
    // was spoken with.
    float stretch = header.Number("stretch", 1.15f), pitch = header.Number("pitch", 0);
    if (speaker == "flite")
    {
        // Both files are passed by path: -f reads the text and -o writes the WAVE file.
        std::vector<std::string> arguments{"flite", "-voice", header.Text("voice", "rms"),
                                           "--setf", "duration_stretch=" + Number(stretch)};
        // pitch= is passed only when positive; at 0 flite uses its voice's own pitch.
        if (pitch > 0)
            arguments.insert(arguments.end(), {"--setf", "int_f0_target_mean=" + Number(pitch)});
        arguments.insert(arguments.end(), {"-f", textFile.path, "-o", waveFile.path});
        Run(arguments);
    }
    else
    {
        // espeak-ng speaks 175 words a minute unless told; a slower, lower man's voice.
        Run({"espeak-ng", "-v", "en+m3", "-s", std::to_string(int(175 / std::max(stretch, 0.5f))),
             "-p", "30", "-f", textFile.path, "-w", waveFile.path});
    }
    // Both speakers' output goes through the same WAVE reader and level pass, so lines match
    // whichever program spoke them.
    SoundRecipe::Samples samples = ReadWave(waveFile.path);
    Finish(samples);
    return samples;
}

bool CarriesFingerprint(const fs::path& file, const std::string& fingerprint)
{
    // A missing file carries no fingerprint, so its line is spoken.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // The comments sit in the stream's second page, well within its first kilobytes.
    std::string start(8192, '\0');
    in.read(start.data(), std::streamsize(start.size()));
    start.resize(std::size_t(in.gcount()));
    // Matches "NFVOICE=" followed by the 16 hex digits anywhere in the first 8192 bytes.
    return start.find("NFVOICE=" + fingerprint) != std::string::npos;
}

} // namespace

std::vector<VoiceRecipe::Line> VoiceRecipe::Lines(const Recipe& recipe)
{
    recipe.RefuseVariants();
    const Statement& header = Header(recipe);
    std::string folder = FolderOf(recipe.path);
    std::map<std::string, std::string> dictionary;
    // Each dictionary path is relative to the recipe's folder. Files are read in the listed order,
    // so with emplace the earliest file wins on a repeated key.
    for (const std::string& path : header.List("dictionary"))
    {
        auto document = ReadXml(folder + path);
        // A document without a root element adds no entries.
        if (document->GetRootElement())
            ReadEntries(*document->GetRootElement(), {}, dictionary);
    }
    std::string thoughtsPath = folder + header.RequiredText("thoughts");
    auto thoughts = ReadXml(thoughtsPath);
    const Korvane::IO::XmlNode* root = thoughts->GetRootElement();
    if (!root || !Named(*root, u"Thoughts"))
        throw RecipeError(thoughtsPath + ": the root element must be \"Thoughts\"");
    std::vector<Line> lines;
    for (const auto* thought = root->GetFirstChild(); thought; thought = thought->GetNext())
    {
        // Children other than Thought elements, text included, are skipped.
        if (!Named(*thought, u"Thought"))
            continue;
        for (const auto* sound = thought->GetFirstChild(); sound; sound = sound->GetNext())
        {
            if (!Named(*sound, u"Sound"))
                continue;
            std::string file = Attribute(*sound, u"file"), subtitle = Attribute(*sound, u"subtitle");
            // Only the first Sound of a thought counts: if it lacks a file or a subtitle the
            // thought has no line, and later Sounds are never looked at.
            if (file.empty() || subtitle.empty())
                break;
            // A subtitle such as "#Kitchen/Door" is replaced by the dictionary value under
            // "Kitchen/Door". The value is then stripped of settings like any other subtitle.
            if (subtitle[0] == '#')
            {
                auto entry = dictionary.find(subtitle.substr(1));
                if (entry == dictionary.end())
                    header.Fail("the dictionary has no \"" + subtitle.substr(1) + "\" for " + file);
                subtitle = entry->second;
            }
            std::string text = Spoken(subtitle);
            if (text.empty())
                header.Fail("nothing to say for " + file);
            // The path is checked only after the text is known, so a missing dictionary key is
            // reported before a bad path.
            lines.push_back({GameFile(header, file), text});
            break;
        }
    }
    // Compares every pair of checked paths, so two thoughts naming "./data/a.ogg" are refused
    // rather than overwriting one file.
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (lines[i].file == lines[j].file)
                header.Fail("two thoughts share the voice file " + lines[i].file);
    return lines;
}

std::string VoiceRecipe::Speaker()
{
    // flite is preferred even when espeak-ng is also installed.
    if (OnPath("flite"))
        return "flite";
    if (OnPath("espeak-ng"))
        return "espeak-ng";
    return {};
}

std::string VoiceRecipe::Fingerprint(const Recipe& recipe, const std::string& speaker,
                                     const std::string& text)
{
    const Statement& header = Header(recipe);
    // Quality is part of the fingerprint, though Speak ignores it, because it changes the encoded
    // file. The voice and pitch values enter even when espeak-ng, which ignores them, is the
    // speaker.
    std::string settings = speaker + "|" + header.Text("voice", "rms") + "|" +
                           Number(header.Number("stretch", 1.15f)) + "|" +
                           Number(header.Number("pitch", 0)) + "|" +
                           Number(header.Number("quality", 0.4f)) + "|" + text;
    // 64-bit FNV-1a: XOR in each byte, then multiply by the FNV prime.
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : settings)
        hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    // Sixteen zero-padded lowercase hex digits, the same text CarriesFingerprint searches for.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::vector<std::string> VoiceRecipe::Build(const Recipe& recipe, const std::string& gameFolder)
{
    const Statement& header = Header(recipe);
    float quality = header.Number("quality", 0.4f);
    // Written as a negated range so that a NaN quality also fails.
    if (!(quality >= -0.1f && quality <= 1))
        header.Fail("quality must lie between -0.1 and 1");
    std::vector<Line> lines = Lines(recipe);
    std::string speaker = Speaker();
    std::vector<std::string> written;
    // The lines that must be spoken (again), with the fingerprint each will carry.
    std::vector<std::pair<const Line*, std::string>> pending;
    for (const Line& line : lines)
    {
        fs::path target = fs::path(gameFolder) / line.file;
        // Every line's file is reported, whether it is spoken now, kept as it is, or was spoken on
        // an earlier run.
        written.push_back(line.file);
        // With no speaker, a line whose file exists is kept without any check of its fingerprint.
        if (speaker.empty())
        {
            // Without a speaker an existing line is kept; a missing one cannot be made.
            if (fs::exists(target))
                continue;
            header.Fail("neither flite nor espeak-ng is installed (tools/install-deps)");
        }
        std::string fingerprint = Fingerprint(recipe, speaker, line.text);
        // The pointer refers into `lines`, which is not changed again before the workers are
        // joined.
        if (!CarriesFingerprint(target, fingerprint))
            pending.emplace_back(&line, std::move(fingerprint));
    }

    // Speaking and encoding are independent per line: one worker per core takes the
    // next line until none is left. The first failure stops the others from taking more
    // and is reported once they have finished.
    std::atomic<std::size_t> next{0};
    // Checked before each new line, so after a failure each worker finishes only the line it
    // holds.
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;
    auto work = [&]
    {
        try
        {
            // next++ hands each index to exactly one worker. A worker stops once the index passes
            // the end or any worker has failed.
            for (std::size_t index = next++; index < pending.size() && !failed; index = next++)
            {
                const auto& [line, fingerprint] = pending[index];
                fs::path target = fs::path(gameFolder) / line->file;
                // Made here because the target's folder under data may not exist yet.
                fs::create_directories(target.parent_path());
                SoundRecipe::Samples samples = Speak(header, speaker, line->text);
                std::vector<std::uint8_t> bytes = SoundRecipe::Vorbis(
                    samples, quality, {"NFVOICE=" + fingerprint, "SPEAKER=" + speaker});
                // The target is opened only after speaking and encoding succeed, so a failure
                // before this point leaves the old file untouched.
                std::ofstream out(target, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                if (!out)
                    throw RecipeError("cannot write " + target.string());
            }
        }
        catch (...)
        {
            // Only the first exception is kept; later ones just set `failed` again.
            std::lock_guard<std::mutex> guard(errorLock);
            if (!error)
                error = std::current_exception();
            failed = true;
        }
    };
    // E.g. 3 pending lines on 8 cores give 3 workers. hardware_concurrency may report 0, hence the
    // floor of 1.
    std::size_t workers = std::min<std::size_t>(pending.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    // The calling thread is itself the first worker, so only workers - 1 threads are started.
    for (std::size_t i = 1; i < workers; ++i)
        threads.emplace_back(work);
    // With nothing pending no worker runs at all.
    if (workers > 0)
        work();
    for (std::thread& thread : threads)
        thread.join();
    // Rethrown only after every thread has joined, so no worker still uses this frame's locals.
    if (error)
        std::rethrow_exception(error);
    return written;
}

} // namespace NfContent
