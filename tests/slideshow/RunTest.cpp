// The worker as a thread: start, stop at any moment, OnTerminate, decoding ahead, and a long
// run.
#include "SlideShowFixtures.h"
#include "raster/WebImage.h"
#include "settings/Registry.h"
#include "slideshow/Prefetch.h"
#include "util/Errors.h"
#include "util/Random.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace lumadeck {
namespace {

using namespace testing_support;

// Counts change reports and wakes a waiting test once a given report has come.
class ReportGate {
public:
    explicit ReportGate(int wanted) : FWanted(wanted) {}
    void Report() {
        std::lock_guard lock(FMutex);
        if (++FCount == FWanted) FReached.notify_all();
    }
    void Wait() {
        std::unique_lock lock(FMutex);
        FReached.wait(lock, [&] { return FCount >= FWanted; });
    }
    int Count() {
        std::lock_guard lock(FMutex);
        return FCount;
    }

private:
    const int FWanted;
    std::mutex FMutex;
    std::condition_variable FReached;
    int FCount = 0;
};

TEST(SlideShow, PropertiesHaveTheirDefaults) {
    TSlideShow show(std::make_shared<Surface>(16, 16), nullptr, nullptr);
#ifndef _WIN32 // the Windows folder there (tested with the system's folders)
    EXPECT_EQ(show.Folder, "/usr/share/backgrounds/");
#endif
    EXPECT_EQ(show.Texture, "");
    EXPECT_EQ(show.Color, 0x444444u);
    EXPECT_EQ(show.FrameColor, 0xFFFFFFu);
    EXPECT_EQ(show.FrameWidth, 1);
    EXPECT_EQ(show.Shadow, 5);
    EXPECT_TRUE(show.RandomOrder);
    EXPECT_EQ(show.Seconds, 1);
    EXPECT_EQ(show.Mode, "stack");
    EXPECT_TRUE(show.FadeIn);
    EXPECT_TRUE(show.FadeOut);
    EXPECT_EQ(show.Clear, 0);
    EXPECT_EQ(show.Size, 500);
    EXPECT_EQ(show.Rows, 3);
    EXPECT_EQ(show.Columns, 4);
    EXPECT_EQ(show.Padding, 5);
    EXPECT_TRUE(show.RandomPos);
    EXPECT_FALSE(show.OnTerminate);
    EXPECT_EQ(show.Width(), 16);
    show.Stop(); // before Start: nothing
    EXPECT_FALSE(show.Running());
}

TEST(SlideShow, OnTerminateGetsTheWorkerAsSenderAndStopAfterTheEndDoesNothing) {
    TempDir dir; // empty: the run ends after the message
    auto bridge = std::make_shared<ImmediateUiBridge>();
    auto show = std::make_unique<TSlideShow>(std::make_shared<Surface>(200, 100),
                                             std::make_shared<VirtualClock>(), bridge);
    show->Folder = dir.Path();
    std::promise<std::string> terminated;
    show->OnTerminate = [&](TSlideShowThread& sender) { terminated.set_value(sender.FFolder); };
    show->Start();
    EXPECT_EQ(terminated.get_future().get(), dir.Path());
    ASSERT_TRUE(TSlideShow::WaitForWorkers(std::chrono::seconds(10)));
    EXPECT_FALSE(show->Running());
    show->Stop();
    EXPECT_EQ(bridge->Messages().size(), 1u);
}

// The worker ends after Stop, wherever it is. The wait is only a hang guard: how soon it ends
// (the goal is 100 ms) is measured by bench_stop, not asserted on a machine that may be busy.
void ExpectWorkerEnds() {
    ASSERT_TRUE(TSlideShow::WaitForWorkers(std::chrono::seconds(10)));
}

TEST(Stop, DuringTheScan) {
    TempDir dir;
    for (int f = 0; f < 200; ++f) {
        const std::string sub = dir / Numbered("f", f);
        MakeFolders(sub);
        for (int i = 0; i < 20; ++i)
            WriteFile(sub + Numbered("/", i, ".jpg"), "");
    }
    auto surface = std::make_shared<Surface>(320, 240);
    auto show = std::make_unique<TSlideShow>(surface, std::make_shared<SteadyClock>(),
                                             std::make_shared<ImmediateUiBridge>());
    show->Folder = dir.Path();
    // The second change is the banner: the scan starts right after it.
    ReportGate banner(2);
    surface->SetChangeListener([&](const TRect&) { banner.Report(); });
    show->Start();
    banner.Wait();
    show->Stop();
    show.reset();
    ExpectWorkerEnds();
}

TEST(Stop, InAFadeWithSeconds300) {
    TempDir dir;
    WriteBmp(dir / "a.bmp", 60, 40, 0xFFFFFFu);
    // Low enough that every blend, the dimming included, reaches the surface as one change.
    auto surface = std::make_shared<Surface>(320, 64);
    auto show = std::make_unique<TSlideShow>(surface, std::make_shared<SteadyClock>(),
                                             std::make_shared<ImmediateUiBridge>());
    show->Folder = dir.Path();
    show->Seconds = 300;
    show->Size = 0;
    // Background, banner, banner erased, then the first step of the fade-in.
    auto gate = std::make_shared<ReportGate>(4);
    surface->SetChangeListener([gate](const TRect&) { gate->Report(); });
    show->Start();
    gate->Wait();
    show->Stop();
    // The control and the test's own hold on the surface go at once; the worker still owns
    // what it draws on.
    show.reset();
    surface.reset();
    ExpectWorkerEnds();
    // The fade ended between two blends: the one step drawn before the stop, no further blend,
    // no dimming and no second picture.
    EXPECT_EQ(gate->Count(), 3 + 1);
}

TEST(Stop, WhileTheEmptyListMessageWaits) {
    TempDir dir;
    auto bridge = std::make_shared<ImmediateUiBridge>(true);
    auto show = std::make_unique<TSlideShow>(std::make_shared<Surface>(320, 240),
                                             std::make_shared<SteadyClock>(), bridge);
    show->Folder = dir.Path();
    bool terminateRan = false;
    show->OnTerminate = [&](TSlideShowThread&) { terminateRan = true; };
    show->Start();
    while (!bridge->MessageBoxShowing())
        std::this_thread::yield();
    // Closing the saver: stop the show, release it, and end the program's UI side.
    show->Stop();
    show.reset();
    bridge->Shutdown();
    ExpectWorkerEnds();
    EXPECT_FALSE(terminateRan); // cancelled: the program is ending
}

TEST(Stop, AtManyMomentsOfARunningShow) {
    TempDir dir;
    for (int i = 0; i < 6; ++i) {
        WriteBmp(dir / Numbered("p", i, ".bmp"), 30 + i * 7, 20 + i * 5, 0x3080C0u);
    }
    WriteFile(dir / "broken.jpg", "no");
    for (const int stopAt : {1, 2, 3, 5, 8, 13, 21, 34, 55}) {
        auto surface = std::make_shared<Surface>(160, 120);
        auto show = std::make_unique<TSlideShow>(surface, std::make_shared<SteadyClock>(),
                                                 std::make_shared<ImmediateUiBridge>());
        show->Folder = dir.Path();
        show->Seconds = 0; // no waits: the stop meets the worker anywhere in its work
        show->Mode = stopAt % 2 ? "album" : "stack";
        show->Clear = 1;
        auto gate = std::make_shared<ReportGate>(stopAt);
        surface->SetChangeListener([gate](const TRect&) { gate->Report(); });
        show->Start();
        gate->Wait();
        show->Stop();
        show.reset();
        surface.reset();
        ExpectWorkerEnds();
    }
}

// The worker's loader gives a decode up once a stop is requested (through the decoders'
// progress), so a long decode never holds the worker's end back.
TEST(Stop, TheWorkersDecodesGiveUp) {
    TempDir dir;
    WriteBmp(dir / "tall.bmp", 20, 300, 0x3080C0u);
    Rig rig(160, 120, Props());
    rig.Thread->FLoader->Picture.LoadFromFile(dir / "tall.bmp");
    EXPECT_EQ(rig.Thread->FLoader->Height(), 300);
    rig.Thread->Terminate();
    EXPECT_THROW(rig.Thread->FLoader->Picture.LoadFromFile(dir / "tall.bmp"), Error);
}

// What decoding ahead draws is exactly what the worker's own loading draws.
TEST(DecodeAhead, SameScreenAsLoadingInTurn) {
    TempDir dir;
    for (int i = 0; i < 5; ++i) {
        WriteJpeg(dir / Numbered("p", i, ".jpg"), 300 + 97 * i, 200 + 61 * i,
                  [i](int32_t x, int32_t y) {
                      return static_cast<uint32_t>(((x * (i + 1)) & 0xFF) << 16 |
                                                   ((y * 3) & 0xFF) << 8 | ((x + y) & 0xFF));
                  });
    }
    WriteFile(dir / "p5-broken.jpg", "no jpeg");
    std::vector<uint32_t> screens[2];
    std::vector<Clock::Tick> clocks[2];
    for (const bool ahead : {false, true}) {
        for (const char* mode : {"stack", "album"}) {
            TSlideShowProperties p = Props();
            p.Folder = dir.Path();
            p.RandomOrder = false;
            p.Mode = mode;
            p.Size = 0;
            RegWriteString("Software\\Lumadeck", "LastPicture", "");
            Rig rig(640, 480, p);
            rig.Prepare();
            rig.Thread->FindPictures(p.Folder);
            rig.Thread->OrderPictures();
            rig.Thread->EnableDecodeAhead(ahead);
            rig.Thread->StartDecodeAhead();
            SetRandSeed(4711);
            for (int i = 0; i < 14; ++i)
                rig.Thread->ShowNext();
            clocks[ahead].push_back(rig.TheClock->Now());
            for (int32_t y = 0; y < 480; ++y) {
                for (int32_t x = 0; x < 640; ++x) {
                    screens[ahead].push_back(rig.TheSurface->PixelAt(x, y) & 0xFFFFFF);
                }
            }
        }
    }
    EXPECT_EQ(clocks[0], clocks[1]);
    ASSERT_EQ(screens[0].size(), screens[1].size());
    EXPECT_TRUE(screens[0] == screens[1]);
}

// Decoding ahead composes every picture at the size of the box the show draws it in, whatever
// the mode, the sizes and the picture, so the show never has to compose a picture again.
TEST(DecodeAhead, ComposesEachPictureAtTheBoxTheShowDraws) {
    TempDir dir;
    // Small, wider and taller than the screens, the screen's own size, a thin panorama.
    const std::pair<int32_t, int32_t> sizes[] = {{300, 200}, {1500, 1100}, {90, 600},
                                                 {640, 480}, {2000, 150},  {24, 24}};
    for (size_t i = 0; i < std::size(sizes); ++i)
        WriteJpeg(dir / Numbered("p", static_cast<int>(i), ".jpg"), sizes[i].first, sizes[i].second,
                  0x4080C0u);
    struct Config {
        const char* Mode;
        int32_t Width, Height;
        uint16_t Size, FrameWidth, Shadow;
        uint8_t Rows, Columns;
    };
    const Config configs[] = {
        {"stack", 640, 480, 0, 1, 5, 3, 4},   {"stack", 640, 480, 500, 1, 5, 3, 4},
        {"stack", 320, 240, 0, 0, 0, 3, 4},   {"stack", 800, 600, 50, 20, 30, 3, 4},
        {"album", 640, 480, 0, 1, 5, 3, 4},   {"album", 640, 480, 0, 10, 20, 1, 1},
        {"album", 321, 239, 0, 1, 5, 10, 10}, {"album", 1024, 300, 0, 3, 3, 2, 7},
    };
    for (const Config& c : configs) {
        SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.Width) + "x" +
                     std::to_string(c.Height) + " Size " + std::to_string(c.Size));
        TSlideShowProperties p = Props();
        p.Folder = dir.Path();
        p.RandomOrder = false;
        p.FadeIn = false;
        p.Mode = c.Mode;
        p.Size = c.Size;
        p.FrameWidth = c.FrameWidth;
        p.Shadow = c.Shadow;
        p.Rows = c.Rows;
        p.Columns = c.Columns;
        RegWriteString("Software\\Lumadeck", "LastPicture", "");
        Rig rig(c.Width, c.Height, p);
        rig.Prepare();
        rig.Thread->FindPictures(p.Folder);
        rig.Thread->OrderPictures();
        rig.Thread->EnableDecodeAhead(true);
        rig.Thread->StartDecodeAhead();
        std::vector<bool> cameAhead;
        rig.Thread->OnShowEvent = [&](TShowEvent e) {
            if (e == TShowEvent::Composed) cameAhead.push_back(rig.Thread->CompositionCameAhead());
        };
        const size_t shown = 2 * std::size(sizes);
        for (size_t i = 0; i < shown; ++i)
            rig.Thread->ShowNext();
        ASSERT_EQ(cameAhead.size(), shown);
        // The first picture is loaded by the worker; every later one was prepared while the one
        // before it was up.
        for (size_t i = 1; i < shown; ++i)
            EXPECT_TRUE(cameAhead[i]) << "picture " << i;
    }
}

// At the end of every pass the random order is drawn anew; the picture decoded ahead is then
// the first one of the new order, and what reaches the screen is the picture the list names.
TEST(DecodeAhead, AcrossAReshuffleThePictureOfTheNewOrderComesDecodedAhead) {
    TempDir dir;
    constexpr int Count = 8;
    auto colourOf = [](int i) { return 0x203040u + static_cast<uint32_t>(i) * 0x181410u; };
    std::map<std::string, uint32_t> colours;
    for (int i = 0; i < Count; ++i) {
        const std::string path = dir / Numbered("p", i, ".jpg");
        WriteJpeg(path, 40 + 4 * i, 30 + 2 * i, colourOf(i));
        colours[path] = colourOf(i);
    }
    TSlideShowProperties p = Props();
    p.Folder = dir.Path();
    p.RandomOrder = true;
    p.FadeIn = false;
    p.FadeOut = false;
    p.Size = 0;
    Rig rig(640, 480, p);
    rig.Prepare();
    rig.Thread->FindPictures(p.Folder);
    rig.Thread->OrderPictures();
    rig.Thread->EnableDecodeAhead(true);
    rig.Thread->StartDecodeAhead();
    // The worker's own loader is replaced whenever it had to load a picture itself, so an
    // unchanged loader at the end of the composing means the picture came decoded ahead.
    const TWebImage* loaderAtStart = nullptr;
    bool decodedAhead = false;
    rig.Thread->OnShowEvent = [&](TShowEvent e) {
        if (e == TShowEvent::PictureStart) loaderAtStart = rig.Thread->FLoader.get();
        if (e == TShowEvent::Composed) decodedAhead = rig.Thread->FLoader.get() == loaderAtStart;
    };
    int reshuffles = 0;
    for (int shown = 0; shown < 4 * Count + 1; ++shown) {
        const std::vector<std::string> order = rig.Thread->FPictures;
        const std::string expected =
            order[static_cast<size_t>(rig.Thread->FPictureIndex) % order.size()];
        rig.Thread->ShowNext();
        EXPECT_EQ(RegReadString("Software\\Lumadeck", "LastPicture", ""), expected) << shown;
        const TRect r = rig.Thread->FPictureRect;
        const uint32_t onScreen =
            rig.TheSurface->PixelAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) & 0xFFFFFF;
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((onScreen >> shift) & 0xFF),
                        static_cast<int>((colours[expected] >> shift) & 0xFF), 4)
                << shown;
        if (shown > 0) {
            EXPECT_TRUE(decodedAhead) << shown << " (" << reshuffles << " new orders)";
        }
        reshuffles += rig.Thread->FPictures != order;
    }
    EXPECT_EQ(reshuffles, 4);
}

// Two thousand pictures, with some that fail, on the virtual clock: every good picture takes
// exactly its fade-in and its display interval, and nothing leaks (the sanitizer build checks
// that at the end of the test program).
TEST(Soak, TwoThousandPictures) {
    TempDir dir;
    int broken = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string sub = dir / Numbered("set", i % 7);
        if (i < 7) MakeFolders(sub);
        const std::string base = sub + Numbered("/", i);
        if (i % 97 == 0) {
            WriteFile(base + ".jpg", "broken");
            ++broken;
        } else if (i % 10 == 0) {
            WriteJpeg(base + ".jpg", 24 + i % 13, 18 + i % 11, [i](int32_t x, int32_t y) {
                return static_cast<uint32_t>((x * 9 + i) & 0xFF) << 16 |
                       static_cast<uint32_t>(y * 13 & 0xFF);
            });
        } else {
            WriteBmp(base + ".bmp", 8 + i % 23, 6 + i % 17, static_cast<uint32_t>(i * 2654435761u));
        }
    }
    TSlideShowProperties p = Props();
    p.Folder = dir.Path();
    p.Size = 0; // small boxes: the run is about the bookkeeping, not about blending speed
    Rig rig(320, 240, p);
    rig.Prepare();
    rig.Thread->FindPictures(p.Folder);
    ASSERT_EQ(rig.Thread->FPictures.size(), 2000u);
    rig.Thread->OrderPictures();
    rig.Thread->EnableDecodeAhead(true);
    rig.Thread->StartDecodeAhead();
    const Clock::Tick t0 = rig.TheClock->Now();
    for (int i = 0; i < 2000; ++i)
        rig.Thread->ShowNext();
    EXPECT_EQ(rig.Thread->FPictureIndex, 0);
    EXPECT_EQ(rig.Thread->FShownThisPass, 2000 - broken);
    EXPECT_EQ(rig.TheClock->Now() - t0, Clock::Tick(2000 - broken) * (16 * 66 + 1000));
}

TEST(Soak, AlbumRunOnItsOwnThreadUntilStopped) {
    TempDir dir;
    for (int i = 0; i < 40; ++i) {
        WriteBmp(dir / Numbered("", i, ".bmp"), 10 + i, 8 + i / 2, 0x102030u * (i + 1));
    }
    auto surface = std::make_shared<Surface>(320, 240);
    auto clock = std::make_shared<VirtualClock>();
    auto show = std::make_unique<TSlideShow>(surface, clock, std::make_shared<ImmediateUiBridge>());
    show->Folder = dir.Path();
    show->Mode = "album";
    show->Clear = 1;
    show->Rows = 4;
    show->Columns = 5;
    auto gate = std::make_shared<ReportGate>(3000);
    surface->SetChangeListener([gate](const TRect&) { gate->Report(); });
    show->Start();
    gate->Wait();
    show->Stop();
    show.reset();
    ASSERT_TRUE(TSlideShow::WaitForWorkers(std::chrono::seconds(30)));
    EXPECT_GT(clock->Now(), 100000);
}

} // namespace
} // namespace lumadeck

namespace lumadeck {
namespace {

// A picture being decoded ahead that is no longer wanted (another one was asked for, or the
// show ends) gives up at the decoder's next progress report instead of finishing.
TEST(DecodeAhead, ADecodeNoLongerWantedGivesUp) {
    TempDir dir;
    WriteJpeg(dir / "large.jpg", 1200, 800, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((x ^ y) & 0xFF) << 8 | static_cast<uint32_t>(x & 0xFF);
    });
    WriteJpeg(dir / "next.jpg", 40, 30, [](int32_t, int32_t) { return 0x808080u; });
    std::promise<void> started;
    std::promise<void> replaced;
    std::shared_future<void> replacedFuture = replaced.get_future().share();
    std::atomic<int> finished{0};
    PicturePrefetcher prefetcher(
        [&](const TGraphic& picture, int32_t pw, int32_t ph, PreparedPicture& out) {
            out.Composition.SetSize(pw, ph);
            if (pw == 1200) {
                started.set_value();
                replacedFuture.wait(); // the decode starts only after the job was replaced
            }
            picture.Draw(out.Composition.Canvas(), Rect(0, 0, pw, ph));
            out.Composed = true;
            ++finished;
        });
    prefetcher.Prepare(dir / "large.jpg");
    started.get_future().wait();
    prefetcher.Prepare(dir / "next.jpg");
    replaced.set_value();
    StopSignal stop;
    bool stopped = false;
    auto next = prefetcher.Take(dir / "next.jpg", stop, stopped);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->Composed);
    EXPECT_EQ(finished.load(), 1); // only the small one was drawn
    EXPECT_EQ(prefetcher.Take(dir / "large.jpg", stop, stopped), nullptr);
}

TEST(DecodeAhead, TakeGivesTheResultOnlyForThePathPrepared) {
    TempDir dir;
    WriteJpeg(dir / "a.jpg", 40, 30, [](int32_t, int32_t) { return 0x808080u; });
    WriteFile(dir / "broken.jpg", "no");
    PicturePrefetcher prefetcher(
        [](const TGraphic&, int32_t, int32_t, PreparedPicture& out) { out.Composed = true; });
    StopSignal stop;
    bool stopped = false;
    prefetcher.Prepare(dir / "a.bmp"); // a bitmap is not decoded to the drawn size: not prepared
    EXPECT_EQ(prefetcher.Take(dir / "a.bmp", stop, stopped), nullptr);
    prefetcher.Prepare(dir / "a.jpg");
    EXPECT_EQ(prefetcher.Take(dir / "other.jpg", stop, stopped), nullptr);
    auto a = prefetcher.Take(dir / "a.jpg", stop, stopped);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->Loaded);
    EXPECT_EQ(a->Width, 40);
    EXPECT_TRUE(a->Composed);
    prefetcher.Prepare(dir / "broken.jpg");
    auto b = prefetcher.Take(dir / "broken.jpg", stop, stopped);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->Loaded);
    EXPECT_FALSE(stopped);
    // The formats beyond the classic three decode to the drawn size too: prepared.
#ifdef _WIN32
    const std::string beyond = dir / "broken.TIF"; // the system's TIFF decoder
#else
    const std::string beyond = dir / "broken.HEIC";
#endif
    WriteFile(beyond, "no");
    prefetcher.Prepare(beyond);
    auto c = prefetcher.Take(beyond, stop, stopped);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->Loaded);
}

} // namespace
} // namespace lumadeck
