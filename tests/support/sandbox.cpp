/*
 * Gives a test a private data folder and catches what the engine logs while it runs. The
 * constructor points the engine's paths at the folder, resets the settings and routes log lines
 * into `log`; the destructor undoes the process-wide parts. File helpers take names relative to
 * that folder.
 */
#include "support/sandbox.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/wall_clock.h"

namespace TestSupport {

TempFolder::TempFolder(std::string_view prefix) {
    namespace fs = std::filesystem;
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Parameterised tests have slashes in their names, which would nest folders:
    // "Inst/Suite.Case/0" becomes "Inst_Suite.Case_0".
    for (char& c : name)
        if (c == '/') c = '_';
    path_ = (fs::temp_directory_path() /
             (std::string(prefix) + "_" + name + "_" + std::to_string(::getpid())))
                .string();
    std::error_code ec;
    // Clears what an earlier process with the same pid may have left.
    fs::remove_all(path_, ec);
    fs::create_directories(path_, ec);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Sandbox::Sandbox(std::string_view prefix) : folder_(prefix), previousLevel_(Engine::Log::Level()) {
    Engine::Paths::Configure("", dir_);
    Engine::Prefs::ResetForTests();
    // The sink keeps the address of `log`, so the sandbox has to stay where it was built.
    Engine::Log::SetSink(
        [](Engine::LogLevel level, std::string_view text, void* user) {
            static_cast<std::vector<LogLine>*>(user)->push_back({level, std::string(text)});
        },
        &log);
}

Sandbox::~Sandbox() {
    // Detached before the members go, or a later log line would write into a destroyed vector.
    Engine::Log::SetSink(nullptr, nullptr);
    Engine::Log::SetLevel(previousLevel_);
    Engine::WallClock::SetForTests(nullptr);
    Engine::Prefs::ResetForTests();
}

bool Sandbox::Logged(std::string_view text, Engine::LogLevel level) const {
    for (auto& l : log)
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}

bool Sandbox::Logged(std::string_view text) const {
    for (auto& l : log)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

// A missing file reads as an empty string; Exists tells the two apart.
std::string Sandbox::File(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

void Sandbox::WriteFile(const std::string& name, const std::string& text) const {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + name).parent_path(), ec);
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
}

bool Sandbox::Exists(const std::string& name) const {
    return std::filesystem::exists(dir_ + "/" + name);
}

}  // namespace TestSupport
