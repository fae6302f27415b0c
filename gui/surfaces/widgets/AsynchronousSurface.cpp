/*
 * Hands pictures prepared on any thread to the GUI update thread. SubmitPicture stores the newest
 * picture as pending under the lock and, if no hand-over is already queued, posts one deferred
 * call to the desktop. TakePending runs that call on the update thread, moves pending into shown
 * and invalidates the surface. DrawContent then draws shown. The posted flag links the two halves
 * and keeps at most one deferred call queued at a time.
 */
#include "gui/surfaces/widgets/AsynchronousSurface.h"

#include "gui/drawing/DrawContext.h"
#include "gui/surfaces/Desktop.h"

namespace Skein::Surfaces
{

void AsynchronousSurface::SubmitPicture(std::unique_ptr<Drawing::Picture> picture)
{
    bool post;
    {
        std::lock_guard<std::mutex> guard(lock);
        pending = std::move(picture);
        // Only the first submit since the last hand-over posts. Later submits just replace
        // pending, which the already queued call will pick up.
        post = !posted;
        posted = true;
    }
    if (post && GetDesktop())
        GetDesktop()->PostDeferred(&AsynchronousSurface::TakePending, this, this);
}

void AsynchronousSurface::TakePending(void* self)
{
    auto* surface = static_cast<AsynchronousSurface*>(self);
    {
        std::lock_guard<std::mutex> guard(surface->lock);
        // Cleared before the null check and under the lock, so a submit racing this call either
        // lands in pending now or posts a new call.
        surface->posted = false;
        if (!surface->pending)
            return;
        surface->shown = std::move(surface->pending);
    }
    surface->Invalidate();
}

void AsynchronousSurface::DrawContent(Drawing::DrawContext& context)
{
    if (!shown)
        return;
    Drawing::Rect place = GetPlace();
    context.SetColour({0xFFFFFFFFu, 255});
    context.DrawImage(*shown, {0, 0, place.width, place.height});
}

} // namespace Skein::Surfaces
