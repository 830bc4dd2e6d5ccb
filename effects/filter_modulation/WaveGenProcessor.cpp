/*
 * Renders a low-frequency or carrier wave in two ways: renderLfo fills the output block with the
 * amplitude applied, for process to copy out, while advanceAndGetValue steps the generator and
 * returns a single value. Both take changed parameters into the generator through
 * followParameters, and the frequency is worked out from the rate's unit, the host's tempo and the
 * sample rate. Parameter callbacks apply the same values as well. prepare comes before rendering,
 * since it sizes the output block and restarts the amplitude from silence.
 */
#include "effects/filter_modulation/WaveGenProcessor.h"

#include "effects/filter_modulation/LFOUI.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The tempo range of "Freq": 1/64 to 2 measures per cycle, half a measure at the centre.
constexpr float shortestMeasures = 1.0f / 64.0f;
constexpr float longestMeasures = 2.0f;

// Ahead of its bar position by at most this share of a cycle, a synced LFO is put back on it rather
// than sent round a whole cycle: rounding alone leaves it that close after every block.
constexpr double syncSnapShare = 0.01;

// value is in the parameter's own unit, while defaultNormalised is a position from 0 to 1: "Warp"
// passes 0 % and 0.5, the centre of -100..100.
MidiParam* makeParam (InternalPlugin& owner, const juce::String& name, juce::NormalisableRange<float> range,
                      const juce::String& unit, float value, float defaultNormalised, bool wholeValues)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, range));
    parameter->setUnits (unit);
    if (wholeValues)
        parameter->getValueObject()->setBeatType (6);
    parameter->setPlainValue (value);
    parameter->setDefaultValue (defaultNormalised, true);
    return parameter;
}

// A missing, zero or negative tempo counts as 120, so callers can divide by the result.
double tempoOf (const juce::AudioPlayHead::PositionInfo& position)
{
    const auto bpm = position.getBpm();
    return bpm.hasValue() && *bpm > 0.0 ? *bpm : 120.0;
}

int numeratorOf (const juce::AudioPlayHead::PositionInfo& position)
{
    const auto signature = position.getTimeSignature();
    return signature.hasValue() ? signature->numerator : 4;
}
} // namespace

WaveGenProcessor::WaveGenProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    generator.mode = WaveGenerator::bandLimited;
    generator.setWaveType (WaveGenerator::sine);
    output.clear();

    auto* freq = makeParam (*this, "Freq", {0.1f, 10.0f, 0.0f, 0.5f}, "Hz", 1.0f, 0.5f, false);
    // The skew is derived from where half a measure lies in the range: (0.5 - 1/64) / (2 - 1/64)
    // is about 0.244, and this exponent maps that share to 0.5.
    freq->setQuantisation (ParameterValueObject::beatMode,
                           {shortestMeasures, longestMeasures, 0.0f, (float) (std::log (0.5) / std::log (0.24409449))},
                           false);
    params[freqParam] = freq;
    params[ampParam] = makeParam (*this, "Amp", {0.0f, 100.0f}, "%", 100.0f, 1.0f, false);

    auto* skew = makeParam (*this, "Warp", {-100.0f, 100.0f}, "%", 0.0f, 0.5f, false);
    skew->setName ("Skew");
    params[skewParam] = skew;

    params[phaseParam] =
        makeParam (*this, "Phase", {-180.0f, 180.0f}, juce::String::fromUTF8 ("\xc2\xb0"), 0.0f, 0.5f, true);
    params[toneParam] = makeParam (*this, "Tone", {0.0f, 24.0f}, {}, 0.0f, 0.0f, true);

    // The depth the generator starts with is the parameter's, so the two always agree.
    params[toneDepthParam] = makeParam (*this, "Tone Depth", {4.0f, 128.0f, 0.0f, 0.5f}, {}, 0.0f, 0.5f, true);
    // makeParam was given 0, which lies below this range's start of 4, so the value is set again
    // before the generator reads it.
    params[toneDepthParam]->setValueNotifying (0.5f, false, 0.0);
    generator.setBlepOvertoneDepth (params[toneDepthParam]->getPlainValue());

    params[pitchOffsetParam] = makeParam (*this, "Pitch Offset", {-24.0f, 24.0f}, "semis", 0.0f, 0.5f, true);

    finishConstruction();

    // Starts the comparison in followParameters from the values set above, so the first block
    // applies just what has changed since.
    for (size_t i = 0; i < params.size(); ++i)
        followedValues[i] = params[i]->getPlainValue();
}

// Stopped here because the generator is already destroyed when the base class's destructor runs.
WaveGenProcessor::~WaveGenProcessor() { stopBackgroundWork(); }

// Converts a cycle length in measures to a rate. At 120 bpm with 4 beats a bar lasts 2 seconds, so
// 0.5 measures gives 120 / 240 / 0.5 = 1 Hz. The negated comparisons also catch NaN, and the floor
// of 1/256 measure keeps the last division away from zero.
double WaveGenProcessor::beatsToHz (double measures, double bpm, double beatsPerBar) noexcept
{
    if (!(bpm > 0.0))
        bpm = 120.0;
    if (beatsPerBar == 0.0)
        beatsPerBar = 4.0;
    if (!(measures >= 1.0 / 256.0))
        measures = 1.0 / 256.0;

    return bpm / (beatsPerBar * 60.0) / measures;
}

// Falls back to the shared rate while this processor has none of its own, as when it is driven
// without being prepared.
double WaveGenProcessor::currentRate() const noexcept
{
    const auto own = getSampleRate();
    return own > 0.0 ? own : sharedData->getSampleRate();
}

void WaveGenProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    const auto samples = juce::jmax (1, maximumBlockSize);
    if (output.getNumSamples() != samples)
        output.setSize (2, samples, false, true, false);

    generator.prepare (sampleRate, samples);
    // The first block after this fades in from silence, by the block ramp or by the glide,
    // whichever is in use.
    lastAmp = 0.0f;
    ampGlide.setLength ((int) (ampGlideMs * sampleRate / 1000.0));
    ampGlide.reset (0.0);
    if (ampGlideMs > 0.0)
        generator.settleGains(); // the amplitude glide is the fade-in
    rateStale = true;
}

// Replaces the input with the LFO, without reading it. Pieces are limited to the prepared block
// size because the output buffer holds no more; channels past the second are left alone.
void WaveGenProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const auto numSamples = block.getNumSamples();
    const auto channels = juce::jmin (2, block.getNumChannels());

    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, getMaximumBlockSize());
        renderLfo (length);

        for (int channel = 0; channel < channels; ++channel)
            block.copyFrom (channel, done, output, channel, 0, length);

        done += length;
    }
}

// Turns the LFO's controls into a carrier's: "Freq" covers 0..127 and "Amp" is in decibels. The
// "dB" unit is what makes currentAmpGain use its decibel branch, where the 0 dB set here is a gain
// of 1.
void WaveGenProcessor::configureAsCarrier()
{
    generator.mode = WaveGenerator::bandLimited;

    auto& freq = *params[freqParam];
    freq.setQuantisation (ParameterValueObject::pitchMode, {0.0f, 127.0f}, false);
    freq.setPitchMode (4095);

    auto& amp = *params[ampParam];
    amp.setUnits ("dB");
    amp.setRange (-80.0f, 0.0f);
    amp.setSkew (1.0f);
    amp.setPlainValue (0.0f);
    amp.setDefaultValue (0.0f, false);
}

//==============================================================================
void WaveGenProcessor::updateFrequency() noexcept
{
    const auto rate = currentRate();
    // Without a sample rate or a play head the generator keeps the frequency it has.
    if (!(rate > 0.0) || getPlayHead() == nullptr)
        return;

    auto& freq = *params[freqParam];
    const auto value = (double) freq.getPlainValue();
    const auto unit = freq.getLabel();
    const auto position = sharedData->getPlayHead().getPositionInfo();

    double hertz;
    if (unit == "meas")
        hertz = beatsToHz (value, tempoOf (position), numeratorOf (position));
    else if (unit == "Hz" || unit == "sec")
        hertz = value;
    else if (unit == "ms")
        hertz = value / 1000.0;
    else if (unit == "semis")
    {
        // A range that starts at or below 0 and ends by 24 holds offsets from note 60; a wider
        // one, such as 0..127, holds note numbers. Fractions are dropped: an offset of 9.7 becomes
        // note 69, which is 440 Hz.
        const bool offsetRange = freq.getCurrentRangeStart() <= 0.0f && freq.getCurrentRangeEnd() <= 24.0f;
        const auto note = std::trunc (value) + (offsetRange ? 60.0 : 0.0);
        hertz = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    }
    else
        hertz = beatsToHz (0.5, tempoOf (position), numeratorOf (position));

    // A value that is not finite leaves the last good frequency in place, since the limit below
    // would not stop a NaN.
    if (!std::isfinite (hertz))
        return;

    // The generator takes radians per sample: 1 Hz at 48000 samples per second is about 0.00013.
    generator.setFrequency ((float) (twoPi * juce::jlimit (0.001, 20000.0, hertz) / rate));
}

// Acts when the unit is none of those updateFrequency names, and puts "Freq" back on a beat type
// and a middle value. It has to run before updateFrequency, which picks its formula by the unit.
void WaveGenProcessor::repairFrequencyUnit()
{
    auto& freq = *params[freqParam];
    const auto unit = freq.getLabel();

    for (const auto* known : {"meas", "Hz", "sec", "ms", "semis"})
        if (unit == known)
            return;

    freq.getValueObject()->setBeatType (5);
    freq.setValueNotifying (0.5f, true, 0.0);
}

// Gives a linear gain from 0 to 1: -20 dB is 0.1, and -100 dB or less is silence. A result that is
// not finite becomes 0 rather than reaching the audio.
float WaveGenProcessor::currentAmpGain() const noexcept
{
    const auto& amp = *params[ampParam];
    float gain;

    if (amp.getLabel() == "dB")
    {
        const auto decibels = amp.getPlainValue();
        gain = decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
    }
    else
    {
        // The value as it sounds, modulation and automation included.
        gain = amp.getNormalisedValue();
    }

    return std::isfinite (gain) ? juce::jlimit (0.0f, 1.0f, gain) : 0.0f;
}

void WaveGenProcessor::renderLfo (int numSamples) noexcept
{
    const auto n = juce::jlimit (0, getMaximumBlockSize(), numSamples);
    if (n == 0)
        return;

    // The frequency is brought up to date before the host sync below, which measures the bar in
    // the generator's current increment.
    followParameters();
    updateFrequency();
    rateStale = false;

    const auto position = sharedData->getPlayHead().getPositionInfo();
    lastBpm = tempoOf (position);

    const bool playing = position.getIsPlaying();
    // The phase is aligned when playback starts, not on every block; after that the generator runs
    // freely at its rate.
    if (playing != wasPlaying)
    {
        if (playing)
            syncToHostPosition (position);
        wasPlaying = playing;
    }

    // A view of the first n samples: the output block is never resized here.
    juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, n);
    block.clear();
    generator.addToBuffer (block, n);

    // The gain is read once per block. Without a glide it ramps from the previous block's end
    // value, so a change makes no step at the border.
    const auto gain = currentAmpGain();
    if (ampGlideMs > 0.0)
        applyAmpGlide (block, n, gain);
    else
        for (int channel = 0; channel < 2; ++channel)
            block.applyGainRamp (channel, 0, n, lastAmp, gain);
    lastAmp = gain;
}

// Both channels get the same glide value for each sample. Positions count from the start of the
// block, so the glide is advanced by the block's length only after the loop.
void WaveGenProcessor::applyAmpGlide (juce::AudioBuffer<float>& block, int numSamples, float gain) noexcept
{
    ampGlide.setTarget (gain);

    if (!ampGlide.isGliding())
        block.applyGain (0, numSamples, gain);
    else
        for (int k = 0; k < numSamples; ++k)
        {
            const auto g = (float) ampGlide.valueAt (k);
            block.getWritePointer (0)[k] *= g;
            block.getWritePointer (1)[k] *= g;
        }

    ampGlide.advance (numSamples);
}

// The route for callers that need one control value per step. It retunes just when a parameter,
// the tempo or the stale flag asks for it. The result is the warped wave at the new phase, without
// currentAmpGain, and no host sync happens here.
float WaveGenProcessor::advanceAndGetValue (int numSamples) noexcept
{
    const auto tempo = tempoOf (sharedData->getPlayHead().getPositionInfo());
    if (followParameters() || tempo != lastBpm || rateStale.load())
    {
        updateFrequency();
        lastBpm = tempo;
        rateStale = false;
    }

    generator.renderBlock (numSamples);
    return generator.valueAt (generator.warpPhase (generator.phase.load()));
}

void WaveGenProcessor::syncToHostPosition (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    // Rates in other units have no place in the bar to line up with.
    if (!position.getIsPlaying() || params[freqParam]->getLabel() != "meas")
        return;

    const auto signature = position.getTimeSignature();
    // A missing time signature enters as 0 and is limited to 2 beats.
    const auto beats = juce::jlimit (2, 20, signature.hasValue() ? signature->numerator : 0);
    const auto ppq = position.getPpqPosition().orFallback (0.0);
    const auto bpm = position.getBpm();

    // The share of the bar already played: position 5 with 4 beats gives 1 / 4 = 0.25. A position
    // before the song's start makes it negative, and the check below then uses the start of the
    // bar.
    auto barShare = std::fmod (ppq, (double) beats) / (double) beats;
    if ((bpm.hasValue() && !(*bpm > 0.0)) || !(barShare >= 0.0))
        barShare = 0.0;
    barShare = juce::jmin (barShare, 1.0);
    if (barShare >= 1.0)
        barShare = 0.0;

    // Without a time signature the bar length counts the same beats as the bar share.
    const auto barBeats = signature.hasValue() ? (double) signature->numerator : (double) beats;
    const auto samplesIntoBar = currentRate() * barBeats * 60.0 / tempoOf (position) * barShare;

    // The phase the wave would have had it started with the bar. At 48000 Hz, 120 bpm and 4 beats,
    // a quarter of the bar is 24000 samples; at 1 Hz that is half a cycle, to which the phase
    // offset is added.
    auto target = std::fmod (samplesIntoBar * generator.increment.load() + generator.phaseOffset.load(), twoPi);
    if (target < 0.0)
        target += twoPi;

    const auto current = std::fmod ((double) generator.phase.load(), twoPi);
    // The distance is measured forwards, from 0 up to one cycle, because the generator is caught
    // up by rendering and cannot run backwards.
    auto behind = target - current;
    if (behind < 0.0)
        behind += twoPi;

    if (!std::isfinite (behind))
        return;

    // Being slightly ahead shows up as almost a whole cycle behind: phase 1.00 against a target of
    // 0.98 gives 6.263, above the limit of about 6.220, so the phase is simply set.
    if (behind >= twoPi * (1.0 - syncSnapShare))
    {
        generator.phase = (float) target;
        return;
    }

    const auto base = (double) generator.getBaseIncrement();
    if (!(base > 0.0))
        return;

    // Rounded down to whole samples and capped, which bounds the work done in the one block where
    // playback starts.
    const auto samples = (int) juce::jmin ((double) maximumSyncAdvance, behind / base);
    if (samples > 0)
        generator.renderBlock (samples);
}

//==============================================================================
void WaveGenProcessor::loadExtraState (juce::ValueTree tree)
{
    // A tree without this child leaves the generator as it is; listeners are told either way.
    if (auto child = tree.getChildWithName ("WaveGenProcessor"); child.isValid())
        generator.loadState (child);

    sendChangeMessage();
}

void WaveGenProcessor::saveExtraState (juce::ValueTree tree)
{
    auto child = tree.getOrCreateChildWithName ("WaveGenProcessor", nullptr);
    generator.saveState (child);
}

void WaveGenProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    if (!juce::isPositiveAndBelow (parameterIndex, (int) numParams))
        return;

    // The blocks take the shape up too; here it also reaches a generator that no block runs (the
    // editor's graph while audio stands).
    if (parameterIndex == freqParam)
        repairFrequencyUnit();
    // Applied after the unit repair, with the value read back from the parameter, since newValue
    // is not in its own unit and the repair may have changed it.
    applyShape (parameterIndex, params[(size_t) parameterIndex]->getPlainValue());
    if (parameterIndex == freqParam || parameterIndex == toneParam)
        updateFrequency();

    sendChangeMessage();
}

// Converts a parameter's own unit to the generator's: a skew of 50 % becomes 0.5 and a phase of 90
// degrees becomes half of pi. "Freq" and "Amp" fall through to the default, as updateFrequency and
// currentAmpGain handle them.
void WaveGenProcessor::applyShape (int parameterIndex, float value) noexcept
{
    switch (parameterIndex)
    {
        case skewParam:
            generator.warp = value / 100.0f;
            break;
        case phaseParam:
            generator.phaseOffset = value / 180.0f * juce::MathConstants<float>::pi;
            break;
        case toneParam:
            generator.hardSync = true;
            generator.setToneOffset (value);
            break;
        case toneDepthParam:
            generator.setBlepOvertoneDepth (value);
            break;
        case pitchOffsetParam:
            generator.masterPitchOffset = std::pow (2.0f, value / 12.0f);
            // The tone and the pitch offset add up in semitones before the conversion: 7 and 5
            // make 12, a ratio of 2.
            generator.toneRatio = std::pow (2.0f, (params[toneParam]->getPlainValue() + value) / 12.0f);
            break;
        default:
            break;
    }
}

// Compares every parameter with the value last applied and passes on those that differ, so
// unchanged ones cost one comparison. The result tells the caller whether the frequency needs
// working out again.
bool WaveGenProcessor::followParameters() noexcept
{
    bool retune = false;

    for (int index = 0; index < (int) numParams; ++index)
    {
        const auto value = params[(size_t) index]->getPlainValue();
        auto& followed = followedValues[(size_t) index];
        if (value == followed)
            continue;

        followed = value;
        applyShape (index, value);
        retune = retune || index == freqParam || index == toneParam || index == pitchOffsetParam;
    }

    return retune;
}

std::unique_ptr<WaveGeneratorGraph> WaveGenProcessor::createWaveGraph()
{
    // The graph is given a plain pointer to the generator, which is destroyed with this processor;
    // the callback lets it ask whether the processor still exists.
    juce::WeakReference<InternalPlugin> alive (this);
    auto graph = std::make_unique<WaveGeneratorGraph> (nullptr);
    graph->setWaveGenerator (&generator, [alive] { return alive.get() != nullptr; });
    graph->setParameters (params[freqParam], params[ampParam]);
    return graph;
}

juce::Component* WaveGenProcessor::createEffectUI() { return new LFOUI (*this); }
