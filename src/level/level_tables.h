#pragma once
// Reading and checking the "Floor" and "Level" tables. A row that breaks a rule is reported with
// its table, row number (1-based), level and floor; a level that depends on a bad row is kept but
// marked invalid, so it is shown locked and never dealt.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_lite_db.h"

namespace GameClient {

class LevelModule;

namespace LevelTables {

// Reads both tables into the module's floorDatas, levelDatas and levelOrder; appends one message
// per fault to `errors`.
void Read(const CorePlugin::Data::JsonLiteDB& db, LevelModule& module,
          std::vector<std::string>& errors);

// "r,c" -> (r, c); false for anything else (both parts plain decimal integers).
bool ParsePosition(std::string_view text, int& x, int& y);

}  // namespace LevelTables
}  // namespace GameClient
