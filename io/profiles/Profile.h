#pragma once
// The profile manager: everything the program remembers between runs. One XML file per
// user ("<name>.user") and one file of settings shared by all users (".common") live in
// the profile folder. Extensions each own one group of values and convert it to and
// from a KeyValues subtree; selecting a profile resets every extension and loads its
// values from the file, saving writes all extensions at once.
//
// Files are replaced, never overwritten in place: a new file is written beside the old
// one, put on the disk, and renamed over it (the folder is then put on the disk too), so
// a failure or a kill while saving leaves either the old profile or the new one, whole. A profile or common file that cannot be read is reported, renamed
// aside ("<file>.damaged") and replaced by defaults, so a damaged file never stops the
// program and nothing is lost.
//
// Profile operations run on one thread at a time (the startup task, menu callbacks);
// the manager has no lock of its own. Each extension has a lock for callers that change
// several of its values together.

#include "core/threading/CriticalSection.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::IO
{
class XmlDocument;
}

namespace Korvane::Core
{

class VirtualFileMan;

class Profile
{
public:
    class Extension
    {
    public:
        virtual ~Extension() = default;
        // A new tree with the extension's values.
        virtual std::unique_ptr<Collections::KeyValues> Save() = 0;
        // Reads the values, storing defaults into `values` for missing keys.
        virtual void Load(Collections::KeyValues& values) = 0;
        virtual void Reset() = 0;
        virtual void Lock() { lock.Enter(); }
        virtual void Unlock() { lock.Leave(); }

        const std::string& GetName() const { return name; }

    protected:
        Threads::CriticalSection lock;

    private:
        friend class Profile;
        std::string name;
    };

    static constexpr std::u16string_view DefaultProfile = u"[default]";
    static constexpr std::u16string_view UnknownProfile = u"Unknown Profile";

    explicit Profile(VirtualFileMan& files);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Reads the "Profiles" settings node: creates the folder ("Directory", default
    // "./user"), reads the common file and collects the profile names. A folder that
    // cannot be made or written (read-only, or a file in its place) is an error naming it.
    void Init(Collections::KeyValues& profilesSettings);

    // Names the extension, resets it and appends it to the registry.
    Extension* RegisterExtension(std::string_view name, std::unique_ptr<Extension> extension);
    Extension* FindExtension(std::string_view name) const;

    // Resets every extension and loads the named profile; a profile without a file
    // starts from "[default]". Nothing is written. Raises a PathException for a name that
    // is no valid file name.
    void Select(std::u16string_view name);
    void Save();
    void SaveCommon();
    // Forgets the current profile's name and deletes its file.
    void DeleteCurrent();
    // Saves the current profile under the new name, then deletes the old file.
    void Rename(std::u16string_view newName);

    const std::vector<std::u16string>& Names() const { return names; }
    const std::u16string& DisplayName() const { return displayName; }
    // Empty until a profile is selected.
    const std::u16string& FileName() const { return fileName; }
    const std::u16string& Folder() const { return folder; }
    Collections::KeyValues& CommonSettings() { return *commonSettings; }
    Collections::KeyValues& Internal();

    // Damaged files found so far, each with the text of the failure; taken by whoever
    // shows them.
    std::vector<std::u16string> TakeProblems();

private:
    std::u16string PathOf(std::u16string_view name) const;
    // "The folder for user profiles «folder» cannot be written: <reason>."
    std::u16string NotWritable(std::u16string_view reason) const;
    // Reads a profile-format file; a damaged one is reported, renamed aside, and gives null.
    std::unique_ptr<IO::XmlDocument> ReadDocument(const std::u16string& path);
    void WriteDocument(const std::u16string& path, const IO::XmlDocument& document);
    void AddName(std::u16string_view name);
    void RemoveName(std::u16string_view name);

    VirtualFileMan& files;
    std::vector<std::unique_ptr<Extension>> extensions;
    std::u16string folder = u"./user";
    std::u16string displayName{UnknownProfile};
    std::u16string fileName;
    std::vector<std::u16string> names;
    std::unique_ptr<Collections::KeyValues> commonSettings;
    std::vector<std::u16string> problems;
};

} // namespace Korvane::Core
