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
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty when the command line is wrong
};

[[nodiscard]] ParseResult ParseOptions(const std::vector<std::string>& args);
[[nodiscard]] std::string Usage(const std::string& program);

}  // namespace App
