// The first picture of a start whose list comes from the picture index is decoded and composed
// on the decode-ahead thread while the worker paints the background; a start that scans loads
// it in turn, after the scan.
#include "SlideShowFixtures.h"
#include "settings/Registry.h"

#include <gtest/gtest.h>

namespace lumadeck {
namespace {

using namespace testing_support;

// Runs the worker's whole Execute until its first picture is composed and tells whether that
// composition came from the decode-ahead thread.
bool FirstCompositionCameAhead(const std::string& folder, const std::string& indexFolder) {
    TSlideShowProperties p = Props();
    p.Folder = folder;
    p.RandomOrder = false;
    p.FadeIn = false;
    p.Mode = "album";
    p.Rows = 1;
    p.Columns = 1;
    auto stop = std::make_shared<StopSignal>();
    TSlideShowThread thread(p, TSlideShowThread::Parts{std::make_shared<Surface>(320, 240),
                                                       std::make_shared<VirtualClock>(10000),
                                                       std::make_shared<ImmediateUiBridge>(), stop,
                                                       indexFolder});
    thread.EnableDecodeAhead(true);
    bool composed = false, ahead = false;
    thread.OnShowEvent = [&](TShowEvent e) {
        if (e != TShowEvent::Composed || composed) return;
        composed = true;
        ahead = thread.CompositionCameAhead();
        stop->Request();
    };
    thread.Execute();
    EXPECT_TRUE(composed);
    return ahead;
}

TEST(FirstPicture, ComesDecodedAheadWhenTheIndexHoldsTheList) {
    TempDir pictures, index;
    for (int i = 0; i < 3; ++i)
        WriteJpeg(pictures / Numbered("p", i, ".jpg"), 400, 300, 0x4080C0u);
    RegWriteString("Software\\Lumadeck", "LastPicture", "");
    // The first start scans the folder (and fills the index); the next takes the list from it.
    EXPECT_FALSE(FirstCompositionCameAhead(pictures.Path(), index.Path()));
    EXPECT_TRUE(FirstCompositionCameAhead(pictures.Path(), index.Path()));
    // Without an index every start scans.
    EXPECT_FALSE(FirstCompositionCameAhead(pictures.Path(), ""));
}

// The first picture of a run reaches the screen while its window is new: the next picture is
// decoded ahead only after a moment of the display interval; every later one as soon as its
// picture is on the surface.
TEST(FirstPicture, HasTheProcessorToItselfForAMomentBeforeTheNextIsDecoded) {
    TempDir pictures;
    for (int i = 0; i < 4; ++i)
        WriteJpeg(pictures / Numbered("p", i, ".jpg"), 200, 150, 0x4080C0u);
    TSlideShowProperties p = Props();
    p.Folder = pictures.Path();
    p.RandomOrder = false;
    p.FadeIn = false;
    p.Seconds = 2;
    auto stop = std::make_shared<StopSignal>();
    auto clock = std::make_shared<VirtualClock>(10000);
    TSlideShowThread thread(p, TSlideShowThread::Parts{std::make_shared<Surface>(320, 240), clock,
                                                       std::make_shared<ImmediateUiBridge>(), stop,
                                                       ""});
    thread.EnableDecodeAhead(true);
    std::vector<Clock::Tick> onSurface, requested;
    thread.OnShowEvent = [&](TShowEvent e) {
        if (e == TShowEvent::FadeInStep) onSurface.push_back(clock->Now());
        if (e == TShowEvent::NextRequested) requested.push_back(clock->Now());
        if (requested.size() == 3) stop->Request();
    };
    thread.Execute();
    ASSERT_EQ(requested.size(), 3u);
    ASSERT_GE(onSurface.size(), 3u);
    EXPECT_EQ(requested[0], onSurface[0] + static_cast<Clock::Tick>(FirstPictureSettleMs));
    EXPECT_EQ(requested[1], onSurface[1]);
    EXPECT_EQ(requested[2], onSurface[2]);
    // The pause does not lengthen the first picture's time on the screen.
    EXPECT_EQ(onSurface[1] - onSurface[0], onSurface[2] - onSurface[1]);
}

} // namespace
} // namespace lumadeck
