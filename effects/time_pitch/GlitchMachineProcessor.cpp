/*
 * Turns each block into its dry signal plus fragments re-read from a looping recording of the
 * input. process sets the ring length from the current measure, then processChunk takes each piece
 * through fixed stages: record, judge the step, read the grain, add tails, filter, then gains,
 * envelope and strip before the sum. The write position left by capture drives stepLogic, which
 * may call startGrain; the span, position and speed set there are carried by renderGrain from
 * piece to piece. The last hit kept in chances doubles as the flag that a grain is sounding. Until
 * prepare has run, process returns at once.
 */
#include "effects/time_pitch/GlitchMachineProcessor.h"

#include "effects/time_pitch/GlitchMachineUI.h"

#include "dsp/RingRoutines.h"
#include "effects/filter_modulation/BarPhase.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/ParamRanges.h"
#include "effects/filter_modulation/TempoLimits.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
constexpr float lengthCentre = 0.2f;
// Shortest grain as a fraction of a measure: with 96000 samples per measure that is 1500 samples.
constexpr float shortestLength = 1.0f / 64.0f;
constexpr int maximumRepeats = 16;
constexpr float maximumSpeed = 4.0f;
constexpr double levelSeconds = 0.25;

// The starting value is in the parameter's own unit while the default is normalised to 0..1, so
// the two may differ: "Reverse Chance" starts at 0 % but has 0.5 as its default.
MidiParam* makeGlitchParam (InternalPlugin& owner, const juce::String& name, juce::NormalisableRange<float> range,
                            const juce::String& unit, float value, float defaultNormalised)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, range));
    parameter->setUnits (unit);
    parameter->setPlainValue (value);
    parameter->setDefaultValue (defaultNormalised, true);
    return parameter;
}

/** Re-exposes an inner parameter under its own name (and state key), shown by that name. */
MidiParam* reexposeNamed (InternalPlugin& owner, const juce::String& name, MidiParam& inner)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, inner));
    parameter->setName (name);
    return parameter;
}

float decibelsToGain (float decibels) noexcept
{
    // -20 dB gives 0.1 and 0 dB gives 1. The cut to exact zero lies below the -80 dB at which the
    // ranges of "Dry" and "Wet" end, so their lowest setting is a gain of 0.0001.
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

/** The remainder of a by b in 0..b-1 (b > 0). */
int wrap (int a, int b) noexcept
{
    // C++ gives the remainder the sign of a, so a negative a needs one b added: wrap (-3, 8) first
    // yields -3, then 5. Differences between ring positions rely on this.
    const auto r = a % b;
    return r < 0 ? r + b : r;
}

double wrap (double a, double b) noexcept
{
    const auto r = std::fmod (a, b);
    return r < 0.0 ? r + b : r;
}
} // namespace

GlitchMachineProcessor::GlitchMachineProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = glitchMachineTypeId;

    // "Enabled" stays on: the processing never reads it, but a chain slot switches the effect with it.
    getEnabledParam().setPlainValue (1.0f);
    filter.getEnabledParam().setPlainValue (1.0f);
    filter.setFilterType (0, bandPassType);

    // Parameters must be added in the order of ParamIndex, because getParam uses the index
    // directly as the position in this list. An insertion without a matching enum entry would
    // shift the later lookups, including those of the editor.
    addParam (std::make_unique<MidiParam> (getEnabledParam()));
    makeGlitchParam (*this, "Dry", {-80.0f, 0.0f, 0.0f, 3.0f}, "dB", 0.0f, 1.0f);
    makeGlitchParam (*this, "Wet", {-80.0f, 0.0f, 0.0f, 3.0f}, "dB", 0.0f, 1.0f);
    makeGlitchParam (*this, "Length", {shortestLength, 1.0f}, "meas", 0.5f, 0.5f);
    makeGlitchParam (*this, "Repeats", {1.0f, (float) maximumRepeats}, {}, 8.0f, 0.5f);
    makeGlitchParam (*this, "Decay", {0.0f, 3.0f}, "dB", 0.2f, 0.5f);

    // The wet strip's "Pan" gets a key of its own: the base stores its own strip's "Pan" in the
    // same tree, and one key for both would hand the wet pan the base's value on every load.
    reexposeNamed (*this, "Wet Pan", wetStrip.getPanParam())->setName ("Pan");

    reexposeNamed (*this, "ADSR Attack", envelopeParams.getAttack())->setDefaultValue (0.0f, true);
    reexposeNamed (*this, "ADSR Decay", envelopeParams.getDecay())->setDefaultValue (0.5f, true);
    reexposeNamed (*this, "ADSR Sustain", envelopeParams.getSustain())->setDefaultValue (1.0f, true);
    reexposeNamed (*this, "ADSR Release", envelopeParams.getRelease())->setDefaultValue (1.0f, true);

    makeGlitchParam (*this, "Reverse Chance", {0.0f, 100.0f}, "%", 0.0f, 0.5f);
    makeGlitchParam (*this, "Pitch Chance", {0.0f, 100.0f}, "%", 0.0f, 0.5f);
    makeGlitchParam (*this, "Pitch Shift", {-12.0f, 12.0f}, "semis", 0.0f, 0.5f);
    makeGlitchParam (*this, "Pitch Ramp", {0.0f, 100.0f}, "%", 50.0f, 0.0f);

    // The filter's parameters come last and keep their inner order, so inner index i is found at
    // firstFilterParam + i.
    for (int i = 0; i < AutoFilterProcessor::numParams; ++i)
    {
        auto& inner = *filter.getParamAt (i);
        const auto name = i == AutoFilterProcessor::lfoFreqParam ? juce::String ("LFO F") : inner.getName (100);
        reexposeNamed (*this, "Filter " + name, inner);
    }

    imposeParameterSetUp();
    // The set-up above has just replaced the ranges of these three, so their starting values are
    // set again in plain units under the final ranges.
    getParam (lengthParam).setPlainValue (0.5f);
    getParam (repeatsParam).setPlainValue (8.0f);
    getParam (pitchShiftParam).setPlainValue (0.0f);

    finishConstruction();
}

// Called here because the base's destructor runs only after this class's members are gone, which
// is too late for work that may still use them.
GlitchMachineProcessor::~GlitchMachineProcessor() { stopBackgroundWork(); }

// Called by the constructor and again at the end of loadExtraState. A range, unit or default that
// must hold after a load belongs here, not in the constructor alone.
void GlitchMachineProcessor::imposeParameterSetUp()
{
    auto& repeats = getParam (repeatsParam);
    ParamRanges::setWholeRange (repeats, 1.0f, (float) maximumRepeats);
    repeats.getValueObject()->setBeatType (6);

    auto& pitch = getParam (pitchShiftParam);
    ParamRanges::setWholeRange (pitch, -12.0f, 12.0f);
    pitch.setQuantisation (ParameterValueObject::pitchMode, {-12.0f, 12.0f}, false);
    pitch.setPitchMode (4095);
    pitch.setUnits ("semis");

    auto& length = getParam (lengthParam);
    length.setQuantisation (ParameterValueObject::beatMode,
                            ParamRanges::measuresCentredOn (shortestLength, 1.0f, lengthCentre), false);
    length.getValueObject()->setBeatType (3);
    length.setUnits ("meas");
    length.setValueFormat ("1/");
    length.setDefaultValue (0.5f, true);
}

//==============================================================================
void GlitchMachineProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    filter.setPlayHead (playHead);
}

double GlitchMachineProcessor::getTailLengthSeconds() const
{
    const auto rate = getSampleRate();
    const auto length = getRingLength();
    if (sharedData->getSampleRate() <= 0.0 || rate <= 0.0 || length <= 0)
        return 0.0;

    // The end can lie before the start when the span crosses the ring's seam. With a ring of
    // 192000, a start of 186000 and an end of 6000, the difference -180000 wraps to 12000; eight
    // repeats at 48 kHz then last 2 seconds.
    const auto span = wrap (getGrainEnd() - getGrainStart(), length);
    return std::floor (getParam (repeatsParam).getPlainValue()) * span / rate;
}

int GlitchMachineProcessor::getSamplesPerMeasure (double sampleRate) const noexcept
{
    // Half the capacity is one longest bar. Before prepare there is no capacity yet, so the same
    // limit is worked out from the given rate.
    const auto longest =
        ringCapacity > 0 ? ringCapacity / 2 : (int) (TempoLimits::longestBarSeconds * juce::jmax (1.0, sampleRate));
    const auto measure = sharedData->getPlayHead().getSamplesPerMeasure (sampleRate);
    // The inner jmax keeps the upper limit from falling below the lower one, which jlimit
    // requires.
    return juce::jlimit (stepsPerMeasure, juce::jmax (stepsPerMeasure, longest), measure);
}

float GlitchMachineProcessor::getInputLevel (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, 2) ? inputLevels[(size_t) channel].load (std::memory_order_relaxed)
                                                 : 0.0f;
}

void GlitchMachineProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    // Two of the longest bars, so no tempo or time signature ever asks the audio thread for memory.
    ringCapacity = 2 * juce::jmax (stepsPerMeasure, (int) (TempoLimits::longestBarSeconds * rate));
    if (captureRing.getNumSamples() != ringCapacity)
        captureRing.setSize (2, ringCapacity);
    captureRing.clear();

    // A twentieth of a second: 2400 samples at 48 kHz.
    tails.setGrainLength ((int) (rate / 20.0));
    // Pieces never exceed the length of the tail buffer's own ring, and the wet buffer, filter and
    // strip are prepared for this size, so process must not hand processChunk more than
    // chunkLength samples.
    chunkLength = juce::jmin (blockSize, tails.getRingLength());
    wet.setSize (2, chunkLength);
    wet.clear();

    filter.prepareToPlay (rate, chunkLength);
    wetStrip.prepareToPlay (rate, chunkLength, 2);
    envelope.setSampleRate ((int) rate);

    // With the length at 0, clearHistory skips the ring, which is already clear, and followMeasure
    // is certain to see a change and set the new length. A length left from an earlier prepare
    // could exceed the new capacity.
    ringLength = 0;
    clearHistory();
    followMeasure (getSamplesPerMeasure (rate));
}

juce::AudioBuffer<float> GlitchMachineProcessor::ringView() noexcept
{
    return {captureRing.getArrayOfWritePointers(), 2, getRingLength()};
}

// Brings recording, grain, filter and tails back to silence without allocating. The ring length
// and the grain's span stay as they are; with the last hit cleared, renderGrain ignores the span
// until startGrain writes a new one.
void GlitchMachineProcessor::clearHistory() noexcept
{
    const auto length = getRingLength();
    for (int channel = 0; channel < captureRing.getNumChannels() && length > 0; ++channel)
        captureRing.clear (channel, 0, length);

    tails.setGrainLength (tails.getGrainLength()); // same length: only clears
    filter.reset();
    envelope.startRelease (false);
    chances.clearLastHit();
    captureWritePosition = 0;
    position = 0.0;
    readPosition = 0.0f;
    repeatCount = 0;
    repeatGain = 1.0f;
}

void GlitchMachineProcessor::followMeasure (int measure) noexcept
{
    // The ring holds two measures so that one can be replayed while the other is being recorded.
    const auto newLength = juce::jmin (2 * measure, ringCapacity);
    const auto oldLength = getRingLength();
    if (newLength == oldLength || newLength <= 0)
        return;

    // A new measure length makes the recorded audio meaningless: the ring starts empty at its new
    // length, and every index is brought inside it (grains then read silence until refilled).
    ringLength = newLength;
    for (int channel = 0; channel < captureRing.getNumChannels(); ++channel)
        captureRing.clear (channel, 0, newLength);

    captureWritePosition = wrap (getCaptureWritePosition(), newLength);
    grainStart = wrap (getGrainStart(), newLength);
    grainEnd = wrap (getGrainEnd(), newLength);
    position = wrap (position, (double) newLength);
    readPosition = (float) position;
}

//==============================================================================
void GlitchMachineProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    if (chunkLength == 0 || numSamples == 0 || block.getNumChannels() == 0)
        return;

    // Tested before anything is recorded: a bad sample in the ring would be played again with each
    // repeat and would enter the filter's memory.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearHistory();
        return;
    }

    // Settled once per block, before the first piece, so that all pieces of a block see the same
    // ring length.
    const auto measure = getSamplesPerMeasure (getSampleRate());
    followMeasure (measure);

    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (chunkLength, numSamples - done);
        processChunk (block, done, length, midi);
        done += length;
    }

    // The second test catches values that arose in the processing itself; clearing the history
    // keeps them from feeding the next block.
    if (NonFiniteGuard::silenceIfNonFinite (block))
        clearHistory();
}

void GlitchMachineProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                           juce::MidiBuffer& midi) noexcept
{
    const auto measure = getRingLength() / 2;
    const auto channels = juce::jmin (2, block.getNumChannels());
    juce::AudioBuffer<float> wetView (wet.getArrayOfWritePointers(), 2, numSamples);
    wetView.clear();

    // Recording comes before the dry gain is applied to the same block, so the ring holds the
    // input at full level even with "Dry" turned down.
    capture (block, start, numSamples, sharedData->getPlayHead().getPositionInfo().getIsPlaying());

    // The capture position moves once per piece, so a new step shows at its first sample.
    stepLogic (measure);
    renderGrain (wetView, measure);
    // Tails join ahead of the filter, so they pass the filter, wet gain, envelope and strip just
    // as the grain does.
    tails.mixInto (wetView, numSamples);

    filter.processBlock (wetView, subBlockMidi.of (midi, start, numSamples));

    const auto dryGain = decibelsToGain (getParam (dryParam).getPlainValue());
    // The gain runs from the last piece's value to the new one, as a sudden step would click. Both
    // remembered gains begin at 0, so the first piece fades in.
    for (int channel = 0; channel < channels; ++channel)
        block.applyGainRamp (channel, start, numSamples, previousDryGain, dryGain);
    previousDryGain = dryGain;

    // Metered after the dry gain and before the wet signal is added, so the reading is the level
    // of the dry part alone.
    meterInput (block, start, numSamples);

    const auto wetGain = decibelsToGain (getParam (wetParam).getPlainValue());
    for (int channel = 0; channel < 2; ++channel)
        wetView.applyGainRamp (channel, 0, numSamples, previousWetGain, wetGain);
    previousWetGain = wetGain;

    envelope.applyEnvelope (wetView);
    wetStrip.updateGains();
    wetStrip.applyGains (wetView);
    wetStrip.meterOutput (wetView);

    // The wet signal is always rendered in stereo; a mono block receives just its left channel.
    for (int channel = 0; channel < channels; ++channel)
        block.addFrom (channel, start, wetView, channel, 0, numSamples);
}

void GlitchMachineProcessor::capture (juce::AudioBuffer<float>& block, int start, int numSamples, bool playing) noexcept
{
    // The write position restarts from 0 when playback does, so steps are counted from the start
    // of playback, not from the host's bar lines. The ring keeps its contents, which lets a
    // sounding grain carry on.
    if (!playing)
    {
        captureWritePosition = 0;
        return;
    }

    const auto length = getRingLength();
    auto ring = ringView();
    const juce::AudioBuffer<float> input (block.getArrayOfWritePointers(), juce::jmin (2, block.getNumChannels()),
                                          start, numSamples);
    RingRoutines::copyIntoRing (ring, getCaptureWritePosition(), input, numSamples, 1.0f, 1.0f);
    captureWritePosition = wrap (getCaptureWritePosition() + numSamples, length);
}

void GlitchMachineProcessor::stepLogic (int measure) noexcept
{
    // With 96000 samples per measure a step is 6000 samples. A write position of 102000, in the
    // ring's second measure, gives 17, which wraps to step 1. The lower limit of 1 prevents a
    // division by zero.
    const auto samplesPerStep = juce::jmax (1, (int) ((float) measure * 0.0625f));
    const auto step = wrap (getCaptureWritePosition() / samplesPerStep, stepsPerMeasure);
    // Each step is judged once, however many pieces fall inside it; a second draw would raise its
    // chance.
    if (step == lastStep)
        return;

    lastStep = step;
    // Read before the draw, because the draw can change the last hit.
    const auto wasPlaying = chances.getLastHit() >= 0;

    if (!chances.shouldTrigger (step))
    {
        envelope.startRelease (true);
        return;
    }

    // Only sound that was audible leaves a tail.
    if (wasPlaying)
    {
        auto ring = ringView();
        // Must come before startGrain, which overwrites the position, gain and speed that the tail
        // continues from. The final 0 places it at the first sample of the piece.
        tails.writeGrain (position, ring, repeatGain, speedNow, 0);
    }

    envelope.trigger (true);
    startGrain (step, measure);
}

void GlitchMachineProcessor::startGrain (int step, int measure) noexcept
{
    const auto length = getRingLength();
    // A "Length" of 0.5 with 96000 samples per measure gives 48000 samples of playing time.
    const auto grainLength = (int) (getParam (lengthParam).getPlainValue() * (float) measure);

    // A chance of 0 never reverses or transposes, one of 100 % always does.
    const auto reverse = getParam (reverseChanceParam).getPlainValue() / 100.0f > random.nextFloat();
    speedNow = targetSpeed = reverse ? -1.0f : 1.0f;

    // A transposed grain always plays forwards.
    if (getParam (pitchChanceParam).getPlainValue() / 100.0f > random.nextFloat())
        speedNow = targetSpeed = std::pow (2.0f, getParam (pitchShiftParam).getPlainValue() / 12.0f);

    // A span as long as the ring would end as soon as it starts: it stays one sample short of it.
    const auto span = juce::jlimit (1, length - 1, (int) (std::abs (targetSpeed) * (float) grainLength));
    // Steps run from 0 to 15, so this first start lies in the ring's first measure: step 4 of a
    // 96000-sample measure begins at 24000.
    auto start = wrap ((int) ((float) step * (float) measure * 0.0625f), length);
    auto end = wrap (start + span, length);

    // Audio still being recorded is not replayed: the span moves back one measure.
    const auto writing = getCaptureWritePosition();
    // The second case is a span across the seam, where the end is smaller than the start and the
    // inside is what lies after the start or before the end.
    const auto inside =
        start < end ? (start < writing && writing < end) : (end < start && (writing > start || writing < end));
    if (inside)
    {
        // In a ring of two measures, adding one measure lands on the same place as going back one.
        // A span of 24000..72000 with the write position at 24100 becomes 120000..168000, the same
        // step in the previous measure.
        start = wrap (start + measure, length);
        end = wrap (end + measure, length);
    }

    grainStart = start;
    grainEnd = end;
    repeatCount = 0;
    repeatGain = 1.0f;
    // Reversed grains begin at the end and run down to the start.
    position = targetSpeed > 0.0f ? start : end;
    readPosition = (float) position;
}

void GlitchMachineProcessor::renderGrain (juce::AudioBuffer<float>& out, int measure) noexcept
{
    if (chances.getLastHit() < 0)
        return;

    const auto length = getRingLength();
    const auto ringLengthAsDouble = (double) length;
    // Read anew for each piece, but the grain's end is recalculated only when a repeat finishes,
    // so a turn of "Length" takes effect from the next repeat.
    const auto grainLength = (int) (getParam (lengthParam).getPlainValue() * (float) measure);
    const auto repeats = juce::jlimit (1, maximumRepeats, (int) getParam (repeatsParam).getPlainValue());
    const auto decay = getParam (decayParam).getPlainValue();
    const auto ramp = getParam (pitchRampParam).getPlainValue() / 100.0;
    // The recorded speed in the grain's own direction, which the ramp glides towards; a reversed
    // grain therefore stays reversed.
    const auto home = targetSpeed < 0.0f ? -1.0 : 1.0;

    auto ring = ringView();
    const auto numSamples = out.getNumSamples();
    // Written through the view itself, so the view knows it holds sound.
    auto* wetLeft = out.getWritePointer (0);
    auto* wetRight = out.getWritePointer (1);
    const auto* ringLeft = ring.getReadPointer (0);
    const auto* ringRight = ring.getReadPointer (1);
    auto start = getGrainStart();
    auto end = getGrainEnd();
    auto lastSpeed = (double) speedNow;

    for (int i = 0; i < numSamples; ++i)
    {
        if (chances.getLastHit() < 0)
            break;

        // Counted from full level rather than from the previous repeat: a decay of 0.2 dB gives
        // the fourth repeat, with a count of 3, -0.6 dB or a gain of about 0.93.
        repeatGain = repeatCount == 0 ? 1.0f : decibelsToGain (-decay * (float) repeatCount);

        // Within one piece the speed covers at most 2 % of its distance to the recorded speed.
        // From 2 with a ramp of 50 % it falls to about 1.99 by the end of the piece, and the next
        // piece goes on from there.
        const auto speed = juce::jlimit (-(double) maximumSpeed, (double) maximumSpeed,
                                         speedNow + (home - speedNow) * ramp * 0.02 * i / numSamples);
        position += speed;
        lastSpeed = speed;

        // The end of a repeat, measured around the ring so a span across the seam ends too.
        bool ended = false;
        if (speed >= 0.0)
        {
            // True when this step reached or passed the end. With the end at 72000 and a speed of
            // 2, 72001 is 1 past it and ends the repeat, while 71999 wraps to almost a whole ring
            // and does not.
            ended = wrap (position - end, ringLengthAsDouble) <= speed;
        }
        else
        {
            const auto back = wrap (start - position, ringLengthAsDouble);
            // Backwards, the start itself still belongs to the repeat, so the distance must be
            // above 0.
            ended = back > 0.0 && back <= -speed;
        }

        if (ended)
        {
            ++repeatCount;
            const auto nextSpeed = speedNow + (home - speedNow) * ramp;
            const auto span = juce::jlimit (1, length - 1, (int) (std::abs (nextSpeed) * grainLength));
            end = wrap (start + span, length);

            // Written while position and repeatGain still describe the finished repeat; after the
            // jump below, the tail would begin in the wrong place. The offset i sets it at this
            // very sample.
            tails.writeGrain (position, ring, repeatGain, speedNow, i);
            position = targetSpeed > 0.0f ? start : end;
            lastSpeed = nextSpeed;

            if (repeatCount >= repeats)
            {
                // Marks the grain as finished, so later pieces return early until a step hits
                // again. The rest of this piece stays silent apart from the tails.
                chances.clearLastHit();
                break;
            }

            // The sample at the jump is still read below, so it already needs the new repeat's
            // gain.
            repeatGain = decibelsToGain (-decay * (float) repeatCount);
        }

        // One correction is enough: a step is at most 4 samples and the ring is never shorter than
        // 32.
        if (position >= ringLengthAsDouble)
            position -= ringLengthAsDouble;
        else if (position < 0.0)
            position += ringLengthAsDouble;

        const auto k = juce::jlimit (0, length - 1, (int) position);
        // The ring's last sample has no neighbour within bounds and is blended with itself.
        const auto next = k + 1 < length ? k + 1 : k;
        const auto fraction = (float) (position - k);
        wetLeft[i] = (ringLeft[k] + (ringLeft[next] - ringLeft[k]) * fraction) * repeatGain;
        wetRight[i] = (ringRight[k] + (ringRight[next] - ringRight[k]) * fraction) * repeatGain;
    }

    // Stored only after the loop, because the glide above is measured from the speed at the start
    // of the piece.
    speedNow = (float) lastSpeed;
    grainEnd = end;
    readPosition = (float) position;
}

void GlitchMachineProcessor::meterInput (const juce::AudioBuffer<float>& block, int start, int numSamples) noexcept
{
    const auto rate = sharedData->getSampleRate();
    // The share of the fall covered by this piece: 480 samples at 48 kHz are 0.04 of the quarter
    // second. Capped at 1 for long pieces, and 1 while the rate is unknown.
    const auto a = rate > 0.0 ? juce::jmin (1.0f, (float) (numSamples / (rate * levelSeconds))) : 1.0f;

    for (int channel = 0; channel < juce::jmin (2, block.getNumChannels()); ++channel)
    {
        const auto rms = block.getRMSLevel (channel, start, numSamples);
        auto& level = inputLevels[(size_t) channel];
        const auto old = level.load (std::memory_order_relaxed);
        // A louder piece raises the level at once, since jmax then picks the new value on both
        // sides. A quieter one lowers it gradually: from 0.5 towards silence with a share of 0.04
        // gives 0.48.
        level.store ((1.0f - a) * juce::jmax (rms, old) + a * rms, std::memory_order_relaxed);
    }
}

//==============================================================================
void GlitchMachineProcessor::saveExtraState (juce::ValueTree tree)
{
    InternalPlugin::copyStateTo (filter, tree);
    chances.saveState (tree);
}

void GlitchMachineProcessor::loadExtraState (juce::ValueTree tree)
{
    filter.restoreStateFrom (tree);
    chances.loadState (tree);
    // Comes last, so that the restored state cannot leave other ranges or units in place.
    imposeParameterSetUp();
}

juce::Component* GlitchMachineProcessor::createEffectUI() { return new GlitchMachineUI (*this); }
