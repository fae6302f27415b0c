#pragma once
// A shader object as the developers' model viewer stores it: compiled vertex and pixel
// programs (raw bytes in the data file), named versions and switches that refer to them
// by id, and composed pairs. The game does not run these programs; the object is read
// so that tools and the shader resource can inspect it.

#include "toolbox/models/IObject.h"

namespace Toolbox::Models
{

class FragmentShader : public IObject
{
public:
    struct Version
    {
        std::u16string id;
        std::u16string vertexShader;
        std::u16string pixelShader;
    };
    struct Switch
    {
        std::u16string id;
        std::u16string name;
        std::u16string vertexShader;
        std::u16string pixelShader;
    };
    struct StoredProgram
    {
        std::u16string id;
        std::u16string shaderType; // "VertexShader" or "PixelShader"
        std::vector<std::uint8_t> bytes;
    };

    void Write(std::vector<std::uint8_t>& data, Korvane::IO::XmlNode& root) const override;
    void Read(Korvane::IO::XmlNode& root, const ObjectData& data) override;

    // Makes the version with this id the selected one.
    void SelectVersion(std::u16string_view id);

    std::vector<Version>& GetVersions() { return versions; }
    const std::vector<Version>& GetVersions() const { return versions; }
    std::vector<Switch>& GetSwitches() { return switches; }
    const std::vector<Switch>& GetSwitches() const { return switches; }
    std::vector<StoredProgram>& GetStoredPrograms() { return programs; }
    const std::vector<StoredProgram>& GetStoredPrograms() const { return programs; }
    std::vector<Version>& GetComposedShaders() { return composed; }
    const std::vector<Version>& GetComposedShaders() const { return composed; }
    std::int32_t GetSelectedVersion() const { return selected; }

private:
    std::vector<Version> versions;
    std::vector<Switch> switches;
    std::vector<StoredProgram> programs;
    std::vector<Version> composed;
    std::int32_t selected = -1;
};

} // namespace Toolbox::Models
