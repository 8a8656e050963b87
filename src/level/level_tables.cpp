/*
 * Turns the "Floor" and "Level" tables into checked objects owned by the level module. Read takes
 * the floors first, because a level stores plain pointers to floor objects and its checks must
 * know which floor ids failed. A faulty floor is dropped and its id remembered with the reason,
 * while a faulty level with a usable number is kept but flagged. The cell helpers report failure
 * through their result, so Read can note a message and go on with the next row.
 */
#include "level/level_tables.h"

#include <charconv>
#include <map>
#include <set>

#include <fmt/format.h>

#include "level/level_module.h"

namespace GameClient::LevelTables {

using CorePlugin::Data::JsonLiteDB;
using CorePlugin::Data::Json::JToken;
using CorePlugin::Data::Json::JTokenPtr;

namespace {

// Strips spaces and tabs only; a line break stays and makes ParseInt fail. The result points into
// the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The whole trimmed text must be one decimal int: "12x" fails because parsing stops before the
// end, "+5" because from_chars takes no plus sign, and an overflowing number through ec. On false,
// out may still have been written ("12x" leaves 12), so use it only on true.
bool ParseInt(std::string_view s, int& out) {
    s = Trim(s);
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// A number cell, or a text cell holding a plain decimal integer.
bool CellInt(const JTokenPtr& node, int& out) {
    if (!node) return false;
    if (node->IsNumber()) {
        auto v = node->GetInt();
        if (!v) return false;
        out = *v;
        return true;
    }
    if (node->IsString()) return ParseInt(node->AsString(), out);
    return false;
}

// Numbers are not converted: a "Blocks" cell holding the number 5 instead of the text "5" is a
// fault.
bool CellText(const JTokenPtr& node, std::string& out) {
    if (!node || !node->IsString()) return false;
    out = node->AsString();
    return true;
}

}  // namespace

// Splits at the first comma and trims both parts, so "3, 5" gives 3 and 5, while "1,2,3" fails
// because "2,3" is not an integer. x may already be set when y fails.
bool ParsePosition(std::string_view text, int& x, int& y) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    return ParseInt(text.substr(0, comma), x) && ParseInt(text.substr(comma + 1), y);
}

void Read(const JsonLiteDB& db, LevelModule& module, std::vector<std::string>& errors) {
    // Floor ids whose row is broken, with the reason; levels naming them become invalid.
    std::map<int, std::string> badFloors;

    // Without this table the levels are still read, and each one that names a floor is then
    // reported for it.
    const JsonLiteDB::Table* floors = db["Floor"];
    if (!floors) errors.emplace_back("the \"Floor\" table is missing");
    if (floors) {
        auto reader = floors->GetReader();
        while (reader.Read()) {
            const int row = reader.index + 1;
            int id = 0, floorNo = 0, blockNum = 0;
            std::string pos;
            // With no id there is nothing to put in badFloors, so a level that meant this row gets
            // the "not in the table" message instead.
            if (!CellInt(reader["ID"], id)) {
                errors.push_back(fmt::format("\"Floor\" row {}: \"ID\" is not an integer", row));
                continue;
            }
            // The first row with an id decides, good or broken; a later one is reported and
            // skipped without changing that result.
            if (module.floorDatas.count(id) || badFloors.count(id)) {
                errors.push_back(
                    fmt::format("\"Floor\" row {} (floor {}): the ID is used twice", row, id));
                continue;
            }
            // Holds the first fault only. Each later check runs just while it is empty, so a floor
            // yields a single message.
            std::string fault;
            if (!CellInt(reader["Floor"], floorNo))
                fault = "\"Floor\" is not an integer";
            else if (floorNo < 1 || floorNo > LevelModule::MAX_FLOOR_NUM)
                fault = fmt::format("\"Floor\" {} is outside 1 … {}", floorNo,
                                    LevelModule::MAX_FLOOR_NUM);
            CellInt(reader["BlockNum"], blockNum);  // informational only
            auto data = std::make_unique<FloorData>();
            data->ID = id;
            data->Floor = floorNo;
            data->BlockNum = blockNum;
            if (fault.empty() && !CellText(reader["posBlock"], pos))
                fault = "\"posBlock\" is not a text";
            if (fault.empty()) {
                JTokenPtr arr = JToken::OptParse(pos);
                if (!arr || !arr->IsArray()) {
                    fault = "\"posBlock\" is not a JSON array";
                } else {
                    // Two tiles of one floor may not share a cell; insert reports false on the
                    // second, which ends the scan.
                    std::set<std::pair<int, int>> seen;
                    int element = 0;
                    for (const JTokenPtr& e : *arr->AsArray()) {
                        ++element;
                        BlockData b;
                        if (!e->IsString() || !ParsePosition(e->AsString(), b.X, b.Y)) {
                            fault = fmt::format(
                                "\"posBlock\" element {} ({}) is not a row and a column", element,
                                e->ToJsonText());
                            break;
                        }
                        if (b.X < 1 || b.X > 9 || b.Y < 1 || b.Y > 9) {
                            fault = fmt::format(
                                "\"posBlock\" element {} ({},{}) lies outside the 9 x 9 grid",
                                element, b.X, b.Y);
                            break;
                        }
                        if (!seen.insert({b.X, b.Y}).second) {
                            fault = fmt::format("\"posBlock\" element {} ({},{}) is listed twice",
                                                element, b.X, b.Y);
                            break;
                        }
                        b.Floor = floorNo;
                        data->posBlock.push_back(b);
                    }
                }
            }
            // The half-filled floor is freed here with its unique_ptr, so no level can point to
            // it.
            if (!fault.empty()) {
                errors.push_back(fmt::format("\"Floor\" row {} (floor {}): {}", row, id, fault));
                badFloors.emplace(id, fault);
                continue;
            }
            module.floorDatas.emplace(id, std::move(data));
        }
    }

    const JsonLiteDB::Table* levels = db["Level"];
    if (!levels) {
        errors.emplace_back("the \"Level\" table is missing");
        return;
    }
    auto reader = levels->GetReader();
    while (reader.Read()) {
        const int row = reader.index + 1;
        int levelNo = 0;
        if (!CellInt(reader["Level"], levelNo) || levelNo < 1) {
            errors.push_back(fmt::format("\"Level\" row {}: \"Level\" is not a level number", row));
            continue;
        }
        // Invalid levels are stored too, so a repeated number is refused even when its first row
        // was faulty.
        if (module.levelDatas.count(levelNo)) {
            errors.push_back(fmt::format("\"Level\" row {} (level {}): the level is listed twice",
                                         row, levelNo));
            continue;
        }
        auto data = std::make_unique<LevelData>();
        data->Level = levelNo;
        CellInt(reader["ID"], data->ID);
        // Unlike a floor, a level can collect several faults, and each gets its own message.
        std::vector<std::string> faults;
        if (!CellInt(reader["TotalNum"], data->TotalNum))
            faults.emplace_back("\"TotalNum\" is not an integer");
        if (!CellInt(reader["BlockTypeNum"], data->BlockTypeNum))
            faults.emplace_back("\"BlockTypeNum\" is not an integer");
        std::string blocks;
        if (!CellText(reader["Blocks"], blocks)) faults.emplace_back("\"Blocks\" is not a text");
        std::set<int> floorNumbers;
        std::string_view rest = blocks;
        // Any recorded fault stops this loop, including those followed by continue, so only the
        // first bad entry is named. In "4,,7" the empty middle piece fails to parse; in "4,7,"
        // nothing is left after the last comma, so the list is accepted.
        while (faults.empty() && !rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            int id = 0;
            if (!ParseInt(piece, id)) {
                faults.push_back(
                    fmt::format("\"Blocks\" entry \"{}\" is not a floor id", Trim(piece)));
                break;
            }
            if (auto bad = badFloors.find(id); bad != badFloors.end()) {
                faults.push_back(fmt::format("floor {} is broken ({})", id, bad->second));
                continue;
            }
            // The level borrows this pointer; the module's floorDatas keeps ownership and must
            // outlive it.
            FloorData* f = module.GetFloorData(id);
            if (!f) {
                faults.push_back(fmt::format("floor {} is not in the \"Floor\" table", id));
                continue;
            }
            if (!floorNumbers.insert(f->Floor).second)
                faults.push_back(fmt::format(
                    "floor {}: another floor of the level has \"Floor\" {}", id, f->Floor));
            data->Blocks.push_back(f);
            data->MaxFloor = std::max(data->MaxFloor, f->Floor);
        }
        if (faults.empty() && data->Blocks.empty())
            faults.emplace_back("\"Blocks\" names no floor");
        // These checks compare the level with all its floors, so they need a complete Blocks list.
        if (faults.empty()) {
            const int positions = data->PositionCount();
            if (data->BlockTypeNum < 1 || data->BlockTypeNum > LevelModule::MAX_BLOCKTYPE_NUM)
                faults.push_back(fmt::format("\"BlockTypeNum\" {} is outside 1 … {}",
                                             data->BlockTypeNum, LevelModule::MAX_BLOCKTYPE_NUM));
            // Tiles are cleared in threes, so a total that is no multiple of 3 would leave some
            // over. 12 with 12 positions passes; 12 with 11 fails on the count, and 10 with 10
            // fails because 10 % 3 is 1.
            if (data->TotalNum % LevelModule::DESTROY_NUM != 0 || data->TotalNum != positions)
                faults.push_back(
                    fmt::format("\"TotalNum\" {} must be a multiple of 3 equal to the {} positions",
                                data->TotalNum, positions));
            // Above a floor that has tiles, every number up to MaxFloor must be listed. Floors 1
            // and 3 fail at n = 2, whereas 2 and 3 pass, since gaps below do not matter. A floor
            // without tiles is exempt.
            for (const FloorData* f : data->Blocks) {
                if (f->posBlock.empty()) continue;
                for (int n = f->Floor + 1; n <= data->MaxFloor; ++n) {
                    if (!floorNumbers.count(n)) {
                        faults.push_back(fmt::format(
                            "floor {} (\"Floor\" {}): the level lists no floor numbered {}", f->ID,
                            f->Floor, n));
                        break;
                    }
                }
            }
        }
        // Every fault goes to the log, but Error keeps the first. LevelInfo::IsLock reads IsValid,
        // which is what bars the level from play.
        if (!faults.empty()) {
            data->IsValid = false;
            for (const std::string& f : faults) {
                errors.push_back(fmt::format("\"Level\" row {} (level {}): {}", row, levelNo, f));
                if (data->Error.empty()) data->Error = f;
            }
        }
        // levelDatas sorts by level number, so the row order survives only here: rows 3, 1, 2 stay
        // 3, 1, 2.
        module.levelOrder.push_back(levelNo);
        module.levelDatas.emplace(levelNo, std::move(data));
    }
}

}  // namespace GameClient::LevelTables
