#pragma once
// Command-line options of the game binary. Each option is one row of the table in options.cpp.
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"

namespace App {

struct Options {
    bool headless = false;
    std::string dataDir;  // empty: the platform's (XDG) data dir
    std::string assetsDir;
    bool quitAfterStart = false;
    Engine::LogLevel logLevel = Engine::LogLevel::Info;
    bool help = false;
    // Developer aids.
    int level = 0;           // open this level straight away (0: the highest unlocked)
    bool gallery = false;    // the widget gallery instead of the game
    bool videoTest = false;  // play a rewarded video at start and log how it ended
    std::string lang;        // zh, zht or en for this run only
    std::string screenshot;  // write a PNG of the frame after `frames` frames, then quit
    int frames = 120;
    int seed = -1;              // >= 0: the same deals every run (screenshots to compare)
    int width = 0, height = 0;  // window size (0: the renderer's default)
    std::string service;        // the studio's service (tiletrio-service) to talk to
    bool checkScreens = false;  // check every screen file and the screens still to come
    std::string contactSheet;   // write a picture of every screen in every language here
    std::string open;           // open this catalogued screen once the first screen is up
    bool tvMode = false;        // run as a TV build (QR codes instead of web pages, house adverts)
    std::string drive;          // play this script (doc/scripted_play.md), then quit
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty when the command line is wrong
};

[[nodiscard]] ParseResult ParseOptions(const std::vector<std::string>& args);
[[nodiscard]] std::string Usage(const std::string& program);

}  // namespace App
