/*
 * Filters log messages by level and writes the accepted ones with a local time stamp and a level
 * tag. All calls share one process-wide state: the level, the open file and the sink. A message
 * goes first to the sink, then to stderr, then to the file if one is open, so logging works before
 * OpenFile and after CloseFile too.
 */
#include "engine/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace Engine {
namespace {

struct LogState {
    LogLevel level = LogLevel::Info;
    std::FILE* file = nullptr;
    Log::Sink sink = nullptr;
    void* sinkUser = nullptr;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

constexpr int kKeptRuns = 3;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warn";
        case LogLevel::Error:
            return "error";
        default:
            return "";
    }
}

}  // namespace

void Log::SetLevel(LogLevel level) {
    State().level = level;
}
LogLevel Log::Level() {
    return State().level;
}

// Matches whole lower-case names only. On failure out is left untouched, so a caller's default
// survives.
bool Log::ParseLevel(std::string_view text, LogLevel& out) {
    static constexpr std::pair<std::string_view, LogLevel> names[] = {
        {"debug", LogLevel::Debug},     {"info", LogLevel::Info},   {"warn", LogLevel::Warning},
        {"warning", LogLevel::Warning}, {"error", LogLevel::Error}, {"off", LogLevel::Off}};
    for (auto& [name, level] : names) {
        if (name == text) {
            out = level;
            return true;
        }
    }
    return false;
}

void Log::OpenFile(const std::string& dir) {
    namespace fs = std::filesystem;
    // The old handle is closed before the renames; otherwise later lines would follow the renamed
    // file.
    CloseFile();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Rotate: log.2 -> log.3, log.1 -> log.2, log -> log.1.
    for (int i = kKeptRuns - 1; i >= 0; --i) {
        // Counting down empties each target name before it is needed: log.1 moves to log.2 before
        // log.txt becomes log.1. The rename onto log.3 replaces the oldest run.
        fs::path from =
            i == 0 ? fs::path(dir) / "log.txt" : fs::path(dir) / fmt::format("log.{}.txt", i);
        fs::path to = fs::path(dir) / fmt::format("log.{}.txt", i + 1);
        if (fs::exists(from, ec)) fs::rename(from, to, ec);
    }
    // If the open fails the pointer stays null, and Write skips the file.
    State().file = std::fopen((fs::path(dir) / "log.txt").c_str(), "w");
}

void Log::CloseFile() {
    if (State().file) {
        std::fclose(State().file);
        State().file = nullptr;
    }
}

void Log::SetSink(Sink sink, void* user) {
    State().sink = sink;
    State().sinkUser = user;
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& state = State();
    if (level < state.level) return;
    // The sink gets the bare text, without time, tag or newline.
    if (state.sink) state.sink(level, text, state.sinkUser);
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::string line = fmt::format("{:02}:{:02}:{:02}.{:03} [{}] {}\n", local.tm_hour, local.tm_min,
                                   local.tm_sec, ms, LevelName(level), text);
    std::fputs(line.c_str(), stderr);
    if (state.file) {
        std::fputs(line.c_str(), state.file);
        // Flushed after each line so that a crash does not lose lines still in the stdio buffer.
        std::fflush(state.file);
    }
}

}  // namespace Engine
