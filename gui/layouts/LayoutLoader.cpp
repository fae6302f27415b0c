/*
 * Builds surface trees from XML layout elements. A process-wide registry maps each element's Type
 * attribute to a creator. It is seeded with the plain and active surface types and every widget
 * type, and RegisterType can add to it at run time under a mutex. LoadAt creates one surface,
 * restyles it, feeds it each non-Surface child element as an option, then recurses into the
 * Surface children up to MaxDepth. LoadNamed and LoadChildren choose which Surface elements to
 * start from.
 */
#include "gui/layouts/LayoutLoader.h"

#include "core/debug/Exception.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Surface.h"
#include "gui/surfaces/widgets/WidgetTypes.h"
#include "io/XmlNode.h"

#include <map>
#include <mutex>

namespace Skein::Layouts
{

using Korvane::Debug::Exception;

namespace
{

struct Registry
{
    std::mutex lock;
    std::map<std::u16string, LayoutLoader::Creator, std::less<>> creators;

    Registry()
    {
        // A later RegisterType under one of these names replaces the seeded entry.
        creators[u"Surface"] =
            [](Surfaces::Surface* parent, std::u16string_view name, std::u16string_view className)
        { return new Surfaces::Surface(parent, name, className); };
        creators[u"Active"] =
            [](Surfaces::Surface* parent, std::u16string_view name, std::u16string_view className)
        { return static_cast<Surfaces::Surface*>(new Surfaces::Active(parent, name, className)); };
        Surfaces::ForEachWidgetType([this](std::u16string_view type, LayoutLoader::Creator creator)
                                    { creators[std::u16string(type)] = std::move(creator); });
    }
};

Registry& TheRegistry()
{
    // A function-local static is built once, on first use, with thread-safe initialisation, so any
    // caller finds the registry already seeded.
    static Registry registry;
    return registry;
}

} // namespace

void LayoutLoader::RegisterType(std::u16string_view type, Creator creator)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.creators[std::u16string(type)] = std::move(creator);
}

bool LayoutLoader::IsTypeRegistered(std::u16string_view type)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.creators.find(type) != registry.creators.end();
}

Surfaces::Surface* LayoutLoader::Load(const Korvane::IO::XmlNode* element,
                                      Surfaces::Surface* parent)
{
    return LoadAt(element, parent, 0);
}

Surfaces::Surface* LayoutLoader::LoadChildren(const Korvane::IO::XmlNode& node,
                                              Surfaces::Surface* parent)
{
    Surfaces::Surface* first = nullptr;
    // Text nodes and non-Surface elements are skipped. Every Surface child is loaded under
    // `parent`, and only the first one made is returned, or null when there is none.
    for (const Korvane::IO::XmlNode* child = node.GetFirstChild(); child; child = child->GetNext())
        if (!child->GetTextView() && child->GetName() == u"Surface")
        {
            Surfaces::Surface* made = LoadAt(child, parent, 0);
            if (!first)
                first = made;
        }
    return first;
}

Surfaces::Surface* LayoutLoader::LoadNamed(const Korvane::IO::XmlNode* root,
                                           std::u16string_view name, Surfaces::Surface* parent)
{
    if (!root)
        throw new Exception(u"Invalid XML node.");
    // The root itself is tried first, then only its direct children, and the first element with
    // the name wins.
    const Korvane::IO::XmlNode* found = root->GetName() == name ? root : nullptr;
    for (const Korvane::IO::XmlNode* child = root->GetFirstChild(); child && !found;
         child = child->GetNext())
        if (!child->GetTextView() && child->GetName() == name)
            found = child;
    if (!found)
        throw new Exception(u"Invalid XML node.");
    // Only the Surface children of the found element are loaded, not the element itself.
    return LoadChildren(*found, parent);
}

Surfaces::Surface* LayoutLoader::LoadAt(const Korvane::IO::XmlNode* element,
                                        Surfaces::Surface* parent, int depth)
{
    if (!element)
        throw new Exception(u"Invalid XML node.");
    if (depth >= MaxDepth)
        throw new Exception(u"Surfaces nested too deeply.");
    // New surfaces attach to the parent's child holder, which need not be the parent itself.
    if (parent)
        parent = parent->GetChildHolder();
    const Korvane::IO::XmlString* typeAttribute = element->GetAttributeView(u"Type");
    // A missing Type looks up the empty name, which throws as unknown unless a creator was
    // registered under it.
    std::u16string type = typeAttribute ? std::u16string(typeAttribute->View()) : std::u16string();
    Creator creator;
    {
        Registry& registry = TheRegistry();
        // The creator is copied out and the lock released before it runs, because the recursive
        // LoadAt calls below lock this non-recursive mutex again.
        std::lock_guard<std::mutex> guard(registry.lock);
        auto found = registry.creators.find(type);
        if (found != registry.creators.end())
            creator = found->second;
    }
    if (!creator)
        throw new Exception(u"Surface type of '" + type + u"' is unknown.");
    const Korvane::IO::XmlString* id = element->GetAttributeView(u"ID");
    const Korvane::IO::XmlString* className = element->GetAttributeView(u"Class");
    // If restyling, an option or a child throws, the unique_ptr frees the new surface; release
    // hands it on only on success.
    std::unique_ptr<Surfaces::Surface> made(
        creator(parent, id ? id->View() : std::u16string_view(),
                className ? className->View() : std::u16string_view()));
    made->Restyle();
    for (const Korvane::IO::XmlNode* child = element->GetFirstChild(); child;
         child = child->GetNext())
        if (!child->GetTextView() && child->GetName() != u"Surface")
            made->LoadOption(*child);
    // A second pass creates the children only after every option of this element, whatever their
    // order in the XML.
    for (const Korvane::IO::XmlNode* child = element->GetFirstChild(); child;
         child = child->GetNext())
        if (!child->GetTextView() && child->GetName() == u"Surface")
            LoadAt(child, made.get(), depth + 1);
    return made.release();
}

} // namespace Skein::Layouts
