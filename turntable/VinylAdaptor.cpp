/*
 * Feeds a stereo pair of the audio input to a timecode decoder, whose speeds then drive the deck.
 * `prepare` must run first; after that `processInput` handles MIDI, copies the chosen pair into
 * `work`, applies the strip's gain and decodes it. `prepare` and `setVinylType` hold `lock` while
 * they rebuild the decoder, and the audio side just tries the lock and gives up the block if it is
 * taken. Most set-up parameters reach the decoder through change messages, while the gate level
 * and filter switches are copied in each block.
 */
#include "turntable/VinylAdaptor.h"

#include <cmath>

namespace
{
// One setting for the whole process: 0 and 1 override the framework's answer, which lets the host
// program or a test decide.
std::atomic<int> standaloneSetting{-1}; // -1: ask the framework

std::unique_ptr<MidiParam> makeSetupParam (const juce::String& name, const juce::String& unit, float start, float end)
{
    auto parameter = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
    parameter->setUnits (unit);
    // The set-up keeps the ranges it was built with whatever a stored state says.
    parameter->setSaveClass (2);
    return parameter;
}

constexpr int vinylMidiBytes = 1024;
} // namespace

VinylAdaptor::VinylAdaptor()
{
    bend = makeSetupParam ("Bend", "%", 50.0f, 200.0f);
    bend->setSkewFromCentre (100.0f);
    bend->setDefaultValue (0.33333334f, true);
    bend->setPlainValue (100.0f);

    cutoff = makeSetupParam ("Cutoff", "dB", -80.0f, -20.0f);
    cutoff->setDefaultValue (0.5f, true);
    cutoff->setValueNotifying (0.5f, false, 0.0);

    sharpness = makeSetupParam ("Sharpness", "%", 0.0f, 100.0f);
    sharpness->setDefaultValue (0.7f, true);

    rmsSize = makeSetupParam ("RMS Size", "ms", 1.0f, 30.0f);
    rmsSize->setSkewFromCentre (10.0f);
    rmsSize->setDefaultValue (0.3f, true);

    avgSize = makeSetupParam ("Avg Size", "ms", 1.0f, 20.0f);
    avgSize->setSkewFromCentre (5.0f);
    avgSize->setDefaultValue ((5.0f - 1.0f) / (20.0f - 1.0f), true);

    threshold = makeSetupParam ("Threshold", {}, 0.01f, 0.05f);
    threshold->setDefaultValue (0.25f, true);

    freq = makeSetupParam ("Freq", "Hz", 10.0f, 200.0f);
    freq->setSkewFromCentre (15.0f);
    freq->setDefaultValue (0.5f, true);
    freq->setPlainValue (50.0f);

    bandwidth = makeSetupParam ("BW", "%", 0.0f, 100.0f);
    bandwidth->setDefaultValue (0.5f, true);
    bandwidth->setPlainValue (50.0f);

    auto& gain = strip.getVolumeParam();
    gain.setName ("Gain");
    gain.setRange (-60.0f, 20.0f);
    gain.setPlainValue (6.0f);

    // The same six parameters have to be removed in the destructor and handled in
    // `changeListenerCallback`. "Cutoff" is absent because `processInput` reads it in each block.
    for (auto* parameter :
         {threshold.get(), freq.get(), bandwidth.get(), sharpness.get(), rmsSize.get(), avgSize.get()})
        parameter->addChangeListener (this);

    // Reserves room ahead of time, so ordinary amounts of MIDI do not make the audio thread
    // allocate.
    learnOutput.ensureSize (vinylMidiBytes);
}

VinylAdaptor::~VinylAdaptor()
{
    for (auto* parameter :
         {threshold.get(), freq.get(), bandwidth.get(), sharpness.get(), rmsSize.get(), avgSize.get()})
        parameter->removeChangeListener (this);
}

void VinylAdaptor::setStandaloneProgram (bool isStandalone) noexcept { standaloneSetting.store (isStandalone ? 1 : 0); }

bool VinylAdaptor::isStandaloneProgram() noexcept
{
    const auto setting = standaloneSetting.load();
    return setting < 0 ? juce::JUCEApplicationBase::isStandaloneApp() : setting == 1;
}

// A plug-in build uses the first pair whatever is asked for. In the standalone program a negative
// channel means no input, and `processInput` then decodes nothing.
void VinylAdaptor::setChannel (int firstChannel) noexcept { channel.store (isStandaloneProgram() ? firstChannel : 0); }

//==============================================================================
void VinylAdaptor::prepare (double rate, int maximumBlockSize)
{
    // Written as a negated comparison so that a NaN rate also falls back to 44100.
    if (!(rate > 0.0))
        rate = 44100.0;
    maximumBlockSize = juce::jmax (1, maximumBlockSize);

    // The control filter's settings may have been set before there was a rate (a state, a view): the
    // decoder keeps them and designs with them as it prepares.
    applyControlFilter();

    {
        // Keeps `processInput` out while the decoder and buffers change size. The rate is stored
        // last, since a nonzero value is what tells the audio thread that preparation has
        // happened.
        const juce::ScopedLock sl (lock);
        decoder.prepare (rate, maximumBlockSize);
        work.setSize (2, maximumBlockSize);
        strip.prepareToPlay (rate, maximumBlockSize, 2);
        sampleRate.store ((int) rate);
    }

    decoder.updateFilters();
}

void VinylAdaptor::setVinylType (int type)
{
    // Waits for a running block to finish, whereas the audio thread does not wait for this lock.
    const juce::ScopedLock sl (lock);
    decoder.setVinylType (type);
}

bool VinylAdaptor::processInput (const juce::AudioBuffer<float>& input, const juce::MidiBuffer& midi) noexcept
{
    // Not prepared yet, so the decoder and `work` have no size.
    if (sampleRate.load() == 0)
        return false;

    const juce::ScopedTryLock sl (lock);
    if (!sl.isLocked())
        return false; // a record-type change is under way: this block is not decoded

    // MIDI is handled before the checks below, so parameters can be learnt and moved while the
    // input is switched off.
    learnOutput.clear();
    strip.applyMidiLearn (midi, learnOutput);
    for (auto* parameter : {cutoff.get(), sharpness.get(), bend.get()})
        parameter->handleMidi (midi, learnOutput, {}, parameter->getValue());

    const auto numChannels = input.getNumChannels();
    const auto numSamples = input.getNumSamples();
    auto first = channel.load();

    // Returning false tells the caller that there are no speeds for this block. Fewer than two
    // channels cannot hold a timecode pair.
    if (!enabled.load() || first < 0 || decoder.getVinylType() == 0 || numChannels < 2 || numSamples <= 0)
        return false;

    // A stored pair the device cannot supply falls back to the first pair.
    if (first + 1 >= numChannels)
    {
        first = 0;
        // Stored as well as used, so later blocks and a saved state see the pair actually in use.
        // A pair starting at 2 needs four channels; with three it falls back to 0.
        channel.store (0);
    }

    decoder.gateDb.store (cutoff->getPlainValue());
    // The strip below applies the gain, so the decoder adds none of its own; 0 dB is unity.
    decoder.inputGainDb.store (0.0f);
    decoder.useNoiseFilter.store (useNoiseF.load());
    decoder.useControlFilter.store (useControlFilter.load());

    if (work.getNumSamples() < numSamples)
        work.setSize (2, numSamples, false, false, true); // a block beyond the prepared size: once

    // Refers to the memory of `work` without allocating and is exactly one block long, even when
    // `work` is larger. The gain is applied to this copy because the input is const.
    juce::AudioBuffer<float> pair (work.getArrayOfWritePointers(), 2, numSamples);
    if (input.hasBeenCleared())
    {
        pair.clear();
    }
    else
    {
        pair.copyFrom (0, 0, input, first, 0, numSamples);
        pair.copyFrom (1, 0, input, first + 1, 0, numSamples);
    }

    strip.updateGains();
    strip.applyGains (pair);
    strip.meterOutput (pair);

    decoder.processSamples (pair.getArrayOfWritePointers(), numSamples);

    auto follow = [] (std::atomic<float>& readout, float level)
    {
        // The readout rises at once and falls by a tenth of the difference per block: from 1.0
        // with silence it goes to 0.9, then 0.81. The fall therefore takes longer in time with
        // larger blocks.
        const auto now = readout.load();
        readout.store (level > now ? level : (float) (0.9 * now + 0.1 * level));
    };
    follow (levelLeft, decoder.levelLeft.load());
    follow (levelRight, decoder.levelRight.load());

    // A block counts as decoded when there is a speed for each of its samples. Just then is the
    // trace fed, with one value per `samplesPerValue` samples, counted from the block's start.
    const auto decoded = getNumSpeeds() >= numSamples;
    if (decoded)
        for (int i = 0; i < numSamples; i += DeckSpeedHistory::samplesPerValue)
            decodedTrace.push (getSpeeds()[i]);
    return decoded;
}

//==============================================================================
void VinylAdaptor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Either parameter sends both values, because the control filter is set from the pair.
    if (source == freq.get() || source == bandwidth.get())
    {
        applyControlFilter();
    }
    else if (source == sharpness.get())
    {
        // Sharpness is passed as 0 to 1, so 70 % is 0.7, while the two sizes below are passed in
        // milliseconds.
        decoder.setSharpness (sharpness->getNormalisedValue());
        decoder.updateFilters();
    }
    else if (source == rmsSize.get())
    {
        decoder.setRmsSizeMs (rmsSize->getPlainValue());
    }
    else if (source == avgSize.get())
    {
        decoder.setAvgSizeMs (avgSize->getPlainValue());
    }
    else if (source == threshold.get())
    {
        decoder.setThreshold (threshold->getPlainValue());
    }
}

void VinylAdaptor::applyControlFilter()
{
    decoder.setControlFilter (freq->getPlainValue(), bandwidth->getPlainValue());
}

//==============================================================================
void VinylAdaptor::writeState (juce::ValueTree deckTree)
{
    auto tree = deckTree.getOrCreateChildWithName ("VinylAdaptor", nullptr);
    tree.setProperty ("enabled", enabled.load(), nullptr);
    tree.setProperty ("Vtype", decoder.getVinylType(), nullptr);
    // A plug-in build has no choice of pair, so it stores none.
    if (isStandaloneProgram())
        tree.setProperty ("channel", channel.load(), nullptr);

    for (auto* parameter : {cutoff.get(), sharpness.get(), bend.get(), avgSize.get(), rmsSize.get(), threshold.get(),
                            &strip.getVolumeParam()})
        parameter->writeState (tree);

    tree.setProperty ("useNoiseF", useNoiseF.load(), nullptr);
    tree.setProperty ("useControlFilter", useControlFilter.load(), nullptr);
    freq->writeState (tree);
    bandwidth->writeState (tree);
}

void VinylAdaptor::readState (juce::ValueTree deckTree)
{
    auto tree = deckTree.getOrCreateChildWithName ("VinylAdaptor", nullptr);

    // Limits a stored type to the ones the decoder has; the change itself takes the lock.
    setVinylType (juce::jlimit (0, TimecodeDecoder::numVinylTypes - 1, (int) tree.getProperty ("Vtype", 0)));
    enabled.store ((bool) tree.getProperty ("enabled", true));
    // With no stored channel the standalone program gets -1 and does not decode until a pair is
    // chosen.
    if (isStandaloneProgram())
        channel.store ((int) tree.getProperty ("channel", -1));

    for (auto* parameter : {cutoff.get(), sharpness.get(), bend.get(), avgSize.get(), rmsSize.get(), threshold.get(),
                            &strip.getVolumeParam()})
        parameter->readState (tree);

    // The input's gain spans 0..40 dB, linear, whatever the stored range.
    auto& gain = strip.getVolumeParam();
    // Has to follow the reading above, which could otherwise bring back a stored range.
    gain.getValueObject()->setRangeOfMode (0.0f, 40.0f);
    gain.getValueObject()->editRecord (gain.getValueObject()->getActiveMode(),
                                       [] (ParameterValueObject::ModeRecord& r) { r.fullRange.skew = 1.0f; });
    gain.setDefaultValue (0.0f, true);
    // Pulls a restored gain into the new range: a value that reads -12 dB becomes 0 dB.
    gain.setPlainValue (juce::jlimit (0.0f, 40.0f, gain.getPlainValue()));

    useNoiseF.store ((bool) tree.getProperty ("useNoiseF", true));
    useControlFilter.store ((bool) tree.getProperty ("useControlFilter", true));

    freq->readState (tree);
    bandwidth->readState (tree);
    // Narrows the 10 to 200 Hz range the parameter was built with. The value is then limited to
    // match, so one that reads 120 Hz becomes 40 Hz.
    freq->getValueObject()->setRangeOfMode (10.0f, 40.0f);
    freq->setPlainValue (juce::jlimit (10.0f, 40.0f, freq->getPlainValue()));
}
