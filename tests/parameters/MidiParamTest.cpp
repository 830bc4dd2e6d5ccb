/*
 * Covers how a parameter converts between the host's 0 to 1 values and plain values, and when
 * changes and gestures are reported to the host. The first tests are tables of ranges, skews,
 * quantisers and defaults, mostly written through setValue as a host would do. The middle ones
 * cover names, mirrors that share one value object, and automation or modulation running on top of
 * a base value. The last ones write from other threads and then pump the message loop, because the
 * host may be told only there. Shared switches and context settings are restored at the end of the
 * tests that change them.
 */
#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "tests/parameters/ParameterTestProcessor.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>

namespace MidiParamTests
{

juce::NormalisableRange<float> rangeOf (float start, float end, float interval = 0.0f, float skew = 1.0f)
{
    return {start, end, interval, skew};
}

TEST (MidiParam, HostValuesMapToPlainValuesAndBack)
{
    struct Case
    {
        const char* what;
        juce::NormalisableRange<float> range;
        std::function<void (MidiParam&)> setUp;
        float hostValue;
        float expectedPlain;
        float expectedHostValue;
    };

    // A skewed range maps p to start + length * p^(1 / skew). Here 0.5^(1 / 0.3) is about 0.0992,
    // so the middle of the travel lies near 2002 Hz.
    const auto skewedHalf = 20.0f + 19980.0f * std::pow (0.5f, 1.0f / 0.3f);
    const std::function<void (MidiParam&)> nothing = [] (MidiParam&) {};

    // Input, plain result and value read back differ where a limit or a grid applies. Inverted
    // with skew 0.5, 0.2 becomes 0.8 and then 0.8^2 * 100 = 64. With the current range 2 to 5, 0.9
    // means 9 and is held at 5, which reads back as 0.5 of the full range. The interval takes 3.4
    // to 3. The last row takes 3.7 to 3 as well, so it cuts off and does not round.
    const Case cases[] = {
        {"skewed, above the top", rangeOf (20.0f, 20000.0f, 0.0f, 0.3f), nothing, 1.2f, 20000.0f, 1.0f},
        {"skewed, middle", rangeOf (20.0f, 20000.0f, 0.0f, 0.3f), nothing, 0.5f, skewedHalf, 0.5f},
        {"skewed, below the bottom", rangeOf (20.0f, 20000.0f, 0.0f, 0.3f), nothing, -0.5f, 20.0f, 0.0f},
        {"inverted", rangeOf (0.0f, 1.0f), [] (MidiParam& p) { p.setInverted (true); }, 0.25f, 0.75f, 0.25f},
        {"inverted, skewed", rangeOf (0.0f, 100.0f, 0.0f, 0.5f), [] (MidiParam& p) { p.setInverted (true); }, 0.2f,
         64.0f, 0.2f},
        {"current range limits", rangeOf (0.0f, 10.0f), [] (MidiParam& p) { p.setRange (2.0f, 5.0f); }, 0.9f, 5.0f,
         0.5f},
        {"interval", rangeOf (0.0f, 10.0f, 1.0f), nothing, 0.34f, 3.0f, 0.3f},
        {"beat quantiser", rangeOf (0.0f, 1.0f),
         [] (MidiParam& p)
         {
             // The quantiser brings its own range, so host values now span 0.25 to 4 and no longer
             // 0 to 1. The input, 2.75 / 3.75 or about 0.733, therefore means 3 beats, which this
             // beat type moves to 4, the top of the range.
             p.setQuantisation (ParameterValueObject::beatMode, rangeOf (0.25f, 4.0f), false);
             p.getValueObject()->setBeatType (3);
         },
         (3.0f - 0.25f) / 3.75f, 4.0f, 1.0f},
        {"scale snap", rangeOf (0.0f, 1.0f),
         [] (MidiParam& p)
         {
             // Host values span -12 to 12 here. 15.2 / 24, about 0.633, means 3.2 semitones; this
             // scale moves it to 4, which reads back as 16 / 24.
             p.setQuantisation (ParameterValueObject::pitchMode, rangeOf (-12.0f, 12.0f), false);
             p.setPitchMode (2741);
         },
         (3.2f + 12.0f) / 24.0f, 4.0f, 16.0f / 24.0f},
        {"whole numbers", rangeOf (0.0f, 10.0f), [] (MidiParam& p) { p.getValueObject()->setBeatType (6); }, 0.37f,
         3.0f, 0.3f},
    };

    for (const auto& c : cases)
    {
        MidiParam parameter ("Param", c.range);
        c.setUp (parameter);
        parameter.setValue (c.hostValue);

        // The tolerance grows with the value, about 0.2 at 20000, and the constant part keeps it
        // above zero when 0 is expected.
        EXPECT_NEAR (parameter.getPlainValue(), c.expectedPlain, std::abs (c.expectedPlain) * 1e-5f + 1e-6f) << c.what;
        EXPECT_NEAR (parameter.getValue(), c.expectedHostValue, 1e-5f) << c.what;

        // What the host reads back, written again, changes nothing.
        const auto plain = parameter.getPlainValue();
        // Hosts often send back what they have just read. If a snapped value moved again on this
        // trip, a parameter would drift with each exchange.
        parameter.setValueNotifying (parameter.getValue(), false, 0.0);
        EXPECT_NEAR (parameter.getPlainValue(), plain, std::abs (plain) * 1e-5f + 1e-6f) << c.what << ", written back";
    }
}

TEST (MidiParam, ValueTextRoundTripsThroughTheRange)
{
    MidiParam parameter ("Freq", rangeOf (20.0f, 20000.0f, 0.0f, 0.3f));
    // The unit after the number is ignored, and the result is the normalised position, not 440
    // itself.
    const auto normalised = parameter.getValueForText ("440 Hz");
    EXPECT_NEAR (parameter.getNormalisableRange().convertFrom0to1 (normalised), 440.0f, 0.01f);
    EXPECT_NEAR (parameter.getText (normalised, 10).getFloatValue(), 440.0f, 0.01f);

    parameter.setPlainValue (1000.0f);
    EXPECT_EQ (parameter.getCurrentValueAsText(), "1000.00");

    // A value that is not a number changes nothing.
    const auto before = parameter.getPlainValue();
    parameter.setValue (std::numeric_limits<float>::quiet_NaN());
    // This also shows that no NaN was stored, since NaN is not equal to anything, not even to
    // itself.
    EXPECT_EQ (parameter.getPlainValue(), before);
}

TEST (MidiParam, RangesAndUnitsOfTheActiveMode)
{
    MidiParam parameter ("Amount", rangeOf (0.0f, 1.0f));
    parameter.setPlainValue (0.5f);

    // A 0..1 range grows to the first range set; the value is clamped into it.
    parameter.setRange (10.0f, 20.0f);
    EXPECT_EQ (parameter.getRangeStart(), 10.0f);
    EXPECT_EQ (parameter.getRangeEnd(), 20.0f);
    EXPECT_EQ (parameter.getCurrentRangeStart(), 10.0f);
    // The old value 0.5 lies below the new range and moves to its nearest end.
    EXPECT_EQ (parameter.getPlainValue(), 10.0f);

    // A narrower range only changes the current range; a wider one both.
    parameter.setRange (12.0f, 15.0f);
    EXPECT_EQ (parameter.getRangeStart(), 10.0f);
    EXPECT_EQ (parameter.getCurrentRangeEnd(), 15.0f);
    // The value stays within the current range, not just the full one: 10 is still in the full
    // range but moves up to 12.
    EXPECT_EQ (parameter.getPlainValue(), 12.0f);
    parameter.setRange (5.0f, 30.0f);
    EXPECT_EQ (parameter.getRangeStart(), 5.0f);
    EXPECT_EQ (parameter.getRangeEnd(), 30.0f);

    parameter.setUnits ("ms");
    parameter.setUnits ("meas"); // no beat mode yet
    EXPECT_EQ (parameter.getLabel(), "ms");
    parameter.setQuantisation (ParameterValueObject::beatMode, rangeOf (0.25f, 4.0f), false);
    parameter.setUnits ("meas");
    EXPECT_EQ (parameter.getLabel(), "meas");

    // The centre 10 and the default 17.5 fit the range of 5 to 30 and not the beat range of 0.25
    // to 4. Giving the parameter a beat range has therefore not switched it over.
    parameter.setSkewFromCentre (10.0f);
    EXPECT_NEAR (parameter.getNormalisableRange().convertFrom0to1 (0.5f), 10.0f, 1e-4f);

    parameter.setDefaultValue (17.5f, false);
    EXPECT_NEAR (parameter.getDefaultPlainValue(), 17.5f, 1e-4f);
}

TEST (MidiParam, HostResetToDefaultLandsOnTheDefault)
{
    struct Case
    {
        const char* what;
        juce::NormalisableRange<float> range;
        std::optional<float> centre; // the skew puts this value in the middle
        float defaultValue;
        bool isNormalised;
        float expectedPlain;
    };

    // The default is normally a plain value. The row marked as normalised gives a position
    // instead, and 0.5 there becomes about 2002 Hz through the skew. A default above the range is
    // held at the upper end, so 15 becomes 10.
    const Case cases[] = {
        {"linear", rangeOf (0.0f, 10.0f), {}, 2.0f, false, 2.0f},
        {"gain, 0 dB in the middle", rangeOf (-100.0f, 24.0f), 0.0f, 0.0f, false, 0.0f},
        {"volume, skewed", rangeOf (-80.0f, 6.0f, 0.0f, 3.0f), {}, 0.0f, false, 0.0f},
        {"frequency, skewed", rangeOf (20.0f, 20000.0f, 0.0f, 0.3f), {}, 1000.0f, false, 1000.0f},
        {"normalised default, skewed", rangeOf (20.0f, 20000.0f, 0.0f, 0.3f), {}, 0.5f, true,
         20.0f + 19980.0f * std::pow (0.5f, 1.0f / 0.3f)},
        {"above the range", rangeOf (0.0f, 10.0f, 0.0f, 0.5f), {}, 15.0f, false, 10.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiParam parameter ("Level", c.range);
        if (c.centre.has_value())
            parameter.setSkewFromCentre (*c.centre);
        parameter.setDefaultValue (c.defaultValue, c.isNormalised);

        const auto& full = parameter.getNormalisableRange();
        // Scaled to the length of the range: 0.001 for 0 to 10, but about 2 for 20 to 20000, where
        // float conversion through the skew loses more.
        const auto tolerance = 1e-4f * (full.end - full.start);
        EXPECT_NEAR (parameter.getDefaultPlainValue(), c.expectedPlain, tolerance);
        // The host sees the default as a position on the skewed travel. With 0 dB centred in -100
        // to 24, that position is 0.5.
        EXPECT_NEAR (parameter.getDefaultValue(), full.convertTo0to1 (c.expectedPlain), 1e-5f);

        // What a host does for "reset to default".
        parameter.setPlainValue (full.start);
        parameter.setValue (parameter.getDefaultValue());
        EXPECT_NEAR (parameter.getPlainValue(), c.expectedPlain, tolerance);

        // A stored state without a value resets the same way.
        parameter.setPlainValue (full.end);
        parameter.readState (juce::ValueTree ("state"));
        EXPECT_NEAR (parameter.getPlainValue(), c.expectedPlain, tolerance);
    }
}

TEST (MidiParam, IdentifierKeepsOnlyLettersDigitsAndUnderscore)
{
    struct Case
    {
        const char* name;
        const char* identifier;
    };

    // The last name has no usable character. An empty identifier would be no key at all, so the
    // earlier one, "First", is kept.
    for (auto c : {Case{"Cut-off Freq (Hz)", "CutoffFreqHz"}, Case{"Mix_2", "Mix_2"}, Case{" -()! ", "First"}})
    {
        MidiParam parameter ("First", rangeOf (0.0f, 1.0f));
        parameter.updateIdentifier (c.name);
        EXPECT_EQ (parameter.getIdentifier().toString(), c.identifier) << c.name;
        EXPECT_EQ (parameter.getName (10), "First"); // the display name stays
    }

    // Later names change the display name only.
    MidiParam parameter ("Gain", rangeOf (0.0f, 1.0f));
    parameter.setName ("Level");
    EXPECT_EQ (parameter.getIdentifier().toString(), "Gain");
    // The length limit of 3 is not applied: the full five letters come back.
    EXPECT_EQ (parameter.getName (3), "Level");
}

TEST (MidiParam, MirrorsShareTheValueUnderTheirOwnKey)
{
    MidiParam inner ("Freq", rangeOf (20.0f, 20000.0f));
    inner.setSaveClass (1);
    // This constructor takes a key of its own but shares the value object, and the display name
    // belongs to that object. The identifier is therefore "Slot1Freq" while getName gives "Freq".
    // The plain copy below keeps the key as well.
    MidiParam chain ("Slot 1 Freq", inner);
    MidiParam copy (inner);

    EXPECT_EQ (chain.getIdentifier().toString(), "Slot1Freq");
    EXPECT_EQ (chain.getName (20), "Freq");
    EXPECT_EQ (chain.getSaveClass(), 1);
    EXPECT_EQ (copy.getIdentifier().toString(), "Freq");

    chain.setPlainValue (440.0f);
    EXPECT_EQ (inner.getPlainValue(), 440.0f);
    EXPECT_EQ (copy.getPlainValue(), 440.0f);

    // Given a fresh value object, the mirror goes its own way.
    chain.shareValueObject (nullptr, false);
    chain.setPlainValue (0.7f);
    EXPECT_EQ (inner.getPlainValue(), 440.0f);
    EXPECT_EQ (chain.getName (20), "none");
}

TEST (MidiParam, HostWritesMoveOnlyTheBaseWhileAutomationRuns)
{
    MidiParam parameter ("Cutoff", rangeOf (0.0f, 100.0f));
    parameter.setPlainValue (20.0f);
    parameter.getAutomator().setEnabled (true);
    ASSERT_TRUE (parameter.isAutomationRunning());

    parameter.setValue (0.8f);
    // No automator block is processed in this test, so the plain value stays where it was. The
    // host's 0.8 goes into the automator's base, and getValue reports that base while automation
    // runs.
    EXPECT_EQ (parameter.getPlainValue(), 20.0f);
    EXPECT_NEAR (parameter.getExistingAutomator()->getBaseValue(), 0.8f, 1e-6f);
    EXPECT_NEAR (parameter.getValue(), 0.8f, 1e-6f);

    parameter.getAutomator().setEnabled (false);
    // Without automation, getValue reads the plain value again: 20 of 100 gives 0.2. The base
    // written meanwhile is not carried over.
    EXPECT_NEAR (parameter.getValue(), 0.2f, 1e-6f);
}

TEST (MidiParam, MidiValueModesToggleAndHold)
{
    MidiParam toggle ("Play", rangeOf (0.0f, 1.0f));
    toggle.setMidiValueMode (1);

    // The steps build on each other. Any value above 0 flips the state and 0 is ignored, so
    // letting go of a button does not switch it off. The last step shows that 0.3 is enough and
    // that no 0 is needed between two presses.
    const std::pair<float, float> steps[] = {{0.7f, 1.0f}, {0.0f, 1.0f}, {0.7f, 0.0f}, {0.3f, 1.0f}};
    for (const auto& [midi, expected] : steps)
    {
        toggle.valueReceived (midi, 0.0);
        EXPECT_EQ (toggle.getPlainValue(), expected) << "after " << midi;
    }

    MidiParam plain ("Level", rangeOf (0.0f, 1.0f));
    plain.valueReceived (0.6f, 0.0);
    plain.valueReceived (0.0f, 0.0);
    // In the default mode the value follows the control down to 0, unlike the toggle above.
    EXPECT_EQ (plain.getPlainValue(), 0.0f);
    EXPECT_FALSE (plain.getValueObject()->isGestureActive());
}

TEST (MidiParam, ModulationOffsetLagsOneCallBehindAndReturnsToItsBase)
{
    auto context = ParameterContext::getShared();

    // With a sample rate set, a call applies the offset of the call before it, apart from the
    // first call, which takes effect at once. With a rate of 0 there is no lag. A new parameter is
    // made for each rate so that no offset is left over.
    for (const double sampleRate : {44100.0, 0.0})
    {
        context->setCurrentSampleRate (sampleRate);
        MidiParam parameter ("Cutoff", rangeOf (0.0f, 1.0f));
        parameter.setPlainValue (0.2f);
        parameter.setModulationDepth (1.0f);

        parameter.setModulationOffset (0.1f);
        EXPECT_NEAR (parameter.getPlainValue(), 0.3f, 1e-6f);
        parameter.setModulationOffset (0.4f);
        // With the lag, the earlier offset still counts: 0.2 + 0.1 = 0.3. Without it, the new one
        // does: 0.2 + 0.4 = 0.6.
        EXPECT_NEAR (parameter.getPlainValue(), sampleRate > 0.0 ? 0.3f : 0.6f, 1e-6f) << sampleRate;
        parameter.setModulationOffset (0.4f);
        EXPECT_NEAR (parameter.getPlainValue(), 0.6f, 1e-6f);

        // Host writes meanwhile move the base.
        parameter.setValue (0.1f);
        EXPECT_NEAR (parameter.getValue(), 0.1f, 1e-6f);

        parameter.endModulation (false);
        EXPECT_NEAR (parameter.getPlainValue(), 0.1f, 1e-6f);
        parameter.setValue (0.5f);
        EXPECT_NEAR (parameter.getPlainValue(), 0.5f, 1e-6f);
    }

    // The shared context outlives this test, and a rate left in it would change the timing of
    // modulation elsewhere.
    context->setCurrentSampleRate (0.0);
}

TEST (MidiParam, WritesFromAnotherThreadReachTheHostOnTheMessageThread)
{
    ParameterTestProcessor processor;
    HostEventRecorder host;
    processor.addListener (&host);
    // The processor takes ownership, so the plain pointer stays valid only as long as the
    // processor does.
    auto* parameter = processor.addRegistered (std::make_unique<MidiParam> ("Level", rangeOf (0.0f, 10.0f)));

    std::thread writer ([parameter] { parameter->setValueNotifying (0.25f, true, 0.0); });
    writer.join();
    EXPECT_EQ (host.count (HostEventRecorder::Event::valueChanged), 0); // nothing on the writing thread

    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return host.count (HostEventRecorder::Event::valueChanged) > 0; }));
    // The host and the stored state both get the normalised 0.25, not the plain 2.5.
    EXPECT_EQ (host.last (HostEventRecorder::Event::valueChanged)->value, 0.25f);
    EXPECT_EQ ((double) parameter->getParamState()["value"], 0.25);

    // The recorder is declared after the processor and destroyed before it, so it must be removed
    // while both exist.
    processor.removeListener (&host);
}

TEST (MidiParam, GesturesAreReportedDirectlyWhileTheSwitchIsOn)
{
    ParameterTestProcessor processor;
    HostEventRecorder host;
    processor.addListener (&host);
    auto* parameter = processor.addRegistered (std::make_unique<MidiParam> ("Level", rangeOf (0.0f, 1.0f)));

    parameter->beginGesture();
    // A second begin inside an open gesture must not reach the host, which expects begins and ends
    // in pairs.
    parameter->beginGesture(); // once until it ends
    EXPECT_EQ (host.count (HostEventRecorder::Event::gestureBegin), 1);
    EXPECT_TRUE (parameter->isFlagSet());
    parameter->endGesture();
    EXPECT_EQ (host.count (HostEventRecorder::Event::gestureEnd), 1);

    processor.removeListener (&host);
}

TEST (MidiParam, GesturesFromAnotherThreadReachTheHostOnlyOnTheMessageThread)
{
    using Kind = HostEventRecorder::Event;
    ParameterTestProcessor processor;
    HostEventRecorder host;
    processor.addListener (&host);
    auto* parameter = processor.addRegistered (std::make_unique<MidiParam> ("Level", rangeOf (0.0f, 1.0f)));

    // The framework's gesture calls lock, so a MIDI control on the audio thread must not make them.
    std::thread audio ([parameter] { parameter->valueReceived (0.9f, 0.0); });
    audio.join();
    // The whole gesture has begun and ended on the audio thread by now, yet the host has heard
    // nothing of it.
    EXPECT_TRUE (host.events.empty());

    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return host.count (Kind::gestureEnd) == 1; }, 2000));
    EXPECT_EQ (host.count (Kind::gestureBegin), 1);
    EXPECT_LE (host.last (Kind::gestureBegin)->timeMs, host.last (Kind::gestureEnd)->timeMs);

    // A gesture on the message thread afterwards is still reported as it happens.
    host.events.clear();
    parameter->beginGesture();
    EXPECT_EQ (host.count (Kind::gestureBegin), 1);
    parameter->endGesture();
    EXPECT_EQ (host.count (Kind::gestureEnd), 1);
    // Waits long enough for a late report from the message thread to show up, which would make one
    // of the counts 2.
    gravik::test::pumpMessages (150);
    EXPECT_EQ (host.count (Kind::gestureBegin), 1);
    EXPECT_EQ (host.count (Kind::gestureEnd), 1);

    processor.removeListener (&host);
}

TEST (MidiParam, WithoutDirectGesturesTheHostGestureEndsAtLeast100msAfterTheLastWrite)
{
    using Kind = HostEventRecorder::Event;
    // This switch applies to all parameters in the process, so it is turned on again at the end of
    // the test.
    MidiParam::setDirectGestureReporting (false);

    ParameterTestProcessor processor;
    HostEventRecorder host;
    processor.addListener (&host);
    auto* parameter = processor.addRegistered (std::make_unique<MidiParam> ("Level", rangeOf (0.0f, 1.0f)));

    // A gesture of several writes from a widget, then one from a MIDI control, which begins and ends
    // its gesture at once on the audio thread.
    const std::function<void()> gestures[] = {
        [&]
        {
            parameter->beginGesture();
            for (float v : {0.2f, 0.4f, 0.6f})
            {
                parameter->setValueNotifying (v, true, 0.0);
                // The writes are 30 ms apart and the loop runs between them, so the host gesture
                // has chances to end too early. The count of 1 below requires the three writes to
                // stay in a single gesture.
                gravik::test::pumpMessages (30);
            }
            parameter->endGesture();
        },
        [&]
        {
            std::thread audio ([&] { parameter->valueReceived (0.9f, 0.0); });
            audio.join();
        },
    };

    for (const auto& gesture : gestures)
    {
        host.events.clear();
        gesture();
        // Cast to the unsigned type of the event times, so that the difference below stays right
        // when the millisecond counter wraps around.
        const auto lastWrite = (juce::uint32) parameter->getLastChangeMs();

        ASSERT_TRUE (gravik::test::pumpUntil ([&] { return host.count (Kind::gestureEnd) == 1; }, 2000));
        ASSERT_EQ (host.count (Kind::gestureBegin), 1);
        EXPECT_LE (host.last (Kind::gestureBegin)->timeMs, host.last (Kind::gestureEnd)->timeMs);
        // Measured from the last write and not from endGesture, since the MIDI case closes its own
        // gesture at once and the host still has to see it held open.
        EXPECT_GE (host.last (Kind::gestureEnd)->timeMs - lastWrite, 100u);

        // Longer than the 100 ms hold, so a second end caused by a leftover timer would be
        // counted.
        gravik::test::pumpMessages (150);
        EXPECT_EQ (host.count (Kind::gestureEnd), 1); // ended once
    }

    processor.removeListener (&host);
    MidiParam::setDirectGestureReporting (true);
}

} // namespace MidiParamTests
