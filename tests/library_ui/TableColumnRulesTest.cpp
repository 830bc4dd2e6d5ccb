/*
 * Checks the columns that TableColumnRules works out from property keys or from a row, without
 * making a table. One test gives forKeys lists of keys and a font to measure them with. The other
 * gives the same row to fromRow and fromFirstRow, whose results differ in order, width and header
 * text.
 */
#include "library_ui/TableColumnRules.h"

#include <gtest/gtest.h>

namespace TableColumnRulesTests
{

TEST (TableColumns, KeysGiveHeadersAndPreferredWidths)
{
    const juce::Font font (14.0f);
    const auto columns =
        TableColumnRules::forKeys ({"name", "title", "artist", "user", "producer", "_x", "user_name"}, font);
    // A wrong count stops the test, since indexes up to 6 are read below. Seven means that "_x"
    // still gets a column.
    ASSERT_EQ (columns.size(), 7u);

    const struct
    {
        const char* header;
        int width, minimum;
    } expected[] = {
        {"name", 120, 95},    // asks 85 + 10; the first column is set to 120
        {"title", 110, 110},  // the second asks 65, less than its least width
        {"artist", 210, 210}, // the third asks 70
        {"user", 110, 110},   {"producer", 210, 210},
    };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (columns[i].header, expected[i].header);
        EXPECT_EQ (columns[i].id, (int) i + 1);
        EXPECT_EQ (columns[i].width, expected[i].width) << expected[i].header;
        EXPECT_EQ (columns[i].minimum, expected[i].minimum) << expected[i].header;
        EXPECT_EQ (columns[i].maximum, 250);
    }

    EXPECT_EQ (columns[5].header, "") << "a key that starts with _ has no header";
    EXPECT_EQ (columns[6].header, "user");
    // A lower bound, as the text's width depends on the machine's typeface. The cast drops the
    // fraction: a text 61 wide gives 91.5, so 91 + 10 = 101.
    EXPECT_GE (columns[6].width, (int) (1.5f * font.getStringWidthFloat ("user_name")) + 10)
        << "a long key is at least half as wide again as its text";

    // The search panel's two columns: "name" ends up 120 wide.
    const auto search = TableColumnRules::forKeys ({"name", "user_name"}, font);
    EXPECT_EQ (search[0].width, 120);
    EXPECT_EQ (search[1].header, "user");
    EXPECT_EQ (search[1].width, search[1].minimum) << "65 is below the column's least width";
}

TEST (TableColumns, ARowGivesColumnsInReverseOrder)
{
    const juce::ValueTree row ("clip", {{"name", "Kick"}, {"bpm", 120}, {"user_name", "dj"}});
    const auto columns = TableColumnRules::fromRow (row, juce::Font (14.0f));

    ASSERT_EQ (columns.size(), 3u);
    EXPECT_EQ (columns[0].header, "user");
    // The id is the property's place in the row, counted from 1: "user_name" is third, so it keeps
    // 3 although its column comes first.
    EXPECT_EQ (columns[0].id, 3);
    EXPECT_EQ (columns[1].header, "bpm");
    EXPECT_EQ (columns[2].header, "name");
    EXPECT_EQ (columns[2].id, 1);
    EXPECT_EQ (columns[2].width, 108) << "names take 108 whatever their value";
    EXPECT_EQ (columns[2].maximum, 250);

    const auto first = TableColumnRules::fromFirstRow (row);
    ASSERT_EQ (first.size(), 3u);
    EXPECT_EQ (first[0], (TableColumn{"name", 1, 150, 150, 300}));
    EXPECT_EQ (first[2].header, "user_name") << "a table made over rows heads its columns with the whole key";
}

} // namespace TableColumnRulesTests
