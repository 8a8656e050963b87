/*
 * Turns the command line into an Options value and builds the usage text, both from one static
 * table. ParseOptions looks each argument up by its exact name, takes the next argument as the
 * value when the row asks for one, and lets the row's function check and store it. The first
 * mistake ends the parse with a message in the result's error, so callers test that before they
 * use the options. Usage walks the same rows in the same order, so a new row is parsed and
 * documented at once.
 */
#include "app/options.h"

#include <charconv>
#include <functional>

#include <fmt/format.h>

namespace App {
namespace {

struct OptionSpec {
    const char* name;
    const char* argName;  // null for a switch
    const char* help;
    // May store the value before judging it, so after false the options can already hold the
    // rejected text.
    std::function<bool(Options&, const std::string& value)> apply;  // false: bad value
};

// The whole text must be one decimal number within min..max, both ends included; otherwise out
// keeps its old value. from_chars skips no spaces and takes no plus sign, and stopping early
// counts as failure, so "12x", " 12" and "" are all refused.
bool ParseInt(const std::string& text, int min, int max, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return false;
    out = value;
    return true;
}

// Built on the first call and kept for the whole run, so pointers to its rows, as ParseOptions
// holds them, stay valid.
const std::vector<OptionSpec>& Table() {
    static const std::vector<OptionSpec> table = {
        {"--headless", nullptr, "run without a window",
         [](Options& o, const std::string&) { return o.headless = true; }},
        {"--data-dir", "DIR", "keep the save file, settings and logs in DIR",
         [](Options& o, const std::string& v) {
             o.dataDir = v;
             return !v.empty();
         }},
        {"--assets", "DIR", "read the packaged assets from DIR",
         [](Options& o, const std::string& v) {
             o.assetsDir = v;
             return !v.empty();
         }},
        {"--quit-after-start", nullptr, "exit once start-up has finished",
         [](Options& o, const std::string&) { return o.quitAfterStart = true; }},
        {"--log-level", "debug|info|warn|error", "lowest level that is logged",
         [](Options& o, const std::string& v) {
             // "off" is a bad value here whatever ParseLevel would make of it.
             return v != "off" && Engine::Log::ParseLevel(v, o.logLevel);
         }},
        {"--level", "N", "open level N at once (developer aid)",
         [](Options& o, const std::string& v) { return ParseInt(v, 1, 100000, o.level); }},
        {"--gallery", nullptr, "show the widget gallery (developer aid)",
         [](Options& o, const std::string&) { return o.gallery = true; }},
        {"--video-test", nullptr,
         "play a rewarded video at start; a video watched to the end logs its reward",
         [](Options& o, const std::string&) { return o.videoTest = true; }},
        {"--lang", "zh|zht|en", "show texts in this language for this run",
         [](Options& o, const std::string& v) {
             o.lang = v;
             return v == "zh" || v == "zht" || v == "en";
         }},
        {"--screenshot", "PATH", "write the frame as PNG after --frames frames, then quit",
         [](Options& o, const std::string& v) {
             o.screenshot = v;
             return !v.empty();
         }},
        {"--frames", "N", "frames to run from the first screen to the screenshot (default 120)",
         [](Options& o, const std::string& v) { return ParseInt(v, 1, 1000000, o.frames); }},
        {"--seed", "N", "deal the same tiles every run (developer aid: comparable screenshots)",
         [](Options& o, const std::string& v) { return ParseInt(v, 0, 2147483647, o.seed); }},
        {"--size", "WxH", "window size in pixels",
         [](Options& o, const std::string& v) {
             // "1280x720" splits at the first x into 1280 and 720. "1280x720x2" fails because
             // ParseInt gets "720x2". The npos test comes first, so text without an x never
             // reaches the split.
             size_t x = v.find('x');
             return x != std::string::npos && ParseInt(v.substr(0, x), 100, 10000, o.width) &&
                    ParseInt(v.substr(x + 1), 100, 10000, o.height);
         }},
        {"--service", "URL", "talk to tiletrio-service at URL (e.g. http://127.0.0.1:18400)",
         [](Options& o, const std::string& v) {
             o.service = v;
             // rfind from position 0 is a prefix test; nothing after the scheme is checked.
             return v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
         }},
        {"--check-screens", nullptr,
         "check every screen file in zh, zht and en, and the list of screens still to come",
         [](Options& o, const std::string&) { return o.checkScreens = o.headless = true; }},
        {"--contact-sheet", "DIR", "write a picture of every screen in zh, zht and en to DIR",
         [](Options& o, const std::string& v) {
             o.contactSheet = v;
             // One assignment serves twice: a non-empty DIR turns headless on and is also the
             // success result.
             return o.headless = !v.empty();
         }},
        {"--open", "SCREEN",
         "open a screen of the contact sheet once the first screen is up (e.g. UI/BRPass_Login)",
         [](Options& o, const std::string& v) {
             o.open = v;
             return !v.empty();
         }},
        {"--tv-mode", nullptr,
         "run as a TV build: links as QR codes, house adverts (developer aid)",
         [](Options& o, const std::string&) { return o.tvMode = true; }},
        {"--drive", "FILE",
         "play the script FILE (tap, expect, solve...: doc/scripted_play.md); exit 0 when every "
         "line held",
         [](Options& o, const std::string& v) {
             o.drive = v;
             return !v.empty();
         }},
        {"--help", nullptr, "show this text",
         [](Options& o, const std::string&) { return o.help = true; }},
    };
    return table;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const OptionSpec* spec = nullptr;
        for (const auto& s : Table())
            if (arg == s.name) spec = &s;
        if (!spec) {
            result.error = fmt::format("unknown option '{}'", arg);
            return result;
        }
        std::string value;
        if (spec->argName) {
            if (i + 1 >= args.size()) {
                result.error = fmt::format("{} needs {}", arg, spec->argName);
                return result;
            }
            // Stepping i here keeps the loop from reading the value as an option. The value is
            // taken as it comes, dashes or not: "--data-dir --help" makes "--help" the directory.
            value = args[++i];
        }
        // A switch passes an empty value. An option given twice is applied twice, so the later one
        // wins.
        if (!spec->apply(result.options, value)) {
            result.error = fmt::format("bad value '{}' for {}", value, arg);
            return result;
        }
    }
    return result;
}

std::string Usage(const std::string& program) {
    std::string text = fmt::format("Usage: {} [options]\n", program);
    for (const auto& s : Table()) {
        std::string left = s.argName ? fmt::format("{} {}", s.name, s.argName) : s.name;
        // The left column is padded to 34 characters; the longest entry, --log-level with its
        // choices, takes 33. A longer one would not be cut but would push its help text to the
        // right.
        text += fmt::format("  {:<34} {}\n", left, s.help);
    }
    return text;
}

}  // namespace App
