#pragma once
// What a test that touches files, settings or the log needs: a fresh data folder of its own
// (the settings store included), named after the running test so parallel runs never share one,
// and every log line the test produced. Everything is put back when the sandbox goes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace TestSupport {

struct LogLine {
    Engine::LogLevel level;
    std::string text;
};

// A fresh folder under the temporary directory, named "<prefix>_<suite>.<test>_<pid>" after the
// running test, removed with everything in it when this goes. A fixture declares it before any
// member that may still write into it while it is destroyed (an app whose modules save on the
// way out), so it goes last, pass or fail.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

class Sandbox {
public:
    // `prefix` names the folder ("tt_core_<suite>.<test>_<pid>").
    explicit Sandbox(std::string_view prefix);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    [[nodiscard]] const std::string& dir() const { return dir_; }
    // A line at `level` containing `text`.
    [[nodiscard]] bool Logged(std::string_view text, Engine::LogLevel level) const;
    // A line at any level containing `text`.
    [[nodiscard]] bool Logged(std::string_view text) const;

    [[nodiscard]] std::string File(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& text) const;
    [[nodiscard]] bool Exists(const std::string& name) const;

    std::vector<LogLine> log;

private:
    TempFolder folder_;
    const std::string& dir_ = folder_.path();
    Engine::LogLevel previousLevel_;
};

}  // namespace TestSupport
