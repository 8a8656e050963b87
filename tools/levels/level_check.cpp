/*
 * Checks an asset's text and collects what it finds in one CheckReport. CheckAsset parses the text
 * into a database and passes it to CheckDb, which loads the level tables and runs the layout
 * checks on each valid level. The repeat notes follow, then the item and wallpaper rows. The
 * checks only append to the report's lists, so one finding does not hide the next; a failed parse
 * or an absent wallpaper table ends the run early with what has been gathered.
 */
#include "level_check.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "level/board_geometry.h"
#include "level/level_module.h"
#include "meta/item_module.h"

namespace LevelTool {

using namespace GameClient;

namespace {

// Must be a compile-time constant, since it is the width of the bitsets in CheckOverlaps.
constexpr int kMaxTiles = 81 * LevelModule::MAX_FLOOR_NUM;

// Compares two answers to the question of what covers a tile: where the tiles are drawn, and what
// ForEachCoverProbe reports. A pair is warned about when the upper tile is drawn over the lower
// one but is not among its direct or indirect blockers.
void CheckOverlaps(const LevelData& lv, std::vector<std::string>& warnings) {
    std::vector<const BlockData*> tiles;
    for (const FloorData* f : lv.Blocks)
        for (const BlockData& b : f->posBlock) tiles.push_back(&b);
    const int n = static_cast<int>(tiles.size());
    if (n > kMaxTiles) return;
    // Maps a cell to its index in tiles, with -1 for an empty cell. Each floor takes 11 x 11
    // entries, for coordinates 0 to 10: floor 2, x 3, y 4 is entry 242 + 33 + 4 = 279.
    std::vector<int> at((LevelModule::MAX_FLOOR_NUM + 2) * 121, -1);
    auto key = [](int floor, int x, int y) { return floor * 121 + x * 11 + y; };
    for (int i = 0; i < n; ++i) at[key(tiles[i]->Floor, tiles[i]->X, tiles[i]->Y)] = i;
    // Everything that must leave before a tile can be tapped: its coverers and theirs.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    // Highest floor first, so a coverer's own set is complete before a lower tile merges it. In
    // another order, the coverers of coverers would be missed.
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return tiles[a]->Floor > tiles[b]->Floor; });
    std::vector<std::bitset<kMaxTiles>> blockers(n);
    for (int i : order) {
        const BlockData* b = tiles[i];
        // The probe counts floors the other way round, as 10 minus the floor, and the callback
        // turns them back: floor 3 goes in as 7, and a probed 6 means floor 4.
        LevelModule::ForEachCoverProbe(10 - b->Floor, b->X, b->Y, [&](int g, int x, int y) {
            const int floor = 10 - g;
            // Without the range test a cell off the grid would alias another one: x 3, y -1 has
            // the same key as x 2, y 10.
            if (floor < 1 || floor > lv.MaxFloor || x < 0 || x > 10 || y < 0 || y > 10)
                return false;
            const int j = at[key(floor, x, y)];
            if (j >= 0) {
                blockers[i].set(j);
                blockers[i] |= blockers[j];
            }
            return false;
        });
    }
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const BlockData* A = tiles[a];
            const BlockData* B = tiles[b];
            const int d = A->Floor - B->Floor;
            // Keeps only pairs with A on the higher floor, which also drops a tile paired with
            // itself.
            if (d <= 0) continue;
            // Works in half cells, as each floor is shifted by half a cell and a tile is two
            // halves wide. With A on floor 3 at X 4 and B on floor 1 at X 5, the distance is 8 + 2
            // - 10 = 0, an overlap; with B at X 4 it is 2, so the edges only meet.
            if (std::abs(2 * A->X + d - 2 * B->X) >= 2 || std::abs(2 * A->Y + d - 2 * B->Y) >= 2)
                continue;
            if (blockers[b].test(a)) continue;
            warnings.push_back(
                fmt::format("level {}: the tile at ({},{}) on floor {} lies over ({},{}) on floor "
                            "{}, which the "
                            "cover test leaves tappable",
                            lv.Level, A->X, A->Y, A->Floor, B->X, B->Y, B->Floor));
        }
    }
}

// A tile that touches nothing: no tile beside it (diagonals too) on its own floor, none on the
// floor below under it and none on the floor above over it. It floats off the picture (a bell's
// clapper below the base) and is the last tile anyone finds.
void CheckIsolated(const LevelData& lv, std::vector<std::string>& warnings) {
    // Filled from all floors before the first lookup, because a tile also asks about the floor
    // above. Neighbours off the grid need no range test here: they are just not found.
    std::set<std::tuple<int, int, int>> at;
    for (const FloorData* f : lv.Blocks)
        for (const BlockData& b : f->posBlock) at.insert({b.Floor, b.X, b.Y});
    auto has = [&](int floor, int x, int y) { return at.count({floor, x, y}) > 0; };
    for (const FloorData* f : lv.Blocks)
        for (const BlockData& b : f->posBlock) {
            // Ends both searches at the first neighbour. For a tile at (4,4), the floor below is
            // searched at 4 to 5 on each axis and the floor above at 3 to 4.
            bool touches = false;
            for (int dx = -1; dx <= 1 && !touches; ++dx)
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    touches = (dx || dy) && has(b.Floor, b.X + dx, b.Y + dy);
            // A floor lies half a cell right of and below the one under it.
            for (int dx = 0; dx <= 1 && !touches; ++dx)
                for (int dy = 0; dy <= 1 && !touches; ++dy)
                    touches = has(b.Floor - 1, b.X + dx, b.Y + dy) ||
                              has(b.Floor + 1, b.X - dx, b.Y - dy);
            if (!touches)
                warnings.push_back(fmt::format(
                    "level {}: the tile at ({},{}) on floor {} stands alone: no tile beside it, "
                    "under it or over it",
                    lv.Level, b.X, b.Y, b.Floor));
        }
}

using Cells = std::set<std::pair<int, int>>;

// A sorted set makes two floors compare equal whatever order their tiles are listed in; only the
// positions count.
Cells FloorCells(const FloorData& f) {
    Cells c;
    for (const BlockData& b : f.posBlock) c.insert({b.X, b.Y});
    return c;
}

std::string Join(const std::vector<int>& levels) {
    std::string out;
    for (size_t i = 0; i < levels.size(); ++i) out += (i ? ", " : "") + std::to_string(levels[i]);
    return out;
}

// Levels drawn on one lowest floor, and among them those whose floors are the same throughout.
void CheckRepeats(const LevelModule& level, std::vector<std::string>& notes) {
    // The cell sets themselves are the keys, so levels with equal pictures land in one entry.
    std::map<Cells, std::vector<int>> byBase;
    std::map<std::vector<Cells>, std::vector<int>> byStack;
    for (const auto& [no, data] : level.levelDatas) {
        // An empty level has no first floor, and stack.front() below needs one.
        if (!data->IsValid || data->Blocks.empty()) continue;
        std::vector<Cells> stack;
        for (const FloorData* f : data->Blocks) stack.push_back(FloorCells(*f));
        byBase[stack.front()].push_back(no);
        byStack[stack].push_back(no);
    }
    std::vector<std::vector<int>> groups;
    for (auto& [base, levels] : byBase)
        if (levels.size() > 1) groups.push_back(levels);
    // The map orders groups by their cells; this puts them in order of their first level number
    // instead.
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    for (const auto& levels : groups) {
        std::string copies;
        // Levels with equal stacks also share their lowest floor, so finding the first of them in
        // this group proves that all belong to it. Levels 2, 5 and 9 on one base, with 2 and 9
        // alike throughout, give "2, 9" here.
        for (const auto& [stack, same] : byStack)
            if (same.size() > 1 &&
                std::find(levels.begin(), levels.end(), same.front()) != levels.end())
                copies += (copies.empty() ? "" : "; ") + Join(same);
        notes.push_back(fmt::format(
            "{} levels are drawn on the same lowest floor: {}{}", levels.size(), Join(levels),
            copies.empty() ? "" : " (the same floors throughout: " + copies + ")"));
    }
}

}  // namespace

CheckReport CheckDb(const CorePlugin::Data::JsonLiteDB& db) {
    CheckReport report;
    LevelModule level;
    level.LoadTables(db);
    // The assignment replaces the whole list, so it has to come before anything is appended.
    report.errors = level.LoadErrors();
    if (level.LevelCount() == 0) report.errors.emplace_back("the \"Level\" table holds no level");
    const BoardFrame frame = ReferenceBoardFrame();
    for (auto& [no, data] : level.levelDatas) {
        if (!data->IsValid) continue;
        CheckOverlaps(*data, report.warnings);
        CheckIsolated(*data, report.warnings);
        // A tile outside the board area is cut by the screen's edge or hidden under a bar.
        for (const Overhang& o : FindOverhangs(*data, frame))
            report.errors.push_back(o.Describe(data->Level));
    }
    CheckRepeats(level, report.notes);

    ItemModule items;
    items.Load(db);
    for (ItemType type :
         {ItemType::Gold, ItemType::PropRevoke, ItemType::PropMagic, ItemType::PropShuffling}) {
        const auto list = items.GetItems(type);
        // Both an absent type and a duplicated one are errors.
        if (list.size() != 1)
            report.errors.push_back(
                fmt::format("the \"Item\" table holds {} rows of item type {}, not one",
                            list.size(), static_cast<int>(type)));
    }
    const auto* papers = db["WallPaper"];
    if (!papers) {
        report.errors.emplace_back("the \"WallPaper\" table is missing");
        return report;
    }
    for (const char* col : {"ID", "Order", "CurrencyType", "CurrencyAmount", "AtlasName",
                            "SpriteName", "BigTexture", "TryWallPaper"})
        if (papers->GetColumeOrdinal(col) < 0)
            report.errors.push_back(
                fmt::format("the \"WallPaper\" table lacks the column \"{}\"", col));
    std::set<int> ids;
    auto reader = papers->GetReader();
    while (reader.Read()) {
        const int id = reader["ID"]->OptInt(0);
        const ItemData* item = items[id];
        if (!item || item->GetItemType() != ItemType::WallPaper)
            report.errors.push_back(fmt::format(
                "\"WallPaper\" row {} (wallpaper {}): no wallpaper item with that ID in \"Item\"",
                reader.index + 1, id));
        // The first row with an ID passes and each later one is reported: for 4, 7, 4 that is the
        // third row.
        if (!ids.insert(id).second)
            report.errors.push_back(
                fmt::format("\"WallPaper\" row {}: ID {} is used twice", reader.index + 1, id));
        // The fallback of -1 is outside the accepted values, so a cell that yields it is reported
        // as well.
        const int currency = reader["CurrencyType"]->OptInt(-1);
        if (currency != 0 && currency != 1 && currency != 2 && currency != 5)
            report.errors.push_back(fmt::format("\"WallPaper\" row {}: CurrencyType {} is unknown",
                                                reader.index + 1, currency));
    }
    return report;
}

// A parse failure becomes an ordinary report with a single error, so callers handle it like any
// other finding.
CheckReport CheckAsset(const std::string& text) {
    CorePlugin::Data::JsonLiteDB db;
    try {
        db.Load(text);
    } catch (const std::exception& e) {
        CheckReport r;
        r.errors.push_back(fmt::format("the asset does not load: {}", e.what()));
        return r;
    }
    return CheckDb(db);
}

}  // namespace LevelTool
