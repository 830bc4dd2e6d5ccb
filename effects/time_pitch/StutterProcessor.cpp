/*
 * Records the input into a ring one bar long and repeats a grain cut from it, at the speed "Grain
 * Freq" sets, over or in place of the input. process follows the bar's length, takes the requests
 * that parameterValueChanged and setGate leave in atomics, then works in chunks no longer than the
 * prepared block. A chunk writes the capture first, then plays the grain through the resampler,
 * mixes in the tails of replaced grains and corrects the level. The grain is a faded copy, so it
 * keeps sounding while the ring is overwritten.
 */
#include "effects/time_pitch/StutterProcessor.h"

#include "effects/time_pitch/StutterUI.h"

#include "dsp/RingRoutines.h"
#include "effects/filter_modulation/BarPhase.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/ParamRanges.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// "Grain Length" and "Grain Window" put 1/16 measure at the middle of 1/256 .. 1/2 measure.
constexpr float measureSkew = 0.3244863f;
constexpr float windowSnapShare = 0.8f;
constexpr float mostLevelCorrection = 16.0f;

/** A true positive modulo. */
int wrapIndex (juce::int64 index, int length) noexcept
{
    if (length <= 0)
        return 0;

    // The remainder takes the sign of the index in C++, so -3 in a ring of 10 gives -3 first and 7
    // after the correction.
    const auto r = index % (juce::int64) length;
    return (int) (r < 0 ? r + length : r);
}

// The level is the RMS of the block, averaged over the first two channels when there are two.
double channelLevel (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    if (block.getNumChannels() >= 2)
        return 0.5 * block.getRMSLevel (0, 0, numSamples) + 0.5 * block.getRMSLevel (1, 0, numSamples);

    return block.getRMSLevel (0, 0, numSamples);
}

/** A view of n samples of the buffer's two channels from start on. */
juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    // The view refers to the buffer's own memory, so writing to it changes the buffer, and
    // resizing the buffer makes it invalid.
    return {buffer.getArrayOfWritePointers(), juce::jmin (2, buffer.getNumChannels()), start, numSamples};
}
} // namespace

StutterProcessor::StutterProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = stutterTypeId;
    getEnabledParam().setPlainValue (1.0f);

    addParam (std::make_unique<MidiParam> (getEnabledParam()));
    addParam (std::make_unique<MidiParam> (getMixParam()));

    const auto addTime = [this] (const char* name, const char* shownAs, int beatType)
    {
        auto* parameter = addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.01f, 500.0f)));
        parameter->setUnits ("ms");
        parameter->setSkewFromCentre (50.0f);
        // The skew follows from the range: 1/16 lies about 0.118 of the way from 1/256 to 1/2, and
        // 0.118 to the power of 0.324 is about 0.5.
        parameter->setQuantisation (ParameterValueObject::beatMode, {1.0f / 256.0f, 0.5f, 0.0f, measureSkew}, false);
        parameter->getValueObject()->setBeatType (beatType);
        parameter->setPlainValue (0.125f);
        parameter->setName (shownAs);
    };
    addTime ("Grain Length", "Size", 5);
    addTime ("Grain Window", "Window", 3);

    // Two octaves up in a new instance: stored presets were made with it.
    auto* freq = addParam (std::make_unique<MidiParam> ("Grain Freq", juce::NormalisableRange<float> (50.0f, 200.0f)));
    freq->setUnits ("%");
    freq->setQuantisation (ParameterValueObject::pitchMode, {-24.0f, 24.0f}, false);
    freq->setPitchMode (4095);
    freq->setPlainValue (24.0f);
    freq->setName ("Freq");

    auto* move = addParam (std::make_unique<MidiParam> ("Grain Move", juce::NormalisableRange<float> (-4.0f, 4.0f)));
    move->setUnits ("%");
    move->setQuantisation (ParameterValueObject::beatMode, {-4.0f, 4.0f, 0.0f, 0.25f, true}, false);
    move->getValueObject()->setBeatType (5);
    move->setPlainValue (0.0f);
    move->setName ("Move");

    ParamRanges::addPercent (*this, "Grain Position", 100.0f, 0.0f)->setName ("Position");
    ParamRanges::addPercent (*this, "Fade Length", 100.0f, 0.0f)->setName ("Fade");

    finishConstruction();
}

// Members are destroyed after this body, so background work has to stop before it ends.
StutterProcessor::~StutterProcessor() { stopBackgroundWork(); }

//==============================================================================
void StutterProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    const auto block = juce::jmax (1, maximumBlockSize);
    const auto longest = TempoLimits::longestMeasureSamples (sampleRate);

    resampler.prepare ((int) sampleRate);
    tails.setGrainLength ((int) (sampleRate / 20.0));

    // Capture and grain are allocated for the longest measure, so a later tempo change alters only
    // the length in use and allocates nothing on the audio thread. The grain takes one sample more
    // because its length is grainSpan() + 1.
    capture.setSize (2, longest);
    grain.setSize (2, longest + 1);
    // A chunk reads at most its samples times the fastest speed, plus the started fraction and one
    // sample for the resampler; the 4 covers both.
    source.setSize (2, (int) std::ceil (block * fastestSpeed) + 4);
    resampled.setSize (2, block);
    capture.clear();
    grain.clear();
    source.clear();
    resampled.clear();
    speeds.assign ((size_t) block, 1.0f);
    maximumBlock = block;

    speedSmoother.reset (sampleRate, glideSeconds);
    // The glide starts at the speed now set, so the first block does not slide towards it.
    speedSmoother.setCurrentAndTargetValue (speedForFreq());
    inputGain.reset (sampleRate, inputFadeSeconds);
    levelGain.reset (sampleRate, levelFadeSeconds);

    captureLength = 0;
    setCaptureLength (TempoLimits::samplesPerMeasure (sharedData->getPlayHead().getPositionInfo(), sampleRate));
}

void StutterProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const auto numSamples = block.getNumSamples();
    if (numSamples == 0 || block.getNumChannels() == 0 || capture.getNumSamples() == 0)
        return;

    // A non-finite sample never reaches the capture, so it can never come back in a grain.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearAll();
        return;
    }

    const auto position = sharedData->getPlayHead().getPositionInfo();
    // This comes before the requests are taken, since a grain start is wrapped to the bar and
    // divided by its length.
    if (const auto bar = TempoLimits::samplesPerMeasure (position, getSampleRate()); bar != captureLength)
        setCaptureLength (bar);

    takeRequests();

    // The write index is the place in the bar, not a running count: a phase of 0.25 in a bar of
    // 96000 samples gives 24000. It is read once per block and then advanced chunk by chunk.
    auto capturePosition = wrapIndex ((juce::int64) (captureLength * getBarPhase (position)), captureLength);
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, maximumBlock);
        auto io = viewOf (block, done, length);
        processChunk (io, length, capturePosition);
        capturePosition = wrapIndex ((juce::int64) capturePosition + length, captureLength);
        done += length;
    }

    if (NonFiniteGuard::silenceIfNonFinite (block))
        clearAll();

    // These are separate relaxed stores for readers on other threads, which may see values of two
    // different blocks side by side.
    grainStartReadout.store (grainStart, std::memory_order_relaxed);
    readPositionReadout.store ((float) readPosition, std::memory_order_relaxed);
    captureWriteReadout.store (captureWritePosition, std::memory_order_relaxed);
    grainLengthReadout.store (grainLength, std::memory_order_relaxed);
    speedReadout.store (speedSmoother.getCurrentValue(), std::memory_order_relaxed);
}

void StutterProcessor::processChunk (juce::AudioBuffer<float>& io, int numSamples, int capturePosition)
{
    speedSmoother.setTargetValue (speedForFreq());

    // A difference means that "Grain Length", the target speed or the bar has changed, or that the
    // grain was cleared. The target speed must be set first, because grainSpan depends on it.
    if (grainSpan() + 1 != grainLength)
        rebuildGrain (true);

    // Measured before the input fade, so the level correction below aims at the loudness of the
    // untouched input.
    const auto inputLevel = channelLevel (io, numSamples);

    // The capture is written whether or not the stutter is engaged, so engaging finds the last bar.
    auto bar = captureView();
    RingRoutines::copyIntoRing (bar, capturePosition, io, numSamples, 1.0f, 1.0f);
    captureLevels.write (io, numSamples, capturePosition);
    captureWritePosition = wrapIndex ((juce::int64) capturePosition + numSamples, captureLength);

    // The gain is read in a statement of its own because skip advances it and C++ does not fix the
    // order in which arguments are evaluated.
    const auto inputFrom = inputGain.getCurrentValue();
    io.applyGainRamp (0, numSamples, inputFrom, inputGain.skip (numSamples));

    if (isEngaged() && grainLength > 0)
    {
        // The read starts at the whole part of the position, and the resampler gets the fraction,
        // so no sub-sample offset is lost between chunks.
        const auto fraction = readPosition - std::floor (readPosition);
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            speeds[(size_t) i] = speedSmoother.getNextValue();
            sum += speeds[(size_t) i];
        }
        lastSpeed = speeds[(size_t) numSamples - 1];
        resampler.setSpeed (std::abs (lastSpeed));

        // The sum of the speeds is the number of grain samples this chunk uses up. 512 samples at
        // speed 2 from a fraction of 0.5 need 1025 after rounding up, and one more makes 1026.
        const auto span = juce::jmin (source.getNumSamples(), (int) std::ceil (sum + fraction) + 1);
        auto read = viewOf (source, 0, span);
        read.clear();

        // Both values are kept from before the move, since moveGrain changes grainLength and
        // readPosition.
        const auto oldLength = grainLength;
        const auto end = readPosition + sum;

        // With a grain of 1000 samples, a position of 900 and 256 to read, the first 100 come from
        // the old grain, the rest from the moved one, and the next chunk starts at 156.
        if (getParam (moveParam).getPlainValue() != 0.0f && end >= (double) oldLength)
        {
            // The grain runs out within this block: its rest, then the moved grain from its start.
            const auto fromOld = juce::jlimit (0, span, oldLength - (int) readPosition);
            // The old grain's rest has to be copied out before moveGrain writes the new grain into
            // the same buffer.
            for (int channel = 0; channel < 2; ++channel)
                read.copyFrom (channel, 0, grain, channel, (int) readPosition, fromOld);

            moveGrain();

            if (const auto rest = span - fromOld; rest > 0)
            {
                auto tail = viewOf (source, fromOld, rest);
                RingRoutines::copyFromRing (tail, rest, grainView(), 0, 1.0f, 1.0f);
            }
            readPosition = std::fmod (end - oldLength, (double) juce::jmax (1, grainLength));
        }
        else
        {
            // A grain shorter than the block's read simply loops.
            RingRoutines::copyFromRing (read, span, grainView(), (int) readPosition, 1.0f, 1.0f);
            readPosition = std::fmod (end, (double) oldLength);
        }

        auto grains = viewOf (resampled, 0, numSamples);
        grains.clear();
        resampler.process (read, grains, speeds.data(), numSamples, fraction);

        // With the gate on the grains replace the input; with it off they are added to it, at
        // whatever level the input gain has reached.
        for (int channel = 0; channel < io.getNumChannels(); ++channel)
        {
            if (gate.load (std::memory_order_relaxed))
                io.copyFrom (channel, 0, grains, channel, 0, numSamples);
            else
                io.addFrom (channel, 0, grains, channel, 0, numSamples);
        }
    }
    else
    {
        // The glide runs on while nothing plays, so the speed is up to date when the stutter is
        // engaged.
        speedSmoother.skip (numSamples);
    }

    // Outside the branch above, so the tail of a replaced grain can still ring out after the
    // stutter is released.
    tails.mixInto (io, numSamples);

    // The correction stops at +24 dB, so a nearly silent grain under a loud input never turns into a
    // blast of its own noise.
    // Switched off, the correction fades back to unity rather than staying where it last stood.
    if (!dynamics.load (std::memory_order_relaxed))
        levelGain.setTargetValue (1.0f);
    else if (const auto outputLevel = channelLevel (io, numSamples); outputLevel > 1.0e-9)
        levelGain.setTargetValue ((float) juce::jmin (inputLevel / outputLevel, (double) mostLevelCorrection));

    const auto levelFrom = levelGain.getCurrentValue();
    io.applyGainRamp (0, numSamples, levelFrom, levelGain.skip (numSamples));
}

//==============================================================================
void StutterProcessor::takeRequests()
{
    // exchange reads a request and clears it in one step, so each is served once and one that
    // arrives meanwhile waits for the next block. Several starts posted between two blocks leave
    // just the last.
    if (restoreInput.exchange (false))
        inputGain.setTargetValue (1.0f);

    if (engageReleased.exchange (false))
    {
        inputGain.setTargetValue (1.0f);
        readPosition = 0.0;
    }

    if (const auto start = requestedStart.exchange (noRequest); start != noRequest)
    {
        setGrainStart (start);
        // A press restarts the grain from its beginning even when setGrainStart returned early and
        // kept the old one.
        if (start == -1)
            readPosition = 0.0;
    }

    if (fadeChanged.exchange (false))
        rebuildGrain (false);
}

float StutterProcessor::speedForFreq() const noexcept
{
    const auto& freq = getParam (freqParam);
    const auto value = freq.getPlainValue();

    // In its percent mode the value is the speed in percent; otherwise it counts semitones.
    const auto speed = freq.getLabel() == "%" ? value / 100.0f : std::pow (2.0f, value / 12.0f);
    return std::isfinite (speed) ? juce::jlimit (slowestSpeed, fastestSpeed, speed) : 1.0f;
}

namespace
{
/** A length parameter in samples: "meas" of a bar of that many samples, "ms" at the rate, else samples. */
double samplesIn (const MidiParam& parameter, double barSamples, double sampleRate) noexcept
{
    // In a bar of 96000 samples 0.125 "meas" is 12000 samples, as is 250 "ms" at 48000 Hz.
    const auto value = (double) parameter.getPlainValue();
    const auto unit = parameter.getLabel();

    if (unit == "meas")
        return value * barSamples;
    if (unit == "ms")
        return value * sampleRate / 1000.0;
    return value;
}
} // namespace

double StutterProcessor::samplesOf (const MidiParam& parameter) const noexcept
{
    return samplesIn (parameter, captureLength, getSampleRate());
}

double StutterProcessor::samplesForDisplay (ParamIndex index) const noexcept
{
    // Uses the atomic copy of the bar length, because captureLength itself is changed during
    // processing.
    return samplesIn (getParam (index), captureLengthReadout.load (std::memory_order_relaxed), getSampleRate());
}

// The grain takes as many captured samples as its length uses up at the playing speed: 12000
// samples at speed 2 need 24000. Using the target speed rather than the gliding one keeps the span
// steady, or each chunk of a glide would rebuild the grain.
int StutterProcessor::grainSpan() const noexcept
{
    const auto fade = juce::jmax (1, (int) (getSampleRate() / 1000.0));
    const auto span = std::ceil (samplesOf (getParam (lengthParam)) * speedSmoother.getTargetValue());
    const auto longest = juce::jmax (1, captureLength);
    // The span runs from two 1 ms fades up to the whole bar. The inner minimum keeps the lower
    // limit from passing the upper one in a very short bar, and a non-finite span becomes the
    // whole bar.
    return juce::jlimit (juce::jmin (2 * fade, longest), longest,
                         std::isfinite (span) ? (int) juce::jmin (span, (double) longest) : longest);
}

void StutterProcessor::setGrainStart (int captureIndex) noexcept
{
    const auto grainSamples = samplesOf (getParam (lengthParam));
    const auto span = (int) (grainSamples * speedSmoother.getTargetValue());

    // Grains of 1/256 bar or less are never started from a position.
    if ((double) (captureLength / 256) >= grainSamples)
        return;

    // An index of -1 stands for the place the capture has just been written up to.
    auto a = captureIndex == -1 ? captureWritePosition : wrapIndex (captureIndex, captureLength);
    // A start that falls inside the present grain leaves it alone, so small changes of position do
    // not cut it off.
    if (a >= grainStart && a <= grainStart + span)
        return;

    const auto window = juce::jmax (1, (int) samplesOf (getParam (windowParam)));
    const auto r = a % window;
    // Starts snap down to a window boundary, or up from the last fifth of a window. With windows
    // of 12000 samples 30000 goes to 24000, while 34000 lies 0.83 into its window and goes to
    // 36000. Snapping up can pass the bar's end, hence the wrap.
    a = (float) r / (float) window > windowSnapShare ? wrapIndex ((juce::int64) a - r + window, captureLength) : a - r;

    grainStart = a;
    showStartAsPosition();
    rebuildGrain (true);

    // The input fades out only once a new start has been accepted; the early returns above leave
    // its gain as it was.
    if (gate.load (std::memory_order_relaxed))
        inputGain.setTargetValue (0.0f);
}

void StutterProcessor::showStartAsPosition() noexcept
{
    // An automated position keeps the centre its automation swings around.
    auto& position = getParam (positionParam);
    if (position.isAutomationRunning())
        return;

    // Not announced: the listeners would take the write for a new request.
    const MidiParam::ScopedHostSilence silence;
    position.setValueNotifying ((float) grainStart / (float) captureLength, false, 0.0);
}

void StutterProcessor::rebuildGrain (bool withTail) noexcept
{
    if (!isEngaged())
        return;

    if (withTail && readPosition != 0.0 && grainLength > 0)
    {
        // The rest of the old grain goes to the tails before the buffer is overwritten, so the
        // change does not cut off abruptly. At position 0 nothing of the grain has been played, so
        // there is no tail to keep.
        tails.writeGrain (readPosition, grainView(), 1.0f, lastSpeed, 0);
        readPosition = 0.0;
    }

    // The length must be set before the view is taken, since grainView spans exactly grainLength
    // samples.
    grainLength = grainSpan() + 1;
    auto target = grainView();
    RingRoutines::copyFromRing (target, grainLength, captureView(), grainStart, 1.0f, 1.0f);

    // At least 1 ms at each end, and never more than half the grain each.
    const auto fadeShare = juce::jlimit (0.0f, 1.0f, getParam (fadeParam).getNormalisedValue());
    // A grain of 9600 samples at 48000 Hz with a fade of 50 % gets 2400 samples at each end, and
    // with 0 % the least of 48. The fades bring both ends to silence, so the loop has no step
    // where it joins.
    const auto fade = juce::jmin (
        grainLength / 2, juce::jmax ((int) (fadeShare * (float) grainLength * 0.5f), (int) (getSampleRate() / 1000.0)));
    if (fade > 0)
    {
        target.applyGainRamp (0, fade, 0.0f, 1.0f);
        target.applyGainRamp (grainLength - fade, fade, 1.0f, 0.0f);
    }

    // A rebuild without a tail keeps the position, which has to be brought back inside a grain
    // that may have become shorter.
    readPosition = std::fmod (readPosition, (double) grainLength);
}

void StutterProcessor::moveGrain() noexcept
{
    const auto& move = getParam (moveParam);

    // In measures the start steps by Move grain lengths around the bar; otherwise the grain takes fresh
    // audio from the same place.
    if (move.getLabel() == "meas")
        grainStart = wrapIndex ((juce::int64) (samplesOf (getParam (lengthParam)) * move.getPlainValue()) + grainStart,
                                captureLength);

    readPosition = 0.0;
    // No tail is needed, because processChunk calls this when the old grain has been read to its
    // end.
    rebuildGrain (false);
}

void StutterProcessor::setCaptureLength (int samples) noexcept
{
    // The new length never exceeds the memory allocated in prepare and is at least 1, so wrapping
    // and dividing by it stay valid.
    captureLength = juce::jlimit (1, capture.getNumSamples(), samples);
    capture.clear();
    captureLevels.setLength (captureLength);
    grain.clear();
    // A length of 0 never equals grainSpan() + 1, so the next chunk cuts a new grain if the
    // stutter is engaged.
    grainLength = 0;
    readPosition = 0.0;
    // Indices from a longer bar may lie beyond the new end and are wrapped into it.
    grainStart = wrapIndex (grainStart, captureLength);
    captureWritePosition = wrapIndex (captureWritePosition, captureLength);
    captureLengthReadout.store (captureLength, std::memory_order_relaxed);
}

// Everything recorded is dropped, so a non-finite value cannot come back from the grain or the
// resampler's history. The bar length stays, and recording goes on with the next block.
void StutterProcessor::clearAll() noexcept
{
    capture.clear();
    captureLevels.clear();
    grain.clear();
    grainLength = 0;
    readPosition = 0.0;
    resampler.reset();
}

// Each call returns a view of the length now in use, so a view taken before grainLength or
// captureLength changes must not be used after it.
juce::AudioBuffer<float> StutterProcessor::grainView() noexcept { return viewOf (grain, 0, grainLength); }

juce::AudioBuffer<float> StutterProcessor::captureView() noexcept { return viewOf (capture, 0, captureLength); }

//==============================================================================
void StutterProcessor::setGate (bool on) noexcept
{
    // The input gain is not touched here; the flag leaves that to takeRequests at the top of the
    // next block.
    gate = on;
    if (on)
        restoreInput = true;
}

void StutterProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    // What follows posts requests instead of changing the grain, because the grain and its
    // positions belong to process.
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    if (parameterIndex == engageParam)
    {
        // With "Live" on a press takes a grain where the capture is; a release brings the input back.
        if (getLiveParam().getPlainValue() != 0.0f)
        {
            if (getParam (engageParam).getPlainValue() == 1.0f)
                requestedStart = -1;
            else
                engageReleased = true;
        }
    }
    else if (parameterIndex == positionParam)
    {
        // At least 1, so the wrap works before a bar length is known. The top of the range, 1.0 in
        // a bar of 96000, gives 96000 and wraps to 0.
        const auto bar = juce::jmax (1, captureLengthReadout.load (std::memory_order_relaxed));
        // Rounded, so a start the effect showed itself leads back to the same sample.
        requestedStart =
            wrapIndex ((juce::int64) std::lround (bar * (double) getParam (positionParam).getNormalisedValue()), bar);
    }
    else if (parameterIndex == fadeParam)
    {
        fadeChanged = true;
    }

    sendChangeMessage();
}

void StutterProcessor::loadExtraState (juce::ValueTree)
{
    auto& move = getParam (moveParam);
    // The range is read before it is set again for the mode, and the restored value is then
    // limited to it: in a range of -4 to 4 a stored 6 becomes 4.
    const auto start = move.getCurrentRangeStart();
    const auto end = move.getCurrentRangeEnd();
    if (auto* object = move.getValueObject())
        object->setRangeOfMode (start, end);
    move.setPlainValue (juce::jlimit (start, end, move.getPlainValue()));
}

juce::Component* StutterProcessor::createEffectUI() { return new StutterUI (*this); }
