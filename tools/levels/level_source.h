#pragma once
// The readable level sources (assets/levels/*.txt) and the "Data" asset made from them.
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/json.h"

namespace LevelTool {

// A 9 x 9 picture of one floor; cell [row - 1][col - 1].
using Mask = std::array<std::array<bool, 9>, 9>;

struct SourceFloor {
    int floor = 0;  // 1 = lowest
    Mask mask{};
    int line = 0;  // where it was declared
};

struct SourceLevel {
    int level = 0;
    int kinds = 0;
    std::string name;
    std::vector<SourceFloor> floors;
    std::string file;
    int line = 0;
};

struct ItemRow {
    int id = 0, type = 0, initAmount = 0, maxAmount = 0;
    std::string atlas, sprite;
};

struct WallPaperRow {
    int id = 0, order = 0, currencyType = 0, currencyAmount = 0;
    std::string atlas, sprite, bigTexture, tryWallPaper;
};

// A source that breaks a rule; the message names file, line, level, floor and row.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Sources {
    std::map<std::string, Mask> shapes;
    std::vector<SourceLevel> levels;  // sorted by level number after Finish()
    std::vector<ItemRow> items;
    std::vector<WallPaperRow> wallpapers;

    // Reads one file (shapes, levels, items and wallpapers may be in any file).
    void ParseFile(const std::string& path);
    // Every *.txt in the folder, in name order.
    void ParseDir(const std::string& dir);
    // Sorts, then checks what spans files: level numbers 1 … N without gaps or repeats.
    void Finish();

    // The "Data" asset: tables "Floor", "Level", "Item", "WallPaper".
    [[nodiscard]] CorePlugin::Data::Json::JObjectPtr ToAsset() const;
};

[[nodiscard]] int CountCells(const Mask& m);

}  // namespace LevelTool
