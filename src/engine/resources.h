#pragma once
// Packaged resources by path below the assets folder, as in "Data" or "UI/Atlas/Icon".
// A path names a file with or without its extension; text assets are tried as given, then
// with ".txt", ".json" and ".bytes".
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Resources {
public:
    [[nodiscard]] static std::optional<std::string> LoadText(std::string_view path);
    [[nodiscard]] static bool Exists(std::string_view path);
    // The file that a path names (first of the tried extensions that exists), or "".
    [[nodiscard]] static std::string Resolve(std::string_view path,
                                             std::initializer_list<std::string_view> extensions);
};

}  // namespace Engine
