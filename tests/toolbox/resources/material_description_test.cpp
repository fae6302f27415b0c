// Material files: merging a material with its imports, import cycles, and the
// transparency modes with their blends.

#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "io/XmlNode.h"
#include "platform/graphics/States.h"
#include "toolbox/entities/base/resources/MaterialDescription.h"

namespace Korvane::Tests
{
namespace
{

using Toolbox::Entities::Base::MaterialDescription;
namespace BlendFactor = Graphical::BlendFactor;

// Each test writes its material files into the scratch folder and reads them back through `files`,
// so material paths are relative to that folder.
class MaterialDescriptionTest : public ScratchFolder
{
protected:
    // Read first merges the named material with its imports into one XML root. Interpret then
    // turns that root into a description, using `path` only to name the material in error
    // messages.
    MaterialDescription Describe(std::u16string_view path)
    {
        auto root = MaterialDescription::Read(files, path);
        return MaterialDescription::Interpret(*root, path);
    }

    // Every material file gets the XML declaration prepended, so tests pass only the element text.
    static void WriteMaterial(const std::string& path, const std::string& text)
    {
        WriteHostFile(path, "<?xml version=\"1.0\"?>\n" + text);
    }

    Core::VirtualFileMan files;
};

// glass imports base, then tinted, and base in turn imports shared/common. Import paths resolve
// against the importing file's folder, so "shared/common" means mats/shared/common.nfmat.
TEST_F(MaterialDescriptionTest, OwnFileAndImportsCombineWithOwnFileWinning)
{
    WriteMaterial("mats/glass.nfmat",
                  R"(<M><Import><File path="base"/><File path="tinted"/></Import>
        <Shading transparent="true"/><Textures albedo="glass.png"/></M>)");
    WriteMaterial("mats/base.nfmat", R"(<M><Import><File path="shared/common"/></Import>
        <Shading transparent="false" mode="additive"/><Textures albedo="base.png"/></M>)");
    WriteMaterial("mats/tinted.nfmat", R"(<M><Shading mode="multiply"/></M>)");
    WriteMaterial("mats/shared/common.nfmat", R"(<M><Shading mode="normal" extra="1"/></M>)");

    // The path is given without ".nfmat"; the extension is appended when the file is looked up.
    auto root = MaterialDescription::Read(files, u"mats/glass");
    // The import's import is merged last; its attribute nobody else set survives.
    EXPECT_EQ(Utf8(*root->Find(u"Shading")->GetAttribute(u"extra")), "1");
    MaterialDescription description = MaterialDescription::Interpret(*root, u"mats/glass");
    EXPECT_EQ(Utf8(description.albedo), "glass.png");
    // glass's own transparent="true" overrides base's "false".
    EXPECT_TRUE(description.transparent);
    EXPECT_EQ(description.blendOperation, 1u);
    EXPECT_EQ(description.sourceBlend, BlendFactor::SourceAlpha);
    // glass sets no mode itself. base's "additive" wins over both tinted's "multiply" and common's
    // "normal", because base is listed first and common is merged after tinted.
    EXPECT_EQ(description.destinationBlend, BlendFactor::One); // "additive" from the first import
}

// The merge has to take the first element as the root rather than the first node. Otherwise the
// leading XML comment would stand in for `<M>`, and neither the import nor the albedo would be
// found.
TEST_F(MaterialDescriptionTest, CommentsBeforeTheRootElementAreNotTheMaterial)
{
    WriteMaterial("lamp.nfmat", "<!-- the shade -->\n<M><Import><File path=\"glow\"/></Import>"
                                "<Textures albedo=\"shade.png\"/></M>");
    WriteMaterial("glow.nfmat", "<!-- shared by lights -->\n<M><Shading mode=\"additive\"/></M>");
    auto root = MaterialDescription::Read(files, u"lamp");
    const IO::XmlNode* shading = root->Find(u"Shading");
    ASSERT_NE(shading, nullptr) << "the import is merged";
    EXPECT_EQ(Utf8(*shading->GetAttribute(u"mode")), "additive");
    EXPECT_EQ(Utf8(MaterialDescription::Interpret(*root, u"lamp").albedo), "shade.png");
}

// a imports itself and b, and b imports a and itself spelled "./b". Reading has to terminate, and
// the result still combines a's albedo with b's transparency.
TEST_F(MaterialDescriptionTest, ImportCyclesEnd)
{
    WriteMaterial(
        "a.nfmat",
        R"(<M><Import><File path="b"/><File path="a"/></Import><Textures albedo="a.png"/></M>)");
    WriteMaterial(
        "b.nfmat",
        R"(<M><Import><File path="a"/><File path="./b"/></Import><Shading transparent="true"/></M>)");
    MaterialDescription description = Describe(u"a");
    EXPECT_EQ(Utf8(description.albedo), "a.png");
    EXPECT_TRUE(description.transparent);
}

// The blend factors are only compared for transparent cases; for the others they are left
// unchecked.
TEST_F(MaterialDescriptionTest, TransparencyModes)
{
    struct Case
    {
        const char* shading;
        bool transparent;
        std::uint32_t source, destination;
    };
    const Case cases[] = {
        {R"(<Shading transparent="true"/>)", true, BlendFactor::SourceAlpha,
         BlendFactor::InverseSourceAlpha},
        {R"(<Shading transparent="true" mode="normal"/>)", true, BlendFactor::SourceAlpha,
         BlendFactor::InverseSourceAlpha},
        {R"(<Shading transparent="true" mode="additive"/>)", true, BlendFactor::SourceAlpha,
         BlendFactor::One},
        {R"(<Shading transparent="true" mode="multiply"/>)", true, BlendFactor::Zero,
         BlendFactor::SourceColour},
        {R"(<Shading transparent="TRUE" mode="bogus"/>)", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.shading);
        // The same m.nfmat is rewritten for each case, and each Describe must read the new text
        // rather than an earlier result.
        WriteMaterial("m.nfmat",
                      std::string("<M>") + test.shading + R"(<Textures albedo="t.png"/></M>)");
        MaterialDescription description = Describe(u"m");
        EXPECT_EQ(description.transparent, test.transparent);
        if (test.transparent)
        {
            EXPECT_EQ(description.sourceBlend, test.source);
            EXPECT_EQ(description.destinationBlend, test.destination);
        }
    }
}

// An empty albedo attribute is rejected just like a missing one. A missing import is reported with
// its resolved file name but under the requested material's name.
TEST_F(MaterialDescriptionTest, Failures)
{
    WriteMaterial("mats/plain.nfmat", R"(<M><Shading transparent="true"/></M>)");
    WriteMaterial("mats/empty.nfmat", R"(<M><Textures albedo=""/></M>)");
    WriteMaterial(
        "mats/odd.nfmat",
        R"(<M><Shading transparent="true" mode="screen"/><Textures albedo="t.png"/></M>)");
    WriteMaterial("mats/orphan.nfmat", R"(<M><Import><File path="gone"/></Import></M>)");
    struct Case
    {
        std::u16string path;
        std::u16string message;
    };
    const Case cases[] = {
        {u"mats/plain", u"Material \u00ABmats/plain\u00BB has no albedo."},
        {u"mats/empty", u"Material \u00ABmats/empty\u00BB has no albedo."},
        {u"mats/odd",
         u"Material \u00ABmats/odd\u00BB has unknown transparency type \u00ABscreen\u00BB."},
        {u"mats/missing", u"File \u00ABmats/missing.nfmat\u00BB was not found for loading of "
                          u"material \u00ABmats/missing\u00BB."},
        {u"mats/orphan", u"File \u00ABmats/gone.nfmat\u00BB was not found for loading of material "
                         u"\u00ABmats/orphan\u00BB."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(Utf8(test.path));
        // ExpectThrows checks that the thrown Debug::Exception carries exactly `message`.
        ExpectThrows<Debug::Exception>([&] { Describe(test.path); }, test.message);
    }
}

} // namespace
} // namespace Korvane::Tests
