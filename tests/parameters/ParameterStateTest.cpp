/*
 * Checks how a MidiParam is saved to a juce::ValueTree and read back, in the full form
 * (writeState, readState) and the short form (writeSmallState, readSmallState). Each parameter has
 * its own child in the tree, found by its state key. A test either writes one parameter and reads
 * the result into a freshly built one, or fills in the child by hand to feed readState values that
 * are out of range, not finite or unknown. The expectations then look at the value, the ranges of
 * the three modes, the quantisation, the automator and the state that the parameter holds
 * afterwards. Every test builds its own trees and parameters, so the tests do not depend on their
 * order.
 */
#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "tests/parameters/ParameterTestProcessor.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ParameterStateTests
{

/** A length parameter as processors build one: plain seconds, a beat mode in measures and a pitch
    mode in semitones. */
std::unique_ptr<MidiParam> makeLength (const juce::String& name = "Length")
{
    auto parameter = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 10.0f));
    parameter->setUnits ("s");
    parameter->setQuantisation (ParameterValueObject::beatMode, {0.25f, 4.0f}, false);
    parameter->setQuantisation (ParameterValueObject::pitchMode, {-24.0f, 24.0f}, true);
    return parameter;
}

// A missing child gives an invalid tree, and looking up a child or property in that gives an empty
// result again, so calls can be nested without a check in between.
juce::ValueTree childOf (const juce::ValueTree& parent, const char* name) { return parent.getChildWithName (name); }

// Writes a configured parameter and reads it into an untouched one of the same build, so whatever
// matches beyond the common setup must have travelled through the tree.
TEST (ParameterState, FullFormRoundTripsValueRangesUnitsAndQuantisation)
{
    struct Case
    {
        const char* what;
        // Applied to the original only; the restored parameter never sees it.
        std::function<void (MidiParam&)> configure;
    };

    // One case for each mode, so that each kind of record is once the active one when the state is
    // written.
    const Case cases[] = {
        {"plain",
         [] (MidiParam& p)
         {
             p.setRange (2.0f, 8.0f);
             p.setPlainValue (6.5f);
         }},
        {"beat",
         [] (MidiParam& p)
         {
             // The mode is switched before the range and the value are set, so both are meant in
             // the beat mode's units: 0.5 to 2 lies inside its full 0.25 to 4.
             p.getValueObject()->setBeatType (3);
             p.setRange (0.5f, 2.0f);
             p.setPlainValue (2.0f);
         }},
        {"pitch",
         [] (MidiParam& p)
         {
             p.setPitchMode (2741);
             p.setRange (-5.0f, 7.0f);
             p.setPlainValue (4.0f);
         }},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree state ("state");
        auto original = makeLength();
        c.configure (*original);
        original->writeState (state);

        auto restored = makeLength();
        restored->readState (state);

        const auto* a = original->getValueObject();
        const auto* b = restored->getValueObject();
        // All three records are compared, not just the active one, so a range stored under the
        // wrong mode shows up as well.
        for (int mode = 0; mode < 3; ++mode)
        {
            EXPECT_EQ (b->getRecord (mode).currentRange.start, a->getRecord (mode).currentRange.start)
                << c.what << ", mode " << mode;
            EXPECT_EQ (b->getRecord (mode).currentRange.end, a->getRecord (mode).currentRange.end)
                << c.what << ", mode " << mode;
        }
        EXPECT_EQ (b->getBeatType(), a->getBeatType()) << c.what;
        EXPECT_EQ (b->getPitchMask(), a->getPitchMask()) << c.what;
        EXPECT_EQ (b->getActiveMode(), a->getActiveMode()) << c.what;
        EXPECT_EQ (b->getUnitText(), a->getUnitText()) << c.what;
        EXPECT_EQ (restored->getPlainValue(), original->getPlainValue()) << c.what;
        // The stored number is the plain value, not the normalised one. Widening a float to double
        // is exact, so no tolerance is needed.
        EXPECT_EQ ((double) restored->getParamState()["value"], (double) original->getPlainValue()) << c.what;
    }
}

// The meaning of the stored value depends on the automator: with it running, the property holds
// the normalised base; without it, the plain value. The test goes through both forms on one tree.
TEST (ParameterState, AutomatorIsStoredWhileItRunsAndRestoredFirst)
{
    juce::ValueTree state ("state");
    auto original = makeLength ("Cutoff");
    original->setPlainValue (3.0f);
    // Must come before setValue: from here on a host value goes to the automator's base.
    original->getAutomator().setEnabled (true);
    original->setValue (0.7f); // moves the automator's base
    original->getAutomator().getSkewValue().setValue (25.0f);
    original->writeState (state);

    const auto child = childOf (state, "Cutoff");
    // On the 0 to 10 range the two meanings cannot be confused: the base is 0.7, while the plain
    // value set earlier was 3. The tolerance covers 0.7f widened to double.
    EXPECT_NEAR ((double) child["value"], 0.7, 1e-6); // the base, normalised
    ASSERT_TRUE (childOf (child, "Automator").isValid());

    auto restored = makeLength ("Cutoff");
    restored->readState (state);
    // Stops the test here on failure, because the next lines dereference the automator's pointer.
    ASSERT_TRUE (restored->isAutomationRunning());
    EXPECT_NEAR (restored->getExistingAutomator()->getBaseValue(), 0.7f, 1e-6f);
    EXPECT_EQ (restored->getExistingAutomator()->getSkewValue().getValue(), 25.0f);
    EXPECT_EQ (restored->getPlainValue(), 0.0f); // the plain value is left to the ticks

    // Saved again once automation is off, the stale child goes and the plain value is stored.
    restored->getAutomator().setEnabled (false);
    restored->setPlainValue (5.0f);
    // Writes into the same tree as before, which still holds the Automator child from the first
    // save, so writeState has to remove it and not merely leave it out.
    restored->writeState (state);
    EXPECT_FALSE (childOf (childOf (state, "Cutoff"), "Automator").isValid());
    EXPECT_EQ ((double) childOf (state, "Cutoff")["value"], 5.0);

    // Read back without the child: the automator is switched off.
    auto again = makeLength ("Cutoff");
    // Switched on beforehand, so that the automation can only be off afterwards because readState
    // turned it off.
    again->getAutomator().setEnabled (true);
    again->readState (state);
    EXPECT_FALSE (again->isAutomationRunning());
    EXPECT_EQ (again->getPlainValue(), 5.0f);
}

// A stored beat type of 3 puts the Length parameter into beat mode in other tests here; for these
// two parameters readState has to drop it, although their beat mode is configured.
TEST (ParameterState, MixAmountsAndPercentagesNeverTakeABeatType)
{
    // "Dry Mix" keeps the unit of seconds, so only its name sets it apart from Length. "Feedback"
    // gets a percent unit below.
    for (const char* name : {"Dry Mix", "Feedback"})
    {
        juce::ValueTree state ("state");
        auto parameter = makeLength (name);
        if (juce::String (name) == "Feedback")
            parameter->setUnits ("%");

        // The child is created under the state key, since the key can differ from the name: "Pitch
        // Bend" is stored as "PitchBend".
        auto child = state.getOrCreateChildWithName (parameter->getStateKey(), nullptr);
        child.setProperty ("QIndex", 3, nullptr);
        child.setProperty ("value", 1.0, nullptr);

        parameter->readState (state);
        EXPECT_EQ (parameter->getValueObject()->getBeatType(), 0) << name;
    }
}

// Gain has no beat or pitch mode set up, so a stored "meas" fits none of its modes and must not
// replace its own label.
TEST (ParameterState, StoredUnitsOfAnUnconfiguredModeAreIgnored)
{
    juce::ValueTree state ("state");
    MidiParam parameter ("Gain", {0.0f, 2.0f});
    parameter.setUnits ("dB");
    auto child = state.getOrCreateChildWithName ("Gain", nullptr);
    child.setProperty ("units", "meas", nullptr);
    child.setProperty ("value", 1.0, nullptr);

    parameter.readState (state);
    EXPECT_EQ (parameter.getLabel(), "dB");
}

// The tree has no child for the parameter, so readState falls back to the default. That reset
// takes the same route as an ordinary write: it is mirrored by the inversion and reported to the
// host.
TEST (ParameterState, StateWithoutValueResetsToTheDefaultThroughTheWritePath)
{
    ParameterTestProcessor processor;
    HostEventRecorder host;
    processor.addListener (&host);

    // The processor owns the parameter from here on; this pointer is only borrowed. Without a
    // processor there would be no listener to notify.
    auto* parameter =
        processor.addRegistered (std::make_unique<MidiParam> ("Level", juce::NormalisableRange<float> (0.0f, 10.0f)));
    parameter->setDefaultValue (2.0f, false);
    parameter->setInverted (true); // the write path mirrors: the default lands at 8
    // 5 is the middle of 0 to 10, so mirroring leaves it at 5, and the reset to 10 - 2 = 8 is a
    // real change.
    parameter->setPlainValue (5.0f);
    host.events.clear();

    juce::ValueTree state ("state");
    parameter->readState (state);

    EXPECT_NEAR (parameter->getPlainValue(), 8.0f, 1e-5f);
    // Runs the message loop until the event turns up, so the test also holds when the notification
    // arrives after readState has returned.
    EXPECT_TRUE (gravik::test::pumpUntil ([&] { return host.count (HostEventRecorder::Event::valueChanged) > 0; }));
    // The recorder is declared after the processor and so destroyed first; it has to be
    // unregistered before that.
    processor.removeListener (&host);
}

// A finite value outside the range goes to the nearest end, while one that is no finite float is
// replaced by the default. The user's stored range is applied in both cases, so even the default
// may be moved.
TEST (ParameterState, StoredValueLandsInsideTheCurrentRange)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double stored;
        double rangeMin, rangeMax; // the stored plain range; NaN: none stored
        float expected;
    };

    // The default is 2, from 0.2 normalised on 0 to 10. With a stored range of 3 to 4, 9 becomes
    // 4, 1 becomes 3, and NaN first becomes the default 2 and then 3. 3.5e38 is finite as a double
    // but exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {7.5, nan, nan, 7.5f},  {25.0, nan, nan, 10.0f},  // above the full range
        {-3.0, nan, nan, 0.0f}, {nan, nan, nan, 2.0f},    // the default
        {inf, nan, nan, 2.0f},  {3.5e38, nan, nan, 2.0f}, // no single-precision number: as invalid as infinity
        {9.0, 3.0, 4.0, 4.0f},                            // inside the full range but above the user's range
        {1.0, 3.0, 4.0, 3.0f},  {nan, 3.0, 4.0, 3.0f},    // the default, held inside the user's range too
    };

    for (const auto& c : cases)
    {
        MidiParam parameter ("Level", {0.0f, 10.0f});
        // The second argument marks the number as normalised: 0.2 on 0 to 10 is a plain 2.
        parameter.setDefaultValue (0.2f, true);
        juce::ValueTree state ("state");
        auto child = state.getOrCreateChildWithName ("Level", nullptr);
        child.setProperty ("value", c.stored, nullptr);
        // NaN compares unequal even to itself, so the marker for "no range stored" needs isnan.
        // Both ends are stored or neither.
        if (!std::isnan (c.rangeMin))
        {
            child.setProperty ("UnQ_Prop_CurrentRange_min", c.rangeMin, nullptr);
            child.setProperty ("UnQ_Prop_CurrentRange_max", c.rangeMax, nullptr);
        }

        parameter.readState (state);
        EXPECT_EQ (parameter.getPlainValue(), c.expected) << c.stored << " in " << c.rangeMin << ".." << c.rangeMax;
        // The corrected number also replaces the raw one in the parameter's state, so a later save
        // does not carry the bad value on.
        EXPECT_EQ ((double) parameter.getParamState()["value"], (double) c.expected) << c.stored;
    }
}

// With an Automator child the stored number is a normalised base, held within 0 to 1 rather than
// within the plain range. The plain value is not stored at all, yet must still obey the range that
// was just read.
TEST (ParameterState, AutomatedParameterHasItsBaseAndItsValueRewrittenToo)
{
    struct Case
    {
        double storedBase;
        float expectedBase;
    };

    // 7 is cut to 1. NaN gives the default, a plain 2 on 0 to 10, which is 0.2 normalised.
    const Case cases[] = {{0.25, 0.25f}, {7.0, 1.0f}, {std::numeric_limits<double>::quiet_NaN(), 0.2f}};

    for (const auto& c : cases)
    {
        auto parameter = makeLength ("Cutoff");
        parameter->setDefaultValue (2.0f, false);
        // Outside the 3 to 4 range stored below, so the read has to pull it to 4, whatever the
        // base is.
        parameter->setPlainValue (9.0f);

        juce::ValueTree state ("state");
        auto child = state.getOrCreateChildWithName ("Cutoff", nullptr);
        child.setProperty ("UnQ_Prop_CurrentRange_min", 3.0, nullptr);
        child.setProperty ("UnQ_Prop_CurrentRange_max", 4.0, nullptr);
        child.setProperty ("value", c.storedBase, nullptr);
        child.getOrCreateChildWithName ("Automator", nullptr).setProperty ("enabled", true, nullptr);

        parameter->readState (state);
        ASSERT_TRUE (parameter->isAutomationRunning());
        EXPECT_EQ (parameter->getExistingAutomator()->getBaseValue(), c.expectedBase) << c.storedBase;
        // Until the first tick the processor reads the value as it stands: inside the new range.
        EXPECT_EQ (parameter->getPlainValue(), 4.0f) << c.storedBase;
    }
}

// An unknown beat type becomes 0 and an unknown pitch mask becomes 1, the two settings that stand
// for no quantisation, and the parameter ends in plain mode.
TEST (ParameterState, UnknownQuantisationSettingsMeanNone)
{
    juce::ValueTree state ("state");
    auto child = state.getOrCreateChildWithName ("Length", nullptr);
    child.setProperty ("QIndex", 99, nullptr);
    child.setProperty ("pitch_QIndex", -7, nullptr);
    child.setProperty ("value", 3.0, nullptr);

    auto parameter = makeLength();
    // A known beat type is set first, so the 0 expected below shows that the read clears it and
    // does not just skip the unknown number.
    parameter->getValueObject()->setBeatType (3);
    parameter->readState (state);
    EXPECT_EQ (parameter->getValueObject()->getBeatType(), 0);
    EXPECT_EQ (parameter->getValueObject()->getPitchMask(), 1);
    EXPECT_EQ (parameter->getValueObject()->getActiveMode(), ParameterValueObject::plainMode);
    EXPECT_EQ (parameter->getPlainValue(), 3.0f);
}

// Each end is held inside the mode's full range, and an end that is no finite float takes the full
// range's end. If no proper range is left, because it is empty or inverted, the whole full range
// is used. This applies to inactive modes too.
TEST (ParameterState, StoredRangesAreMadeSoundInEveryMode)
{
    // Full ranges of the length parameter: plain 0..10, beat 0.25..4, pitch -24..24.
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // Both key tables are indexed by mode: 0 plain, 1 beat, 2 pitch.
    const char* const minKeys[] = {"UnQ_Prop_CurrentRange_min", "Beat_Prop_CurrentRange_min",
                                   "Pitch_Prop_CurrentRange_min"};
    const char* const maxKeys[] = {"UnQ_Prop_CurrentRange_max", "Beat_Prop_CurrentRange_max",
                                   "Pitch_Prop_CurrentRange_max"};

    struct Case
    {
        const char* what;
        int mode;       // the record whose range is stored
        int activeMode; // the mode the stored quantisation switches on
        double min, max;
        float expectedStart, expectedEnd;
    };

    // -5 to 4 becomes 0 to 4. Holding 20 to 30 inside 0 to 10 would leave 10 to 10, which is
    // empty, so the full range comes back. A bad end does not spoil the good one: NaN to 12
    // becomes -24 to 12.
    const Case cases[] = {
        {"plain below the full start", 0, 0, -5.0, 4.0, 0.0f, 4.0f},
        {"plain empty", 0, 0, 6.0, 6.0, 0.0f, 10.0f},
        {"plain wholly above the full range", 0, 0, 20.0, 30.0, 0.0f, 10.0f},
        {"plain empty while beat mode is active", 0, 1, 6.0, 6.0, 0.0f, 10.0f},
        {"beat wider than its full range", 1, 1, 0.01, 100.0, 0.25f, 4.0f},
        {"beat inverted", 1, 1, 2.0, 1.0, 0.25f, 4.0f},
        {"beat end beyond single precision", 1, 1, 1.0, 3.5e38, 1.0f, 4.0f},
        {"pitch huge both ways", 2, 2, -1.0e9, 1.0e9, -24.0f, 24.0f},
        {"pitch start not a number", 2, 2, nan, 12.0, -24.0f, 12.0f},
        {"pitch end infinite", 2, 0, -12.0, inf, -12.0f, 24.0f},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree state ("state");
        auto child = state.getOrCreateChildWithName ("Length", nullptr);
        child.setProperty (minKeys[c.mode], c.min, nullptr);
        child.setProperty (maxKeys[c.mode], c.max, nullptr);
        // Both settings are always stored, with 0 and 1 as the neutral values, so at most one
        // quantisation is switched on.
        child.setProperty ("QIndex", c.activeMode == 1 ? 3 : 0, nullptr);
        child.setProperty ("pitch_QIndex", c.activeMode == 2 ? 2741 : 1, nullptr);
        child.setProperty ("value", 3.0, nullptr);

        auto parameter = makeLength();
        parameter->readState (state);
        const auto* object = parameter->getValueObject();
        // The checks on the active range below only make sense in the intended mode, so a mismatch
        // ends the test.
        ASSERT_EQ (object->getActiveMode(), c.activeMode) << c.what;

        const auto& range = object->getRecord (c.mode).currentRange;
        EXPECT_EQ (range.start, c.expectedStart) << c.what;
        EXPECT_EQ (range.end, c.expectedEnd) << c.what;

        // The records not stored keep their full ranges; the value sits inside the active one.
        for (int mode = 0; mode < 3; ++mode)
        {
            const auto& record = object->getRecord (mode);
            if (mode != c.mode)
            {
                EXPECT_EQ (record.currentRange.start, record.fullRange.start) << c.what << ", mode " << mode;
                EXPECT_EQ (record.currentRange.end, record.fullRange.end) << c.what << ", mode " << mode;
            }
        }
        const auto& active = object->getActiveRecord().currentRange;
        EXPECT_GE (parameter->getPlainValue(), active.start) << c.what;
        EXPECT_LE (parameter->getPlainValue(), active.end) << c.what;
    }
}

// Feeds the same odd number to the two integer settings and to the inversion flag. The integers
// must fall back to no quantisation, while the flag only asks whether the number differs from 0.
TEST (ParameterState, StoredNumbersBeyondAnyIntegerReadAsNoQuantisation)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        juce::var stored;
        bool inverted; // as a flag: any number but 0, and not a number is none
    };

    // 2147483648 and -2147483649 lie one step beyond either end of a 32-bit int. The text
    // "-2147483648" just fits, but it is no known setting either, so the same result is expected.
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), false},
        {inf, true},
        {-inf, true},
        {2147483648.0, true},
        {-2147483649.0, true},
        {1.0e300, true},
        {"-2147483648", true}, // texts as presets store them
        {"1e99999999999", true},
        {"nan", false},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree state ("state");
        auto child = state.getOrCreateChildWithName ("Length", nullptr);
        child.setProperty ("QIndex", c.stored, nullptr);
        child.setProperty ("pitch_QIndex", c.stored, nullptr);
        child.setProperty ("inverted", c.stored, nullptr);
        child.setProperty ("value", 3.0, nullptr);

        auto parameter = makeLength();
        parameter->getValueObject()->setBeatType (3);
        // Both forms are read into one parameter, the short one first, so the odd numbers pass
        // through either reader.
        parameter->readSmallState (state);
        parameter->readState (state);
        EXPECT_EQ (parameter->getValueObject()->getBeatType(), 0) << c.stored.toString();
        EXPECT_EQ (parameter->getValueObject()->getPitchMask(), 1) << c.stored.toString();
        EXPECT_EQ (parameter->isInverted(), c.inverted) << c.stored.toString();
        // Stays 3 in the inverted cases too: a stored value is taken as it is, whereas mirroring
        // it on 0 to 10 would give 7.
        EXPECT_EQ (parameter->getPlainValue(), 3.0f) << c.stored.toString();
    }
}

// The tree holds a beat type and a narrowed range as well, but a parameter of save class 2 takes
// the 1.0 and leaves its own unit, mode and range as they were.
TEST (ParameterState, InstanceSettingParametersTakeOnlyValueAndAutomator)
{
    juce::ValueTree state ("state");
    auto stored = makeLength();
    stored->getValueObject()->setBeatType (3);
    stored->setRange (0.5f, 1.0f);
    stored->setPlainValue (1.0f);
    stored->writeState (state);

    auto parameter = makeLength();
    parameter->setSaveClass (2);
    parameter->readState (state);
    EXPECT_EQ (parameter->getValueObject()->getBeatType(), 0);
    EXPECT_EQ (parameter->getLabel(), "s");
    EXPECT_EQ (parameter->getCurrentRangeEnd(), 10.0f);
    EXPECT_EQ (parameter->getPlainValue(), 1.0f);
}

// Covers the short form for two save classes: class 2 adds the full form to it, class 0 does not.
TEST (ParameterState, ShortFormCarriesInversionMapAndInstanceState)
{
    juce::ValueTree settings ("settings");

    MidiParam original ("Pitch Bend", {-1.0f, 1.0f});
    original.setSaveClass (2);
    original.setInverted (true);
    original.setPlainValue (0.5f);
    EXPECT_EQ (original.getPlainValue(), -0.5f); // an inverted parameter stores the mirror
    // Hands over the parameter's own child, still empty, before a mapping is added; the nested map
    // checked below sits under that child.
    original.readMidiMap (settings.getOrCreateChildWithName ("PitchBend", nullptr));
    original.addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 74, 0), {}));
    original.writeSmallState (settings);

    // The map sits under the parameter's own child: settings / id / id / midiMap / mapEntry.
    const auto child = childOf (settings, "PitchBend");
    EXPECT_TRUE ((bool) child["inverted"]);
    EXPECT_EQ (childOf (childOf (child, "PitchBend"), "midiMap").getNumChildren(), 1);
    EXPECT_TRUE (child.hasProperty ("value")); // class 2: the full form as well

    MidiParam restored ("Pitch Bend", {-1.0f, 1.0f});
    restored.setSaveClass (2);
    restored.readSmallState (settings);
    EXPECT_TRUE (restored.isInverted());
    EXPECT_EQ (restored.getNumMappings(), 1);
    // The mirrored value comes back as stored. Mirroring it again on reading would give 0.5.
    EXPECT_EQ (restored.getPlainValue(), -0.5f);

    // Class 0 parameters keep only inversion and map in the short form.
    juce::ValueTree small ("settings");
    MidiParam plain ("Level", {0.0f, 1.0f});
    plain.writeSmallState (small);
    EXPECT_FALSE (childOf (small, "Level").hasProperty ("value"));
}

// The stored 0.9 is valid and within the range, so nothing but the meta flag keeps the parameter
// at 0.1.
TEST (ParameterState, MetaParametersDoNotReadState)
{
    juce::ValueTree state ("state");
    state.getOrCreateChildWithName ("Macro", nullptr).setProperty ("value", 0.9, nullptr);

    MidiParam parameter ("Macro", {0.0f, 1.0f});
    parameter.setMeta (true);
    parameter.setPlainValue (0.1f);
    parameter.readState (state);
    EXPECT_EQ (parameter.getPlainValue(), 0.1f);
}

} // namespace ParameterStateTests
