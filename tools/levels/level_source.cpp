/*
 * Reads level, item and wallpaper definitions from text files and turns them into the tables of
 * the "Data" asset. Parsing goes line by line: each line's first word picks the entry, and floor
 * lines build a 9 x 9 mask from pattern terms, some of which read further lines. Results pile up
 * in the Sources object over all files parsed. Finish then sorts the levels and checks them as a
 * whole, and ToAsset writes them in the order held, so the calls go parse, Finish, ToAsset. Faults
 * in the sources are thrown as SourceError with the file and line.
 */
#include "level_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

namespace LevelTool {

using namespace CorePlugin::Data::Json;

int CountCells(const Mask& m) {
    int n = 0;
    for (const auto& row : m)
        for (bool c : row) n += c ? 1 : 0;
    return n;
}

namespace {

// Splits at any white space, so a trailing carriage return vanishes too; a blank line gives an
// empty list.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
}

std::string StripComment(const std::string& line) {
    const size_t c = line.find("//");
    return c == std::string::npos ? line : line.substr(0, c);
}

struct Reader {
    std::string file;
    std::vector<std::string> lines;
    size_t pos = 0;  // next line
    // pos has already moved past the line last read, so it equals that line's number counted from
    // 1: after lines[0] is taken, pos is 1.
    [[nodiscard]] int LineNo() const { return static_cast<int>(pos); }
};

// Where a fault lies: "levels_01.txt:12: level 4, floor 2, row 3: ...".
struct Place {
    // Not owned: the Reader must outlive each Place that points to it.
    const Reader* reader;
    int line;
    int level = 0;
    int floor = 0;
    int row = 0;
    // Fields left at 0 count as unknown and are left out of the message. Because this never
    // returns, callers need no return value after it.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string where = fmt::format("{}:{}: ", reader->file, line);
        if (level) where += fmt::format("level {}", level);
        if (floor) where += fmt::format(", floor {}", floor);
        if (row) where += fmt::format(", row {}", row);
        if (level) where += ": ";
        throw SourceError(where + what);
    }
};

int ToInt(const Place& at, const std::string& text) {
    try {
        size_t used = 0;
        const int v = std::stoi(text, &used);
        // stoi stops at the first character it cannot use, so "12x" gives 12 with used = 2.
        // Comparing with the length of 3 turns that into a failure, which ends at the same message
        // as text with no number or one out of range.
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    at.Fail(fmt::format("\"{}\" is not a whole number", text));
}

// Takes the nine lines that follow the current one and leaves the reader after them. Blank lines
// are not skipped: one inside the picture fails as a row of the wrong size. The Place is a copy,
// so moving its line and row does not disturb the caller's.
Mask ReadPicture(Reader& r, Place at) {
    Mask m{};
    for (int row = 1; row <= 9; ++row) {
        if (r.pos >= r.lines.size()) {
            at.line = r.LineNo();
            at.row = row;
            at.Fail("the picture ends before its 9th row");
        }
        std::string text = StripComment(r.lines[r.pos++]);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
        const size_t lead = text.find_first_not_of(' ');
        text = lead == std::string::npos ? std::string() : text.substr(lead);
        at.line = r.LineNo();
        at.row = row;
        // The length has to be settled first, since the loop below indexes nine characters.
        if (text.size() != 9)
            at.Fail(fmt::format("expected 9 cells of '#' or '.', got \"{}\"", text));
        for (int col = 0; col < 9; ++col) {
            if (text[col] == '#')
                m[row - 1][col] = true;
            else if (text[col] != '.')
                at.Fail(fmt::format("column {} holds '{}', not '#' or '.'", col + 1, text[col]));
        }
    }
    return m;
}

// Rows and columns count from 1 here and from 0 in the mask. A cell outside the grid is an error,
// not clipped, so a pattern that is too large gets noticed.
void Put(const Place& at, Mask& m, int r, int c, bool value, const char* what) {
    if (r < 1 || r > 9 || c < 1 || c > 9)
        at.Fail(fmt::format("{} reaches ({},{}), outside the 9 x 9 grid", what, r, c));
    m[r - 1][c - 1] = value;
}

// One generator at tokens[i]; advances i past its arguments.
Mask Generate(const std::vector<std::string>& t, size_t& i, Reader& r, const Place& at,
              const std::map<std::string, Mask>& shapes) {
    const std::string g = t[i++];
    // Each call consumes one token, so the order of the calls is the order of the arguments in the
    // source line.
    auto arg = [&](const char* name) {
        if (i >= t.size()) at.Fail(fmt::format("{} needs its {}", g, name));
        return ToInt(at, t[i++]);
    };
    Mask m{};
    if (g == "rect" || g == "frame" || g == "checker") {
        // Declarators in one declaration are evaluated from left to right, which keeps the four
        // numbers in their written order.
        const int r1 = arg("first row"), c1 = arg("first column"), r2 = arg("last row"),
                  c2 = arg("last column");
        const int parity = g == "checker" ? arg("parity") : 0;
        if (r1 > r2 || c1 > c2) at.Fail(fmt::format("{} has its corners the wrong way round", g));
        for (int y = r1; y <= r2; ++y)
            for (int x = c1; x <= c2; ++x) {
                const bool edge = y == r1 || y == r2 || x == c1 || x == c2;
                if (g == "frame" && !edge) continue;
                // Parity 0 keeps cells whose row and column add up to an even number, such as
                // (1,1), and parity 1 keeps the others, such as (1,2).
                if (g == "checker" && (y + x) % 2 != parity) continue;
                Put(at, m, y, x, true, g.c_str());
            }
    } else if (g == "diamond" || g == "ring" || g == "circle" || g == "cross" || g == "xcross" ||
               g == "square") {
        const int cr = arg("centre row"), cc = arg("centre column"), rad = arg("radius");
        // Scans the square around the centre and keeps the cells that match the pattern. Only kept
        // cells reach Put, so a diamond fails when one of its points leaves the grid, not because
        // a corner of the scanned square does.
        for (int y = cr - rad; y <= cr + rad; ++y)
            for (int x = cc - rad; x <= cc + rad; ++x) {
                const int dy = std::abs(y - cr), dx = std::abs(x - cc);
                bool on = false;
                if (g == "diamond") on = dy + dx <= rad;
                // With radius 2, a diamond fills 13 cells and a ring only the 8 on its rim.
                if (g == "ring") on = dy + dx == rad;
                // The added rad rounds the outline. Radius 2 gives a limit of 6: offset (2,1) with
                // 5 is in and (2,2) with 8 is out, so the 5 x 5 square loses just its corners.
                if (g == "circle") on = dy * dy + dx * dx <= rad * rad + rad;
                if (g == "cross") on = dy == 0 || dx == 0;
                if (g == "xcross") on = dy == dx;
                // Neither distance can exceed rad inside the scan, so equality picks out the
                // outline alone.
                if (g == "square") on = dy == rad || dx == rad;
                if (on) Put(at, m, y, x, true, g.c_str());
            }
    } else if (g == "shape") {
        if (i >= t.size()) at.Fail("shape needs a name");
        const std::string name = t[i++];
        auto it = shapes.find(name);
        // Shapes are looked up while parsing, so a shape must be defined before the line that uses
        // it.
        if (it == shapes.end()) at.Fail(fmt::format("no shape named \"{}\"", name));
        m = it->second;
    } else if (g == "picture") {
        // The rows come from the lines below the floor line. Reading them advances the shared
        // reader, so the caller carries on after the picture, while terms left on the floor line
        // still apply.
        m = ReadPicture(r, at);
    } else {
        at.Fail(
            fmt::format("\"{}\" is not a pattern (rect, frame, checker, diamond, ring, circle, "
                        "cross, xcross, square, shape, picture)",
                        g));
    }
    return m;
}

// Builds a fresh mask so that a moved cell is not met and moved again. A cell pushed off the grid
// is an error: shifting down by 1 with a tile in row 9 fails at row 10.
Mask Shift(const Place& at, const Mask& m, int dr, int dc) {
    Mask out{};
    for (int y = 1; y <= 9; ++y)
        for (int x = 1; x <= 9; ++x)
            if (m[y - 1][x - 1]) Put(at, out, y + dr, x + dc, true, "shift");
    return out;
}

// floor N <terms>: generators are joined; "cut <generator>" removes; "shift dr dc" moves what
// is there so far; "+r,c" / "-r,c" add or remove one cell; "mirror" flips left to right.
Mask ParseFloorTerms(const std::vector<std::string>& t, size_t i, Reader& r, const Place& at,
                     const std::map<std::string, Mask>& shapes) {
    // Terms act from left to right on this one mask, so cut, shift and mirror affect only what
    // stands before them; a pattern named later is added unchanged.
    Mask m{};
    bool any = false;
    while (i < t.size()) {
        const std::string& w = t[i];
        if (w == "cut") {
            ++i;
            if (i >= t.size()) at.Fail("cut needs a pattern");
            const Mask c = Generate(t, i, r, at, shapes);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    if (c[y][x]) m[y][x] = false;
        } else if (w == "shift") {
            ++i;
            // Two tokens must remain, at i and i + 1.
            if (i + 2 > t.size()) at.Fail("shift needs rows and columns");
            const int dr = ToInt(at, t[i]);
            const int dc = ToInt(at, t[i + 1]);
            i += 2;
            m = Shift(at, m, dr, dc);
        } else if (w == "mirror") {
            ++i;
            // Columns swap around the middle one: 1 with 9, 2 with 8, and 5 stays. The earlier
            // cells are replaced by their mirror image, not joined with it.
            for (auto& row : m) std::reverse(row.begin(), row.end());
        } else if ((w[0] == '+' || w[0] == '-') && w.find(',') != std::string::npos) {
            ++i;
            const size_t comma = w.find(',');
            // For "+3,4" the comma is at index 2, so this takes one character, "3", and the next
            // line takes "4".
            const int y = ToInt(at, w.substr(1, comma - 1));
            const int x = ToInt(at, w.substr(comma + 1));
            // The sign decides between setting and clearing. Removing a cell outside the grid
            // fails just as adding one does.
            Put(at, m, y, x, w[0] == '+', "a cell edit");
        } else {
            const Mask g = Generate(t, i, r, at, shapes);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x) m[y][x] = m[y][x] || g[y][x];
            any = true;
        }
    }
    // Only a joined pattern sets the flag, so a floor made of cell edits alone, such as "+3,4", is
    // rejected.
    if (!any) at.Fail("the floor names no pattern");
    return m;
}

}  // namespace

void Sources::ParseFile(const std::string& path) {
    Reader r;
    r.file = std::filesystem::path(path).filename().string();
    {
        std::ifstream in(path);
        if (!in) throw SourceError(fmt::format("{}: cannot be read", path));
        std::string line;
        while (std::getline(in, line)) r.lines.push_back(line);
    }
    // The level that floor lines are added to, or null when none is open.
    SourceLevel* current = nullptr;
    while (r.pos < r.lines.size()) {
        // The position moves on before the line is handled, so LineNo names this line and a
        // picture begins at the next one.
        const std::vector<std::string> t = Split(StripComment(r.lines[r.pos++]));
        if (t.empty()) continue;
        Place at{&r, r.LineNo()};
        if (current) at.level = current->level;
        const std::string& w = t[0];
        if (w == "shape") {
            if (t.size() != 2) at.Fail("shape needs one name");
            // A new Place without a level, so a fault in the picture is not blamed on the level
            // that was open before it.
            Place pic{&r, r.LineNo()};
            const Mask m = ReadPicture(r, pic);
            // The map is shared by all files parsed into this object, so a shape name has to be
            // unique across them, not just within one file.
            if (!shapes.emplace(t[1], m).second)
                at.Fail(fmt::format("shape \"{}\" is defined twice", t[1]));
            current = nullptr;
        } else if (w == "level") {
            SourceLevel lv;
            lv.file = r.file;
            lv.line = r.LineNo();
            if (t.size() < 4 || t[2] != "kinds") at.Fail("expected: level N kinds K [name ...]");
            lv.level = ToInt(at, t[1]);
            at.level = lv.level;
            lv.kinds = ToInt(at, t[3]);
            for (size_t i = 4; i < t.size(); ++i) {
                // A name is a single word. "name" as the last token has no value and falls through
                // to the unknown option error.
                if (t[i] == "name" && i + 1 < t.size()) {
                    lv.name = t[++i];
                } else {
                    at.Fail(fmt::format("unknown option \"{}\"", t[i]));
                }
            }
            if (lv.level < 1) at.Fail("level numbers start at 1");
            if (lv.kinds < 1 || lv.kinds > 28)
                at.Fail(fmt::format("kinds {} is outside 1 … 28", lv.kinds));
            levels.push_back(lv);
            // Growing the vector may move its elements and leave an older pointer dangling. Levels
            // are added only here, and the pointer is set again at once.
            current = &levels.back();
        } else if (w == "floor") {
            if (!current) at.Fail("a floor outside a level");
            if (t.size() < 2) at.Fail("floor needs its number");
            SourceFloor f;
            f.floor = ToInt(at, t[1]);
            f.line = r.LineNo();
            at.floor = f.floor;
            if (f.floor < 1 || f.floor > 9) at.Fail("floor numbers run from 1 to 9");
            for (const SourceFloor& o : current->floors)
                if (o.floor == f.floor) at.Fail("the floor is given twice");
            // Tokens 0 and 1 are "floor" and its number, so the terms start at 2.
            f.mask = ParseFloorTerms(t, 2, r, at, shapes);
            // A pattern may be cut away completely; such a floor is refused here.
            if (CountCells(f.mask) == 0) at.Fail("the floor holds no tile");
            current->floors.push_back(f);
        } else if (w == "end") {
            // Starting a level or a shape also closes the open one, but item and wallpaper lines
            // leave it open.
            current = nullptr;
        } else if (w == "item") {
            // The count includes the word "item" itself.
            if (t.size() != 7)
                at.Fail("expected: item ID ItemType InitAmount MaxAmount AtlasName SpriteName");
            items.push_back(
                {ToInt(at, t[1]), ToInt(at, t[2]), ToInt(at, t[3]), ToInt(at, t[4]), t[5], t[6]});
        } else if (w == "wallpaper") {
            if (t.size() != 9)
                at.Fail(
                    "expected: wallpaper ID Order CurrencyType CurrencyAmount AtlasName SpriteName "
                    "BigTexture TryWallPaper");
            wallpapers.push_back({ToInt(at, t[1]), ToInt(at, t[2]), ToInt(at, t[3]),
                                  ToInt(at, t[4]), t[5], t[6], t[7], t[8]});
        } else {
            at.Fail(
                fmt::format("\"{}\" starts no known entry (shape, level, floor, end, item, "
                            "wallpaper)",
                            w));
        }
    }
}

void Sources::ParseDir(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".txt")
            files.push_back(e.path().string());
    // Directory iteration has no fixed order; sorting makes the order of parsing, and so of the
    // item and wallpaper rows, repeatable.
    std::sort(files.begin(), files.end());
    // Shapes may be used by any file, so the files that define them come first.
    std::stable_partition(files.begin(), files.end(), [](const std::string& f) {
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // stable partition keeps the sorted order within both groups.
        return std::filesystem::path(f).filename().string().rfind("shapes", 0) == 0;
    });
    for (const std::string& f : files) ParseFile(f);
}

void Sources::Finish() {
    // Stable, so of two levels with the same number the one parsed later comes second and is the
    // one reported.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const SourceLevel& a, const SourceLevel& b) { return a.level < b.level; });
    for (size_t i = 0; i < levels.size(); ++i) {
        const SourceLevel& lv = levels[i];
        auto where = [&](int floor) {
            std::string s = fmt::format("{}:{}: level {}", lv.file, lv.line, lv.level);
            if (floor) s += fmt::format(", floor {}", floor);
            return s;
        };
        // Has to come before the gap test, which a repeat would also trip: levels 1, 1 would be
        // reported as level 2 missing.
        if (i > 0 && levels[i - 1].level == lv.level)
            throw SourceError(where(0) + ": the level is defined twice");
        // After sorting, the level at index i must be number i + 1. For 1, 2, 4 the third level
        // fails, and the message names 3 as missing.
        if (lv.level != static_cast<int>(i) + 1)
            throw SourceError(where(0) + fmt::format(": level {} is missing before it", i + 1));
        if (lv.floors.empty()) throw SourceError(where(0) + ": the level has no floor");
        int total = 0;
        std::string parts;
        int maxFloor = 0;
        std::set<int> numbers;
        for (const SourceFloor& f : lv.floors) {
            total += CountCells(f.mask);
            parts += fmt::format("{}floor {}: {}", parts.empty() ? "" : ", ", f.floor,
                                 CountCells(f.mask));
            maxFloor = std::max(maxFloor, f.floor);
            numbers.insert(f.floor);
        }
        // Looks for gaps between each floor and the highest one. Floors 1 and 3 fail at floor 1
        // with 2 missing; the lowest floor does not have to be 1.
        for (const SourceFloor& f : lv.floors)
            for (int n = f.floor + 1; n <= maxFloor; ++n)
                if (!numbers.count(n))
                    throw SourceError(where(f.floor) +
                                      fmt::format(": floor {} is missing above it", n));
        // The message lists the count of each floor to show where to correct: floors of 40 and 21
        // tiles make 61, which leaves a remainder of 1.
        if (total % 3 != 0)
            throw SourceError(where(0) +
                              fmt::format(": {} tiles is not a multiple of 3 ({})", total, parts));
    }
}

JObjectPtr Sources::ToAsset() const {
    // Rows carry no column names, so the values added to "Values" further down must follow the
    // order of the columns listed here.
    auto table = [](std::initializer_list<const char*> cols) {
        auto t = JObject::New();
        auto c = JArray::New();
        for (const char* name : cols) c->Add(name);
        t->Add("Columes", c);
        t->Add("Values", JArray::New());
        return t;
    };
    auto floorTable = table({"ID", "Floor", "BlockNum", "posBlock"});
    auto levelTable = table({"ID", "Level", "TotalNum", "Blocks", "BlockTypeNum"});
    auto itemTable = table(
        {"ID", "ItemType", "InitAmount", "MaxAmount", "ItemParam", "AtlasName", "SpriteName"});
    auto paperTable = table({"ID", "Order", "CurrencyType", "CurrencyAmount", "AtlasName",
                             "SpriteName", "BigTexture", "TryWallPaper"});
    // Identical floors are written once and shared by the levels that use them.
    std::map<std::pair<int, std::string>, int> floorIds;
    for (const SourceLevel& lv : levels) {
        std::string blocks;
        int total = 0;
        // Sorted as a copy, since this method is const and the source keeps its written order.
        std::vector<SourceFloor> floors = lv.floors;
        std::sort(floors.begin(), floors.end(),
                  [](const SourceFloor& a, const SourceFloor& b) { return a.floor < b.floor; });
        for (const SourceFloor& f : floors) {
            auto pos = JArray::New();
            // The fixed scan order gives equal masks equal text, which the search for identical
            // floors relies on.
            for (int y = 1; y <= 9; ++y)
                for (int x = 1; x <= 9; ++x)
                    if (f.mask[y - 1][x - 1]) pos->Add(fmt::format("{},{}", y, x));
            const std::string text = pos->ToJsonText();
            // The floor number is part of the key, so the same picture on floors 1 and 2 gets two
            // rows. IDs count from 1; for a known floor the new number is dropped and the old ID
            // is used.
            auto [it, fresh] = floorIds.emplace(std::make_pair(f.floor, text),
                                                static_cast<int>(floorIds.size()) + 1);
            if (fresh) {
                auto row = JArray::New();
                // The positions are stored as one string of JSON text, not as a nested array.
                row->Add(it->second).Add(f.floor).Add(pos->Count()).Add(text);
                floorTable["Values"]->AsArray()->Add(row);
            }
            // The level refers to its floors by ID, joined by commas from the lowest floor up,
            // such as "4,7,2".
            blocks += (blocks.empty() ? "" : ",") + std::to_string(it->second);
            total += pos->Count();
        }
        auto row = JArray::New();
        // The level number fills both the ID and the Level column.
        row->Add(lv.level).Add(lv.level).Add(total).Add(blocks).Add(lv.kinds);
        levelTable["Values"]->AsArray()->Add(row);
    }
    for (const ItemRow& it : items) {
        auto row = JArray::New();
        // The constant 0 fills ItemParam, for which an item line has no field.
        row->Add(it.id)
            .Add(it.type)
            .Add(it.initAmount)
            .Add(it.maxAmount)
            .Add(0)
            .Add(it.atlas)
            .Add(it.sprite);
        itemTable["Values"]->AsArray()->Add(row);
    }
    for (const WallPaperRow& w : wallpapers) {
        auto row = JArray::New();
        row->Add(w.id)
            .Add(w.order)
            .Add(w.currencyType)
            .Add(w.currencyAmount)
            .Add(w.atlas)
            .Add(w.sprite)
            .Add(w.bigTexture)
            .Add(w.tryWallPaper);
        paperTable["Values"]->AsArray()->Add(row);
    }
    auto asset = JObject::New();
    asset->Add("Floor", floorTable);
    asset->Add("Level", levelTable);
    asset->Add("Item", itemTable);
    asset->Add("WallPaper", paperTable);
    return asset;
}

}  // namespace LevelTool
