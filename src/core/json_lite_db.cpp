/*
 * Turns the parsed data asset into tables that are checked at load and looked up afterwards. Load
 * builds one Table per JSON member; a lookup goes from the database's operator[] to a Table, then
 * to a cell by row and column number, or by column name through a TableReader that walks the rows.
 * Tables are handed out as plain pointers into the map and readers hold such a pointer, so both
 * must be dropped before Reset or another Load.
 */
#include "core/json_lite_db.h"

namespace CorePlugin::Data {

using Json::JArrayPtr;
using Json::JException;
using Json::JObject;
using Json::JObjectPtr;
using Json::JTokenPtr;

JsonLiteDB::Table::Table(const JTokenPtr& json) {
    if (!json || !json->IsObject()) throw JException("it is not an object");
    JArrayPtr names = json["Columes"]->GetArray();
    JArrayPtr rows = json["Values"]->GetArray();
    if (!names || !rows) throw JException("it lacks \"Columes\" or \"Values\"");
    int i = 0;
    for (const auto& name : *names) {
        if (!name->IsString())
            throw JException("column " + std::to_string(i + 1) + " of \"Columes\" is not a text");
        if (!columes.emplace(name->AsString(), i).second)
            throw JException("repeated column \"" + name->AsString() + "\"");
        ++i;
    }
    values.reserve(static_cast<size_t>(rows->Count()));
    for (const auto& row : *rows) {
        if (!row->IsArray())
            throw JException("row " + std::to_string(values.size() + 1) + " is not an array");
        // Row lengths are not compared with the column count: a short row is accepted, and its
        // missing cells read as null through GetValue.
        values.push_back(row->AsArray());
    }
}

int JsonLiteDB::Table::GetColumeOrdinal(std::string_view name) const {
    auto it = columes.find(std::string(name));
    return it == columes.end() ? -1 : it->second;
}

JArrayPtr JsonLiteDB::Table::GetRow(int row) const {
    if (row < 0 || row >= RowsCount()) return nullptr;
    return values[static_cast<size_t>(row)];
}

JTokenPtr JsonLiteDB::Table::GetValue(int row, int col) const {
    JArrayPtr r = GetRow(row);
    if (!r || col < 0 || col >= r->Count()) return nullptr;
    return (*r)[col];
}

JsonLiteDB::TableReader JsonLiteDB::Table::GetReader() const {
    return TableReader(this);
}

// With two rows index goes -1, 0, 1, 2: two calls return true, the third false, and index then
// stays at 2, where GetRow gives null.
bool JsonLiteDB::TableReader::Read() {
    if (!table || index >= table->RowsCount()) return false;
    ++index;
    return index < table->RowsCount();
}

JTokenPtr JsonLiteDB::TableReader::operator[](std::string_view column) const {
    if (!table) return nullptr;
    return table->GetValue(index, table->GetColumeOrdinal(column));
}

std::string JsonLiteDB::TableReader::ToString() const {
    JArrayPtr row = table ? table->GetRow(index) : nullptr;
    return row ? row->ToString() : std::string("null");
}

void JsonLiteDB::Reset() {
    tables.clear();
    inited = false;
}

void JsonLiteDB::Load(const JObjectPtr& json) {
    Reset();
    if (!json) throw JException("the data tables are not a JSON object");
    for (const auto& [name, value] : *json) {
        try {
            tables.insert_or_assign(name, Table(value));
        } catch (const JException& e) {
            // Tables built before the bad one go too, so a failed load never leaves a partial set.
            Reset();
            throw JException("table \"" + name + "\": " + e.what());
        }
    }
    inited = true;
}

void JsonLiteDB::Load(std::string_view text) {
    // Cleared before parsing, so a throw from Parse cannot leave the previous tables in place.
    Reset();
    JObjectPtr json = JObject::Parse(text);
    if (!json) throw JException("the data tables are not a JSON object");
    Load(json);
}

const JsonLiteDB::Table* JsonLiteDB::operator[](std::string_view name) const {
    if (!inited) return nullptr;
    auto it = tables.find(name);
    return it == tables.end() ? nullptr : &it->second;
}

}  // namespace CorePlugin::Data
