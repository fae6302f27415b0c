/*
 * Holds bone tracks of fixed-size frame records and moves them between the XML header and the data
 * file. Read checks the length against the data, then resolves bones and parents by name through
 * FindOrAddBone and copies each bone's records straight from the file. Write emits the header and
 * appends each bone's records in turn, so each DataStart is where its bytes land. SetLength and
 * FindOrAddBone size bones to Length frames, which Read's raw copy relies on.
 */
#include "toolbox/models/Animation.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/models/HeaderValues.h"
#include "toolbox/models/ObjectData.h"

#include <algorithm>
#include <cstring>

namespace Toolbox::Models
{

using Korvane::Debug::Exception;
using Korvane::IO::XmlNode;

namespace
{
constexpr int WriterVersion = 1;
constexpr std::u16string_view NoParent = u"[none]";
} // namespace

void Animation::SetLength(std::uint32_t frames)
{
    length = frames;
    // Growing pads with the rest frame (zero position, identity quaternion with w = 1); shrinking
    // drops the last frames.
    for (Bone& bone : bones)
        bone.frames.resize(frames, Frame{0, 0, 0, 0, 0, 0, 1});
}

std::int32_t Animation::FindBone(std::string_view name) const
{
    for (std::size_t bone = 0; bone < bones.size(); ++bone)
        if (bones[bone].name == name)
            return std::int32_t(bone);
    return -1;
}

std::int32_t Animation::FindOrAddBone(std::string_view name)
{
    std::int32_t found = FindBone(name);
    if (found >= 0)
        return found;
    Bone bone;
    bone.name = name;
    bone.frames.resize(length, Frame{0, 0, 0, 0, 0, 0, 1});
    bones.push_back(std::move(bone));
    return std::int32_t(bones.size() - 1);
}

const Animation::Frame& Animation::GetFrame(std::uint32_t bone, std::uint32_t frame) const
{
    // at() throws std::out_of_range for a bone index past the end. A frame past the end is
    // clamped, so frame 50 of a 40-frame bone gives frame 39.
    const std::vector<Frame>& frames = bones.at(bone).frames;
    if (frames.empty())
        throw new Exception(u"Animation \"" + GetName() + u"\" has no frames.");
    return frames[std::min<std::size_t>(frame, frames.size() - 1)];
}

void Animation::Read(XmlNode& root, const ObjectData& data)
{
    XmlNode& animation = HeaderValues::Child(root, u"Animation");
    XmlNode& range = HeaderValues::Child(animation, u"Range");
    std::uint32_t newLength = HeaderValues::Count(range, u"Length");
    std::uint64_t frameBytes = std::uint64_t(newLength) * FrameBytes;
    // Every bone's frames lie in the data file, so a length the file cannot hold fails
    // here even before the first bone is read.
    data.Take(0, frameBytes, u"Animation frames");

    // State changes only after the length check above has passed.
    bones.clear();
    length = newLength;
    framesPerSecond = HeaderValues::Float(range, u"FramesPerSecond");
    XmlNode* list = animation.FindPath(u"Bones", false);
    // Bones are looked up by name, so a second <Bone> with the same name writes into the first
    // one's entry.
    for (XmlNode* node = list ? list->GetFirstChild() : nullptr; node; node = node->GetNext())
    {
        if (node->GetName() != u"Bone")
            continue;
        std::string name = Korvane::Strings::Narrow(HeaderValues::Text(*node, u"Name"));
        std::uint32_t dataStart = HeaderValues::Count(*node, u"DataStart");
        const std::uint8_t* frames = data.Take(
            dataStart, frameBytes, u"Frames of bone \"" + Korvane::Strings::Widen(name) + u"\"");
        // Indices are kept, not references, because adding the parent below can grow the vector
        // and move the bones.
        std::int32_t bone = FindOrAddBone(name);
        std::u16string parent = HeaderValues::Text(*node, u"Parent");
        // A parent that has not been read yet is added now with rest frames, and it is filled in
        // when its own node comes.
        std::int32_t parentIndex =
            parent == NoParent ? -1 : FindOrAddBone(Korvane::Strings::Narrow(parent));
        bones[std::size_t(bone)].parent = parentIndex;
        if (frameBytes)
            std::memcpy(bones[std::size_t(bone)].frames.data(), frames, frameBytes);
    }
}

void Animation::Write(std::vector<std::uint8_t>& data, XmlNode& root) const
{
    IObject::Write(data, root);
    HeaderValues::Child(root, u"Meta").SetAttribute(u"Type", u"Animation");
    XmlNode& animation = HeaderValues::Child(root, u"Animation");
    HeaderValues::SetInteger(animation, u"Version", WriterVersion);
    XmlNode& range = HeaderValues::Child(animation, u"Range");
    HeaderValues::SetInteger(range, u"Length", length);
    HeaderValues::SetFloat(range, u"FramesPerSecond", framesPerSecond);
    XmlNode& list = HeaderValues::EmptyChild(animation, u"Bones");
    for (const Bone& bone : bones)
    {
        XmlNode* node = list.AddChild(u"Bone");
        node->SetAttribute(u"Name", Korvane::Strings::Widen(bone.name));
        // Parents are stored by name, which Read resolves back to indices.
        node->SetAttribute(u"Parent", bone.parent < 0 ? std::u16string(NoParent)
                                                      : Korvane::Strings::Widen(
                                                            bones[std::size_t(bone.parent)].name));
        // The offset is taken before the append, so it is where this bone's records start when the
        // data is read back.
        HeaderValues::SetInteger(*node, u"DataStart", std::int64_t(data.size()));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(bone.frames.data());
        data.insert(data.end(), bytes, bytes + bone.frames.size() * FrameBytes);
    }
}

} // namespace Toolbox::Models
