#include "turntable/TurntableEffectsHost.h"
#include "tests/effect_chain/ChainTestSupport.h"
#include "tests/turntable/DeckFixture.h"

using namespace gravik::test;

namespace TurntableEffectsHostTests
{
class DeckChain : public DeckFixture
{
protected:
    TurntableEffectsHost& chain()
    {
        auto* host = dynamic_cast<TurntableEffectsHost*> (deck->getEffectsHost());
        EXPECT_NE (host, nullptr) << "every deck makes a deck chain";
        return *host;
    }

    /** Puts the built-in gain into the slot and waits until the slot holds it. */
    void loadGainInto (int slotIndex)
    {
        auto* slot = chain().getSlot (slotIndex);
        slot->setDescription (gainDescription(), true);
        ASSERT_TRUE (pumpUntil ([slot] { return slot->hasProcessor(); }));
    }
};

TEST_F (DeckChain, ParameterNumbersReachTheDeckTheStripAndTheSlots)
{
    loadGainInto (0);
    loadGainInto (1);
    auto& host = chain();
    ASSERT_EQ (&host.getDeck(), deck);

    auto& strip = deck->getAudioNode();
    auto* slot1First = host.getExistingSlot (1)->getEffect().getParamAt (0);
    auto* slot0Third = host.getExistingSlot (0)->getEffect().getParamAt (2);
    ASSERT_NE (slot1First, nullptr);
    ASSERT_NE (slot0Third, nullptr);

    struct Case
    {
        int id;
        MidiParam* parameter;
        juce::String name;
    };
    const Case cases[] = {
        {1001, &param (Turntable::playSpeedIndex), "Freq"},
        {1002, &param (Turntable::tempoShiftIndex), "Bpm"},
        {1003, &param (Turntable::pitchShiftIndex), "Pitch"},
        // Named, but the deck has no stutter: a learnt "Stutter" must not move the deck's volume.
        {1004, nullptr, "Stutter"},
        {1005, nullptr, "Mute Stutter"},
        {1101, &strip.getVolumeParam(), "Volume"},
        {1102, &strip.getPanParam(), "Pan"},
        // Other numbers below 2000 stand for the strip's volume.
        {0, &strip.getVolumeParam(), "none"},
        {1000, &strip.getVolumeParam(), "none"},
        {1999, &strip.getVolumeParam(), "none"},
        {-7, &strip.getVolumeParam(), "none"},
        // Slot numbers: 2000 + 50 x slot + k.
        {2050, slot1First, slot1First->getName (10)},
        {2002, slot0Third, slot0Third->getName (10)},
        {2049, nullptr, "hmmm"}, // past the gain's parameters
        {2100, nullptr, "hmmm"}, // a slot the chain does not have
        {2999, nullptr, "hmmm"},
        // 3000 and up: the deck's speed under the chain's name for the number.
        {3000, &param (Turntable::playSpeedIndex), "hmmm"},
        {3500, &param (Turntable::playSpeedIndex), "hmmm"},
        {std::numeric_limits<int>::max(), &param (Turntable::playSpeedIndex), "hmmm"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (host.getParamAt (c.id), c.parameter) << c.id;
        EXPECT_EQ (host.getParamName (c.id), c.name) << c.id;
    }
}

TEST_F (DeckChain, ModulesAreListedInTheDecksOrderAndFocusReachesTheManager)
{
    const juce::StringArray expected{"Deck Control", "Loop Roll", "Effects Rack", "Cues", "Scratching", "Slicer"};
    EXPECT_EQ (TurntableEffectsHost::getModuleNames(), expected);
    EXPECT_EQ (TurntableEffectsHost::numModules, expected.size());
    EXPECT_EQ (expected[TurntableEffectsHost::effectsRackModule], "Effects Rack");
    EXPECT_EQ (expected[TurntableEffectsHost::scratchingModule], "Scratching");

    // Another chain has the focus; the deck's chain takes it back.
    EffectsHost other;
    manager.focusChain (&other);
    ASSERT_EQ (manager.getFocusedItem().getHost(), &other);
    chain().focus();
    EXPECT_EQ (manager.getFocusedItem().getHost(), &chain());
    EXPECT_EQ (manager.getFocusedTurntable().getHost(), &chain());

    // A deck without a manager has nobody to focus, and its chain still answers its numbers.
    Turntable loose (nullptr);
    auto* looseChain = dynamic_cast<TurntableEffectsHost*> (loose.getEffectsHost());
    ASSERT_NE (looseChain, nullptr);
    looseChain->focus();
    EXPECT_EQ (manager.getFocusedItem().getHost(), &chain());
    EXPECT_EQ (looseChain->getParamAt (1001), &loose.getParameter (Turntable::playSpeedIndex));
    manager.focusChain (&chain()); // nothing refers to the local chain once it goes
}
} // namespace TurntableEffectsHostTests
