#pragma once
// Builds surfaces from layout XML. A surface element:
//
//   <Surface Type="Active" ID="Ok" Class="Button Wide">
//       <Alignment Position="10 20 auto auto" Dimensions="100 50"/>   option elements,
//       <Input AcceptMouse="accept"/>                                  in document order
//       <Surface Type="Surface" .../>                                  children, after them
//   </Surface>
//
// "Type" picks the class from the type registry: the base registers "Surface" and
// "Active" and the widgets (widgets/WidgetTypes); other classes register their own types
// (RegisterType) before layouts naming them are loaded. An unregistered or missing type raises "Surface type of '" +
// type + "' is unknown."; a null element "Invalid XML node."; nesting deeper than the
// XML reader allows (MaxDepth) "Surfaces nested too deeply.". Errors carry no file
// position. A surface that fails, and everything built under it, is destroyed before
// the error leaves the loader, so a failed load adds nothing to the tree.
//
// A surface is made inside its parent's child holder (Surface::GetChildHolder: a window's
// or box's content part), so layouts nest children in widgets as in plain surfaces.
//
// Each new surface is styled (the desktop's style sheet) as it is made, so the layout's
// own options override the style; its children are made after its options.

#include <functional>
#include <string>
#include <string_view>

namespace Korvane::IO
{
class XmlNode;
}

namespace Skein::Surfaces
{
class Surface;
}

namespace Skein::Layouts
{

class LayoutLoader
{
public:
    static constexpr int MaxDepth = 256;
    // Makes an unstyled surface of one type under `parent` with a name and class.
    using Creator = std::function<Surfaces::Surface*(
        Surfaces::Surface* parent, std::u16string_view name, std::u16string_view className)>;

    // Registers (or replaces) the creator of a layout type. Thread-safe.
    static void RegisterType(std::u16string_view type, Creator creator);
    static bool IsTypeRegistered(std::u16string_view type);

    // Creates the surface of `element` and its subtree under `parent`; returns it.
    static Surfaces::Surface* Load(const Korvane::IO::XmlNode* element, Surfaces::Surface* parent);
    // Creates every "Surface" child of `node` under `parent`; returns the first made (null
    // when there is none).
    static Surfaces::Surface* LoadChildren(const Korvane::IO::XmlNode& node,
                                           Surfaces::Surface* parent);
    // Finds the element named `name` among the children of the layout file's root (or the
    // root itself) and loads the surfaces inside it; "Invalid XML node." when missing.
    static Surfaces::Surface* LoadNamed(const Korvane::IO::XmlNode* root, std::u16string_view name,
                                        Surfaces::Surface* parent);

private:
    static Surfaces::Surface* LoadAt(const Korvane::IO::XmlNode* element, Surfaces::Surface* parent,
                                     int depth);
};

} // namespace Skein::Layouts
