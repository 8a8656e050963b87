#pragma once
// The read-only data tables of the "Data" asset: {"<table>": {"Columes": [...], "Values":
// [[...], ...]}, ...}. Cells stay JSON nodes; modules read them with the JSON accessors.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/json.h"

namespace CorePlugin::Data {

class JsonLiteDB {
public:
    class TableReader;

    class Table {
    public:
        // Throws Json::JException when the value is not an object with a "Columes" array of
        // distinct names and a "Values" array of row arrays.
        explicit Table(const Json::JTokenPtr& json);

        std::unordered_map<std::string, int> columes;  // name -> position
        std::vector<Json::JArrayPtr> values;           // rows

        [[nodiscard]] int RowsCount() const { return static_cast<int>(values.size()); }
        // -1 for an unknown column.
        [[nodiscard]] int GetColumeOrdinal(std::string_view name) const;
        // Null outside the table or the row.
        [[nodiscard]] Json::JTokenPtr GetValue(int row, int col) const;
        [[nodiscard]] Json::JArrayPtr GetRow(int row) const;
        // Positioned before the first row.
        [[nodiscard]] TableReader GetReader() const;
    };

    class TableReader {
    public:
        explicit TableReader(const Table* t) : table(t) {}

        const Table* table = nullptr;
        int index = -1;

        // Advances to the next row; true while a row is current.
        bool Read();
        // The current row's cell in that column, or null (unknown column, short row, no row).
        [[nodiscard]] Json::JTokenPtr operator[](std::string_view column) const;
        // The current row as JSON text ("null" when there is none).
        [[nodiscard]] std::string ToString() const;
    };

    std::map<std::string, Table, std::less<>> tables;
    bool inited = false;

    // Reset, then one table per member in document order. Throws on a malformed table (the
    // tables are left empty and not inited).
    void Load(const Json::JObjectPtr& json);
    // Parses with JObject::Parse first; text that is not an object throws Json::JException.
    void Load(std::string_view text);
    void Reset();

    // Null while not loaded or for an unknown table.
    [[nodiscard]] const Table* operator[](std::string_view name) const;
};

}  // namespace CorePlugin::Data
