#pragma once
// Scenes of the game's entities loaded by a world without a window (the common
// entities' scene fixture, with the game's entity types linked in), and what the game's
// entity tests share: elements built in code and standard error captured around a call.

#include "game/entities/GameEntities.h"
#include "io/XmlNode.h"
#include "tests/toolbox/common/CommonSceneSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace Corvel::Worlds::Tests
{

using Attributes = std::initializer_list<std::pair<std::u16string_view, std::u16string_view>>;

// An "Entity" element with one child element `child` of these attributes.
inline std::unique_ptr<Korvane::IO::XmlNode> EntityElement(std::u16string_view child,
                                                           Attributes attributes)
{
    auto entity = std::make_unique<Korvane::IO::XmlNode>(u"Entity");
    Korvane::IO::XmlNode* own = entity->AddChild(child);
    for (const auto& [name, value] : attributes)
        own->SetAttribute(name, value);
    return entity;
}

// Counts the lines of standard error that hold `needle`, written while `action` runs.
template <typename Action> int ReportsDuring(const std::string& needle, Action action)
{
    ::testing::internal::CaptureStderr();
    action();
    std::string written = ::testing::internal::GetCapturedStderr();
    int count = 0;
    for (std::size_t at = written.find(needle); at != std::string::npos;
         at = written.find(needle, at + 1))
        ++count;
    return count;
}

class GameScene : public Toolbox::Entities::Tests::CommonScene
{
protected:
    void SetUp() override
    {
        CommonScene::SetUp();
        GameEntities::Link();
    }
};

} // namespace Corvel::Worlds::Tests
