/*
 * Draws a glass model with content models inside it. LoadXml reads "InsideModel" elements into
 * insideModels, LoadResources obtains their models, and UnloadResources or the destructor releases
 * them. Render draws four passes: the glass's back faces first, then the contents, then its front
 * faces last. Each content goes through Drawable, which filters out hidden, missing or failed
 * models. "HideModel" and "UnhideModel" events go through SetHiddenById, which sets the hidden
 * flag of every content with a matching id.
 */
#include "game/entities/Glass.h"

#include "core/debug/Exception.h"
#include "io/XmlNode.h"
#include "game/entities/EffectSupport.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/EventTable.h"
#include "toolbox/entities/base/ModelDrawing.h"
#include "toolbox/entities/base/RenderableModel.h"
#include "toolbox/entities/base/ResourceMan.h"
#include "toolbox/entities/base/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

namespace Corvel::Worlds
{

using Korvane::Graphical::ClientState;
using Toolbox::Entities::Base::ModelDrawing;
using Toolbox::Entities::Base::RenderableModel;

namespace
{

// Registers the class under the type name "Glass" so scene files can create it.
Toolbox::Entities::Base::Technical::EntityFactory<Glass> factory(u"Glass");

} // namespace

Glass::Glass() = default;

// UnloadResources nulls each pointer after releasing it, so nothing is released twice here.
Glass::~Glass()
{
    // Normally released by UnloadResources.
    for (InsideModel& inside : insideModels)
        if (inside.model)
            inside.model->Release();
}

bool Glass::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    static const Toolbox::Entities::Base::EventTable<Glass> table{{"HideModel", &Glass::OnHideModel},
                                                                  {"UnhideModel", &Glass::OnUnhideModel}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           ModelEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Glass::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    ModelEntity::LoadXml(element, loading);
    // Clearing first keeps a reload from appending to the previous list.
    insideModels.clear();
    // Contents are direct children of the entity's own element, not of a "Glass" child.
    for (XmlNode* child = element ? element->GetFirstChild() : nullptr; child; child = child->GetNext())
    {
        if (child->GetText() || child->GetName() != u"InsideModel")
            continue;
        const std::u16string* model = child->GetAttribute(u"model");
        if (!model)
            continue;
        InsideModel inside;
        inside.modelPath = *model;
        if (const std::u16string* id = child->GetAttribute(u"id"))
            inside.id = *id;
        const std::u16string* hidden = child->GetAttribute(u"hidden");
        // Only the exact text "true" hides; any other value or none leaves the content shown.
        inside.hidden = hidden && *hidden == u"true";
        const std::u16string* side = child->GetAttribute(u"side");
        // Any other side value, or none, keeps the content in both passes.
        if (side && *side == u"outside")
            inside.drawnInside = false;
        else if (side && *side == u"inside")
            inside.drawnOutside = false;
        insideModels.push_back(inside);
    }
}

void Glass::LoadResources(LoadingInterface* loading)
{
    ModelEntity::LoadResources(loading);
    if (!loading || !loading->resourceMan)
        return;
    for (InsideModel& inside : insideModels)
        if (!inside.model)
            inside.model = loading->resourceMan->GetRenderableModel(inside.modelPath, loading->backgroundLoad);
}

void Glass::SceneActivated()
{
    ModelEntity::SceneActivated();
    for (InsideModel& inside : insideModels)
        if (inside.model)
        {
            // The paired Acquire and Release leave the content's hold on the model balanced.
            inside.model->Acquire(true);
            inside.model->Release();
        }
}

void Glass::UnloadResources(LoadingInterface* loading)
{
    ModelEntity::UnloadResources(loading);
    for (InsideModel& inside : insideModels)
    {
        if (inside.model)
            inside.model->Release();
        inside.model = nullptr;
    }
}

RenderableModel* Glass::Drawable(InsideModel& inside)
{
    // Hidden contents return before the failure check, so a hidden failed model is not reported
    // until it is shown.
    if (!inside.model || inside.hidden)
        return nullptr;
    if (inside.model->HasFailed())
    {
        if (!inside.failureReported)
            EffectSupport::Report(*this, u"the content \u00AB" + inside.modelPath + u"\u00BB is not drawn: " +
                                             Korvane::Debug::Exception::DescribeOrEmpty(inside.model->GetError()));
        // Set after reporting, so each failed content is reported only once.
        inside.failureReported = true;
        return nullptr;
    }
    // Contents follow the glass's selected alternative.
    inside.model->SelectAlternative(GetAlternative());
    return inside.model;
}

void Glass::Render(Toolbox::Entities::Base::RenderContext* context)
{
    // Lighting on, vertex colours off and depth testing and writing on hold for all four passes;
    // without a graphics manager the states stay as they were.
    if (Korvane::Graphical::GraphicalManager* graphics = Toolbox::Entities::Common::ScreenDrawing::Graphics())
    {
        graphics->SetState(ClientState::Lighting, 1);
        graphics->SetState(ClientState::ColourVertex, 0);
        graphics->SetState(ClientState::DepthTestEnable, 1);
        graphics->SetState(ClientState::DepthWriteEnable, 1);
    }
    RenderableModel* glass = GetModel();
    if (glass && !glass->HasFailed())
    {
        glass->SelectAlternative(GetAlternative());
        // Reversed culling draws only the glass's back faces, before anything in it.
        glass->RenderCulled(context, ModelDrawing::ReversedCulling);
    }
    // Inside pass: the contents' back faces, in list order.
    for (InsideModel& inside : insideModels)
        if (inside.drawnInside)
            if (RenderableModel* model = Drawable(inside))
                model->RenderCulled(context, ModelDrawing::ReversedCulling);
    // Outside pass: front faces in reverse list order, so the list's first content is the last
    // drawn.
    for (auto inside = insideModels.rbegin(); inside != insideModels.rend(); ++inside)
        if (inside->drawnOutside)
            if (RenderableModel* model = Drawable(*inside))
                model->RenderCulled(context, ModelDrawing::DefaultCulling);
    if (glass && !glass->HasFailed())
    {
        glass->SelectAlternative(GetAlternative());
        // The glass's front faces come last, after all the contents.
        glass->RenderCulled(context, ModelDrawing::DefaultCulling);
    }
}

bool Glass::AreResourcesLoaded()
{
    if (!ModelEntity::AreResourcesLoaded())
        return false;
    for (const InsideModel& inside : insideModels)
        if (inside.model && !inside.model->IsLoaded())
            return false;
    return true;
}

bool Glass::HaveResourcesFailed()
{
    if (ModelEntity::HaveResourcesFailed())
        return true;
    for (const InsideModel& inside : insideModels)
        if (inside.model && inside.model->HasFailed())
            return true;
    return false;
}

bool Glass::IsType(std::u16string_view typeName) const
{
    return typeName == u"Glass" || ModelEntity::IsType(typeName);
}

void Glass::SetHiddenById(KeyValues* values, bool hide)
{
    std::optional<std::u16string> id = EffectSupport::EventText(values, "ID");
    // An event without "ID" changes nothing.
    if (!id)
        return;
    bool found = false;
    for (InsideModel& inside : insideModels)
        if (inside.id == *id)
        {
            inside.hidden = hide;
            found = true;
        }
    // insert gives false for an id already in reportedIds, so each unknown id is reported once; a
    // known id changes every content sharing it.
    if (!found && reportedIds.insert(*id).second)
        EffectSupport::Report(*this, u"there is no content \u00AB" + *id + u"\u00BB to hide or show.");
}

void Glass::OnHideModel(FrameInfo*, IEntity*, KeyValues* values)
{
    SetHiddenById(values, true);
}

void Glass::OnUnhideModel(FrameInfo*, IEntity*, KeyValues* values)
{
    SetHiddenById(values, false);
}

} // namespace Corvel::Worlds
