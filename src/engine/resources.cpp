/*
 * Maps an asset path to a file under the assets folder and reads text from it; the existence check
 * and the text load share one resolver, which answers an empty string for a path it refuses or
 * can't find.
 */
#include "engine/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/paths.h"

namespace Engine {

std::string Resources::Resolve(std::string_view path,
                               std::initializer_list<std::string_view> extensions) {
    namespace fs = std::filesystem;
    // Resource paths never leave the assets folder.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return {};
    fs::path base = fs::path(Paths::AssetsDir()) / std::string(path);
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base.string();
    for (auto ext : extensions) {
        // Each try starts again from the bare path, and += adds no separator: "Data" becomes
        // "Data.txt", then "Data.json", not "Data.txt.json".
        fs::path candidate = base;
        candidate += std::string(ext);
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

bool Resources::Exists(std::string_view path) {
    return !Resolve(path, {".txt", ".json", ".bytes", ".png", ".wav", ".ogg"}).empty();
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    std::string file = Resolve(path, {".txt", ".json", ".bytes"});
    if (file.empty()) return std::nullopt;
    // Binary mode keeps line endings and byte counts as they are on disk.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace Engine
