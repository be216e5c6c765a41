/*
 * Pins how a saver's argument list becomes a run mode, a window and hosting settings.
 * RunModeLetter and WindowHandleArgument read the raw list directly, while ParseSaverCommandLine
 * takes hosting options off the front and leaves the rest in Args. Its result then goes to
 * HostedWindow together with the environment text, which settles the window to draw in. The tests
 * share no state, and the tables print the joined arguments so that a failing row can be told from
 * the others.
 */
#include "saverhost/SaverCommandLine.h"

#include <gtest/gtest.h>

using namespace lumadeck;
using Args = std::vector<std::string>;

// The first character is not checked, so "xs" counts like "/s" and "--root" gives "-". A missing,
// empty or one-character argument gives an empty letter.
TEST(RunModeLetter, IsTheUpperCasedSecondCharacterOfTheFirstArgument) {
    const struct {
        Args args;
        std::string letter;
    } cases[] = {
        {{"/s"}, "S"},
        {{"-S"}, "S"},
        {{"xs"}, "S"},
        {{"s"}, ""},
        {{"/c:1234"}, "C"},
        {{"/c"}, "C"},
        {{}, ""},
        {{""}, ""},
        {{"/p", "1234"}, "P"},
        {{"/a", "99"}, "A"},
        {{"/S", "/c"}, "S"},
        {{"--root"}, "-"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += "[" + a + "]";
        EXPECT_EQ(RunModeLetter(c.args), c.letter) << joined;
    }
}

// The accepted range is 1 to 4294967295; 4294967296 is refused rather than wrapped to 0. The whole
// text has to be a number, so "12ab" does not pass as 12.
TEST(WindowHandleArgument, SecondArgumentDecimalOrHexUnlessMinusOne) {
    const struct {
        Args args;
        std::optional<uint32_t> handle;
    } cases[] = {
        {{"/p", "1234"}, 1234u},
        {{"/p", "0x4a0000b"}, 0x4a0000bu},
        {{"/p", "0X10"}, 16u},
        {{"/p:1234"}, std::nullopt}, // glued to the switch: not the second argument
        {{"/p", "-1"}, std::nullopt},
        {{"/p", "0"}, std::nullopt},
        {{"/p", "-5"}, std::nullopt},
        {{"/p", "12ab"}, std::nullopt},
        {{"/p", ""}, std::nullopt},
        {{"/p", "4294967295"}, 4294967295u},
        {{"/p", "4294967296"}, std::nullopt},
        {{"/p", "99999999999999999999999"}, std::nullopt},
        {{"/p"}, std::nullopt},
    };
    // Calling back() needs at least one argument in each row, so an empty list cannot be added to
    // this table.
    for (const auto& c : cases)
        EXPECT_EQ(WindowHandleArgument(c.args), c.handle) << c.args.back();
}

TEST(SaverCommandLine, HostingOptionsBeforeTheRunModeInAnyOrder) {
    auto cmd = ParseSaverCommandLine({"--root", "/s"});
    EXPECT_TRUE(cmd.Root);
    EXPECT_FALSE(cmd.WindowId);
    EXPECT_EQ(cmd.Args, (Args{"/s"}));
    EXPECT_TRUE(cmd.Hosted());

    // Single-dash spellings work too, and hex is accepted: 0x2a is 2 * 16 + 10 = 42.
    cmd = ParseSaverCommandLine({"-window-id", "0x2a", "-root"});
    EXPECT_TRUE(cmd.Root);
    EXPECT_EQ(cmd.WindowId, 42u);
    EXPECT_TRUE(cmd.Args.empty());

    cmd = ParseSaverCommandLine({"--window-id=17", "/p", "5"});
    EXPECT_EQ(cmd.WindowId, 17u);
    EXPECT_EQ(cmd.Args, (Args{"/p", "5"}));

    // After the run-mode letter they are ordinary arguments.
    cmd = ParseSaverCommandLine({"/s", "--root"});
    EXPECT_FALSE(cmd.Hosted());
    EXPECT_EQ(cmd.Args, (Args{"/s", "--root"}));

    cmd = ParseSaverCommandLine({});
    EXPECT_FALSE(cmd.Hosted());
    EXPECT_TRUE(cmd.Error.empty());
}

// Unlike the second argument of a run mode, where "-1" quietly means no handle, a bad value here
// has to be reported in Error.
TEST(SaverCommandLine, MalformedWindowIdIsAnError) {
    EXPECT_FALSE(ParseSaverCommandLine({"--window-id"}).Error.empty());
    EXPECT_FALSE(ParseSaverCommandLine({"-window-id", "zz"}).Error.empty());
    EXPECT_FALSE(ParseSaverCommandLine({"--window-id=-1"}).Error.empty());
}

// With only the root option, absent or unreadable text yields 0, which is how the fallback to root
// shows in the result.
TEST(SaverCommandLine, HostedWindowPrefersWindowIdThenXScreenSaverWindowThenRoot) {
    auto both = ParseSaverCommandLine({"--root", "--window-id", "100"});
    EXPECT_EQ(HostedWindow(both, "0x200"), 100u);
    auto root = ParseSaverCommandLine({"-root"});
    EXPECT_EQ(HostedWindow(root, "0x200"), 0x200u);
    EXPECT_EQ(HostedWindow(root, "512"), 512u);
    EXPECT_EQ(HostedWindow(root, nullptr), 0u);
    EXPECT_EQ(HostedWindow(root, "garbage"), 0u);
}

TEST(SaverCommandLine, XScreenSaverWindowWithoutRunModeLetterHostsTheSaver) {
    const struct {
        Args args;
        const char* env;
        bool hosted;
        uint32_t window; // when hosted
        bool error;
    } cases[] = {
        {{}, "0x2a", true, 0x2a, false},    // xsecurelock: no argument at all
        {{}, "42", true, 42, false},        // decimal as well
        {{"s"}, "0x2a", true, 0x2a, false}, // one character: no run-mode letter
        {{"/c"}, "0x2a", false, 0, false},  // explicit run modes keep their meaning
        {{"/p", "7"}, "0x2a", false, 0, false},
        {{"/a"}, "0x2a", false, 0, false},
        {{"/s"}, "0x2a", false, 0, false},
        {{}, nullptr, false, 0, false}, // not set: the options dialog
        {{}, "", false, 0, false},      // set but empty counts as not set
        {{}, "garbage", true, 0, true}, // a host that names no window: said, not guessed
        {{}, "-1", true, 0, true},
        {{"--window-id", "9"}, "0x2a", true, 9, false}, // the options win
        {{"--root"}, "0x2a", true, 0x2a, false},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += "[" + a + "]";
        // The null check comes first because appending a null char pointer to a string is
        // undefined.
        joined += c.env ? std::string(" XSCREENSAVER_WINDOW=") + c.env : " (unset)";
        auto cmd = ParseSaverCommandLine(c.args, c.env);
        EXPECT_EQ(cmd.Hosted(), c.hosted) << joined;
        EXPECT_EQ(!cmd.Error.empty(), c.error) << joined;
        // Rows that expect an error hold 0 as a filler, so their window is not compared. Hosted()
        // is true for them as well, so callers have to look at Error too.
        if (c.hosted && !c.error) {
            EXPECT_EQ(HostedWindow(cmd, c.env), c.window) << joined;
            EXPECT_TRUE(cmd.NeedsX11()) << joined;
        }
        // The environment must not alter a list that is not hosted, since the run mode is still
        // read from it.
        if (!c.hosted) {
            EXPECT_EQ(cmd.Args, c.args) << joined;
        }
    }
}

// The letter decides, not the handle: "-p" without a window still needs X11.
TEST(SaverCommandLine, OnlyPreviewAndHostedModesNeedX11) {
    EXPECT_TRUE(ParseSaverCommandLine({"/p", "5"}).NeedsX11());
    EXPECT_TRUE(ParseSaverCommandLine({"-p"}).NeedsX11());
    EXPECT_TRUE(ParseSaverCommandLine({"--root"}).NeedsX11());
    EXPECT_FALSE(ParseSaverCommandLine({"/s"}).NeedsX11());
    EXPECT_FALSE(ParseSaverCommandLine({"/c"}).NeedsX11());
    EXPECT_FALSE(ParseSaverCommandLine({"/a"}).NeedsX11());
    EXPECT_FALSE(ParseSaverCommandLine({}).NeedsX11());
}
