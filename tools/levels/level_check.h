#pragma once
// Checks of a "Data" asset: what start-up would reject, plus layouts to avoid.
#include <string>
#include <vector>

#include "core/json_lite_db.h"

namespace LevelTool {

struct CheckReport {
    std::vector<std::string> errors;
    // Layouts to avoid (they fail a build too): tiles drawn over a lower tile that the cover test
    // does not count as covering it, and tiles standing alone, touching no other tile.
    std::vector<std::string> warnings;
    // Worth knowing, not refused: levels drawn on the same lowest floor, and those with the same
    // floors throughout, so a set does not show the player one picture again and again.
    std::vector<std::string> notes;
};

[[nodiscard]] CheckReport CheckAsset(const std::string& text);
[[nodiscard]] CheckReport CheckDb(const CorePlugin::Data::JsonLiteDB& db);

}  // namespace LevelTool
