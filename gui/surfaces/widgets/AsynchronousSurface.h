#pragma once
// A surface whose content another thread prepares (a video frame, a map drawn in the
// background). Any thread hands a finished picture to SubmitPicture; the picture waits
// under the surface's own lock, and at the start of the next GUI frame the update thread
// takes it (a deferred call of the desktop) and redraws the surface with it. Pictures
// submitted before a frame takes them replace each other: only the newest is shown.
// The picture is drawn stretched over the whole surface.
//
// Lock order: the surface's lock is never held while calling into the desktop, so it
// nests with the desktop's lock in neither order.

#include "gui/drawing/Picture.h"
#include "gui/surfaces/Surface.h"

#include <memory>
#include <mutex>

namespace Skein::Surfaces
{

class AsynchronousSurface : public Surface
{
public:
    using Surface::Surface;

    std::u16string_view TypeName() const override { return u"AsynchronousSurface"; }
    void DrawContent(Drawing::DrawContext& context) override;

    // Thread-safe; the surface must outlive the call.
    void SubmitPicture(std::unique_ptr<Drawing::Picture> picture);
    // The picture being shown (update thread only); null before the first one.
    const Drawing::Picture* GetShownPicture() const { return shown.get(); }

private:
    static void TakePending(void* self);

    std::mutex lock;
    std::unique_ptr<Drawing::Picture> pending;
    bool posted = false;
    std::unique_ptr<Drawing::Picture> shown;
};

} // namespace Skein::Surfaces
