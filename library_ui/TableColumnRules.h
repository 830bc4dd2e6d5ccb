#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The columns a ValueTreeTable makes: from keys the owner chooses, from a row's properties when the
    owner chose none, or from the first row the table is made over. Pure functions of their inputs
    and the font the widths are measured in (the framework's default 14 px font).
*/
struct TableColumn
{
    juce::String header; // what the header shows; the cells of the column get it as their key
    int id = 0;          // from 1
    int width = 0;
    int minimum = 0;
    int maximum = 0;

    bool operator== (const TableColumn& other) const
    {
        return header == other.header && id == other.id && width == other.width && minimum == other.minimum
               && maximum == other.maximum;
    }
};

class TableColumnRules
{
public:
    /** The key up to its first "_": "user_name" shows "user", "_x" nothing. */
    static juce::String headerFor (const juce::String& key);

    /** One column per key, in order, ids from 1: a preferred width by key ("name" 85, "title" 100,
        "group" 40, "artist" and "producer" 200, "user" 100, any other its text width + 8), at least
        1.5 times the key's text width and at most 200, plus 10; that is also the column's least width,
        the most is 250. Columns 1, 2 and 3 then ask for 120, 65 and 70, within those limits. */
    static std::vector<TableColumn> forKeys (const juce::StringArray& keys, const juce::Font& font);

    /** One column per property of the row, from its last property to its first (id = the property's
        index + 1): "name", "title", "artist", "producer" and "user" prefer 108, others their value's
        text width + 8; at least 1.5 times the name's width, at most 200, no more than 250. */
    static std::vector<TableColumn> fromRow (const juce::ValueTree& row, const juce::Font& font);

    /** One column per property of the row in property order, 150 wide (150 to 300), headed by the
        property name: the columns of a table made over a tree that already has rows. */
    static std::vector<TableColumn> fromFirstRow (const juce::ValueTree& row);

private:
    TableColumnRules() = delete;
};
