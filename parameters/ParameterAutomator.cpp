/*
 * Moves one parameter around a base value with a low-frequency oscillator, one step per audio
 * block. The value objects hold the settings in slider units; edits to cycle length, warp and
 * phase arrive through valueObjectChanged, which converts them for the oscillator, while
 * processBlock reads the depth afresh. Each tick joins base, depth and wave into a normalised
 * value and hands it to the parameter. The oscillator's increment depends on sample rate, tempo
 * and metre, so it is worked out again when these change.
 */
#include "parameters/ParameterAutomator.h"

#include "core/StoredValue.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
void configure (ParameterValueObject& object, float start, float end, const juce::String& unit, float value)
{
    object.setModeRange (ParameterValueObject::plainMode, {start, end}, false);
    object.setUnitText (unit);
    object.setValue (value);
}
} // namespace

// Raised in the constructor and lowered in the destructor, so it counts automators that exist,
// enabled or not.
std::atomic<int> ParameterAutomator::numExisting{0};

ParameterAutomator::ParameterAutomator (MidiParam& parameterToAutomate) : parameter (&parameterToAutomate)
{
    numExisting.fetch_add (1);

    // The base is a normalised value everywhere else, so it starts as one too.
    baseValue.store (parameterToAutomate.getNormalisedValue());

    oscillator.setWaveType (WaveGenerator::sine);
    // The shared rate is 0 until a processor has been prepared; 44100 serves until prepare brings
    // the real one.
    const auto rate = sharedContext->getCurrentSampleRate();
    oscillator.prepare (rate > 0.0 ? rate : 44100.0);

    configure (*rangeValue, 0.0f, 100.0f, "%", 50.0f);
    configure (*skewValue, -100.0f, 100.0f, "%", 0.0f);
    configure (*phaseValue, -180.0f, 180.0f, juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")), 0.0f);

    // Cycle length: 0.1 to 10 Hz in plain mode; 1/64 to 4 measures in beat mode, where it starts,
    // with half a measure in the middle of the slider.
    configure (*freqValue, 0.1f, 10.0f, "Hz", 1.0f);
    juce::NormalisableRange<float> measures (1.0f / 64.0f, 4.0f);
    // Puts half a measure at slider position 0.5: it lies (1/2 - 1/64) / (4 - 1/64) = 31/255 of
    // the way along the range, and 31/255 raised to this skew (about 0.33) is 0.5.
    measures.skew = (float) (std::log (0.5) / std::log (31.0 / 255.0));
    freqValue->setModeRange (ParameterValueObject::beatMode, measures, false);
    freqValue->setBeatType (5);
    freqValue->setValue (1.0f);

    // Listening starts after the defaults are set, so they cause no callbacks here. The range
    // object needs no listener because processBlock reads it in each block.
    freqValue->addListener (this);
    skewValue->addListener (this);
    phaseValue->addListener (this);
}

ParameterAutomator::~ParameterAutomator()
{
    // The value objects are reference-counted and can outlive the automator, so they must not keep
    // a pointer to it.
    freqValue->removeListener (this);
    skewValue->removeListener (this);
    phaseValue->removeListener (this);
    masterReference.clear();
    numExisting.fetch_sub (1);
}

//==============================================================================
double ParameterAutomator::measuresToHertz (double measures, double bpm, int beatsPerBar)
{
    // The negated comparison also catches NaN, as does the one for the measures below.
    if (!(bpm > 0.0) || !std::isfinite (bpm))
        bpm = 120.0;
    if (beatsPerBar <= 0)
        beatsPerBar = 4;
    if (!(measures >= 1.0 / 256.0))
        return 1.0 / 256.0;

    // At 120 bpm with 4 beats per bar, one measure gives 120 / 240 / 1 = 0.5 Hz and half a measure
    // 1 Hz.
    return bpm / (beatsPerBar * 60.0) / measures;
}

void ParameterAutomator::updateRate()
{
    updateRate (sharedContext->getSharedTempo(), sharedContext->getSharedBeatsPerBar());
}

void ParameterAutomator::updateRate (double bpm, int beatsPerBar)
{
    const auto sampleRate = sharedContext->getCurrentSampleRate();
    if (!(sampleRate > 0.0))
        return;

    const auto frequency = freqValue->getActiveMode() == ParameterValueObject::beatMode
                               ? measuresToHertz (freqValue->getValue(), bpm, beatsPerBar)
                               : (double) freqValue->getValue();

    // Radians per sample: 1 Hz at 44100 gives about 0.000142.
    oscillator.setFrequency (6.2831855f * (float) frequency / (float) sampleRate);
}

void ParameterAutomator::valueObjectChanged (ParameterValueObject& changed)
{
    if (&changed == freqValue.get())
    {
        updateRate();
    }
    else if (&changed == skewValue.get())
    {
        oscillator.warp.store (skewValue->getValue() / 100.0f);
    }
    else if (&changed == phaseValue.get())
    {
        // Degrees to radians: 90 becomes 90 / 180 x pi, about 1.57.
        oscillator.phaseOffset.store (phaseValue->getValue() / 180.0f * juce::MathConstants<float>::pi);
    }
}

void ParameterAutomator::prepare (double sampleRate)
{
    // Preparing resizes the oscillator's buffers; only done when the rate really changed.
    if (std::isfinite (sampleRate) && sampleRate > 0.0 && (double) oscillator.sampleRate.load() != sampleRate)
        oscillator.prepare (sampleRate);

    // The increment uses the shared context's rate, not the argument, so the context must already
    // hold the new rate.
    updateRate();
}

//==============================================================================
void ParameterAutomator::setEnabled (bool shouldBeEnabled)
{
    // The exchange returns the old state, so a repeated call neither restarts the clock nor sends
    // a message.
    if (enabled.exchange (shouldBeEnabled) == shouldBeEnabled)
        return;

    if (shouldBeEnabled)
    {
        lastTickTime.store (juce::Time::currentTimeMillis());
        updateRate();
    }

    sendChangeMessage();
}

void ParameterAutomator::setBaseValue (float normalisedValue) noexcept
{
    if (normalisedValue != baseValue.load())
        baseValue.store (normalisedValue);
}

void ParameterAutomator::processBlock (int numSamples, const juce::AudioPlayHead* playHead)
{
    // The processor's play head gives tempo and metre; without one (or without either figure) the
    // shared play head does.
    auto bpm = sharedContext->getSharedTempo();
    auto beatsPerBar = sharedContext->getSharedBeatsPerBar();

    if (playHead != nullptr)
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto hostBpm = position->getBpm(); hostBpm.hasValue() && *hostBpm > 0.0 && std::isfinite (*hostBpm))
                bpm = *hostBpm;
            if (const auto signature = position->getTimeSignature(); signature.hasValue() && signature->numerator > 0)
                beatsPerBar = signature->numerator;
        }
    }

    if (bpm != lastBpm.load() || beatsPerBar != lastBeatsPerBar.load())
    {
        lastBpm.store (bpm);
        lastBeatsPerBar.store (beatsPerBar);
        updateRate (bpm, beatsPerBar);
    }

    oscillator.renderBlock (numSamples);
    const auto wave = oscillator.valueAt (oscillator.warpPhase (oscillator.phase.load()));

    const auto depth = rangeValue->getValue() / 100.0f;
    // At 50 % depth a wave value of 1 moves a base of 0.5 to 0.5 + 0.5 x 1 x 0.5 = 0.75; at 100 %
    // it reaches 1.
    auto v = juce::jlimit (0.0f, 1.0f, baseValue.load() + depth * wave * 0.5f);

    // The swing is even on the slider, so it goes through the parameter's skew.
    const auto skew = parameter->getNormalisableRange().skew;
    // With a skew of 0.5, 0.75 becomes 0.75 squared, 0.5625. Zero stays zero and a skew of 1
    // changes nothing, so both skip the power.
    if (skew != 1.0f && v > 0.0f)
        v = juce::jlimit (0.0f, 1.0f, std::pow (v, 1.0f / skew));

    lastTickTime.store (juce::Time::currentTimeMillis());
    parameter->applyAutomation (v);
}

//==============================================================================
void ParameterAutomator::writeState (juce::ValueTree tree) const
{
    // The oscillator's keys first: "skew" is the one key both write, and it holds the percentage.
    oscillator.saveState (tree);
    tree.setProperty ("baseValue", (double) baseValue.load(), nullptr);
    tree.setProperty ("enabled", parameter != nullptr && enabled.load(), nullptr);
    tree.setProperty ("phase", (double) phaseValue->getValue(), nullptr);
    tree.setProperty ("skew", (double) skewValue->getValue(), nullptr);
}

void ParameterAutomator::readState (const juce::ValueTree& tree)
{
    using StoredValue::toFiniteDouble;
    const auto shouldBeEnabled = StoredValue::toBool (tree.getProperty ("enabled", false), false);
    baseValue.store ((float) juce::jlimit (0.0, 1.0, toFiniteDouble (tree.getProperty ("baseValue", 0.5), 0.5)));
    phaseValue->setValue ((float) juce::jlimit (-180.0, 180.0, toFiniteDouble (tree.getProperty ("phase", 0.0), 0.0)));
    skewValue->setValue ((float) juce::jlimit (-100.0, 100.0, toFiniteDouble (tree.getProperty ("skew", 0.0), 0.0)));

    oscillator.loadState (tree);
    setEnabled (shouldBeEnabled);
    // Needed even after setEnabled, which returns early when the automator was already in the
    // stored state.
    updateRate();
    // Set again because loadState reads the same tree, where "skew" is a percentage: 50 has to
    // reach the oscillator as 0.5.
    oscillator.warp.store (skewValue->getValue() / 100.0f);
    sendChangeMessage();
}
