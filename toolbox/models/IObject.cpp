/*
 * Saves an object as a header document plus a data file. Save drives the virtual Write, which
 * derived classes extend, and the base Write and Read deal only with the Meta name.
 */
#include "toolbox/models/IObject.h"

#include "io/IFile.h"
#include "io/TextWriter.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "toolbox/models/HeaderValues.h"

#include <memory>

namespace Toolbox::Models
{

using Korvane::IO::OpenFlags;

void IObject::Save(Korvane::Core::VirtualFileMan& files, std::u16string_view path) const
{
    constexpr std::u16string_view headerExtension = u".nfobj";
    std::u16string base(path);
    // Both "model.nfobj" and "model" become the base "model", which gives model.nfobj and
    // model.nfdat.
    if (base.size() >= headerExtension.size() &&
        std::u16string_view(base).substr(base.size() - headerExtension.size()) == headerExtension)
        base.resize(base.size() - headerExtension.size());
    std::u16string headerPath = base + u".nfobj";
    std::u16string dataPath = base + u".nfdat";

    std::unique_ptr<Korvane::IO::XmlDocument> document;
    if (files.Exists(headerPath))
    {
        auto header = files.Open(headerPath, OpenFlags::Read);
        document = std::make_unique<Korvane::IO::XmlDocument>(*header);
    }
    else
        document = std::make_unique<Korvane::IO::XmlDocument>(u"Data");

    std::vector<std::uint8_t> data;
    // Write runs before either file is opened for truncation, so an exception from it leaves the
    // files on disk untouched.
    Write(data, *document->GetRoot());

    {
        auto header =
            files.Open(headerPath, OpenFlags::Write | OpenFlags::Create | OpenFlags::Truncate);
        Korvane::IO::TextWriter writer(*header);
        document->Save(writer);
        writer.Flush();
        header->Flush();
    }
    auto dataFile =
        files.Open(dataPath, OpenFlags::Write | OpenFlags::Create | OpenFlags::Truncate);
    // An empty data file is still created, because loading requires it to exist.
    if (!data.empty())
        dataFile->Write(data.data(), std::uint32_t(data.size()));
    dataFile->Flush();
}

void IObject::Write(std::vector<std::uint8_t>&, Korvane::IO::XmlNode& root) const
{
    // Meta is created when absent; the Type attribute is left to derived writers.
    HeaderValues::Child(root, u"Meta").SetAttribute(u"Name", name);
}

void IObject::Read(Korvane::IO::XmlNode&, const ObjectData&) {}

} // namespace Toolbox::Models
