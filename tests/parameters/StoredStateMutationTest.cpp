#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "tests/parameters/ParameterTestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

namespace StoredStateMutationTests
{

// Stored states arrive from host blocks, presets and settings files that may be damaged in any way.
// These tests take a real state (written by the parameters themselves) and a real MIDI map, damage
// them a few thousand times with deterministic seeds, read each result into fresh parameters and
// check that nothing crashes or hangs and that every value and range is finite and where it belongs.
// A failing input is reported by its seed, which rebuilds it exactly.

constexpr int inputsPerTest = 2000;
constexpr juce::uint32 hangLimitMs = 3000; // per input; far above the few milliseconds one takes

/** Aborts the process when one input takes longer than the limit: a hang, not a slow read. */
class HangWatch
{
public:
    HangWatch()
        : watcher (
            [this]
            {
                while (!finished.load())
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
                    const auto started = startedAt.load();
                    if (started != 0 && juce::Time::getMillisecondCounter() - started > hangLimitMs)
                    {
                        std::fprintf (stderr, "input with seed %d still runs after %u ms\n", seed.load(),
                                      (unsigned) hangLimitMs);
                        std::abort();
                    }
                }
            })
    {
    }

    ~HangWatch()
    {
        finished.store (true);
        watcher.join();
    }

    void begin (int inputSeed)
    {
        seed.store (inputSeed);
        startedAt.store (juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter()));
    }

    void end() { startedAt.store (0); }

private:
    std::atomic<bool> finished{false};
    std::atomic<juce::uint32> startedAt{0};
    std::atomic<int> seed{0};
    std::thread watcher;
};

//==============================================================================
/** A processor's parameters, one of each kind the program stores: plain, beat and pitch modes,
    skewed and automated, a mix amount, and an inverted, MIDI-mapped instance-settings parameter. */
struct Parameters
{
    Parameters()
    {
        level = add ("Level", {0.0f, 10.0f});
        level->setUnits ("dB");
        level->setDefaultValue (2.0f, false);

        length = add ("Length", {0.0f, 10.0f});
        length->setUnits ("s");
        length->setQuantisation (ParameterValueObject::beatMode, {0.25f, 4.0f}, false);
        length->setQuantisation (ParameterValueObject::pitchMode, {-24.0f, 24.0f}, true);

        pitch = add ("Pitch", {-12.0f, 12.0f});
        pitch->setQuantisation (ParameterValueObject::pitchMode, {-24.0f, 24.0f}, true);

        juce::NormalisableRange<float> hertz (20.0f, 20000.0f);
        hertz.setSkewForCentre (1000.0f);
        cutoff = add ("Cutoff", hertz);
        cutoff->setUnits ("Hz");

        mix = add ("Dry Mix", {0.0f, 100.0f});
        mix->setUnits ("%");
        mix->setQuantisation (ParameterValueObject::beatMode, {0.25f, 4.0f}, false);

        bend = add ("Pitch Bend", {-1.0f, 1.0f});
        bend->setSaveClass (2);
    }

    MidiParam* add (const juce::String& name, juce::NormalisableRange<float> range)
    {
        return processor.addRegistered (std::make_unique<MidiParam> (name, range));
    }

    /** Gives every parameter a stored state worth damaging. */
    void configureForSaving (juce::ValueTree state)
    {
        level->setRange (1.0f, 8.0f);
        level->setPlainValue (6.0f);

        length->getValueObject()->setBeatType (3);
        length->setRange (0.5f, 2.0f);
        length->setPlainValue (1.0f);
        length->getValueObject()->editRecord (ParameterValueObject::plainMode,
                                              [] (ParameterValueObject::ModeRecord& r)
                                              {
                                                  r.currentRange.start = 2.0f;
                                                  r.currentRange.end = 9.0f;
                                              });
        length->getValueObject()->editRecord (ParameterValueObject::pitchMode,
                                              [] (ParameterValueObject::ModeRecord& r)
                                              {
                                                  r.currentRange.start = -7.0f;
                                                  r.currentRange.end = 5.0f;
                                              });

        pitch->setPitchMode (2741);
        pitch->setRange (-5.0f, 7.0f);
        pitch->setPlainValue (4.0f);

        cutoff->setPlainValue (800.0f);
        auto& automator = cutoff->getAutomator();
        automator.setEnabled (true);
        cutoff->setValue (0.4f);
        automator.getSkewValue().setValue (40.0f);
        automator.getPhaseValue().setValue (90.0f);
        automator.getOscillator().setWaveType (WaveGenerator::triangle);

        mix->setPlainValue (35.0f);

        bend->setInverted (true);
        bend->setPlainValue (0.5f);
        bend->readMidiMap (state.getOrCreateChildWithName (bend->getStateKey(), nullptr));
        bend->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 1, 64), "Pads"));
        bend->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 33, 10), "Pads"));
        bend->setFine (juce::MidiMessage::controllerEvent (1, 33, 0), true);
        bend->addMapping (MidiMapping (juce::MidiMessage::noteOn (3, 60, 0.5f), {}));
        bend->addMapping (MidiMapping (juce::MidiMessage::pitchWheel (2, 9000), "Wheel"));
    }

    std::vector<MidiParam*> all() const { return {level, length, pitch, cutoff, mix, bend}; }

    ParameterTestProcessor processor;
    MidiParam* level = nullptr;
    MidiParam* length = nullptr;
    MidiParam* pitch = nullptr;
    MidiParam* cutoff = nullptr;
    MidiParam* mix = nullptr;
    MidiParam* bend = nullptr;
};

/** The state as a processor writes it: the full form of every parameter and the short form (with
    the MIDI map) of the instance-settings one. */
juce::ValueTree writeRealState()
{
    juce::ValueTree state ("state");
    Parameters source;
    source.configureForSaving (state);

    for (auto* parameter : source.all())
        if (parameter->getSaveClass() == 2)
            parameter->writeSmallState (state);
        else
            parameter->writeState (state);

    return state;
}

//==============================================================================
/** Damages a tree in the ways stored data gets damaged. */
class Mutator
{
public:
    Mutator (int seed, const juce::ValueTree& source) : random ((std::uint32_t) seed) { collectKeys (source); }

    void mutate (juce::ValueTree& tree)
    {
        const auto count = 1 + pick (4);
        for (int i = 0; i < count; ++i)
            mutateOnce (tree);
    }

private:
    int pick (int n) { return (int) (random() % (std::uint32_t) n); }

    void collectKeys (const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
            keys.addIfNotAlreadyThere (tree.getPropertyName (i));
        for (const auto& child : tree)
            collectKeys (child);
    }

    static void collectNodes (juce::ValueTree tree, std::vector<juce::ValueTree>& nodes)
    {
        nodes.push_back (tree);
        for (auto child : tree)
            collectNodes (child, nodes);
    }

    juce::var specialNumber()
    {
        static const juce::var values[] = {
            std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            1.0e300,
            -1.0e300,
            3.5e38,
            -3.5e38,
            2147483648.0,
            -2147483649.0,
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::denorm_min(),
            -0.0,
            (juce::int64) 1 << 40,
            std::numeric_limits<int>::min(),
            std::numeric_limits<int>::max(),
            -1,
            4096,
        };
        return values[pick ((int) std::size (values))];
    }

    juce::var specialText()
    {
        static const char* const texts[] = {"nan",
                                            "-NaN",
                                            "inf",
                                            "-Infinity",
                                            "1e400",
                                            "-1e400",
                                            "3.5e38",
                                            "2147483648",
                                            "-2147483649",
                                            "-2147483648",
                                            "99999999999999999999",
                                            "1e99999999999",
                                            "-1e-99999999999",
                                            "",
                                            "   ",
                                            "abc",
                                            "0x7fffffff",
                                            "1,5",
                                            "true",
                                            "meas",
                                            "semis",
                                            "Control",
                                            "NoteOn"};
        return juce::String (texts[pick ((int) std::size (texts))]);
    }

    juce::var anyValue()
    {
        switch (pick (4))
        {
            case 0:
                return specialNumber();
            case 1:
                return specialText();
            case 2:
                return (bool) pick (2);
            default:
                return random() / 1.0e6 - 2000.0;
        }
    }

    static juce::var flipBit (const juce::var& value, std::uint32_t bit)
    {
        if (value.isDouble())
        {
            auto number = (double) value;
            std::uint64_t bits;
            std::memcpy (&bits, &number, sizeof (bits));
            bits ^= (std::uint64_t) 1 << (bit % 64);
            std::memcpy (&number, &bits, sizeof (bits));
            return number;
        }

        if (value.isInt() || value.isBool())
            return (int) ((std::uint32_t) (int) value ^ (1u << (bit % 32)));

        if (value.isInt64())
            return (juce::int64) ((std::uint64_t) (juce::int64) value ^ ((std::uint64_t) 1 << (bit % 64)));

        // Texts stay ASCII: a bit of the low seven of one character.
        auto text = textOf (value).toStdString();
        if (text.empty())
            return value;
        text[(size_t) bit % text.size()] = (char) (text[(size_t) bit % text.size()] ^ (1 << (bit % 7)));
        return juce::String (text);
    }

    /** Replaces a property. Removed first: the framework compares the old value with the new one
        through its text, and the text of a not-a-number is undefined behaviour there. Key and value
        are copies: they may be the node's own. */
    static void put (juce::ValueTree& node, juce::Identifier key, juce::var value)
    {
        node.removeProperty (key, nullptr);
        node.setProperty (key, value, nullptr);
    }

    /** A value as text, safe for not-a-number (see put). */
    static juce::String textOf (const juce::var& value)
    {
        return value.isDouble() ? juce::String (std::to_string ((double) value)) : value.toString();
    }

    void mutateOnce (juce::ValueTree& root)
    {
        std::vector<juce::ValueTree> nodes;
        collectNodes (root, nodes);
        auto node = nodes[(size_t) pick ((int) nodes.size())];
        const auto other = nodes[(size_t) pick ((int) nodes.size())];
        const auto numProperties = node.getNumProperties();
        const auto property = numProperties > 0 ? node.getPropertyName (pick (numProperties)) : juce::Identifier();

        switch (pick (12))
        {
            case 0: // a bit flipped in a number or a text
                if (property.isValid())
                    put (node, property, flipBit (node[property], random()));
                break;
            case 1: // a number no writer produces
                if (property.isValid())
                    put (node, property, specialNumber());
                break;
            case 2: // a text where a number belongs, or a broken number text
                if (property.isValid())
                    put (node, property, specialText());
                break;
            case 3: // a value cut short
                if (property.isValid())
                {
                    const auto text = textOf (node[property]);
                    put (node, property, text.substring (0, pick (text.length() + 1)));
                }
                break;
            case 4: // a missing property
                if (property.isValid())
                    node.removeProperty (property, nullptr);
                break;
            case 5: // a missing child
                if (node.getNumChildren() > 0)
                    node.removeChild (pick (node.getNumChildren()), nullptr);
                break;
            case 6: // the tree cut off after some child
            {
                const auto keep = pick (node.getNumChildren() + 1);
                while (node.getNumChildren() > keep)
                    node.removeChild (node.getNumChildren() - 1, nullptr);
                break;
            }
            case 7: // another node's properties spliced in
                for (int i = 0; i < other.getNumProperties(); ++i)
                    put (node, other.getPropertyName (i), other[other.getPropertyName (i)]);
                break;
            case 8: // another node's subtree spliced in
                node.appendChild (other.createCopy(), nullptr);
                break;
            case 9: // an extra child of a kind the readers look for, or of none
            {
                static const char* const types[] = {"Automator", "midiMap", "mapEntry", "Length", "Level", "junk"};
                juce::ValueTree extra (types[pick ((int) std::size (types))]);
                for (int i = pick (4); --i >= 0;)
                    put (extra, keys[pick (keys.size())], anyValue());
                node.addChild (extra, pick (node.getNumChildren() + 1), nullptr);
                break;
            }
            case 10: // an extra property a reader knows
                put (node, keys[pick (keys.size())], anyValue());
                break;
            default: // a value of another type
                if (property.isValid())
                {
                    static const juce::var others[] = {juce::var(), juce::var (juce::Array<juce::var>{1, 2}),
                                                       juce::var (juce::MemoryBlock (3, true))};
                    put (node, property, pick (2) == 0 ? others[pick (3)] : anyValue());
                }
                break;
        }
    }

    std::mt19937 random;
    juce::Array<juce::Identifier> keys;
};

//==============================================================================
bool inside (float value, float low, float high) { return std::isfinite (value) && value >= low && value <= high; }

/** Every mapping a map read leaves must make a message with valid data bytes. */
void expectValidMappings (MidiParam& parameter)
{
    for (const auto& mapping : parameter.getMappings())
    {
        const auto* data = mapping.message.getRawData();
        const auto size = mapping.message.getRawDataSize();
        EXPECT_TRUE (std::isfinite (mapping.value));
        ASSERT_GE (size, 2);
        if (data[0] != 0xF0) // the placeholder of an unknown type
            for (int i = 1; i < size; ++i)
                EXPECT_LT (data[i], 0x80) << mapping.message.getDescription();
    }
}

/** Everything a state read may leave in a parameter must be finite and where it belongs. */
void expectSound (MidiParam& parameter, int seed)
{
    SCOPED_TRACE (testing::Message() << "seed " << seed << ", " << parameter.MidiLearner::getName());
    expectValidMappings (parameter);

    const auto* object = parameter.getValueObject();
    ASSERT_NE (object, nullptr);

    for (int mode = 0; mode < 3; ++mode)
    {
        const auto& record = object->getRecord (mode);
        const auto low = std::min (record.fullRange.start, record.fullRange.end);
        const auto high = std::max (record.fullRange.start, record.fullRange.end);
        EXPECT_TRUE (inside (record.currentRange.start, low, high)) << "mode " << mode;
        EXPECT_TRUE (inside (record.currentRange.end, low, high)) << "mode " << mode;
        EXPECT_LE (record.currentRange.start, record.currentRange.end) << "mode " << mode;
    }

    const auto& active = object->getActiveRecord().currentRange;
    EXPECT_TRUE (inside (parameter.getPlainValue(), active.start, active.end))
        << parameter.getPlainValue() << " outside " << active.start << ".." << active.end;
    EXPECT_TRUE (inside (parameter.getValue(), 0.0f, 1.0f)) << parameter.getValue();

    const auto beatType = object->getBeatType();
    EXPECT_TRUE (beatType == 0 || (beatType >= 2 && beatType <= 11)) << beatType;
    EXPECT_TRUE (object->getPitchMask() >= 1 && object->getPitchMask() <= 4095) << object->getPitchMask();

    if (auto* automator = parameter.getExistingAutomator())
    {
        EXPECT_TRUE (inside (automator->getBaseValue(), 0.0f, 1.0f)) << automator->getBaseValue();
        EXPECT_TRUE (inside (automator->getSkewValue().getValue(), -100.0f, 100.0f));
        EXPECT_TRUE (inside (automator->getPhaseValue().getValue(), -180.0f, 180.0f));

        auto& oscillator = automator->getOscillator();
        for (const auto* value : {&oscillator.warp, &oscillator.phaseOffset, &oscillator.toneRatio,
                                  &oscillator.masterPitchOffset, &oscillator.volume, &oscillator.pan})
            EXPECT_TRUE (std::isfinite (value->load()));

        // A tick moves the value within the range, never out of it.
        if (parameter.isAutomationRunning())
        {
            automator->processBlock (512, nullptr);
            EXPECT_TRUE (inside (parameter.getPlainValue(), active.start, active.end)) << "after a tick";
        }
    }
}

/** A block of every kind of message the learners take, through a parameter's mappings. */
void feedEveryMessageKind (MidiParam& parameter)
{
    juce::MidiBuffer input, output;
    int position = 0;
    for (int channel = 1; channel <= 16; channel += 5)
        for (int number : {0, 1, 33, 60, 127})
        {
            input.addEvent (juce::MidiMessage::controllerEvent (channel, number, 127), position++);
            input.addEvent (juce::MidiMessage::noteOn (channel, number, (juce::uint8) 100), position++);
            input.addEvent (juce::MidiMessage::noteOff (channel, number), position++);
        }

    parameter.handleMidi (input, output, {}, parameter.getValue());
    parameter.handleMidi (input, output, "Pads", -1.0f);
}

TEST (StoredStateMutations, DamagedParameterStatesReadIntoSoundValues)
{
    const auto original = writeRealState();
    ASSERT_TRUE (original.getChildWithName ("Cutoff").getChildWithName ("Automator").isValid());
    HangWatch watch;

    for (int seed = 1; seed <= inputsPerTest && !::testing::Test::HasFailure(); ++seed)
    {
        auto state = original.createCopy();
        Mutator (seed, original).mutate (state);

        watch.begin (seed);
        Parameters target;
        for (auto* parameter : target.all())
        {
            parameter->readSmallState (state);
            parameter->readState (state);
        }

        for (auto* parameter : target.all())
            expectSound (*parameter, seed);
        watch.end();
    }
}

TEST (StoredStateMutations, DamagedMidiMapsGiveOnlyValidMappings)
{
    // The instance settings of three parameters, their maps learnt as the learner writes them.
    juce::ValueTree original ("settings");
    {
        Parameters source;
        for (auto* parameter : {source.level, source.cutoff, source.bend})
        {
            parameter->readMidiMap (original.getOrCreateChildWithName (parameter->getStateKey(), nullptr));
            parameter->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 7, 100), "Pads"));
            parameter->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 39, 3), "Pads"));
            parameter->setFine (juce::MidiMessage::controllerEvent (1, 39, 0), true);
            parameter->addMapping (MidiMapping (juce::MidiMessage::noteOn (10, 36, 0.75f), {}));
            parameter->addMapping (MidiMapping::fromMessageAlone (juce::MidiMessage::programChange (2, 5)));
            parameter->writeSmallState (original);
        }
    }

    HangWatch watch;
    for (int seed = 1; seed <= inputsPerTest && !::testing::Test::HasFailure(); ++seed)
    {
        auto settings = original.createCopy();
        Mutator (seed, original).mutate (settings);

        watch.begin (seed);
        Parameters target;
        for (auto* parameter : {target.level, target.cutoff, target.bend})
        {
            parameter->readSmallState (settings);
            const auto count = parameter->getNumMappings();
            parameter->readSmallState (settings);
            EXPECT_EQ (parameter->getNumMappings(), count) << "seed " << seed << ": a second read adds nothing";
            feedEveryMessageKind (*parameter);

            // Only the instance-settings parameter reads its value with its map.
            if (parameter->getSaveClass() == 2)
                expectSound (*parameter, seed);
            else
                expectValidMappings (*parameter);
        }
        watch.end();
    }
}

} // namespace StoredStateMutationTests
