/*
 * Checks an LFO processor from its parameters through to the generator that makes the wave. Most
 * tests set parameters, call updateFrequency where the rate matters, and then read the generator's
 * phase and increments, which are in radians and radians per sample. Others compare the output of
 * two processors run in step, follow the phase under a simulated transport, or carry a state from
 * one processor to another. Unless a test asks for another rate, it runs at 44100 Hz.
 */
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>

namespace WaveGenProcessorTests
{

using namespace gravik::test;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Describes a running transport at a position counted in quarter notes. A numerator of 0 or less
// leaves the time signature out altogether, which is how a test imitates a host that reports none.
juce::AudioPlayHead::PositionInfo playingAt (double ppq, int numerator = 4, double bpm = 120.0)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    if (numerator > 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, 4});
    return info;
}

/** "Freq" counted in measures per cycle, set exactly. */
void setMeasures (WaveGenProcessor& lfo, float measures)
{
    auto* object = lfo.getParam (WaveGenProcessor::freqParam).getValueObject();
    object->setBeatType (5);
    object->setValue (measures);
    // Brings the new value into the generator's increment at once, as no audio is run here that
    // could do it.
    lfo.updateFrequency();
}

using WaveGenProcessorTest = EffectTest;

TEST_F (WaveGenProcessorTest, ParametersKeepTheirOrderNamesAndStartingValues)
{
    WaveGenProcessor lfo;

    // Holds the expected name and identifier separately because they need not agree: Skew is
    // stored under "Warp", and "Tone Depth" drops its space.
    struct Row
    {
        const char* name;
        const char* key;
        float start, end, value;
    };

    const Row rows[] = {{"Freq", "Freq", 0.1f, 10.0f, 1.0f},
                        {"Amp", "Amp", 0.0f, 100.0f, 100.0f},
                        {"Skew", "Warp", -100.0f, 100.0f, 0.0f},
                        {"Phase", "Phase", -180.0f, 180.0f, 0.0f},
                        {"Tone", "Tone", 0.0f, 24.0f, 0.0f},
                        {"Tone Depth", "ToneDepth", 4.0f, 128.0f, 35.0f},
                        {"Pitch Offset", "PitchOffset", -24.0f, 24.0f, 0.0f}};

    ASSERT_EQ (lfo.getNumParams(), 7);
    for (int i = 0; i < 7; ++i)
    {
        const auto& row = rows[i];
        auto* parameter = lfo.getParamAt (i);
        EXPECT_EQ (parameter->getName (100), row.name) << i;
        EXPECT_EQ (parameter->getIdentifier().toString(), row.key) << i;
        EXPECT_FLOAT_EQ (parameter->getRangeStart(), row.start) << i;
        EXPECT_FLOAT_EQ (parameter->getRangeEnd(), row.end) << i;
        EXPECT_NEAR (parameter->getPlainValue(), row.value, 1.0e-3f) << i;
    }

    // The generator must hold the Tone Depth value from construction on, before anything has been
    // settled or prepared.
    EXPECT_FLOAT_EQ (lfo.getGenerator().blepOvertoneDepth.load(), lfo.getParamAt (5)->getPlainValue());
    EXPECT_EQ (lfo.getGenerator().getWaveType(), (int) WaveGenerator::sine);
}

TEST_F (WaveGenProcessorTest, RateFollowsTheUnitOfFreq)
{
    // The set function chooses the unit as well as the value, so each case starts from a new
    // processor and leaves nothing behind for the next.
    struct Case
    {
        const char* what;
        std::function<void (MidiParam&)> set;
        double sampleRate;
        double hertz;
    };

    const Case cases[] = {
        {"1 Hz", [] (MidiParam& p) { p.setPlainValue (1.0f); }, 48000.0, 1.0},
        {"half a measure at 120 bpm in 4/4",
         [] (MidiParam& p)
         {
             // Half of a four-beat measure is two beats, which take one second at 120 bpm, hence 1
             // Hz.
             p.getValueObject()->setBeatType (5);
             p.getValueObject()->setValue (0.5f);
         },
         44100.0, 1.0},
        {"500 ms",
         [] (MidiParam& p)
         {
             p.setUnits ("ms");
             p.getValueObject()->setValue (500.0f);
         },
         44100.0, 0.5},
        {"2 sec",
         [] (MidiParam& p)
         {
             p.setUnits ("sec");
             p.getValueObject()->setValue (2.0f);
         },
         44100.0, 2.0},
        {"note 9 above middle C",
         [] (MidiParam& p)
         {
             // In pitch mode the value counts semitones from middle C. Nine above 261.63 Hz is
             // 261.63 times 2 to the power 9/12, which is 440 Hz.
             p.setQuantisation (ParameterValueObject::pitchMode, {-24.0f, 24.0f}, false);
             p.setPitchMode (4095);
             p.getValueObject()->setValue (9.0f);
         },
         44100.0, 440.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WaveGenProcessor lfo;
        prepare (lfo, c.sampleRate);
        c.set (lfo.getParam (WaveGenProcessor::freqParam));
        lfo.updateFrequency();

        // One cycle is two pi, so 1 Hz at 48000 Hz moves the phase by about 0.000131 a sample. The
        // tolerance scales with the rate, which keeps the check equally strict for slow and fast
        // cases.
        const auto expected = twoPi * c.hertz / c.sampleRate;
        EXPECT_NEAR (lfo.getGenerator().getBaseIncrement(), expected, expected * 1.0e-6);
    }
}

TEST_F (WaveGenProcessorTest, MeasuresToHertzReadsAMissingTempoAndBarAsDefaults)
{
    struct Case
    {
        double measures, bpm, beats, hertz;
    };

    // The rate is bpm / 60 / (measures * beats): 2 measures of 3 beats at 90 bpm give 1.5 / 6 =
    // 0.25 Hz. A tempo of 0 or below counts as 120 and a bar of 0 beats as 4. The tiny 0.001
    // measure would come to 500 Hz but has to stay at 128.
    for (const auto& c : {Case{0.5, 120.0, 4.0, 1.0}, Case{0.25, 0.0, 4.0, 2.0}, Case{1.0, -30.0, 4.0, 0.5},
                          Case{1.0, 120.0, 0.0, 0.5}, Case{0.001, 120.0, 4.0, 128.0}, Case{2.0, 90.0, 3.0, 0.25}})
        EXPECT_NEAR (WaveGenProcessor::beatsToHz (c.measures, c.bpm, c.beats), c.hertz, 1.0e-9)
            << c.measures << " meas at " << c.bpm << " bpm, " << c.beats << " beats";
}

TEST_F (WaveGenProcessorTest, AmpScalesTheOutputAndZeroFadesItOutOverOneBlock)
{
    // Both processors get the same rate and are run for the same number of samples throughout.
    // Their phases therefore agree, and samples can be compared one to one.
    WaveGenProcessor full, scaled;
    for (auto* lfo : {&full, &scaled})
    {
        prepare (*lfo);
        lfo->getParam (WaveGenProcessor::freqParam).setPlainValue (10.0f);
    }

    scaled.getParam (WaveGenProcessor::ampParam).setPlainValue (50.0f);
    const auto reference = run (full, signals::dc (2048, 2, 0.0f));
    const auto half = run (scaled, signals::dc (2048, 2, 0.0f));

    // Makes sure that the reference really swings. Against a silent reference the scaling check
    // below would pass whatever Amp did.
    EXPECT_GT (measure::peak (reference, 0, 512), 0.6);
    // Skips the first block of 512, in which the level may still be on its way from 100 % to 50 %.
    for (int i = 512; i < 2048; ++i)
        ASSERT_NEAR (half.getSample (0, i), 0.5f * reference.getSample (0, i), 1.0e-6f) << i;

    // From 50 % to 0: one block ramps down from the half level, then silence.
    scaled.getParam (WaveGenProcessor::ampParam).setPlainValue (0.0f);
    // The reference is run on as well, although its own settings have not changed, to keep it in
    // phase with the fading one.
    const auto fadeReference = run (full, signals::dc (1024, 2, 0.0f));
    const auto fade = run (scaled, signals::dc (1024, 2, 0.0f));

    // The gain starts at 0.5 and falls in a straight line: 0.25 at sample 256 and just above 0 at
    // sample 511.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (fade.getSample (1, i), fadeReference.getSample (1, i) * 0.5f * (1.0f - (float) i / 512.0f),
                     1.0e-5f)
            << i;
    // After the ramp the output must be exactly zero, not merely quiet, in both channels.
    EXPECT_EQ (measure::peak (fade, 0, 512, 512), 0.0);
    EXPECT_EQ (measure::peak (fade, 1, 512, 512), 0.0);
}

TEST_F (WaveGenProcessorTest, ToneTransposesTheSlaveAndPitchOffsetBoth)
{
    WaveGenProcessor lfo;
    prepare (lfo);
    auto& generator = lfo.getGenerator();
    // Cleared by hand so that finding it on below shows that raising Tone turned it on.
    generator.hardSync = false;

    lfo.getParam (WaveGenProcessor::toneParam).setPlainValue (12.0f);
    settle (lfo);
    lfo.updateFrequency();

    const auto base = generator.getBaseIncrement();
    EXPECT_TRUE (generator.hardSync.load());
    // The base increment belongs to the master and increment to the slave. Twelve semitones double
    // the slave alone, while the base stays at the starting 1 Hz.
    EXPECT_NEAR (generator.increment.load(), 2.0f * base, 1.0e-9f);
    EXPECT_NEAR (base, twoPi / 44100.0, 1.0e-9);

    lfo.getParam (WaveGenProcessor::pitchOffsetParam).setPlainValue (12.0f);
    settle (lfo);
    lfo.updateFrequency();

    // The offset doubles the master, and the slave gets it on top of its own octave, hence 4 times
    // the old base.
    EXPECT_NEAR (generator.getBaseIncrement(), 2.0f * base, 1.0e-9f);
    EXPECT_NEAR (generator.increment.load(), 4.0f * base, 1.0e-8f);
}

TEST_F (WaveGenProcessorTest, StartingPlaybackMovesTheLfoForwardToItsBarPosition)
{
    struct Case
    {
        const char* what;
        float measures;
        juce::AudioPlayHead::PositionInfo position;
        int expectedSamples;
    };

    // A quarter measure at 120 bpm is 22050 samples; an eighth of a bar is half a cycle. Two measures
    // are 176400 samples, seven eighths of a bar would be 77175: the move stops after 15000.
    const Case cases[] = {{"an eighth into a 4/4 bar", 0.25f, playingAt (0.5), 11025},
                          {"no time signature: two-beat bars", 0.25f, playingAt (1.5, 0), 11025},
                          {"far behind", 2.0f, playingAt (3.5), 15000},
                          {"transport stopped", 0.25f,
                           []
                           {
                               // Only the playing flag differs from the first case, so a phase
                               // that stays at 0 is down to the stopped transport.
                               auto p = playingAt (0.5);
                               p.setIsPlaying (false);
                               return p;
                           }(),
                           0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WaveGenProcessor lfo;
        prepare (lfo);
        setMeasures (lfo, c.measures);

        auto& generator = lfo.getGenerator();
        // The expected distances are counted from phase 0, so the test stops if the generator
        // starts elsewhere.
        ASSERT_EQ (generator.phase.load(), 0.0f);
        lfo.syncToHostPosition (c.position);

        // Turns samples into radians and wraps at a full turn. 11025 samples of a 22050-sample
        // cycle give pi; 15000 of 176400 give about 0.534.
        EXPECT_NEAR (generator.phase.load(), std::fmod (c.expectedSamples * generator.increment.load(), twoPi), 1.0e-3);
    }
}

TEST_F (WaveGenProcessorTest, SyncedSlowLfoStaysOnItsBarPositionBlockAfterBlock)
{
    WaveGenProcessor lfo;
    prepare (lfo);
    setMeasures (lfo, 0.5f); // 44100 samples a cycle at 120 bpm, two to the bar
    auto& generator = lfo.getGenerator();

    // The transport runs from the start of a bar; the LFO is synced at each block, as the tremolo does.
    const auto samplesPerBeat = 44100.0 * 60.0 / 120.0;
    double worstOffset = 0.0;

    // 2000 blocks of 512 samples cover a little over 23 cycles, so the phase wraps many times and
    // the position crosses many bar lines.
    for (int block = 0; block < 2000; ++block)
    {
        lfo.syncToHostPosition (playingAt (block * 512 / samplesPerBeat));
        lfo.advanceAndGetValue (512);

        // The host position is that of the block's start, but the phase is read after advancing,
        // so it is compared with the block's end.
        const auto expected = std::fmod ((block + 1) * 512 * (double) generator.increment.load(), twoPi);
        auto offset = std::abs (generator.phase.load() - expected);
        // Measures the distance the short way round the circle. A phase of 0.001 against an
        // expected 6.282 is about 0.002 off, not 6.281.
        worstOffset = juce::jmax (worstOffset, juce::jmin (offset, twoPi - offset));
    }

    // Never sent round a cycle by rounding: it stays within a few thousandths of a radian.
    EXPECT_LT (worstOffset, 0.005);

    // Put slightly ahead of the bar, it is set back onto it rather than moved forward.
    const auto target = std::fmod (100000 * (double) generator.increment.load(), twoPi);
    // The 0.001 put on here is a hundred times the tolerance below, so leaving the phase alone
    // would fail.
    generator.phase = (float) (target + 0.001);
    lfo.syncToHostPosition (playingAt (100000 / samplesPerBeat));
    EXPECT_NEAR (generator.phase.load(), target, 1.0e-5);
}

TEST_F (WaveGenProcessorTest, StateCarriesTheParametersAndTheGeneratorChild)
{
    WaveGenProcessor lfo;
    lfo.getParam (WaveGenProcessor::freqParam).setPlainValue (3.0f);
    lfo.getParam (WaveGenProcessor::skewParam).setPlainValue (-40.0f);
    lfo.getParam (WaveGenProcessor::toneParam).setPlainValue (7.0f);
    // Wave type and pan are set on the generator and are not among the seven parameters. They
    // survive only through the child tree.
    lfo.getGenerator().setWaveType (WaveGenerator::triangle);
    lfo.getGenerator().pan = 0.25f;
    settle (lfo);

    const auto tree = lfo.createStateTree (false);
    const auto child = tree.getChildWithName ("WaveGenProcessor");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child["waveType"], (int) WaveGenerator::triangle);

    WaveGenProcessor restored;
    // A ValueTree is a handle to shared data, so the copy keeps the restored processor apart from
    // the tree under test.
    restored.applyStateTree (tree.createCopy(), false);
    settle (restored);

    EXPECT_FLOAT_EQ (restored.getParam (WaveGenProcessor::freqParam).getPlainValue(), 3.0f);
    EXPECT_FLOAT_EQ (restored.getParam (WaveGenProcessor::skewParam).getPlainValue(), -40.0f);
    EXPECT_FLOAT_EQ (restored.getParam (WaveGenProcessor::toneParam).getPlainValue(), 7.0f);
    EXPECT_EQ (restored.getGenerator().getWaveType(), (int) WaveGenerator::triangle);
    EXPECT_FLOAT_EQ (restored.getGenerator().pan.load(), 0.25f);
    // The restored Skew of -40 % must also arrive in the generator, where it is held as a
    // fraction.
    EXPECT_FLOAT_EQ (restored.getGenerator().warp.load(), -0.4f);
}

} // namespace WaveGenProcessorTests
