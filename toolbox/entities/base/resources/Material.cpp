/*
 * Loads a material by reading its merged description, copying the blend settings and taking one
 * reference to its albedo texture from the manager; unloading and destruction give that reference
 * back. The load and failure queries combine the material's own state with the texture's, so a
 * material counts as loaded only once its texture is. Bind applies the manager's sampler settings
 * every time it runs and falls back to the manager's default texture while the albedo is absent or
 * not loaded.
 */
#include "toolbox/entities/base/resources/Material.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/States.h"
#include "toolbox/entities/base/resources/DefaultTexture.h"
#include "toolbox/entities/base/resources/MaterialDescription.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/resources/Texture.h"

namespace Toolbox::Entities::Base
{

using Korvane::Graphical::ClientState;

namespace
{
// The texture-stage argument code of "the texture".
constexpr std::uint32_t TextureArgument = 2;
} // namespace

Material::Material(ResourceMan* owner, std::u16string path) : IResource(owner, std::move(path)) {}

Material::~Material()
{
    // Gives back the texture reference if an unload step has not already done so.
    ReleaseAlbedo();
}

void Material::ReleaseAlbedo()
{
    // The exchange clears the pointer and takes the old value in one step, so the unload step and
    // the destructor cannot both release the same texture.
    if (Texture* released = albedo.exchange(nullptr))
        released->Release();
}

std::unique_ptr<Korvane::IO::XmlNode> Material::ReadDescription()
{
    return MaterialDescription::Read(GetManager()->GetFiles(), GetPath());
}

std::int32_t Material::LoadStep(Korvane::Tasks::Task*)
{
    // Read throws when any file of the description is missing, and Interpret throws on a missing
    // albedo or an unknown mode; either way the step ends before any field changes.
    std::unique_ptr<Korvane::IO::XmlNode> root = ReadDescription();
    MaterialDescription description = MaterialDescription::Interpret(*root, GetPath());
    transparent = description.transparent;
    blendOperation = description.blendOperation;
    sourceBlend = description.sourceBlend;
    destinationBlend = description.destinationBlend;
    // A repeated load drops the texture reference of the previous load before taking the new one,
    // so the material never holds two.
    ReleaseAlbedo();
    // A material needed now needs its texture now.
    albedo = GetManager()->GetTexture(
        MaterialDescription::Join(MaterialDescription::FolderOf(GetPath()), description.albedo), !IsForeground());
    // The step does not wait for the texture; the queries below follow the texture's load instead.
    return 0;
}

std::int32_t Material::UnloadStep(Korvane::Tasks::Task*)
{
    ReleaseAlbedo();
    return 0;
}

bool Material::IsLoaded()
{
    Texture* texture = albedo.load();
    return GetState() == Loaded && texture && texture->IsLoaded();
}

bool Material::IsUnloaded()
{
    // An unload counts as done only after the texture reference is gone.
    return GetState() == Unloaded && !albedo.load();
}

bool Material::HasFailed()
{
    Texture* texture = albedo.load();
    return GetState() == Failed || (GetState() == Loaded && texture && texture->HasFailed());
}

Korvane::Debug::Exception* Material::GetError()
{
    if (GetState() == Failed)
        return IResource::GetError();
    Texture* texture = albedo.load();
    return texture && GetState() == Loaded ? texture->GetError() : nullptr;
}

Korvane::Graphical::TextureBuffer* Material::GetShownTexture()
{
    Texture* texture = albedo.load();
    if (texture && texture->IsLoaded())
        return texture->GetBuffer();
    return GetManager()->GetDefaultTexture();
}

void Material::Bind(RenderContext*)
{
    Korvane::Graphical::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    if (!graphics)
        return;
    ResourceMan& manager = *GetManager();
    graphics->SetSamplerState(ClientState::MinFilter, static_cast<std::uint32_t>(manager.GetTextureMinFilter()));
    graphics->SetSamplerState(ClientState::MagFilter, static_cast<std::uint32_t>(manager.GetTextureMagFilter()));
    std::int32_t anisotropy = manager.GetTextureMaximumAnisotropy();
    if (anisotropy > 0)
        graphics->SetSamplerState(ClientState::MaxAnisotropy, static_cast<std::uint32_t>(anisotropy));
    // While the albedo is not there (not yet, or reloading) the default texture shows.
    Texture* texture = albedo.load();
    if (texture && texture->IsLoaded())
        texture->Bind(0);
    else
        manager.BindDefaultTexture(0);
    if (transparent)
    {
        graphics->SetState(ClientState::AlphaBlendEnable, 1);
        graphics->SetState(ClientState::BlendOperation, blendOperation);
        graphics->SetState(ClientState::SourceBlend, sourceBlend);
        graphics->SetState(ClientState::DestinationBlend, destinationBlend);
        graphics->SetSamplerState(ClientState::AlphaArgument1, TextureArgument);
    }
    else
        graphics->SetState(ClientState::AlphaBlendEnable, 0);
}

} // namespace Toolbox::Entities::Base
