#include "engine/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/paths.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Engine {

#ifdef __EMSCRIPTEN__
namespace {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
// The page's asset stream (Module.engineAssets): want(path, now) gives null for a file it does
// not bring, else {w, h, rgb}, and fetches the file at once (now) or next.
EM_JS(int, PageAssetArriving, (const char* file, int now, int* info), {
    var assets = Module['engineAssets'];
    var wanted = assets ? assets.want(UTF8ToString(file), !!now) : null;
    if (!wanted) return 0;
    HEAP32[info >> 2] = wanted.w | 0;
    HEAP32[(info >> 2) + 1] = wanted.h | 0;
    HEAP32[(info >> 2) + 2] = wanted.rgb | 0;
    return 1;
});
EM_JS(int, PageAssetArrivals, (), {
    var assets = Module['engineAssets'];
    return assets ? assets.arrived | 0 : 0;
});
#pragma clang diagnostic pop
}  // namespace

std::optional<Resources::Arriving> Resources::ArrivingFile(const std::string& file, Need need) {
    int info[3] = {0, 0, 0};
    if (!PageAssetArriving(file.c_str(), need == Need::Now ? 1 : 0, info)) return std::nullopt;
    return Arriving{info[0], info[1], static_cast<uint32_t>(info[2])};
}

int Resources::Arrivals() {
    return PageAssetArrivals();
}
#else
std::optional<Resources::Arriving> Resources::ArrivingFile(const std::string&, Need) {
    return std::nullopt;
}

int Resources::Arrivals() {
    return 0;
}
#endif

std::string Resources::Resolve(std::string_view path,
                               std::initializer_list<std::string_view> extensions) {
    namespace fs = std::filesystem;
    // Resource paths never leave the assets folder.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return {};
    fs::path base = fs::path(Paths::AssetsDir()) / std::string(path);
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base.string();
    for (auto ext : extensions) {
        fs::path candidate = base;
        candidate += std::string(ext);
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
#ifdef __EMSCRIPTEN__
    // Not there yet, but coming (the loader asks for it with its own need).
    if (ArrivingFile(base.string(), Need::Soon)) return base.string();
    for (auto ext : extensions) {
        std::string candidate = base.string() + std::string(ext);
        if (ArrivingFile(candidate, Need::Soon)) return candidate;
    }
#endif
    return {};
}

bool Resources::Exists(std::string_view path) {
    return !Resolve(path, {".txt", ".json", ".bytes", ".png", ".wav", ".ogg"}).empty();
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    std::string file = Resolve(path, {".txt", ".json", ".bytes"});
    if (file.empty()) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace Engine
