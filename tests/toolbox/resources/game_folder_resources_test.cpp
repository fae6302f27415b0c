// The game folder the content build wrote, loaded the way the game loads it: every
// material (with its textures), every texture and every model object goes through the
// resource manager on a real device and reaches the loaded state.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "tests/toolbox/resources/GameFolderFiles.h"
#include "tests/toolbox/resources/ResourceTestSupport.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/Helpers.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/RenderableModel.h"
#include "toolbox/entities/base/resources/RiggedModelRef.h"
#include "toolbox/entities/base/resources/Texture.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/Helpers.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Korvane::Tests
{
namespace
{

namespace fs = std::filesystem;
using Toolbox::Entities::Base::IResource;

class GameFolderResources : public ResourceManTest
{
protected:
    void SetUp() override
    {
        ResourceManTest::SetUp();
        ASSERT_TRUE(fs::is_directory(game / "data")) << "the content build has not run";
        // Files are opened relative to the working folder, as the game runs from its own.
        fs::current_path(game);
    }

    static std::vector<std::string> Files(std::initializer_list<const char*> extensions)
    {
        return Corvelle::Tests::GameFolderFiles(extensions);
    }

    // Waits until every resource has loaded or failed, reports each failure by path, and
    // releases them all.
    void ExpectAllLoad(const std::vector<std::pair<std::string, IResource*>>& held)
    {
        ASSERT_FALSE(held.empty());
        ASSERT_TRUE(Frames(
            [&]
            {
                return std::all_of(held.begin(), held.end(),
                                   [](const auto& entry) {
                                       return entry.second->IsLoaded() || entry.second->HasFailed();
                                   });
            }));
        for (const auto& [path, resource] : held)
            EXPECT_TRUE(resource->IsLoaded()) << path << ": " << Message(resource->GetError());
        for (const auto& entry : held)
            entry.second->Release();
    }

    const fs::path game = fs::path(CORVELLE_BINARY_DIR) / "game";
};

TEST_F(GameFolderResources, EveryMaterialAndTextureLoads)
{
    std::vector<std::pair<std::string, IResource*>> held;
    // Materials that others import are bases: they carry no albedo of their own and are
    // never loaded by themselves. Imports name a material of the same folder.
    std::set<std::string> bases;
    const std::regex import(R"re(<File path="([^"/]+)"\s*/>)re");
    for (const std::string& path : Files({".nfmat"}))
    {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator match(text.begin(), text.end(), import), end; match != end;
             ++match)
            bases.insert(fs::path(path).parent_path().generic_string() + "/" + (*match)[1].str());
    }
    ASSERT_FALSE(bases.empty()) << "the kitchen's materials share transparent and additive bases";
    // A material is named without its ".nfmat".
    for (std::string path : Files({".nfmat"}))
    {
        path.resize(path.size() - std::string_view(".nfmat").size());
        if (!bases.count(path))
            held.emplace_back(path, resources->GetMaterial(Strings::FromUtf8(path), false));
    }
    for (const std::string& path : Files({".png", ".tga", ".jpg", ".tif"}))
        held.emplace_back(path, resources->GetTexture(Strings::FromUtf8(path), false));
    ExpectAllLoad(held);
}

TEST_F(GameFolderResources, EveryModelObjectLoadsAsItsKindOfResource)
{
    std::vector<std::pair<std::string, IResource*>> held;
    for (const std::string& path : Files({".nfobj"}))
    {
        std::u16string wide = Strings::FromUtf8(path);
        std::unique_ptr<Toolbox::Models::IObject> object;
        try
        {
            object = Toolbox::Models::LoadObject(*files, wide);
        }
        catch (Debug::Exception* error)
        {
            ADD_FAILURE() << path << ": " << Message(error);
            delete error;
            continue;
        }
        namespace Models = Toolbox::Models;
        if (dynamic_cast<Models::RiggedModel*>(object.get()))
            held.emplace_back(path, resources->GetRiggedModelRef(wide, false));
        else if (dynamic_cast<Models::GeoModel*>(object.get()))
            held.emplace_back(path, resources->GetRenderableModel(wide, false));
        else if (dynamic_cast<Models::Animation*>(object.get()))
            held.emplace_back(path, resources->GetAnimation(wide, false));
        else if (dynamic_cast<Models::Helpers*>(object.get()))
            held.emplace_back(path, resources->GetHelpers(wide, false));
        else
            ADD_FAILURE() << path << ": an object of no kind the game loads";
    }
    ExpectAllLoad(held);
}

} // namespace
} // namespace Korvane::Tests
