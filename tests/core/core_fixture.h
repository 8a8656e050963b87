/*
 * Each test owns a sandbox, and the helpers forward to it so that test bodies can read files and
 * search the log without naming it.
 */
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
#include "support/sandbox.h"

namespace CoreTest {

using TestSupport::LogLine;

class CoreFixture : public ::testing::Test {
protected:
    // The three file hooks are static and outlive a test, so a write failure left installed would
    // break saves in later tests.
    void TearDown() override {
        CorePlugin::Data::CacheFile::SetWriteForTests(nullptr);
        CorePlugin::Data::CacheFile::SetFsyncForTests(nullptr);
        CorePlugin::Data::CacheFile::SetRenameForTests(nullptr);
    }

    bool Logged(std::string_view text, Engine::LogLevel level) const {
        return sandbox.Logged(text, level);
    }
    std::string File(const std::string& name) const { return sandbox.File(name); }
    void WriteFile(const std::string& name, const std::string& text) const {
        sandbox.WriteFile(name, text);
    }
    bool Exists(const std::string& name) const { return sandbox.Exists(name); }

    // Must stay ahead of dir and log: members are initialised in declaration order, and both
    // references bind to this object.
    TestSupport::Sandbox sandbox{"tt_core"};
    const std::string& dir = sandbox.dir();
    std::vector<LogLine>& log = sandbox.log;
};

}  // namespace CoreTest
