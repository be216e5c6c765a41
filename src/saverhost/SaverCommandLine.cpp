/*
 * Turns the argument list into a TSaverCommandLine and picks the window to draw into.
 * ParseSaverCommandLine strips hosting options from the front, leaves the rest in Args, and
 * consults the environment value only if neither the options nor Args settle the mode. Malformed
 * options are reported through Error rather than thrown, so callers check it first; HostedWindow
 * then resolves the result to a handle.
 */
#include "saverhost/SaverCommandLine.h"

#include <charconv>

namespace lumadeck {

namespace {

// A signed number, decimal or 0x-hexadecimal, with an optional leading minus sign.
std::optional<int64_t> ParseSigned(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // from_chars does not take a "0x" prefix itself. A bare "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Sixteen hexadecimal digits just fill 64 bits; leading zeros count towards the limit.
    if (text.empty() || text.size() > 16) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "12ab" is refused although 12 parses.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Within this bound both the cast and the negation below fit int64_t.
    if (value > (uint64_t{1} << 62)) return std::nullopt;
    int64_t v = static_cast<int64_t>(value);
    return negative ? -v : v;
}

} // namespace

std::optional<TWindowHandle> ParseWindowId(std::string_view text) {
    auto v = ParseSigned(text);
    // "0x1c00007" passes as 29360135, while "0x100000000" is one too large.
    if (!v || *v <= 0 || *v > 0xFFFFFFFFll) return std::nullopt;
    return static_cast<TWindowHandle>(*v);
}

std::string RunModeLetter(const std::vector<std::string>& args) {
    if (args.empty() || args[0].size() < 2) return {};
    char c = args[0][1];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return std::string(1, c);
}

std::optional<TWindowHandle> WindowHandleArgument(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    return ParseWindowId(args[1]);
}

bool TSaverCommandLine::NeedsX11() const {
    return Hosted() || RunModeLetter(Args) == "P";
}

TSaverCommandLine ParseSaverCommandLine(const std::vector<std::string>& args,
                                        const char* xscreensaverWindow) {
    TSaverCommandLine cmd;
    size_t i = 0;
    while (i < args.size()) {
        const std::string& a = args[i];
        if (a == "-root" || a == "--root") {
            cmd.Root = true;
            ++i;
            continue;
        }
        std::optional<std::string> value;
        if (a == "-window-id" || a == "--window-id") {
            if (i + 1 >= args.size()) {
                cmd.Error = a + " needs a window id";
                return cmd;
            }
            // The next argument is taken whatever it looks like: "-window-id -root" is an error,
            // not two options.
            value = args[i + 1];
            i += 2;
        } else if (a.rfind("--window-id=", 0) == 0 || a.rfind("-window-id=", 0) == 0) {
            value = a.substr(a.find('=') + 1);
            ++i;
        } else {
            break;
        }
        auto id = ParseWindowId(*value);
        if (!id) {
            cmd.Error = "not a window id: \"" + *value + "\"";
            return cmd;
        }
        // A repeated option overwrites the earlier id, so the last one counts.
        cmd.WindowId = id;
    }
    cmd.Args.assign(args.begin() + static_cast<ptrdiff_t>(i), args.end());
    // With -root this stays false, yet HostedWindow still uses the environment's window.
    if (!cmd.Root && !cmd.WindowId && xscreensaverWindow && *xscreensaverWindow &&
        RunModeLetter(cmd.Args).empty()) {
        cmd.HostedByEnvironment = true;
        if (!ParseWindowId(xscreensaverWindow))
            cmd.Error = std::string("XSCREENSAVER_WINDOW is not a window id: \"") +
                        xscreensaverWindow + "\"";
    }
    return cmd;
}

TWindowHandle HostedWindow(const TSaverCommandLine& cmd, const char* xscreensaverWindow) {
    if (cmd.WindowId) return *cmd.WindowId;
    if ((cmd.Root || cmd.HostedByEnvironment) && xscreensaverWindow) {
        if (auto id = ParseWindowId(xscreensaverWindow)) return *id;
    }
    return 0;
}

} // namespace lumadeck
