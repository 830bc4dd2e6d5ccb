/*
 * Checks how an automator turns tempo, bar length and sample rate into an oscillator increment,
 * and how the oscillator then swings a parameter. Timing comes from a context shared by the whole
 * process, which a small guard fills for one test and clears afterwards. Some tests set that
 * timing and watch the oscillator's phase or increment; others leave the sample rate at zero, so
 * that a hand-set phase stays put and the parameter's value can be worked out exactly. The last
 * ones pass settings through a value tree, including values no setter range would admit.
 */
#include "parameters/ParameterAutomator.h"
#include "parameters/MidiParam.h"
#include "core/CustomPlayHead.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ParameterAutomatorTests
{

// One turn of the phase in radians. Expected increments are twoPi times hertz divided by the
// sample rate, in radians per sample.
constexpr float twoPi = 6.2831855f;

/** Points the shared context at a play head and a sample rate for one test. */
struct SharedTiming
{
    SharedTiming (double sampleRate, const juce::AudioPlayHead* playHead)
    {
        context->setCurrentSampleRate (sampleRate);
        context->setSharedPlayHead (playHead);
    }

    // The context outlives the test, so both settings are cleared: a play head left behind would
    // dangle, and a rate left behind would move the oscillator in tests that count on it standing
    // still.
    ~SharedTiming()
    {
        context->setCurrentSampleRate (0.0);
        context->setSharedPlayHead (nullptr);
    }

    std::shared_ptr<ParameterContext> context = ParameterContext::getShared();
};

void setTimeSignature (CustomPlayHead& head, int numerator)
{
    // The play head takes its signature from a host position.
    struct Host : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    } host;

    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, 4});
    // The new position starts without a tempo, so the head's own is copied in and handed back with
    // the signature. A caller that changes both must therefore set the tempo first.
    host.info.setBpm (getBpmOrDefault (&head));
    head.updateFrom (&host);
}

/** An automator of a 0..1 parameter, with the shared timing at 48 kHz and 120 bpm, 4/4. */
struct TimedAutomator
{
    // The order of these members matters. The timing is in place before the parameter and its
    // automator are made, and on destruction it lets go of the play head before the head itself is
    // gone.
    CustomPlayHead head;
    SharedTiming timing{48000.0, &head};
    MidiParam parameter{"Cutoff", {0.0f, 1.0f}};
    ParameterAutomator& automator = parameter.getAutomator();
};

/** Ticks an automator through one second of 512-sample blocks; returns the phase it moved by. */
float phaseTravelledInOneSecond (ParameterAutomator& automator, const juce::AudioPlayHead& head, int sampleRate)
{
    const auto start = automator.getOscillator().phase.load();
    float travelled = 0.0f;
    auto previous = start;

    // One second at 48000 is 93 full blocks and a last one of 384 samples. The rate passed in just
    // sets the number of samples, so it has to match the one the automator runs at.
    for (int done = 0; done < sampleRate; done += 512)
    {
        automator.processBlock (std::min (512, sampleRate - done), &head);
        const auto now = automator.getOscillator().phase.load();
        // A smaller phase than before means it wrapped: from 6.2 to 0.1 is 0.1 + 6.283 - 6.2,
        // about 0.18. This holds while a block moves less than one turn; at 0.5 Hz and 48 kHz it
        // moves about 0.034.
        travelled += now >= previous ? now - previous : now + twoPi - previous;
        previous = now;
    }

    return travelled;
}

TEST (ParameterAutomator, MeasuresToHertzFollowsTempoAndBar)
{
    struct Case
    {
        double measures;
        double bpm;
        int beatsPerBar;
        double hertz;
    };

    // The rate is beats per second divided by beats per bar and by measures. At 90 bpm with 3
    // beats, 1.5 / 3 gives 0.5 Hz. A length of 0.001 would give 500 Hz by that rule, but falls
    // under the lower limit instead.
    const Case cases[] = {
        {1.0, 120.0, 4, 0.5},
        {2.0, 120.0, 4, 0.25},
        {0.25, 120.0, 4, 2.0},
        {1.0, 90.0, 3, 0.5},
        {1.0, 0.0, 0, 0.5}, // no tempo, no bar: 120 and 4
        {0.001, 120.0, 4, 1.0 / 256.0},
        {0.0, 120.0, 4, 1.0 / 256.0}, // below 1/256 measure: 1/256 Hz
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ParameterAutomator::measuresToHertz (c.measures, c.bpm, c.beatsPerBar), c.hertz, 1e-12)
            << c.measures << " measures at " << c.bpm << " bpm, " << c.beatsPerBar << " beats";
}

TEST (ParameterAutomator, RateFollowsTheSharedTempoTimeSignatureAndLength)
{
    TimedAutomator t;
    // The names are bound to the members in their order of declaration, so reordering the struct
    // changes what they refer to in each test that does this.
    auto& [head, timing, parameter, automator] = t;

    struct Case
    {
        double bpm;
        int numerator;
        float measures;
        double expectedHz;
    };

    for (auto c : {Case{120.0, 4, 1.0f, 0.5}, Case{60.0, 4, 1.0f, 0.25}, Case{120.0, 3, 1.0f, 2.0 / 3.0},
                   Case{120.0, 4, 0.5f, 1.0}})
    {
        head.setBpm ((float) c.bpm);
        setTimeSignature (head, c.numerator);
        automator.getFreqValue().setValue (c.measures);
        // No block is processed here, so the update is asked for by hand once tempo, signature and
        // length are all set.
        automator.updateRate();

        EXPECT_NEAR (automator.getOscillator().getBaseIncrement(), twoPi * (float) c.expectedHz / 48000.0f, 1e-9f)
            << c.bpm << " bpm, " << c.numerator << " beats, " << c.measures << " measures";
    }

    // In plain mode the length is a frequency in hertz.
    automator.getFreqValue().setBeatType (0);
    // Here setting the value is enough to change the increment, without a call to updateRate, and
    // the tempo no longer plays a part.
    automator.getFreqValue().setValue (2.0f);
    EXPECT_NEAR (automator.getOscillator().getBaseIncrement(), twoPi * 2.0f / 48000.0f, 1e-9f);
    EXPECT_EQ (automator.getFreqValue().getUnitText(), "Hz");
}

TEST (ParameterAutomator, OscillatorTravelsOneCyclePerConfiguredLength)
{
    // 120 bpm, 4/4, one measure: half a cycle per second; 60 bpm: a quarter.
    TimedAutomator t;
    auto& [head, timing, parameter, automator] = t;
    automator.setEnabled (true);

    EXPECT_NEAR (phaseTravelledInOneSecond (automator, head, 48000), juce::MathConstants<float>::pi, 1e-3f);

    // No explicit update follows: the blocks themselves have to notice the new tempo.
    head.setBpm (60.0f);
    EXPECT_NEAR (phaseTravelledInOneSecond (automator, head, 48000), juce::MathConstants<float>::halfPi, 1e-3f);
}

TEST (ParameterAutomator, TempoChangeIsPickedUpByTheNextBlockOnly)
{
    TimedAutomator t;
    auto& [head, timing, parameter, automator] = t;
    automator.setEnabled (true);
    automator.processBlock (64, &head);
    const auto atStart = automator.getOscillator().getBaseIncrement();

    // A new sample rate alone is not looked at while the tempo stays.
    timing.context->setCurrentSampleRate (96000.0);
    automator.processBlock (64, &head);
    EXPECT_EQ (automator.getOscillator().getBaseIncrement(), atStart);

    // At 90 bpm a 4/4 measure gives 1.5 / 4 = 0.375 Hz. The tempo change also brings in the sample
    // rate that the block before had passed over, hence the 96000 below.
    head.setBpm (90.0f);
    automator.processBlock (64, &head);
    EXPECT_NEAR (automator.getOscillator().getBaseIncrement(), twoPi * 0.375f / 96000.0f, 1e-9f);
}

TEST (ParameterAutomator, OnlyPrepareResizesTheOscillatorForANewRate)
{
    TimedAutomator t;
    auto& [head, timing, parameter, automator] = t;
    auto& oscillator = automator.getOscillator();
    timing.context->setCurrentSampleRate (96000.0); // the device changed after the automator was made

    // A phase change may come from a state load while a tick or a view reads the oscillator.
    {
        // The counter's scope holds nothing but the setter, which must not allocate. It turns 90
        // degrees into half pi and leaves the oscillator's own sample rate at 48000.
        gravik::test::ScopedAllocationCounter counter;
        automator.getPhaseValue().setValue (90.0f);
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_NEAR (oscillator.phaseOffset.load(), juce::MathConstants<float>::halfPi, 1e-6f);
    EXPECT_EQ (oscillator.sampleRate.load(), 48000.0f);

    automator.prepare (96000.0);
    EXPECT_EQ (oscillator.sampleRate.load(), 96000.0f);
    EXPECT_NEAR (oscillator.getBaseIncrement(), twoPi * 0.5f / 96000.0f, 1e-9f); // one measure at 120 bpm: 0.5 Hz
}

TEST (ParameterAutomator, DepthAndBaseSwingTheParameterThroughItsSkew)
{
    struct Case
    {
        float base;
        float depthPercent;
        float phase; // square wave: +1 below pi, -1 above
        float skew;
        float expected;
    };

    const auto up = juce::MathConstants<float>::halfPi;
    const auto down = 3.0f * juce::MathConstants<float>::halfPi;

    // The position is the base plus or minus half the depth: 0.5 at 50 percent swings to 0.75 and
    // 0.25, while 0.9 at 100 percent would reach 1.4 and is held at 1. The skew comes after that,
    // as the position to the power of 1 / skew: 0.25 becomes 0.5 for a skew of 2 and 0.0625 for
    // 0.5.
    const Case cases[] = {
        {0.5f, 100.0f, up, 1.0f, 1.0f},     {0.5f, 100.0f, down, 1.0f, 0.0f}, {0.5f, 50.0f, up, 1.0f, 0.75f},
        {0.5f, 50.0f, down, 1.0f, 0.25f},   {0.9f, 100.0f, up, 1.0f, 1.0f}, // clamped at the top
        {0.5f, 50.0f, down, 2.0f, 0.5f},                                    // 0.25 through a skew of 2
        {0.5f, 50.0f, down, 0.5f, 0.0625f},
    };

    for (const auto& c : cases)
    {
        MidiParam parameter ("Cutoff", {0.0f, 1.0f, 0.0f, c.skew});
        auto& automator = parameter.getAutomator();
        automator.getOscillator().setWaveType (WaveGenerator::square);
        automator.getOscillator().phase.store (c.phase);
        automator.getRangeValue().setValue (c.depthPercent);
        automator.setBaseValue (c.base);
        automator.setEnabled (true);

        automator.processBlock (64, nullptr); // no sample rate yet: the oscillator stands still
        EXPECT_NEAR (parameter.getPlainValue(), c.expected, 1e-6f)
            << "base " << c.base << ", depth " << c.depthPercent << ", skew " << c.skew;
    }
}

TEST (ParameterAutomator, TicksMoveTheParameterWithinItsCurrentRangeQuantised)
{
    MidiParam parameter ("Length", {0.0f, 8.0f});
    // The swing must follow this narrower range, not the one given at construction: position 0.75
    // is 2.5 in 1..3, but would be 6 in 0..8.
    parameter.setRange (1.0f, 3.0f);
    auto& automator = parameter.getAutomator();
    automator.getOscillator().setWaveType (WaveGenerator::square);
    automator.getOscillator().phase.store (juce::MathConstants<float>::halfPi);
    automator.getRangeValue().setValue (50.0f);
    automator.setBaseValue (0.5f);
    automator.setEnabled (true);

    automator.processBlock (64, nullptr);
    EXPECT_NEAR (parameter.getPlainValue(), 1.0f + 2.0f * 0.75f, 1e-6f);

    parameter.setQuantisation (ParameterValueObject::beatMode, {1.0f, 3.0f}, false);
    parameter.getValueObject()->setBeatType (3);
    // The phase has not moved, so this tick arrives at 2.5 again and the difference comes from the
    // quantisation alone.
    automator.processBlock (64, nullptr);
    EXPECT_EQ (parameter.getPlainValue(), 2.0f); // 2.5 measures pulled to a power of two
}

TEST (ParameterAutomator, StateRoundTripsItsSettingsAndTheOscillatorsWarp)
{
    // The tree outlives the first parameter, so the second automator can learn the settings from
    // nothing else.
    juce::ValueTree stored ("Automator");
    {
        MidiParam parameter ("Cutoff", {0.0f, 1.0f});
        auto& automator = parameter.getAutomator();
        automator.getSkewValue().setValue (40.0f);
        automator.getPhaseValue().setValue (90.0f);
        automator.getRangeValue().setValue (80.0f); // not stored
        automator.getFreqValue().setValue (2.0f);   // not stored
        automator.setBaseValue (0.3f);
        automator.setEnabled (true);
        EXPECT_NEAR (automator.getOscillator().warp.load(), 0.4f, 1e-6f);
        automator.writeState (stored);
    }

    // The tree holds the setting in percent, while the oscillator works with the fraction 0.4.
    EXPECT_EQ ((double) stored["skew"], 40.0);
    EXPECT_TRUE ((bool) stored["enabled"]);
    EXPECT_TRUE (stored.hasProperty ("waveType")); // the oscillator's own keys are there too

    MidiParam parameter ("Cutoff", {0.0f, 1.0f});
    auto& automator = parameter.getAutomator();
    automator.readState (stored);

    EXPECT_TRUE (automator.isEnabled());
    EXPECT_NEAR (automator.getBaseValue(), 0.3f, 1e-6f);
    EXPECT_EQ (automator.getSkewValue().getValue(), 40.0f);
    // Reading has to pass the settings on to the oscillator as well, or the displayed skew and
    // phase would differ from what is heard.
    EXPECT_NEAR (automator.getOscillator().warp.load(), 0.4f, 1e-6f);
    EXPECT_EQ (automator.getPhaseValue().getValue(), 90.0f);
    EXPECT_NEAR (automator.getOscillator().phaseOffset.load(), juce::MathConstants<float>::halfPi, 1e-6f);
    // The values that were not stored stay as a new automator has them, one measure and 50
    // percent, not the 2 and 80 set before writing.
    EXPECT_EQ (automator.getFreqValue().getValue(), 1.0f);
    EXPECT_EQ (automator.getFreqValue().getUnitText(), "meas");
    EXPECT_EQ (automator.getRangeValue().getValue(), 50.0f);
}

TEST (ParameterAutomator, StoredValuesOutsideTheirRangesAreHeldInside)
{
    juce::ValueTree stored ("Automator");
    stored.setProperty ("enabled", true, nullptr);
    // NaN compares false with both limits, so plain clamping may let it through; the expected
    // result is the middle, 0.5. The phase of 720 stops at 180 and the infinite skew at 0.
    stored.setProperty ("baseValue", std::numeric_limits<double>::quiet_NaN(), nullptr);
    stored.setProperty ("phase", 720.0, nullptr);
    stored.setProperty ("skew", -std::numeric_limits<double>::infinity(), nullptr);

    MidiParam parameter ("Cutoff", {0.0f, 1.0f});
    auto& automator = parameter.getAutomator();
    automator.readState (stored);

    EXPECT_EQ (automator.getBaseValue(), 0.5f);
    EXPECT_EQ (automator.getPhaseValue().getValue(), 180.0f);
    EXPECT_EQ (automator.getSkewValue().getValue(), 0.0f);
    // A skew that is not finite must not reach the oscillator either, where it would spoil every
    // sample computed from it.
    EXPECT_TRUE (std::isfinite (automator.getOscillator().warp.load()));
}

} // namespace ParameterAutomatorTests
