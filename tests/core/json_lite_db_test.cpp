/*
 * Checks a database of named tables read from JSON, first with good text and then with bad. After
 * one Load, cells are reached in two ways: by row and column number on the table, and by column
 * name through a forward-only reader. Both ways answer null for a cell that is not there. Bad text
 * must throw and leave the database not inited, with the table it held before gone.
 */
#include <gtest/gtest.h>

#include "core/json_lite_db.h"

namespace {

using CorePlugin::Data::JsonLiteDB;
using CorePlugin::Data::Json::JException;

const char* kData = R"({
  "Item": {"Columes": ["ID", "Name", "Price"],
           "Values": [[1, "Gold", 10], [2, "Revoke"], [3, "Magic", 30]]},
  "Empty": {"Columes": ["ID"], "Values": []}
})";

TEST(JsonLiteDB, TablesRowsAndCells) {
    JsonLiteDB db;
    EXPECT_EQ(db["Item"], nullptr) << "not loaded";
    db.Load(std::string_view(kData));
    ASSERT_TRUE(db.inited);
    const auto* item = db["Item"];
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(db["Nope"], nullptr);
    EXPECT_EQ(item->RowsCount(), 3);
    EXPECT_EQ(item->GetColumeOrdinal("Price"), 2);
    EXPECT_EQ(item->GetColumeOrdinal("Missing"), -1);

    struct Cell {
        int row, col;
        const char* text;  // null: no cell
    };
    // Row 1 has two cells under three columns, so (1, 2) is null although column 2 exists. Column
    // -1, which GetColumeOrdinal gives for an unknown name, can be passed straight on and also
    // yields null.
    const Cell cells[] = {{0, 1, "Gold"},  {2, 2, "30"},     {1, 2, nullptr}, {0, -1, nullptr},
                          {3, 0, nullptr}, {-1, 0, nullptr}, {0, 3, nullptr}};
    for (auto& c : cells) {
        auto v = item->GetValue(c.row, c.col);
        EXPECT_EQ(static_cast<bool>(v), c.text != nullptr) << c.row << "," << c.col;
        if (v && c.text) {
            EXPECT_EQ(v->ToString(), c.text);
        }
    }
    EXPECT_EQ(item->GetRow(3), nullptr);
    EXPECT_EQ(item->GetRow(1)->Count(), 2);

    // A reader starts before the first row, so Read() has to succeed once before a cell can be
    // asked for.
    auto reader = item->GetReader();
    EXPECT_EQ(reader.index, -1);
    EXPECT_EQ(reader["ID"], nullptr) << "no current row yet";
    std::vector<std::string> seen;
    while (reader.Read()) {
        seen.push_back(reader["Name"]->AsString());
        if (reader.index == 1) {
            EXPECT_EQ(reader["Price"], nullptr) << "short row";
            EXPECT_EQ(reader.ToString(), "[2,\"Revoke\"]");
        }
        EXPECT_EQ(reader["Bogus"], nullptr);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Gold", "Revoke", "Magic"}));
    EXPECT_FALSE(reader.Read());

    const auto* empty = db["Empty"];
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->RowsCount(), 0);
    auto r = empty->GetReader();
    EXPECT_FALSE(r.Read());
}

TEST(JsonLiteDB, MalformedTablesFailTheLoad) {
    const char* bad[] = {
        R"({"T": 5})",
        R"({"T": {"Values": []}})",
        R"({"T": {"Columes": ["A"]}})",
        R"({"T": {"Columes": ["A", "A"], "Values": []}})",
        R"({"T": {"Columes": ["A"], "Values": [1]}})",
        R"([1, 2])",
        R"({"T": )",
    };
    for (const char* text : bad) {
        JsonLiteDB db;
        // The good tables go in first, so that each bad text has something to wipe out.
        db.Load(std::string_view(kData));
        EXPECT_ANY_THROW(db.Load(std::string_view(text))) << text;
        EXPECT_FALSE(db.inited) << text;
        EXPECT_EQ(db["Item"], nullptr) << text << ": the old tables are gone";
    }
}

}  // namespace
