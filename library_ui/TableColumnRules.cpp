/*
 * Works out table columns in three independent ways: from a key list, from one row's names and
 * values, or from property names alone. The first two measure text in the given font and weigh a
 * preferred width against 1.5 times the heading key's width, so a long key wins over a preference
 * too narrow for it. Nothing is kept between calls, and empty input gives an empty list.
 */
#include "library_ui/TableColumnRules.h"

namespace
{
int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

bool keyIs (const juce::String& key, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        if (key.equalsIgnoreCase (name))
            return true;

    return false;
}
} // namespace

juce::String TableColumnRules::headerFor (const juce::String& key)
{
    return key.upToFirstOccurrenceOf ("_", false, false);
}

std::vector<TableColumn> TableColumnRules::forKeys (const juce::StringArray& keys, const juce::Font& font)
{
    static constexpr int requested[] = {120, 65, 70};

    std::vector<TableColumn> columns;
    int id = 1;

    for (const auto& key : keys)
    {
        const auto t = textWidth (font, key);
        const auto b = (int) (1.5 * t);

        int d = t + 8;
        if (key.equalsIgnoreCase ("name"))
            d = 85;
        else if (key.equalsIgnoreCase ("title"))
            d = 100;
        else if (key.equalsIgnoreCase ("group"))
            d = 40;
        else if (keyIs (key, {"artist", "producer"}))
            d = 200;
        else if (key.equalsIgnoreCase ("user"))
            d = 100;

        // A "group" key measuring 34 has b = 51, which beats the preferred 40, so w is 61; a
        // "name" key measuring 30 keeps its 85 and gets 95.
        const auto w = (d < b ? b : juce::jmin (d, 200)) + 10;
        TableColumn column{headerFor (key), id, w, w, 250};

        // The limits win over the request: a first column with a minimum of 210 gets 210, not 120.
        if (id <= 3)
            column.width = juce::jlimit (column.minimum, column.maximum, requested[id - 1]);

        columns.push_back (column);
        ++id;
    }

    return columns;
}

std::vector<TableColumn> TableColumnRules::fromRow (const juce::ValueTree& row, const juce::Font& font)
{
    std::vector<TableColumn> columns;

    // Three properties give columns with ids 3, 2, 1 in that order; a row without properties skips
    // the loop.
    for (int i = row.getNumProperties(); --i >= 0;)
    {
        const auto name = row.getPropertyName (i).toString();
        const auto b = (int) (1.5 * font.getStringWidthFloat (name));
        const auto v = textWidth (font, row[row.getPropertyName (i)].toString());
        const auto d = keyIs (name, {"name", "title", "artist", "producer", "user"}) ? 108 : v + 8;
        const auto w = d < b ? b : juce::jmin (d, 200);

        columns.push_back ({headerFor (name), i + 1, w, w, 250});
    }

    return columns;
}

std::vector<TableColumn> TableColumnRules::fromFirstRow (const juce::ValueTree& row)
{
    std::vector<TableColumn> columns;

    // The whole property name is the heading here, not the shortened form headerFor gives.
    for (int i = 0; i < row.getNumProperties(); ++i)
        columns.push_back ({row.getPropertyName (i).toString(), i + 1, 150, 150, 300});

    return columns;
}
