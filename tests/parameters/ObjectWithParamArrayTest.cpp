/*
 * Checks how a parameter array grows, shares, groups, lists and releases its parameters, using a
 * bare owner and, for the menu, a full processor. The bare owner's helper appends 0..1 parameters,
 * so the order of the calls decides the index each test later looks up. Every test builds its own
 * owners, and results are compared by pointer where the identity of an object matters more than
 * its value.
 */
#include "tests/parameters/ParameterTestProcessor.h"

#include <gtest/gtest.h>

namespace ObjectWithParamArrayTests
{

/** An owner that is not a processor, such as an effect chain. */
struct PlainOwner : ObjectWithParamArray
{
    MidiParam* add (const char* name)
    {
        return addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
    }
};

TEST (ObjectWithParamArray, IndexPastTheEndGrowsPlaceholders)
{
    PlainOwner owner;
    // Asking an empty array for index 3 fills slots 0 to 3, so the count becomes 4 and the last
    // placeholder is returned.
    auto* third = owner.getParam (3);

    ASSERT_EQ (owner.getNumParams(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (owner.getParamAt (i)->getName (20), "Parameter" + juce::String (i));
    EXPECT_EQ (third, owner.getParamAt (3));
    EXPECT_EQ (third->getNormalisableRange().end, 1.0f);

    // A negative index creates nothing, and the two lookups after it never grow the array: the
    // count checked below is still 4.
    EXPECT_EQ (owner.getParam (-1), nullptr);
    EXPECT_EQ (owner.getParamAt (4), nullptr);
    EXPECT_EQ (owner.getParamValueObject (9), nullptr);
    EXPECT_EQ (owner.getNumParams(), 4);
    EXPECT_EQ (owner.getParamName (0), "gah");
}

TEST (ObjectWithParamArray, CopyingSharesTheSourcesParametersWithoutEnabled)
{
    PlainOwner source;
    source.add ("Enabled");
    source.add ("Mix");
    source.add ("Freq");

    PlainOwner chain;
    // The source's index 0 is skipped, so its 1 and 2 land on 0 and 1 here. The count still
    // becomes 3, and the last parameter keeps a value object of its own.
    chain.copyParamsFrom (&source);

    ASSERT_EQ (chain.getNumParams(), 3);
    EXPECT_EQ (chain.getParamValueObject (0), source.getParamValueObject (1));
    EXPECT_EQ (chain.getParamValueObject (1), source.getParamValueObject (2));
    EXPECT_EQ (chain.getParamAt (0)->getName (20), "Mix");
    EXPECT_EQ (chain.getParamAt (0)->getIdentifier().toString(), "Parameter0"); // the key stays
    EXPECT_NE (chain.getParamValueObject (2), source.getParamValueObject (0));

    // Written through the source's index 2 and read through the chain's index 1: both hold one
    // value object, not two copies.
    source.getParamAt (2)->setPlainValue (0.4f);
    EXPECT_EQ (chain.getParamAt (1)->getPlainValue(), 0.4f);

    // Without a source every parameter goes its own way again.
    chain.copyParamsFrom (nullptr);
    EXPECT_NE (chain.getParamValueObject (1), source.getParamValueObject (2));
    EXPECT_EQ (chain.getParamAt (1)->getName (20), "none");
}

TEST (ObjectWithParamArray, LastAddedGroupNamesAnIndex)
{
    PlainOwner owner;
    owner.addParamGroup (0, 10, "Filter");
    owner.addParamGroup (5, 7, "Envelope");

    // Both ends of a group count as inside. Indices 5 and 7 lie in both groups and take the later
    // one; 8 falls back to the first, and 11 lies in neither.
    const std::pair<int, const char*> cases[] = {
        {0, "Filter"}, {5, "Envelope"}, {7, "Envelope"}, {8, "Filter"}, {11, ""}};
    for (const auto& [index, name] : cases)
        EXPECT_EQ (owner.getGroupName (index), name) << index;
}

TEST (ObjectWithParamArray, ParameterMenuTicksSharedValuesAndShowsAProcessorsGroups)
{
    struct Item
    {
        int id;
        bool header;
        bool ticked;
        juce::String text;
    };

    auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        // The iterator does not enter submenus by default, so positions in the result are those of
        // the top level.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (
                {it.getItem().itemID, it.getItem().isSectionHeader, it.getItem().isTicked, it.getItem().text});
        return items;
    };

    ParameterTestProcessor processor;
    for (int i = 0; i < 15; ++i)
        processor.addRegistered (
            std::make_unique<MidiParam> ("P" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));
    processor.addParamGroup (7, 13, "Filter");

    // Built on parameter 9, so the tick belongs at id 30009, which is 30000 plus the index.
    // Fifteen parameters and one header make 16 items, and the header at position 7 pushes
    // parameter 7 to position 8.
    MidiParam mirror ("Mirror", *processor.getParamAt (9));
    juce::PopupMenu menu;
    processor.makeParamMenu (menu, &mirror);
    const auto items = itemsOf (menu);

    ASSERT_EQ (items.size(), 16u);
    EXPECT_TRUE (items[7].header);
    EXPECT_EQ (items[7].text, "Filter");
    EXPECT_EQ (items[8].id, 30007);
    for (const auto& item : items)
        EXPECT_EQ (item.ticked, item.id == 30009) << item.text;

    // An owner that is not a processor shows no sections.
    PlainOwner owner;
    owner.add ("A");
    owner.addParamGroup (0, 0, "Group");
    juce::PopupMenu plainMenu;
    owner.makeParamMenu (plainMenu, nullptr);
    const auto plainItems = itemsOf (plainMenu);
    ASSERT_EQ (plainItems.size(), 1u);
    EXPECT_EQ (plainItems[0].id, 30000);
}

TEST (ObjectWithParamArray, ReleasedParametersKeepTheirIndex)
{
    PlainOwner owner;
    owner.add ("A");
    auto* b = owner.add ("B");

    // Ownership leaves the array but the pointer stays in its slot, so the released parameter must
    // live on while index 1 is still looked up.
    auto released = owner.releaseOwnership (1);
    EXPECT_EQ (released.get(), b);
    EXPECT_EQ (owner.getParamAt (1), b);
    EXPECT_EQ (owner.releaseOwnership (1), nullptr); // not owned any more
}

} // namespace ObjectWithParamArrayTests
