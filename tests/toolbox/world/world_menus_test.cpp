// The world's loading overlay: the bars the values "L" and "P" ask for, and the
// overlay's surfaces showing them on a real desktop, drawn in software.

#include "tests/gui/GuiTestSupport.h"

#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/ProgressBar.h"
#include "toolbox/entities/base/ui/OverlayBars.h"
#include "toolbox/entities/base/ui/OverlayWidgets.h"
#include "toolbox/entities/base/world/LoadingOverlayValues.h"

#include <cmath>
#include <limits>

namespace Toolbox::Entities::Tests
{
namespace
{

using Base::UI::OverlayBars;
using Base::UI::OverlayWidgets;

TEST(OverlayBarsTest, TheValuesLAndPPickTheBarsTheirPositionsAndTheSign)
{
    struct Case
    {
        float loading, preloading;
        bool loadingShown;
        std::int32_t loadingPosition;
        std::u16string_view sign;
        bool preloadShown;
        std::int32_t preloadPosition;
    } cases[] = {
        {0.0f, -1.0f, true, 0, OverlayBars::LoadingText, false, 0},
        {0.25f, -1.0f, true, 250, OverlayBars::LoadingText, false, 0},
        {1.0f, 0.5f, true, 1000, OverlayBars::LoadingText, true, 500},
        {1.7f, 2.0f, true, 1000, OverlayBars::LoadingText, true, 1000},
        {-2.0f, 0.0f, true, 0, OverlayBars::UnloadingText, true, 0},
        {0.3f - 2.0f, -0.5f, true, 300, OverlayBars::UnloadingText, false, 0},
        {-1.0f, -1.0f, true, 1000, OverlayBars::UnloadingText, false, 0},
        {-2.01f, 0.125f, false, 0, OverlayBars::LoadingText, true, 125},
        {-3.0f, -1.0f, false, 0, OverlayBars::LoadingText, false, 0},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), false, 0,
         OverlayBars::LoadingText, false, 0},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(std::to_string(entry.loading) + " " + std::to_string(entry.preloading));
        OverlayBars bars = OverlayBars::Read(entry.loading, entry.preloading);
        EXPECT_EQ(bars.loadingShown, entry.loadingShown);
        EXPECT_EQ(bars.preloadShown, entry.preloadShown);
        if (entry.loadingShown)
        {
            EXPECT_EQ(bars.loadingPosition, entry.loadingPosition);
            EXPECT_EQ(bars.loadingText, entry.sign);
        }
        if (entry.preloadShown)
            EXPECT_EQ(bars.preloadPosition, entry.preloadPosition);
    }
}

TEST(OverlayBarsTest, TheWorldsSideWritesWhatTheOverlayReads)
{
    Base::LoadingOverlayValues values;
    values.SetLoading(true, 0.4f, false);
    values.SetPreloading(false, 0.9f);
    EXPECT_EQ(OverlayBars::Read(values.GetLoading(), values.GetPreloading()),
              (OverlayBars{true, 400, OverlayBars::LoadingText, false, 0}));
    values.SetLoading(true, 0.75f, true);
    values.SetPreloading(true, 0.9f);
    EXPECT_EQ(OverlayBars::Read(values.GetLoading(), values.GetPreloading()),
              (OverlayBars{true, 750, OverlayBars::UnloadingText, true, 900}));
    values.SetLoading(false, 0.5f, false);
    EXPECT_FALSE(OverlayBars::Read(values.GetLoading(), values.GetPreloading()).loadingShown);
}

class OverlayWidgetsTest : public Skein::Tests::GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        desktop->SetSize(640, 480);
    }
};

TEST_F(OverlayWidgetsTest, TheBarsShowMoveAndHideAndAreDrawn)
{
    Style(".LoadingBar { background: square; background-colour: ff202020; }\n"
          "#Block { background: square; background-colour: ffffffff; }");
    auto* carrier = Skein::Surfaces::Surface::Create<Skein::Surfaces::Surface>(desktop.get(), u"GameUIOverlay");
    carrier->SetPixelPlace(0, 0, 640, 480);
    OverlayWidgets widgets(carrier);
    EXPECT_FALSE(widgets.GetLoadingElement()->IsShown()) << "both start hidden";
    EXPECT_FALSE(widgets.GetPreloadElement()->IsShown());
    EXPECT_EQ(widgets.GetLoadingElement()->GetDesktopRect(), (Skein::Drawing::Rect{110, 380, 420, 52}));
    EXPECT_TRUE(widgets.GetLoadingSign()->HasClassWord(u"LoadingBarSign"));
    EXPECT_TRUE(widgets.GetPreloadSign()->HasClassWord(u"LoadingBarSign"));

    widgets.Apply(OverlayBars::Read(0.5f, -1.0f));
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_TRUE(widgets.GetLoadingElement()->IsShown());
    EXPECT_EQ(widgets.GetLoadingProgress()->GetMaximum(), 1000);
    EXPECT_EQ(widgets.GetLoadingProgress()->GetCurrent(), 500);
    EXPECT_EQ(widgets.GetLoadingSign()->GetText(), u"#Menu/Main/PoliteLoading");
    // The bar runs from x 118 to 522: half of it is filled.
    EXPECT_EQ(Pixel(118 + 100, 418), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(118 + 300, 418), 0xFF202020u);

    widgets.Apply(OverlayBars::Read(0.9f - 2.0f, 0.25f));
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_EQ(widgets.GetLoadingSign()->GetText(), u"#Menu/Main/PoliteUnloading");
    EXPECT_EQ(Pixel(118 + 300, 418), 0xFFFFFFFFu) << "unloading 90 %";
    EXPECT_TRUE(widgets.GetPreloadElement()->IsShown());
    EXPECT_EQ(widgets.GetPreloadProgress()->GetCurrent(), 250);

    widgets.Apply(OverlayBars::Read(-3.0f, -1.0f));
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_FALSE(widgets.GetLoadingElement()->IsShown());
    EXPECT_FALSE(widgets.GetPreloadElement()->IsShown());
    EXPECT_EQ(Pixel(118 + 100, 418), 0u) << "nothing left where the bar was";
}

} // namespace
} // namespace Toolbox::Entities::Tests
