/*
 * Pairs each widget's layout type name with a factory that creates that widget class, and hands
 * each pair to a visitor the caller supplies. Filling a registry with the pairs is left to that
 * visitor.
 */
#include "gui/surfaces/widgets/WidgetTypes.h"

#include "gui/surfaces/widgets/ActiveLabel.h"
#include "gui/surfaces/widgets/AsynchronousSurface.h"
#include "gui/surfaces/widgets/Box.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/Container.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/Graphical.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/List.h"
#include "gui/surfaces/widgets/ListBox.h"
#include "gui/surfaces/widgets/Popup.h"
#include "gui/surfaces/widgets/ProgressBar.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "gui/surfaces/widgets/ScrollBox.h"
#include "gui/surfaces/widgets/Window.h"

namespace Skein::Surfaces
{

namespace
{

// Returns a lambda that creates a T from parent, name and class name and returns it as a Surface*.
// Every listed T must therefore have that three-argument constructor.
template <typename T> Layouts::LayoutLoader::Creator CreatorOf()
{
    return [](Surface* parent, std::u16string_view name, std::u16string_view className)
    { return static_cast<Surface*>(new T(parent, name, className)); };
}

} // namespace

// Visits each type once, in this fixed order. TitleButton is absent because its constructor also
// needs a Sign. Window is absent as well, and Window::Load builds windows from "Window" elements
// instead.
void ForEachWidgetType(const std::function<void(std::u16string_view type,
                                                Layouts::LayoutLoader::Creator creator)>& visit)
{
    visit(u"Container", CreatorOf<Container>());
    visit(u"Label", CreatorOf<Label>());
    visit(u"ActiveLabel", CreatorOf<ActiveLabel>());
    visit(u"Graphical", CreatorOf<Graphical>());
    visit(u"ActiveGraphical", CreatorOf<ActiveGraphical>());
    visit(u"ActiveGraphicalLabel", CreatorOf<ActiveGraphicalLabel>());
    visit(u"CheckBox", CreatorOf<CheckBox>());
    visit(u"LabelField", CreatorOf<LabelField>());
    visit(u"ProgressBar", CreatorOf<ProgressBar>());
    visit(u"ScrollBar", CreatorOf<ScrollBar>());
    visit(u"ScrollBox", CreatorOf<ScrollBox>());
    visit(u"Box", CreatorOf<Box>());
    visit(u"Popup", CreatorOf<Popup>());
    visit(u"List", CreatorOf<List>());
    visit(u"ListBox", CreatorOf<ListBox>());
    visit(u"DropDownList", CreatorOf<DropDownList>());
    visit(u"AsynchronousSurface", CreatorOf<AsynchronousSurface>());
    visit(u"WindowCarrier", CreatorOf<WindowCarrier>());
}

} // namespace Skein::Surfaces
