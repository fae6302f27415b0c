/*
 * Drives the subtitle band on a root surface. Open lays the root out and applies the optional init
 * settings once. Apply then runs for each batch of mailbox requests: it refits the band's width to
 * its parent, then hides or shows, adds and ends lines. Show keeps a single current label, and its
 * id lets Apply ignore the end of any line that was already replaced.
 */
#include "toolbox/entities/common/SubtitleLines.h"

#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/Layout.h"
#include "gui/surfaces/widgets/Label.h"

#include <algorithm>

namespace Toolbox::Entities::Common
{

using Skein::Surfaces::LayoutEntry;
using Skein::Surfaces::LayoutSpecification;

SubtitleLines::SubtitleLines(Skein::Surfaces::Surface* root) : root(root) {}

void SubtitleLines::Open(const std::optional<ScreenMailbox::InitValues>& init)
{
    root->SendToBack();
    LayoutSpecification band;
    band.left = LayoutEntry::Auto();
    band.right = LayoutEntry::Auto();
    band.width = LayoutEntry::Pixel(BandWidth);
    band.top = LayoutEntry::Pixel(0);
    band.bottom = LayoutEntry::Pixel(BandBottom);
    band.height = LayoutEntry::Auto();
    root->SetLayout(band);
    root->Show();
    root->SetProperty(u"mouse-accept", u"none");
    // Without init settings the root keeps its existing name and class.
    if (!init)
        return;
    root->SetName(init->id);
    root->SetClass(init->style);
    if (!init->styleSheet.empty() && root->GetDesktop())
        root->GetDesktop()->LoadStyle(init->styleSheet);
}

void SubtitleLines::FitToParent()
{
    Skein::Surfaces::Surface* parent = root->GetParent();
    if (!parent)
        return;
    // The band keeps 10 pixels free on either side of the parent. A 600-pixel parent gives 580, a
    // 900-pixel one is capped at 800, and a 10-pixel one would give -10, so it is raised to 1.
    std::int32_t available = parent->GetInnerRect().width - 2 * BandBottom;
    std::int32_t width = std::max<std::int32_t>(1, std::min(BandWidth, available));
    LayoutSpecification band = root->GetLayout();
    // An unchanged width returns early, so the refit on every Apply leaves the layout alone unless
    // the parent's width changed.
    if (band.width == LayoutEntry::Pixel(width))
        return;
    band.width = LayoutEntry::Pixel(width);
    root->SetLayout(band);
}

void SubtitleLines::Apply(const SubtitlesMailbox::Requests& requests)
{
    // Runs even when nothing was requested, so a resized parent is followed without new lines
    // arriving.
    FitToParent();
    if (!requests.updated)
        return;
    if (requests.hide)
    {
        hidden = *requests.hide;
        if (currentLabel)
        {
            if (hidden)
                currentLabel->Hide();
            else
                currentLabel->Show();
        }
    }
    // Several added lines in one batch each replace the one before, so only the last stays
    // current. Additions run before removals, so a line added and removed in the same batch ends
    // at once.
    for (const SubtitlesMailbox::Line& line : requests.added)
        Show(line);
    for (std::int32_t id : requests.removed)
    {
        // Ids other than the current line's belong to lines already replaced and closed.
        if (id != currentId || !currentLabel)
            continue;
        // The longer fade is set just before Close, so an ended line fades out more slowly than a
        // replaced one.
        currentLabel->SetProperty(u"fade-out", EndedFade);
        currentLabel->Close();
        currentLabel = nullptr;
        currentId = -1;
    }
}

void SubtitleLines::Show(const SubtitlesMailbox::Line& line)
{
    // The replaced label closes with the 0.25 fade-out it was given when it was created.
    if (currentLabel)
        currentLabel->Close();
    currentId = line.id;
    auto* label = new Skein::Surfaces::Label(root, {}, LineClass);
    // Hidden before its fades are set, then faded in unless the lines are hidden.
    label->Hide();
    label->Restyle();
    label->SetText(line.text);
    label->SetProperty(u"fade-in", LineFade);
    label->SetProperty(u"fade-out", LineFade);
    LayoutSpecification place;
    place.left = LayoutEntry::Pixel(0);
    place.right = LayoutEntry::Pixel(0);
    place.width = LayoutEntry::Auto();
    place.top = LayoutEntry::Auto();
    place.bottom = LayoutEntry::Pixel(0);
    // The line spans the root's width, anchored to its bottom, 100 pixels high.
    place.height = LayoutEntry::Pixel(LineHeight);
    label->SetLayout(place);
    // A line added while hidden stays hidden until a hide=false request shows the current label in
    // Apply.
    if (!hidden)
        label->Show();
    currentLabel = label;
}

} // namespace Toolbox::Entities::Common
