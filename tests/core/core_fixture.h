#pragma once
// Shared set-up of the client core tests: a fresh data folder, fresh settings, a log capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cache_file.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/wall_clock.h"

namespace CoreTest {

struct LogLine {
    Engine::LogLevel level;
    std::string text;
};

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = (fs::temp_directory_path() / ("tt_core_" + name + "_" + std::to_string(::getpid())))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        Engine::Paths::Configure("", dir);
        Engine::Prefs::ResetForTests();
        Engine::Log::SetSink(
            [](Engine::LogLevel level, std::string_view text, void* user) {
                static_cast<std::vector<LogLine>*>(user)->push_back({level, std::string(text)});
            },
            &log);
    }
    void TearDown() override {
        Engine::Log::SetSink(nullptr, nullptr);
        Engine::WallClock::SetForTests(nullptr);
        CorePlugin::Data::CacheFile::SetWriteForTests(nullptr);
        Engine::Prefs::ResetForTests();
        std::filesystem::remove_all(dir);
    }

    bool Logged(std::string_view text, Engine::LogLevel level) const {
        for (auto& l : log)
            if (l.level == level && l.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::string File(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream buf;
        buf << in.rdbuf();
        return buf.str();
    }
    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir + "/" + name); }

    std::string dir;
    std::vector<LogLine> log;
};

}  // namespace CoreTest
