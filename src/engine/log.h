#pragma once
// The game's log: lines go to stderr and to a rotating file in the data directory.
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

class Log {
public:
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    [[nodiscard]] static bool ParseLevel(std::string_view text, LogLevel& out);

    // Opens "<dir>/log.txt", keeping the previous runs as log.1.txt … log.3.txt.
    static void OpenFile(const std::string& dir);
    static void CloseFile();

    static void Write(LogLevel level, std::string_view text);

    // Tests capture what was logged; the sink sees every line at or above the level.
    using Sink = void (*)(LogLevel, std::string_view, void* user);
    static void SetSink(Sink sink, void* user);

    template <class... Args>
    static void Debug(fmt::format_string<Args...> f, Args&&... args) {
        if (Level() <= LogLevel::Debug)
            Write(LogLevel::Debug, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) {
        if (Level() <= LogLevel::Info)
            Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args) {
        if (Level() <= LogLevel::Warning)
            Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) {
        if (Level() <= LogLevel::Error)
            Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
    }
};

}  // namespace Engine
