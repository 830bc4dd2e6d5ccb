/*
 * Mixes the input with echoes from several delay taps, each with its own feedback, filter, pan and
 * level. A block first settles pending gain resets and tap lengths and looks for a pause, then
 * runs in chunks: all taps take the input, the dry signal is scaled, and each audible tap is read,
 * filtered and added. Parameter changes and state loads raise flags that process picks up at the
 * next block. Tap lengths are held in samples, so a change of tempo, meter, sample rate, Time or
 * Offset derives them again. Until prepare has sized the rings, process does nothing.
 */
#include "effects/time_pitch/DelayProcessor.h"

#include "effects/time_pitch/DelayUI.h"

#include "dsp/ADSR_Generator.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// Linear gains: 0.00001 is -100 dB, and a level of 50 is about +34 dB.
constexpr float silentTapGain = 0.00001f;
constexpr float runawayLevel = 50.0f;

// Anything at or below -100 dB becomes exactly 0. The level ranges end at -80 dB, which still
// gives 0.0001.
float gainOf (float decibels) noexcept { return juce::Decibels::decibelsToGain (decibels, -100.0f); }

// A parameter without a value object counts as unity gain, so it leaves the signal unscaled.
float decibelGain (const MidiParam& parameter) noexcept
{
    return parameter.getValueObject() != nullptr ? gainOf (parameter.getPlainValue()) : 1.0f;
}

MidiParam* addLevel (InternalPlugin& owner, const juce::String& name, float defaultNormalised)
{
    auto* parameter =
        owner.addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (-80.0f, 0.0f, 0.0f, 3.0f)));
    parameter->setUnits ("dB");
    parameter->setPlainValue (0.0f);
    parameter->setDefaultValue (defaultNormalised, true);
    return parameter;
}

MidiParam* addMeasures (InternalPlugin& owner, const juce::String& name, juce::NormalisableRange<float> plainRange,
                        float value, float defaultNormalised)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, plainRange));
    parameter->setQuantisation (ParameterValueObject::beatMode, {0.0f, 1.0f}, false);
    parameter->getValueObject()->setBeatType (5);
    parameter->setPlainValue (value);
    parameter->setDefaultValue (defaultNormalised, true);
    return parameter;
}

// The name used for registration may differ from the one shown: the first tap's cutoff is added as
// "Sweep 1" but displayed as "Freq 1".
MidiParam* reexpose (InternalPlugin& owner, const juce::String& name, MidiParam& inner, const juce::String& shownAs)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, inner));
    parameter->setName (shownAs);
    return parameter;
}
} // namespace

DelayProcessor::DelayProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = delayTypeId;
    getEnabledParam().setPlainValue (1.0f);
    getMixParam().setPlainValue (100.0f);

    // The order of the additions matters, because processChunk and parameterValueChanged find
    // parameters by index: the shared ones first, then one equal run per tap.
    addParam (std::make_unique<MidiParam> (getEnabledParam()));
    addLevel (*this, "Wet", 0.7f);
    addLevel (*this, "Dry", 1.0f);

    for (int tap = 0; tap < numTaps; ++tap)
    {
        const auto n = juce::String (tap + 1);
        auto& filter = taps[(size_t) tap].getFilter();

        auto* gain =
            addParam (std::make_unique<MidiParam> ("Gain " + n, juce::NormalisableRange<float> (-80.0f, 0.0f)));
        gain->setUnits ("dB");
        // Puts -12 dB at the middle of the travel instead of -40 dB.
        gain->setSkewFromCentre (-12.0f);
        gain->setPlainValue (-10.0f);
        gain->setDefaultValue (0.925f, true);

        auto* feedback =
            addParam (std::make_unique<MidiParam> ("Feedback " + n, juce::NormalisableRange<float> (0.0f, 100.0f)));
        feedback->setUnits ("%");
        feedback->setPlainValue (0.5f);
        feedback->setDefaultValue (0.0f, true);

        // Time starts at 1/64 of a measure and so never reaches zero, while Offset may. The skew
        // of 0.4 favours short times: normalised 0.5 gives about 0.19 measures.
        addMeasures (*this, "Time " + n, {1.0f / 64.0f, 1.0f, 0.0f, 0.4f}, tap == 0 ? 0.5f : 0.25f, 0.25f);
        addMeasures (*this, "Offset " + n, {0.0f, 1.0f}, 0.0f, 0.0f);

        auto* pan =
            addParam (std::make_unique<MidiParam> ("Pan " + n, juce::NormalisableRange<float> (-100.0f, 100.0f)));
        pan->setUnits ("%");
        pan->setPlainValue (0.0f);
        pan->setDefaultValue (0.5f, true);

        auto* freq = reexpose (*this, "Sweep " + n, filter.getParam (AutoFilterProcessor::freqParam), "Freq " + n);
        auto* res = reexpose (*this, "Res " + n, filter.getParam (AutoFilterProcessor::resParam), "Res " + n);
        auto* lfoRate =
            reexpose (*this, "LFO F " + n, filter.getParam (AutoFilterProcessor::lfoFreqParam), "LFO F " + n);
        reexpose (*this, "LFO Amt " + n, filter.getParam (AutoFilterProcessor::lfoAmpParam), "LFO Amt " + n);

        lfoRate->getValueObject()->setRangeOfMode (1.0f / 64.0f, 2.0f);
        filter.getEnabledParam().setPlainValue (1.0f);
        filter.setFilterType (0, 4);

        freq->setPlainValue (tap == 0 ? 3000.0f : 18000.0f);
        if (tap == 0)
            res->setPlainValue (0.5f);
        else
            res->setValue (0.2f);
    }

    finishConstruction();
}

// Background work ends while the taps and their filters still exist.
DelayProcessor::~DelayProcessor() { stopBackgroundWork(); }

void DelayProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    // The filters are processors nested in this one, so the play head is passed on to each of them
    // here.
    for (auto& tap : taps)
        tap.getFilter().setPlayHead (playHead);
}

void DelayProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    // Stores the rate that getSampleRate returns, on which timeInSamples and the pause check
    // depend.
    setPlayConfigDetails (2, 2, sampleRate, maximumBlockSize);

    // One bar of Time and one of Offset at the slowest tempo each fit, with room for the block
    // being written and the one being read.
    const auto block = juce::jmax (1, maximumBlockSize);
    const auto ringLength = juce::jmax ((int) (sampleRate * minimumRingSeconds),
                                        TempoLimits::longestMeasureSamples (sampleRate) + 2 * block);

    for (auto& tap : taps)
        tap.prepare (ringLength, block, sampleRate);

    maximumBlock = block;
    // Reserved here so that copying a chunk's events on the audio thread need not normally
    // allocate.
    tapMidi.ensureSize (4096);
    // From 0, the first chunk after a prepare fades the dry signal in instead of starting with a
    // step.
    lastDryGain = 0.0f;
    expectedHostSample = -1;
    lastProcessMs = 0;

    // The lengths are held in samples: once derived, a new sample rate needs them derived again.
    if (timesDerived)
        timesChanged = true;
    prepared = true;
}

void DelayProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // Returning early here leaves raised flags in place for the next block that has something to
    // do.
    const auto numSamples = block.getNumSamples();
    if (numSamples == 0 || taps[0].getRingLength() == 0 || block.getNumChannels() == 0)
        return;

    // A non-finite sample would sit in the rings and come back with every echo.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearAll();
        return;
    }

    if (resetOutputGains.exchange (false))
        for (auto& tap : taps)
            tap.resetOutputGains();

    const auto position = sharedData->getPlayHead().getPositionInfo();
    const auto tempo = TempoLimits::tempoOf (position);
    const auto beats = TempoLimits::beatsPerBarOf (position);

    // The flag is taken down before the parameters are read, so a change arriving during the
    // update raises it again and is handled in the next block.
    if (timesChanged.exchange (false) || tempo != lastTempo || beats != lastBeatsPerBar)
    {
        updateTapTimes (position);
        lastTempo = tempo;
        lastBeatsPerBar = beats;
    }

    // Echoes from before a pause would otherwise sound when playback resumes.
    if (pausedSinceLastBlock (position, numSamples))
        clearAll();

    // The taps are prepared for maximumBlock samples, so a longer block is split: with 512, a
    // block of 1200 runs as 512, 512 and 176.
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, maximumBlock);
        processChunk (block, done, length, midi);
        done += length;
    }
}

void DelayProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                   const juce::MidiBuffer& midi)
{
    // Refers to the block's own memory, so work on io changes the block directly. A mono block
    // gives one channel, a wider one only its first two.
    juce::AudioBuffer<float> io (block.getArrayOfWritePointers(), juce::jmin (2, block.getNumChannels()), start,
                                 numSamples);

    // Must come before the dry gain: the taps record the input at full level, so turning "Dry"
    // down does not weaken the echoes.
    for (auto& tap : taps)
        tap.writeInput (io, numSamples);

    const auto dryGain = decibelGain (*getParamAt (dryParam));
    // Ramps from the previous chunk's gain to the new one, so that a moved control does not click.
    io.applyGainRamp (0, numSamples, lastDryGain, dryGain);
    lastDryGain = dryGain;

    const auto wetGain = decibelGain (*getParamAt (wetParam));

    for (int index = 0; index < numTaps; ++index)
    {
        auto& tap = taps[(size_t) index];
        // A tap at -80 dB with "Wet" at -30 dB comes to -110 dB, below the -100 dB limit, and is
        // skipped; with "Wet" at 0 dB it still runs.
        const auto level = decibelGain (getTapParam (index, tapGain)) * wetGain;

        // An inaudible tap does nothing at all; its next input overwrites the same stretch.
        if (level < silentTapGain)
            continue;

        // The cubic law leaves the near side almost untouched: the centre (p = 0.5) gives -3 dB on
        // both sides, while hard left (p = 0) gives 0 dB left and -3 * 2^3 = -24 dB right.
        const auto p = juce::jlimit (0.0f, 1.0f, getTapParam (index, tapPan).getNormalisedValue());
        const auto left = gainOf (-3.0f * std::pow (2.0f * p, 3.0f));
        const auto right = gainOf (-3.0f * std::pow (2.0f - 2.0f * p, 3.0f));
        const auto feedback = juce::jlimit (0.0f, 1.0f, getTapParam (index, tapFeedback).getPlainValue() / 100.0f);

        tap.readEcho (numSamples, feedback);

        tapMidi.clear();
        // Event times are shifted to count from the chunk's start: in a chunk starting at 512, an
        // event at 700 arrives at 188.
        tapMidi.addEvents (midi, start, numSamples, -start);
        tap.filterEcho (numSamples, tapMidi);

        // "Wet" counts twice: once in the tap's level and once here, as stored presets are voiced.
        tap.addEchoTo (io, 0, numSamples, {wetGain * left * level, wetGain * right * level});
    }

    // Runaway feedback or a broken filter empties all delay memory.
    const auto level = io.getRMSLevel (0, 0, numSamples);
    // Written as a negated comparison so that a NaN level, for which every comparison is false,
    // also lands here.
    if (!(level <= runawayLevel))
    {
        clearAll();
        io.clear();
    }
}

void DelayProcessor::updateTapTimes (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    const auto tempo = TempoLimits::tempoOf (position);
    const auto beats = TempoLimits::beatsPerBarOf (position);

    // Tells prepare that lengths in samples exist and must be derived again after a rate change.
    timesDerived = true;

    for (int index = 0; index < numTaps; ++index)
    {
        taps[(size_t) index].setLength (timeInSamples (getTapParam (index, tapTime), tempo, beats));
        taps[(size_t) index].setOffset (timeInSamples (getTapParam (index, tapOffset), tempo, beats));
    }
}

// Converts by the parameter's current unit label; any other label is taken as milliseconds. At
// 48000 Hz, 4 Hz is 250 ms or 12000 samples, and 0.5 sec is 24000. Zero Hz gives 0 rather than a
// division by zero, and negative or non-finite results also become 0.
double DelayProcessor::timeInSamples (const MidiParam& parameter, double tempo, int beatsPerBar) const noexcept
{
    const auto value = parameter.getPlainValue();
    const auto unit = parameter.getLabel();

    double ms = value;
    if (unit == "meas")
        ms = measuresToMs (value, tempo, beatsPerBar);
    else if (unit == "Hz")
        ms = value > 0.0f ? 1000.0 / value : 0.0;
    else if (unit == "sec")
        ms = value * 1000.0;

    const auto samples = getSampleRate() * ms / 1000.0;
    return std::isfinite (samples) ? juce::jmax (0.0, samples) : 0.0;
}

// Has to run for successive blocks, since each call also records what the next one compares with.
// An expected position of -1 and a clock value of 0 both mean that nothing is known yet, so the
// first block is never a pause.
bool DelayProcessor::pausedSinceLastBlock (const juce::AudioPlayHead::PositionInfo& position, int numSamples) noexcept
{
    if (const auto hostSample = position.getTimeInSamples())
    {
        // Blocks the host rendered without us moved its position on; a stopped transport holds it.
        const auto gap = *hostSample - expectedHostSample;
        // A jump backwards, as in a loop, makes the gap negative and so does not count as a pause.
        const auto paused =
            expectedHostSample >= 0 && position.getIsPlaying() && (double) gap > pauseSeconds * getSampleRate();
        expectedHostSample = *hostSample + numSamples;
        // The two ways of measuring exclude each other: using one resets the other, so a host that
        // stops or starts giving sample times is not judged by a stale value.
        lastProcessMs = 0;
        return paused;
    }

    expectedHostSample = -1;

    // Without a sample time only the wall clock tells, and an offline render may take any time.
    if (isNonRealtime())
    {
        lastProcessMs = 0;
        return false;
    }

    const auto now = juce::Time::currentTimeMillis();
    const auto paused = lastProcessMs > 0 && (double) (now - lastProcessMs) > pauseSeconds * 1000.0;
    lastProcessMs = now;
    return paused;
}

void DelayProcessor::clearAll() noexcept
{
    for (auto& tap : taps)
        tap.clear();
}

//==============================================================================
void DelayProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    // Parameters before the tap runs give a negative index, which the range check below rejects;
    // the remainder then tells which of a tap's parameters changed.
    const auto tapIndex = parameterIndex - firstTapParam;
    const auto position = tapIndex % paramsPerTap;
    if (prepared.load() && tapIndex >= 0 && tapIndex < numTaps * paramsPerTap
        && (position == tapTime || position == tapOffset))
        timesChanged = true;

    sendChangeMessage();
}

void DelayProcessor::saveExtraState (juce::ValueTree tree)
{
    for (int index = 0; index < numTaps; ++index)
    {
        // An existing child is reused, so saving twice into one tree does not pile up filter
        // states.
        auto child = tree.getOrCreateChildWithName ("filter" + juce::String (index), nullptr);
        InternalPlugin::copyStateTo (taps[(size_t) index].getFilter(), child);
    }
}

void DelayProcessor::loadExtraState (juce::ValueTree tree)
{
    // Only a request: process carries it out at the start of its next block, so the gains are not
    // touched while a block is using them.
    resetOutputGains = true;

    // Older states kept one filter state in the delay's own tree, which both taps then share.
    for (int index = 0; index < numTaps; ++index)
    {
        const auto child = tree.getChildWithName ("filter" + juce::String (index));
        taps[(size_t) index].getFilter().restoreStateFrom (child.isValid() ? child : tree);
    }

    auto& wet = *getParamAt (wetParam);
    auto& dry = *getParamAt (dryParam);

    // A single mix percentage becomes the wet level's normalised position: 40 gives 0.4. The
    // resulting plain value also goes into the tree's "wet" child, so tree and parameter agree.
    if (const auto oldMix = tree.getChildWithName ("Mix"); oldMix.isValid())
    {
        wet.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) oldMix.getProperty ("value", 0.0f) / 100.0f));
        tree.getOrCreateChildWithName ("wet", nullptr).setProperty ("value", wet.getPlainValue(), nullptr);
    }

    // A state from before the decibel ranges.
    if (wet.getRangeStart() == 0.0f)
    {
        for (auto* level : {&wet, &dry})
        {
            if (auto* object = level->getValueObject())
                object->setRangeOfMode (-80.0f, 0.0f);
            level->setUnits ("dB");
            level->setSkew (3.0f);
            level->setDefaultValue (0.7f, true);
        }
    }

    // The balance is made by "Wet" and "Dry" in processChunk, so the general mix is held at full
    // whatever the state contained.
    getMixParam().setValueNotifyingHost (1.0f);

    // Runs after the filters were restored, so it overrides whatever their states said about the
    // spectrum.
    for (auto& tap : taps)
        tap.getFilter().getSpectrum().getEnabledParam().setPlainValue (1.0f);
}

juce::Component* DelayProcessor::createEffectUI() { return new DelayUI (*this); }
