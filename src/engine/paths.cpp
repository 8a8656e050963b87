/*
 * Works out the asset, data and config folders on first request and caches them in one shared
 * state. Each getter calls Resolve, which does its work once until Configure stores new overrides
 * and clears the flag. The getters return references into that state, so a later Configure
 * followed by a getter changes the strings behind them.
 */
#include "engine/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace Engine {
namespace {

struct PathState {
    std::string assets, data, config;
    bool resolved = false;
    std::string assetsOverride, dataOverride;
};

PathState& S() {
    static PathState s;
    return s;
}

// A variable that is set but empty counts as unset, so callers need only test for an empty string.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

std::string Home() {
    std::string home = Env("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

// Falls back to the working directory when the link cannot be read.
std::string ExeDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

void Resolve() {
    auto& s = S();
    if (s.resolved) return;
    s.resolved = true;
    namespace fs = std::filesystem;
    std::error_code ec;

    s.assets = s.assetsOverride;
    if (s.assets.empty()) s.assets = Env("TILETRIO_ASSETS");
    if (s.assets.empty()) {
        for (fs::path candidate :
             {fs::path(ExeDir()) / "assets", fs::path(ExeDir()) / ".." / "assets",
              fs::path(ExeDir()) / ".." / ".." / "assets"}) {
            // Either marker is enough to accept a folder. Errors go to ec and count as not found,
            // so the search moves on without throwing.
            if (fs::exists(candidate / "Data.txt", ec) || fs::is_directory(candidate / "UI", ec)) {
                // Folds the ".." parts away: /opt/game/bin/../assets becomes /opt/game/assets.
                s.assets = fs::weakly_canonical(candidate, ec).string();
                break;
            }
        }
    }
    // With no match the path is still filled in, so it is never empty but may not exist.
    if (s.assets.empty()) s.assets = (fs::path(ExeDir()) / "assets").string();

    std::string explicitData = s.dataOverride.empty() ? Env("TILETRIO_DATA_DIR") : s.dataOverride;
    if (!explicitData.empty()) {
        s.data = explicitData;
    } else {
        std::string xdg = Env("XDG_DATA_HOME");
        s.data = (xdg.empty() ? Home() + "/.local/share" : xdg) + "/TileTrio";
    }
    while (s.data.size() > 1 && s.data.back() == '/') s.data.pop_back();

    s.config = Env("TILETRIO_CONFIG_DIR");
    // Runs after the trailing slashes are trimmed from the data path, so "/tmp/run/" gives
    // "/tmp/run/config".
    if (s.config.empty() && !explicitData.empty()) s.config = s.data + "/config";
    if (s.config.empty()) {
        std::string xdg = Env("XDG_CONFIG_HOME");
        s.config = (xdg.empty() ? Home() + "/.config" : xdg) + "/TileTrio";
    }
}

}  // namespace

// Only stores the choices; the paths are recomputed, and the environment read again, at the next
// getter call.
void Paths::Configure(const std::string& assetsDir, const std::string& dataDir) {
    auto& s = S();
    s.assetsOverride = assetsDir;
    s.dataOverride = dataDir;
    s.resolved = false;
}

const std::string& Paths::AssetsDir() {
    Resolve();
    return S().assets;
}

const std::string& Paths::DataDir() {
    Resolve();
    return S().data;
}

const std::string& Paths::ConfigDir() {
    Resolve();
    return S().config;
}

}  // namespace Engine
