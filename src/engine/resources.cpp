/*
 * Turns a resource path into a file below the assets folder and reads text from it. Resolve()
 * tries the disk first and asks the arriving source only after every candidate has failed there,
 * so a file already present is never requested. LoadText() and Exists() both go through it. The
 * source is one global pointer, shared by all callers and not owned here.
 */
#include "engine/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/paths.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Engine {

namespace {
Resources::ArrivingSource* g_arriving = nullptr;

#ifdef __EMSCRIPTEN__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
// The page's asset stream (Module.engineAssets): want(path, now) gives null for a file it does
// not bring, else {w, h, rgb}, and fetches the file at once (now) or next.
// clang-format off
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
// clang-format on
#pragma clang diagnostic pop

class PageSource final : public Resources::ArrivingSource {
public:
    std::optional<Resources::Arriving> Want(const std::string& file,
                                            Resources::Need need) override {
        int info[3] = {0, 0, 0};
        if (!PageAssetArriving(file.c_str(), need == Resources::Need::Now ? 1 : 0, info))
            return std::nullopt;
        // The colour crossed the heap as a signed int; the cast restores the same 32 bits.
        return Resources::Arriving{info[0], info[1], static_cast<uint32_t>(info[2])};
    }
    int Arrivals() override { return PageAssetArrivals(); }
};
#endif

// A source that was set wins over the page's own; setting null brings the page's back. Outside the
// browser build null means nothing arrives.
Resources::ArrivingSource* Source() {
#ifdef __EMSCRIPTEN__
    static PageSource page;
    if (!g_arriving) return &page;
#endif
    return g_arriving;
}
}  // namespace

void Resources::SetArrivingSource(ArrivingSource* source) {
    g_arriving = source;
}

std::optional<Resources::Arriving> Resources::ArrivingFile(const std::string& file, Need need) {
    ArrivingSource* source = Source();
    return source ? source->Want(file, need) : std::nullopt;
}

int Resources::Arrivals() {
    ArrivingSource* source = Source();
    return source ? source->Arrivals() : 0;
}

// Any ".." is refused, even inside a name such as "a..b".
std::string Resources::Resolve(std::string_view path,
                               std::initializer_list<std::string_view> extensions) {
    namespace fs = std::filesystem;
    // Resource paths never leave the assets folder.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return {};
    // Joining an absolute path would replace the assets folder, hence the check for a leading
    // slash above.
    fs::path base = fs::path(Paths::AssetsDir()) / std::string(path);
    // With an error code a failed lookup counts as no file instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base.string();
    for (auto ext : extensions) {
        fs::path candidate = base;
        // Appends without replacing: "a.b" with ".txt" gives "a.b.txt".
        candidate += std::string(ext);
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    // Not there yet, but coming (the loader asks for it with its own need).
    if (!Source()) return {};
    if (ArrivingFile(base.string(), Need::Soon)) return base.string();
    for (auto ext : extensions) {
        std::string candidate = base.string() + std::string(ext);
        if (ArrivingFile(candidate, Need::Soon)) return candidate;
    }
    return {};
}

bool Resources::Exists(std::string_view path) {
    // Also true for a file still on its way, and asking requests it with Need::Soon.
    return !Resolve(path, {".txt", ".json", ".bytes", ".png", ".wav", ".ogg"}).empty();
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    std::string file = Resolve(path, {".txt", ".json", ".bytes"});
    if (file.empty()) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    // A file still arriving has a path but cannot be opened yet, so it ends here.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives an empty string, not nullopt.
    return text.str();
}

}  // namespace Engine
