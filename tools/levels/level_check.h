#pragma once
// Checks of a "Data" asset: what start-up would reject, plus layouts to avoid.
#include <string>
#include <vector>

#include "core/json_lite_db.h"

namespace LevelTool {

struct CheckReport {
    std::vector<std::string> errors;
    // Tiles drawn over a lower tile that the cover test does not count as covering it.
    std::vector<std::string> warnings;
};

[[nodiscard]] CheckReport CheckAsset(const std::string& text);
[[nodiscard]] CheckReport CheckDb(const CorePlugin::Data::JsonLiteDB& db);

}  // namespace LevelTool
