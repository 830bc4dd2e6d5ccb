#include "effects/time_pitch/GlitchMachineProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <functional>
#include <limits>

namespace GlitchMachineTests
{

using namespace gravik::test;

using Glitch = GlitchMachineProcessor;

constexpr double rate = 44100.0;
constexpr int bar = 88200; // a measure of 4/4 at 120 bpm
constexpr int step = 5512; // a sixteenth of it, as the effect counts steps
constexpr int halfStep = step / 2;
constexpr double toneHz = 1000.0;
constexpr float panLaw = 0.70794578f; // the wet strip's -3 dB at the centre

/** A 1 kHz tone whose amplitude the function gives per sample. */
juce::AudioBuffer<float> tone (int numSamples, const std::function<float (int)>& amplitude)
{
    auto buffer = signals::sine (toneHz, rate, numSamples, 2, 1.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, buffer.getSample (channel, i) * amplitude (i));
    return buffer;
}

/** The level of the first half of every step (a) and of its second half (b), per measure. */
std::function<float (int)> halfSteps (std::vector<std::pair<float, float>> perMeasure)
{
    return [perMeasure] (int i)
    {
        const auto& [a, b] = perMeasure[juce::jmin ((size_t) (i / bar), perMeasure.size() - 1)];
        return (i % bar) % step < halfStep ? a : b;
    };
}

class GlitchTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        setTransport (true);
    }

    /** The wet path made easy to measure: the inner band pass centred on the test tone (where it
        passes at 0 dB) with its LFO still, no pitch glide, and the dry signal all but off. */
    static void setUpForMeasuring (Glitch& glitch)
    {
        glitch.getFilter().getParam (AutoFilterProcessor::freqParam).setPlainValue ((float) toneHz);
        glitch.getFilter().getParam (AutoFilterProcessor::lfoAmpParam).setPlainValue (0.0f);
        glitch.getParam (Glitch::dryParam).setPlainValue (-80.0f);
        glitch.getParam (Glitch::pitchRampParam).setPlainValue (0.0f);
    }

    static void setEveryStep (Glitch& glitch, float probability)
    {
        for (int s = 0; s < 16; ++s)
            glitch.getChances().setProbability (s, probability);
    }

    /** RMS of channel 0 over [start, end). */
    static double level (const juce::AudioBuffer<float>& buffer, int start, int end)
    {
        return measure::rms (buffer, 0, start, end - start);
    }
};

TEST_F (GlitchTest, ParametersInTheirOrderWithRangesValuesAndStateKeys)
{
    Glitch glitch;
    struct Expected
    {
        const char* name;
        const char* key;
        float start, end, value;
    };
    const Expected expected[] = {
        {"Enabled", "intPlugEnabled", 0, 1, 1},
        {"Dry", "Dry", -80, 0, 0},
        {"Wet", "Wet", -80, 0, 0},
        {"Length", "Length", 1.0f / 64.0f, 1, 0.5f},
        {"Repeats", "Repeats", 1, 16, 8},
        {"Decay", "Decay", 0, 3, 0.2f},
        {"Pan", "WetPan", -100, 100, 0},
        {"ADSR Attack", "ADSRAttack", -1, -1, -1},
        {"ADSR Decay", "ADSRDecay", -1, -1, -1},
        {"ADSR Sustain", "ADSRSustain", -1, -1, -1},
        {"ADSR Release", "ADSRRelease", -1, -1, -1},
        {"Reverse Chance", "ReverseChance", 0, 100, 0},
        {"Pitch Chance", "PitchChance", 0, 100, 0},
        {"Pitch Shift", "PitchShift", -12, 12, 0},
        {"Pitch Ramp", "PitchRamp", 0, 100, 50},
        {"Filter Enabled", "FilterEnabled", 0, 1, 1},
    };

    ASSERT_EQ (glitch.getNumParams(), Glitch::numParams);
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        auto& parameter = *glitch.getParamAt (i);
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (parameter.getName (100), expected[i].name);
        EXPECT_EQ (parameter.getStateKey().toString(), juce::String (expected[i].key));
        if (expected[i].start < 0 && expected[i].end < 0)
            continue; // the envelope's own ranges
        EXPECT_FLOAT_EQ (parameter.getRangeStart(), expected[i].start);
        EXPECT_FLOAT_EQ (parameter.getRangeEnd(), expected[i].end);
        EXPECT_FLOAT_EQ (parameter.getPlainValue(), expected[i].value);
    }

    // Re-exposed parameters are the inner ones; the fifth filter parameter has its short name.
    EXPECT_EQ (glitch.getParam (Glitch::panParam).getValueObject(),
               glitch.getWetStrip().getPanParam().getValueObject());
    auto& lfoF = *glitch.getParamAt (Glitch::firstFilterParam + AutoFilterProcessor::lfoFreqParam);
    EXPECT_EQ (lfoF.getName (100), "Filter LFO F");
    EXPECT_EQ (lfoF.getValueObject(), glitch.getFilter().getParam (AutoFilterProcessor::lfoFreqParam).getValueObject());

    EXPECT_EQ (glitch.getFilter().getFilterType(), Glitch::bandPassType);
    EXPECT_EQ (glitch.getParam (Glitch::lengthParam).getValueObject()->getUnitText(), "meas");
    EXPECT_EQ (glitch.getParam (Glitch::pitchShiftParam).getValueObject()->getUnitText(), "semis");
    EXPECT_TRUE (glitch.getParam (Glitch::repeatsParam).getValueObject()->isIntegerSnap());
    EXPECT_NEAR (glitch.getParam (Glitch::lengthParam).getNormalisableRange().convertFrom0to1 (0.5f), 0.2f, 1.0e-4f);
}

TEST_F (GlitchTest, WithoutHitsTheOutputIsTheDryInputTimesDry)
{
    for (const auto dry : {0.0f, -6.0f, -80.0f})
    {
        SCOPED_TRACE (dry);
        Glitch glitch;
        glitch.getParam (Glitch::dryParam).setPlainValue (dry);
        prepare (glitch);

        const auto input = signals::noise (2 * bar, 2, 0.5f, 3);
        const auto output = run (glitch, input, {512});

        // The ring did record: the silence of the wet path is the chance sequence's doing.
        EXPECT_GT (measure::rms (glitch.getCaptureRing(), 0, 0, glitch.getRingLength()), 0.1);

        const auto gain = std::pow (10.0f, dry / 20.0f);
        float worst = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 512; i < input.getNumSamples(); ++i) // the first block fades the dry in
                worst =
                    juce::jmax (worst, std::abs (output.getSample (channel, i) - gain * input.getSample (channel, i)));
        EXPECT_LT (worst, 1.0e-6f);
    }
}

TEST_F (GlitchTest, EveryStepReplaysTheSameStepOfThePreviousMeasure)
{
    Glitch glitch;
    setUpForMeasuring (glitch);
    setEveryStep (glitch, 1.0f);
    glitch.getParam (Glitch::repeatsParam).setPlainValue (1.0f);
    glitch.getParam (Glitch::lengthParam).setPlainValue (1.0f / 16.0f);
    prepare (glitch);

    // Loud then quiet halves in the first bar, the other way round in the second: what the
    // second bar plays shows which bar each grain came from, and in which direction.
    const auto input = tone (2 * bar, halfSteps ({{0.4f, 0.1f}, {0.1f, 0.4f}}));
    const auto output = run (glitch, input, {256});

    // A step is recognised at the block that crosses into it (up to a block early), and the tail of
    // the grain before fades out over 50 ms: the windows keep clear of both.
    for (int s = 1; s < 15; ++s)
    {
        SCOPED_TRACE (s);
        const auto begin = bar + s * step;
        const auto first = level (output, begin + 1400, begin + 2400);
        const auto second = level (output, begin + halfStep + 1400, begin + step - 300);
        EXPECT_NEAR (first, 0.4 * panLaw / std::sqrt (2.0), 0.03);
        EXPECT_NEAR (second, 0.1 * panLaw / std::sqrt (2.0), 0.01);
    }
}

TEST_F (GlitchTest, ReverseAndPitchChancesDecideTheDirectionAndSpeed)
{
    // Every step holds a loud half and then a quiet one. Played forwards at normal speed, a step's
    // first half is loud; backwards, its second half. An octave up plays two steps in one: forwards
    // its third quarter is loud and its second quiet, backwards the other way round.
    struct Case
    {
        const char* name;
        float reverse, pitch, shift;
        bool lateLouder;
        double frequency;
    };
    for (const auto& c :
         {Case{"forwards", 0.0f, 0.0f, 0.0f, false, toneHz}, Case{"reverse", 100.0f, 0.0f, 0.0f, true, toneHz},
          Case{"octave up plays forwards even with reverse", 100.0f, 100.0f, 12.0f, true, 2.0 * toneHz}})
    {
        SCOPED_TRACE (c.name);
        Glitch glitch;
        setUpForMeasuring (glitch);
        setEveryStep (glitch, 1.0f);
        glitch.getParam (Glitch::repeatsParam).setPlainValue (1.0f);
        glitch.getParam (Glitch::lengthParam).setPlainValue (1.0f / 16.0f);
        glitch.getParam (Glitch::reverseChanceParam).setPlainValue (c.reverse);
        glitch.getParam (Glitch::pitchChanceParam).setPlainValue (c.pitch);
        glitch.getParam (Glitch::pitchShiftParam).setPlainValue (c.shift);
        prepare (glitch);

        const auto output = run (glitch, tone (2 * bar, halfSteps ({{0.4f, 0.1f}})), {256});

        for (int s = 2; s < 14; ++s)
        {
            SCOPED_TRACE (s);
            const auto begin = bar + s * step;
            const auto early = c.shift > 0 ? level (output, begin + step / 4 + 300, begin + halfStep - 300)
                                           : level (output, begin + 1400, begin + 2400);
            const auto late = c.shift > 0 ? level (output, begin + halfStep + 300, begin + 3 * step / 4 - 300)
                                          : level (output, begin + halfStep + 1400, begin + step - 300);
            if (c.lateLouder)
                EXPECT_GT (late, 2.5 * early);
            else
                EXPECT_GT (early, 2.5 * late);
        }

        EXPECT_NEAR (peakFrequency (output, 0, bar + 4 * step + 600, 4096, rate), c.frequency, 15.0);
    }
}

TEST_F (GlitchTest, EachRepeatIsDecayQuieterSoSixteenRepeatsOfThreeDecibelsFall45)
{
    Glitch glitch;
    setUpForMeasuring (glitch);
    glitch.getChances().setProbability (0, 1.0f);
    glitch.getParam (Glitch::repeatsParam).setPlainValue (16.0f);
    glitch.getParam (Glitch::decayParam).setPlainValue (3.0f);
    glitch.getParam (Glitch::lengthParam).setPlainValue (1.0f / 64.0f);
    // The misses of steps 1 to 3 release the envelope: a slow release keeps them from colouring
    // the repeats much.
    glitch.getParam (Glitch::releaseParam).setValueNotifying (1.0f, false, 0.0);
    prepare (glitch);

    const auto output = run (glitch, tone (2 * bar, [] (int) { return 0.5f; }), {256});

    // The grain starts at the block that crosses into the second bar (up to a block early).
    int onset = bar - 512;
    while (std::abs (output.getSample (0, onset)) < 1.0e-3f)
        ++onset;
    ASSERT_LT (onset, bar);

    constexpr int repeatLength = bar / 64; // 1378
    auto repeatLevel = [&] (int repeat)
    { return level (output, onset + repeat * repeatLength + 900, onset + (repeat + 1) * repeatLength - 100); };
    const auto first = repeatLevel (0);
    EXPECT_NEAR (measure::toDecibels (repeatLevel (15) / first), -45.0, 1.5);

    // Each repeat on the way falls by 3 dB.
    const auto fifth = repeatLevel (4);
    EXPECT_NEAR (measure::toDecibels (fifth / first), -12.0, 1.0);

    // After the sixteenth repeat the grain is over until step 0 comes round again.
    EXPECT_LT (level (output, onset + 17 * repeatLength + 2300, bar + 8 * step), 1.0e-4);
}

TEST_F (GlitchTest, AGrainThatHasEndedLeavesNoTailWhenTheNextStarts)
{
    Glitch glitch;
    setUpForMeasuring (glitch);
    glitch.getChances().setProbability (2, 1.0f);
    glitch.getChances().setProbability (3, 1.0f);
    glitch.getParam (Glitch::repeatsParam).setPlainValue (1.0f);
    glitch.getParam (Glitch::lengthParam).setPlainValue (1.0f / 64.0f);
    prepare (glitch);

    // A tone in step 2 of the first measure only; step 3 recorded silence.
    const auto input = tone (2 * bar, [] (int i) { return i >= 2 * step + 200 && i < 3 * step - 500 ? 0.5f : 0.0f; });
    const auto output = run (glitch, input, {256});

    // Step 2 replays the tone once and fades out; step 3 replays silence, and the grain of step 2,
    // long over, must not sound again under it.
    EXPECT_GT (level (output, bar + 2 * step + 400, bar + 2 * step + 1200), 0.05);
    EXPECT_LT (level (output, bar + 2 * step + 4000, bar + 3 * step - 600), 1.0e-4);
    EXPECT_LT (level (output, bar + 3 * step - 300, bar + 3 * step + 2500), 1.0e-4);
}

TEST_F (GlitchTest, AStoppedTransportHoldsTheStepAtZeroAndRecordsNothing)
{
    Glitch glitch;
    glitch.getChances().setProbability (0, 1.0f);
    glitch.getParam (Glitch::repeatsParam).setPlainValue (1.0f);
    glitch.getParam (Glitch::lengthParam).setPlainValue (1.0f / 16.0f);
    prepare (glitch);

    // Into step 7 of the first bar: every step so far was a miss.
    run (glitch, signals::noise (7 * step + 600, 2, 0.5f, 4));
    EXPECT_EQ (glitch.getChances().getLastHit(), -1);
    const auto recorded = measure::rms (glitch.getCaptureRing(), 0, 0, glitch.getRingLength());

    // Stopped: the capture position drops to 0, which is step 0 once more: one draw, and a hit.
    setTransport (false);
    run (glitch, signals::noise (512, 2, 0.5f, 5));
    EXPECT_EQ (glitch.getCaptureWritePosition(), 0);
    EXPECT_EQ (glitch.getChances().getLastHit(), 0);

    // The grain plays out from what the ring holds, then nothing further is drawn or recorded.
    glitch.getChances().setProbability (0, 0.0f);
    run (glitch, signals::noise (3 * bar, 2, 0.9f, 6));
    EXPECT_EQ (glitch.getChances().getLastHit(), -1);
    EXPECT_EQ (glitch.getCaptureWritePosition(), 0);
    EXPECT_DOUBLE_EQ (measure::rms (glitch.getCaptureRing(), 0, 0, glitch.getRingLength()), recorded);
}

TEST_F (GlitchTest, ATempoOrBarChangeResizesAndClearsTheRingInsideItsPreparedMemory)
{
    Glitch glitch;
    setEveryStep (glitch, 1.0f);
    prepare (glitch);
    const auto capacity = glitch.getRingCapacity();
    EXPECT_EQ (glitch.getRingLength(), 2 * bar);

    run (glitch, signals::noise (bar, 2, 0.5f, 7));
    EXPECT_GT (measure::rms (glitch.getCaptureRing(), 0, 0, glitch.getRingLength()), 0.1);

    struct Case
    {
        double bpm;
        int numerator;
        int ringLength;
    };
    for (const auto& c : {Case{90.0, 4, 2 * 117600}, Case{40.0, 7, 2 * 463050}, Case{0.0, 4, 2 * bar},
                          Case{5.0, 20, capacity}, Case{300.0, 2, 2 * 17640}})
    {
        SCOPED_TRACE (c.bpm);
        setTransport (true, c.bpm, 0.0, c.numerator);
        const auto block = signals::noise (100, 2, 0.5f, 8);
        run (glitch, block, {100});
        EXPECT_EQ (glitch.getRingLength(), c.ringLength);
        EXPECT_LE (glitch.getRingLength(), capacity);

        // Only the block just recorded is in the ring: its energy is the block's.
        const auto length = glitch.getRingLength();
        const auto ringEnergy = std::pow (measure::rms (glitch.getCaptureRing(), 0, 0, length), 2.0) * length;
        const auto blockEnergy = std::pow (measure::rms (block, 0), 2.0) * 100.0;
        EXPECT_NEAR (ringEnergy, blockEnergy, 1.0e-3 * blockEnergy);
    }
}

TEST_F (GlitchTest, TempoSweepsAndOddBarsWhileBlocksRunAllocateNothing)
{
    Glitch glitch;
    setEveryStep (glitch, 0.7f);
    glitch.getChances().setSeed (11);
    glitch.getParam (Glitch::reverseChanceParam).setPlainValue (40.0f);
    glitch.getParam (Glitch::pitchChanceParam).setPlainValue (40.0f);
    glitch.getParam (Glitch::pitchShiftParam).setPlainValue (7.0f);
    glitch.getParam (Glitch::lengthParam).setPlainValue (1.0f);
    prepare (glitch, rate, 4096); // hosts send blocks up to the prepared size

    juce::MidiBuffer midi;
    for (int b = 0; b < 400; ++b)
    {
        auto warm = signals::noise (512, 2, 0.5f, b);
        glitch.processBlock (warm, midi);
    }

    const int sizes[] = {512, 1, 441, 2048, 64, 3000};
    int next = 0;
    std::size_t allocations = 0;
    double loudest = 0.0;
    for (const auto numerator : {4, 7, 2, 20})
    {
        for (double bpm = 40.0; bpm <= 300.0; bpm += 4.0)
        {
            setTransport (true, bpm, bpm / 10.0, numerator);
            auto block = signals::noise (sizes[next % 6], 2, 0.5f, next);
            ++next;
            {
                ScopedAllocationCounter counter;
                glitch.processBlock (block, midi);
                allocations += counter.count();
            }
            ASSERT_TRUE (measure::allFinite (block)) << bpm << " " << numerator;
            loudest = juce::jmax (loudest, measure::peak (block, 0));
        }
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_LT (loudest, 4.0);
}

TEST_F (GlitchTest, HeldTempoWithGrainsRunningAllocatesNothing)
{
    Glitch glitch;
    setEveryStep (glitch, 0.6f);
    glitch.getParam (Glitch::reverseChanceParam).setPlainValue (50.0f);
    glitch.getParam (Glitch::pitchChanceParam).setPlainValue (50.0f);
    glitch.getParam (Glitch::pitchShiftParam).setPlainValue (-5.0f);
    prepare (glitch);

    juce::MidiBuffer midi;
    for (int b = 0; b < 200; ++b)
    {
        auto warm = signals::noise (512, 2, 0.5f, b);
        glitch.processBlock (warm, midi);
    }

    std::size_t allocations = 0;
    for (int b = 0; b < 2000; ++b)
    {
        auto block = signals::noise (b % 3 == 0 ? 1024 : 512, 2, 0.5f, b);
        ScopedAllocationCounter counter;
        glitch.processBlock (block, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST_F (GlitchTest, NonFiniteBlockIsSilencedAndClearsTheRecording)
{
    Glitch glitch;
    setEveryStep (glitch, 1.0f);
    prepare (glitch);
    run (glitch, signals::noise (bar + 3 * step, 2, 0.5f, 12));
    EXPECT_GE (glitch.getChances().getLastHit(), 0);

    for (const auto bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto poisoned = signals::noise (512, 2, 0.5f, 13);
        poisoned.setSample (1, 200, bad);
        juce::MidiBuffer midi;
        glitch.processBlock (poisoned, midi);

        EXPECT_EQ (measure::peak (poisoned, 0), 0.0);
        EXPECT_EQ (measure::peak (poisoned, 1), 0.0);
        EXPECT_EQ (measure::peak (glitch.getCaptureRing(), 0, 0, glitch.getRingLength()), 0.0);
        EXPECT_EQ (glitch.getChances().getLastHit(), -1);

        // Clean blocks are processed normally again: dry through, and the ring records.
        const auto after = run (glitch, signals::noise (bar, 2, 0.5f, 14));
        EXPECT_TRUE (measure::allFinite (after));
        EXPECT_GT (measure::rms (after, 0, bar / 2, bar / 2), 0.2);
        EXPECT_GT (measure::rms (glitch.getCaptureRing(), 0, 0, glitch.getRingLength()), 0.1);
    }
}

TEST_F (GlitchTest, StateCarriesParametersChancesAndFilterAndReimposesTheSetUp)
{
    Glitch glitch;
    glitch.getParam (Glitch::lengthParam).setPlainValue (0.25f);
    glitch.getParam (Glitch::repeatsParam).setPlainValue (5.0f);
    glitch.getParam (Glitch::pitchShiftParam).setPlainValue (-7.0f);
    glitch.getParam (Glitch::panParam).setPlainValue (-50.0f);
    glitch.getAudioNode().getPanParam().setPlainValue (30.0f);
    glitch.getFilter().setFilterType (0, 2);
    for (int s = 0; s < 16; ++s)
        glitch.getChances().setProbability (s, (float) s / 15.0f);

    auto state = glitch.createStateTree (false);

    // A tampered state: another set-up for the three parameters whose set-up is fixed.
    auto repeats = state.getChildWithName ("Repeats");
    ASSERT_TRUE (repeats.isValid());
    repeats.setProperty ("QIndex", 0, nullptr);
    state.getChildWithName ("Length").setProperty ("units", "ms", nullptr);
    state.getChildWithName ("PitchShift").setProperty ("pitch_QIndex", 1, nullptr);

    Glitch restored;
    restored.applyStateTree (state.createCopy(), false);
    settle (restored);

    EXPECT_FLOAT_EQ (restored.getParam (Glitch::lengthParam).getPlainValue(), 0.25f);
    EXPECT_FLOAT_EQ (restored.getParam (Glitch::repeatsParam).getPlainValue(), 5.0f);
    EXPECT_FLOAT_EQ (restored.getParam (Glitch::pitchShiftParam).getPlainValue(), -7.0f);
    EXPECT_FLOAT_EQ (restored.getParam (Glitch::panParam).getPlainValue(), -50.0f);
    EXPECT_FLOAT_EQ (restored.getAudioNode().getPanParam().getPlainValue(), 30.0f);
    EXPECT_EQ (restored.getFilter().getFilterType(), 2);
    for (int s = 0; s < 16; ++s)
        EXPECT_FLOAT_EQ (restored.getChances().getProbability (s), (float) s / 15.0f) << s;

    EXPECT_FLOAT_EQ (restored.getParam (Glitch::repeatsParam).getRangeEnd(), 16.0f);
    EXPECT_TRUE (restored.getParam (Glitch::repeatsParam).getValueObject()->isIntegerSnap());
    EXPECT_EQ (restored.getParam (Glitch::lengthParam).getValueObject()->getUnitText(), "meas");
    EXPECT_EQ (restored.getParam (Glitch::pitchShiftParam).getValueObject()->getUnitText(), "semis");
    EXPECT_EQ (restored.getParam (Glitch::pitchShiftParam).getValueObject()->getPitchMask(), 4095);

    // A state without probabilities leaves every step at 0.
    auto bare = restored.createStateTree (false);
    for (int s = 0; s < 16; ++s)
        bare.removeProperty (ChanceSequence::propertyFor (s), nullptr);
    restored.applyStateTree (bare, false);
    settle (restored);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (restored.getChances().getProbability (s), 0.0f) << s;
}

} // namespace GlitchMachineTests
