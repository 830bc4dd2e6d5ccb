/*
 * Turns the parameters into one settings snapshot per block and runs the audio through a fixed
 * chain in pieces that fit the buffers sized by prepare, which therefore has to run first. The
 * gains are computed from the audio before it enters the lookahead ring and applied to what leaves
 * it, so the order of steps in processPiece matters. Ramps, ring, envelopes and the last pre-gain
 * carry over from piece to piece, and one recovery path puts them back at rest. Views see the
 * audio thread through atomic levels, while the drawn curve is rebuilt from cached settings behind
 * a dirty flag.
 */
#include "effects/dynamics/CompressorProcessor.h"

#include "dsp/SoftClip.h"
#include "effects/dynamics/CompressorUI.h"
#include "effects/dynamics/DynamicsMaths.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// These strings name the properties in saved states; loadExtraState finds its values by them, so
// renaming one makes older states fall back to the defaults given there.
const juce::Identifier compressorModeKey{"compressorMode"};
const juce::Identifier midCompByKey{"midCompBy"};
const juce::Identifier sideCompByKey{"sideCompBy"};
const juce::Identifier useMidSideModeKey{"useMidSideMode"};

constexpr double ringSeconds = 0.5;
constexpr double makeupRampSeconds = 0.5;

/** RMS of the first numSamples samples of a channel, summed in double precision. */
float rmsOf (const juce::AudioBuffer<float>& block, int channel, int numSamples) noexcept
{
    // A missing channel or an empty block counts as silence, which also keeps the division by
    // numSamples below away from zero.
    if (channel >= block.getNumChannels() || numSamples <= 0)
        return 0.0f;

    const auto* samples = block.getReadPointer (channel);
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * (double) samples[i];
    return (float) std::sqrt (sum / numSamples);
}

float meanRmsOfPair (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    // The mean of two RMS values, not the RMS of both channels pooled: 0.2 and 0.4 give 0.3.
    return 0.5f * rmsOf (block, 1, numSamples) + 0.5f * rmsOf (block, 0, numSamples);
}

using DynamicsMaths::isOn;

// Anything that is not a detector index turns into unchanged, so 5 or -1 leaves the signal alone
// instead of picking a gain array.
int clampRouting (int routing) noexcept
{
    return routing == CompressorProcessor::midDetector || routing == CompressorProcessor::sideDetector
               ? routing
               : CompressorProcessor::unchanged;
}
} // namespace

// Parameters are looked up by position through ParamIndex, so the order of the calls that add them
// must match the enum. Inserting one in the middle means changing both.
CompressorProcessor::CompressorProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = compressorTypeId;
    getEnabledParam().setValueNotifying (1.0f, true, 0.0);

    // Builds a parameter over 0..1, then gives it its real range, so the default and the starting
    // value are set last, in plain units of that range.
    auto make = [this] (const char* name, float minimum, float maximum, float defaultValue, const char* unit)
    {
        auto* parameter = addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        parameter->setRange (minimum, maximum);
        parameter->setUnits (unit);
        parameter->setDefaultValue (defaultValue, false);
        parameter->setPlainValue (defaultValue);
        return parameter;
    };
    // A switch is a 0..1 parameter that starts off; a colour of 0 means that the value object
    // keeps the colour it has.
    auto toggle = [&make] (const char* name, juce::uint32 colour)
    {
        auto* parameter = make (name, 0.0f, 1.0f, 0.0f, "");
        parameter->setTwoStateSwitch (true);
        if (colour != 0)
            parameter->getValueObject()->colour = juce::Colour (colour);
        return parameter;
    };

    make ("PreGain", 0.0f, 20.0f, 0.0f, "dB")->setName ("Pre");
    make ("Threshold", -48.0f, 0.0f, -15.0f, "dB");
    make ("Ratio", 0.0f, 1.0f, 0.5f, "")->setValueFormat (":1"); // shown as 2.0:1, wherever it is re-exposed
    auto* attack = make ("Attack", 0.01f, 400.0f, 1.0f, "ms");
    // The skew changes how the normalised value maps to milliseconds, so the plain value is set
    // once more afterwards to start at the intended time. Release does the same.
    attack->setSkew (0.1f);
    attack->setPlainValue (1.0f);
    auto* release = make ("Release", 0.1f, 5000.0f, 10.0f, "ms");
    release->setSkew (0.1f);
    release->setPlainValue (10.0f);
    make ("Knee", 0.0f, 1.0f, 0.5f, "");
    make ("Lookahead", 0.0f, maximumLookaheadMs, 0.0f, "ms");
    make ("Window", 1.0f, (float) CompressorDetector::maximumWindow, 256.0f, "Samp");
    make ("PostGain", 0.0f, 24.0f, 0.0f, "dB")->setName ("Post");
    toggle ("AutoMakeup", 0)->setName ("Auto");
    toggle ("Sidechain", 0);
    make ("Mid Side Mode", 0.0f, 4.0f, 0.0f, "");
    make ("Stereo Link", 0.0f, 100.0f, 0.0f, "%");
    toggle ("AutoRelease", 0xFF800080)->setName ("Auto");
    toggle ("Feedback Mode", 0xFF008000)->setName ("Feedback");
    toggle ("Use Peak", 0xFFF5F5F5)->setName ("Peak");

    // The shapers are off until the user switches them on, whatever their amounts.
    for (auto* name : {"Soft Clip", "Saturation", "TanH Saturation"})
        make (name, 0.0f, 100.0f, 0.0f, "%")->setFlagAsync (false);
    getParam (softClipParam).getValueObject()->colour = juce::Colour (0xFFFFFF00);

    // The detector equaliser. Its state keys are the compressor's own, so the filter's "Enabled" does
    // not collide with the compressor's; the names shown are the filter's.
    addParam (
        std::make_unique<MidiParam> ("Detector Filter", detectorFilter.getParam (AutoFilterProcessor::enabledParam)));
    // These wrap the inner filter's own parameters instead of copying their values, so the
    // compressor's control and the filter share one setting.
    addParam (std::make_unique<MidiParam> ("Detector Freq", detectorFilter.getParam (AutoFilterProcessor::freqParam)));
    addParam (std::make_unique<MidiParam> ("Detector Res", detectorFilter.getParam (AutoFilterProcessor::resParam)));
    // The detector equaliser must never sweep.
    detectorFilter.getParam (AutoFilterProcessor::lfoAmpParam).setValueNotifying (0.0f, false, 0.0);

    addParam (std::make_unique<MidiParam> (getMixParam()))->setValueNotifying (1.0f, true, 0.0);

    // Fills the curve caches from the parameters just added; it has to come after them, because
    // readSettings looks up nearly the whole list.
    updateCaches (readSettings());
    finishConstruction();
}

// Background work is stopped here, while the members it might use still exist; they are destroyed
// after this body.
CompressorProcessor::~CompressorProcessor() { stopBackgroundWork(); }

//==============================================================================
void CompressorProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    // The inner filter is a processor of its own that no host drives, so it gets the play head
    // from here.
    detectorFilter.setPlayHead (playHead);
}

// The main input and output sets are measured; the sidechain bus has no say in the answer.
bool CompressorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet().size();
    const auto out = layouts.getMainOutputChannelSet().size();
    return in >= 2 && in <= 4 && out >= 2 && out <= 4;
}

void CompressorProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    // process steps through a block by this length, so it must be at least 1: a step of 0 would
    // never reach the end.
    maximumPiece = juce::jmax (1, maximumBlockSize);

    // A sidechain bus switched off (a chain slot carries one stereo pair) brings no input from the
    // host: whatever sits in channels 2 and 3 then is silence, and keying from it would stop the
    // compressing or mute the output.
    sidechainFromHost = getChannelCountOfBus (true, 1) >= 2;

    // The ring holds half a second and always at least a whole piece behind the longest lookahead.
    const auto longestDelay = lookaheadSamples (maximumLookaheadMs);
    // At 48 kHz with pieces of 512 the second term is 512 + 480 + 1 = 993, so half a second, 24000
    // samples, wins; the second term takes over for very large blocks. The longest delay comes
    // from getSampleRate(), which must already hold the new rate here.
    lookahead.prepare (juce::jmax ((int) (sampleRate * ringSeconds), maximumPiece + longestDelay + 1));

    detectorFilter.prepareToPlay (sampleRate, maximumPiece);
    // The last argument lets a buffer that is already large enough keep its memory when a later
    // prepare asks for less.
    detectorBuffer.setSize (2, maximumPiece, false, true, true);
    shaperBuffer.setSize (2, maximumPiece, false, true, true);
    detectorMidi.ensureSize (64);
    detector.prepare (sampleRate, maximumPiece);

    for (auto& ramp : makeupRamps)
    {
        // Half a second in samples, 22050 at 44.1 kHz. Changing the length is followed by a jump
        // to the target, so playback starts at the settled makeup gain and not in the middle of a
        // ramp.
        ramp.setRampLength ((int) std::floor (sampleRate * makeupRampSeconds));
        ramp.setCurrentAndTarget (ramp.getTarget());
    }

    updateCaches (readSettings());
    updateLatency();
}

//==============================================================================
void CompressorProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    // Of the parameters, these three shape the static curve; the mode does too, but
    // setCompressorMode marks the curve itself.
    if (parameterIndex == thresholdParam || parameterIndex == ratioParam || parameterIndex == kneeParam)
        markCurveDirty();

    updateCaches (readSettings());
    // Before a sample rate is known the lookahead would come out as 0 samples; prepare reports the
    // latency once the rate is there.
    if (getSampleRate() > 0.0)
        updateLatency();
    sendChangeMessage();
}

void CompressorProcessor::updateCaches (const BlockSettings& settings) noexcept
{
    thresholdCache.store (settings.detector.curve.thresholdDb);
    ratioCache.store (settings.detector.curve.ratio);
    kneeCache.store (settings.detector.curve.knee);
}

// Used for the reported latency as well as for the delay itself, so the two round alike. The
// product is rounded to float before truncation, so 440.9999999999999 becomes 441 and not 440,
// while 1.5 ms at 44.1 kHz, 66.15, becomes 66.
int CompressorProcessor::lookaheadSamples (float lookaheadMs) const noexcept
{
    return (int) (float) ((double) lookaheadMs * getSampleRate() * 0.001);
}

void CompressorProcessor::updateLatency()
{
    const auto latency = getLookaheadSamples();
    // Setting the latency can notify the host, so an unchanged value is not sent again for every
    // parameter that moves.
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

// A quarter bar at 120 bpm and 4 beats is 0.25 * 4 * 60 / 120 * 1000 = 500 ms. Tempo or beats at
// or below zero take the defaults, so there is no division by zero.
float CompressorProcessor::measuresToMs (float measures, double bpm, int beatsPerBar) noexcept
{
    if (bpm <= 0.0)
        bpm = 120.0;
    if (beatsPerBar <= 0)
        beatsPerBar = 4;
    return (float) ((double) measures * beatsPerBar * 60.0 / bpm * 1000.0);
}

// -100 dB and below is true silence, not a tiny gain; 20 dB gives 10.
float CompressorProcessor::dbToGain (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

// Collects the parameters into plain, clamped values, so the processing code needs no range checks
// of its own. It runs on the audio thread as well as from prepare and the parameter listener, so
// it must stay free of locks and allocation.
CompressorProcessor::BlockSettings CompressorProcessor::readSettings() const noexcept
{
    BlockSettings s;

    auto timeMs = [this] (ParamIndex index)
    {
        const auto& parameter = getParam (index);
        const auto* object = parameter.getValueObject();
        const auto value = parameter.getPlainValue();
        // In beat mode the plain value is a length in bars, not milliseconds, and follows the
        // tempo at each read.
        if (object != nullptr && object->getActiveMode() == ParameterValueObject::beatMode)
        {
            const auto position = sharedData->getPlayHead().getPositionInfo();
            return measuresToMs (value, getBpmOrDefault (position), sharedData->getPlayHead().getTimeSigNumerator());
        }
        return value;
    };

    auto& d = s.detector;
    d.curve.thresholdDb = getParam (thresholdParam).getPlainValue();
    d.curve.ratio = juce::jlimit (0.0f, 1.0f, getParam (ratioParam).getPlainValue());
    d.curve.knee = juce::jlimit (0.0f, 1.0f, getParam (kneeParam).getNormalisedValue());
    d.curve.mode = compressorMode.load();
    // The floor comes after the conversion, so a beat length of 0 bars also ends up above zero.
    d.attackMs = juce::jmax (0.001f, timeMs (attackParam));
    d.releaseMs = juce::jmax (0.001f, timeMs (releaseParam));
    d.window = juce::jlimit (1.0f, (float) CompressorDetector::maximumWindow, getParam (windowParam).getPlainValue());
    d.usePeak = isOn (getParam (usePeakParam));
    d.autoRelease = isOn (getParam (autoReleaseParam));
    d.feedback = isOn (getParam (feedbackModeParam));

    s.preGain = dbToGain (getParam (preGainParam).getPlainValue());
    s.postGain = dbToGain (getParam (postGainParam).getPlainValue());
    s.lookaheadMs = juce::jlimit (0.0f, maximumLookaheadMs, getParam (lookaheadParam).getPlainValue());
    // The parameter runs 0..100 %, so the normalised value is the fraction wanted: 50 % reads 0.5.
    s.stereoLink = juce::jlimit (0.0f, 1.0f, getParam (stereoLinkParam).getNormalisedValue());
    s.autoMakeup = getParam (autoMakeupParam).getNormalisedValue() > 0.0f;
    s.sidechain = isOn (getParam (sidechainParam));
    s.filterOn = isOn (getParam (filterEnabledParam));
    return s;
}

//==============================================================================
void CompressorProcessor::setCompressorMode (int mode) noexcept
{
    // The mode is stored before the flag is set: updateCurve clears the flag and then reads the
    // mode, so the other order could draw the old mode and leave the curve marked clean.
    compressorMode.store (juce::jlimit (0, 3, mode));
    markCurveDirty();
}

GainComputer::Settings CompressorProcessor::getCurveSettings() const noexcept
{
    return {thresholdCache.load(), ratioCache.load(), kneeCache.load(), compressorMode.load()};
}

float CompressorProcessor::getGainReduction (float level) const noexcept
{
    return GainComputer::getGainReduction (level, getCurveSettings());
}

float CompressorProcessor::getGainReductionDb (int channel) const noexcept
{
    // Applies the static curve to the envelope left by the last block instead of reading the gain
    // array, which belongs to the audio thread.
    return getGainReduction (getEnvelope (channel));
}

void CompressorProcessor::updateCurve()
{
    // The flag is cleared before the settings are read, so a change that arrives during the
    // rebuild sets it again and is drawn next time.
    if (!curveDirty.exchange (false))
        return;

    kneeCache.store (juce::jlimit (0.0f, 1.0f, getParam (kneeParam).getNormalisedValue()));
    const auto settings = getCurveSettings();

    curvePath.clear();
    curvePath.setUsingNonZeroWinding (true);
    // These two sub-paths have no segments and draw nothing, but they stretch the path's bounds to
    // the full 100 by 60 area, so a view that scales by the bounds gets the same scale for any
    // curve.
    curvePath.startNewSubPath (0.0f, 0.0f);
    curvePath.startNewSubPath (100.0f, -60.0f);

    for (int i = 0; i < 100; ++i)
    {
        // Spreads 100 steps over -60..0 dB: step 0 is -60, step 50 about -29.7 and step 99
        // practically 0.
        const auto in = (float) i * 0.6060606f - 60.0f;
        const auto level = in <= -100.0f ? 0.0f : std::pow (10.0f, in / 20.0f);
        const auto out = in - GainComputer::getGainReduction (level, settings);
        const auto y = out < -60.0f ? -60.0f : juce::jmin (out, 0.0f);

        // The line ends before the first later point that reaches 0 dB, so a curve that hits the
        // ceiling is not continued along the top edge.
        if (i == 0)
            curvePath.startNewSubPath ((float) i, y);
        else if (y >= 0.0f)
            break;
        else
            curvePath.lineTo ((float) i, y);
    }

    // Negates y, because screen coordinates grow downward: 0 dB stays at 0 and -60 dB moves to 60.
    curvePath.applyTransform (juce::AffineTransform::verticalFlip (0.0f));
}

//==============================================================================
void CompressorProcessor::saveExtraState (juce::ValueTree tree)
{
    tree.setProperty (compressorModeKey, compressorMode.load(), nullptr);
    tree.setProperty (midCompByKey, midRouting.load(), nullptr);
    tree.setProperty (sideCompByKey, sideRouting.load(), nullptr);
    tree.setProperty (useMidSideModeKey, midSideOn.load(), nullptr);
}

void CompressorProcessor::loadExtraState (juce::ValueTree tree)
{
    // Goes through the setter so that a stored mode is clamped to 0..3 and the curve is marked for
    // redrawing.
    setCompressorMode ((int) tree.getProperty (compressorModeKey, 0));
    // A missing key reads 0, the mid detector, for both routings, whereas a newly built processor
    // starts with the side unchanged.
    midRouting.store (clampRouting ((int) tree.getProperty (midCompByKey, 0)));
    sideRouting.store (clampRouting ((int) tree.getProperty (sideCompByKey, 0)));
    midSideOn.store ((bool) tree.getProperty (useMidSideModeKey, false));
}

//==============================================================================
void CompressorProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    if (getEnabledParam().getPlainValue() == 0.0f)
        return;

    const auto numSamples = block.getNumSamples();
    const auto channels = block.getNumChannels();
    // The steps below address channels 0 and 1 directly, so a block with fewer than two channels
    // is left as it is.
    if (numSamples == 0 || channels < 2)
        return;

    // Read once per block, so the pieces of a long block share the same settings.
    const auto settings = readSettings();

    // Pieces no longer than what prepare sized the work buffers for, so no block length allocates.
    for (int start = 0; start < numSamples; start += maximumPiece)
    {
        const auto length = juce::jmin (maximumPiece, numSamples - start);
        // Refers to the block's own memory, so the work happens in place. With pieces of 512, a
        // block of 1200 samples runs as 512, 512 and 176.
        juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), channels, start, length);
        processPiece (piece, settings);
    }
}

void CompressorProcessor::processPiece (juce::AudioBuffer<float>& block, const BlockSettings& settings) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto channels = block.getNumChannels();
    // A sidechain needs both of its channels; anything less keys from the main pair.
    const auto source = channels >= 4 && settings.sidechain && sidechainFromHost ? 2 : 0;

    // A non-finite sample would poison the envelopes and every block after it.
    const bool sourceFinite = NonFiniteGuard::isFinite (block);
    if (!sourceFinite)
    {
        recoverFromNonFinite (block);
        return;
    }

    // Measured before the pre-gain, because automatic makeup steers back to this level.
    for (int k = 0; k < 2; ++k)
        inputLevels[(size_t) k].store (rmsOf (block, source + k, numSamples));

    // Ramping from the previous gain avoids a click when the parameter moves. A sidechain pair in
    // the block is scaled as well, so pre-gain drives the detector whichever pair keys it. The
    // first piece fades in, since the last gain starts at 0.
    for (int c = 0; c < channels; ++c)
        block.applyGainRamp (c, 0, numSamples, lastPreGain, settings.preGain);
    lastPreGain = settings.preGain;

    // Must come before the lookahead delay, which overwrites the block with older samples.
    makeDetectorSignal (block, source, numSamples, settings);

    // A view of just this piece; the work buffer may be longer and hold samples of an earlier
    // piece behind it. The filter writes through it, so the detector and the listen function hear
    // the equalised signal.
    juce::AudioBuffer<float> detectorPiece (detectorBuffer.getArrayOfWritePointers(), 2, 0, numSamples);
    if (settings.filterOn)
    {
        // Without a play head the filter's frame would silence the detector signal.
        if (detectorFilter.getPlayHead() == nullptr)
            detectorFilter.setPlayHead (getPlayHead());
        detectorMidi.clear();
        detectorFilter.processBlock (detectorPiece, detectorMidi);
    }

    // The mean of the source levels before pre-gain and equaliser, not a measurement of the signal
    // that the detector receives.
    detectorInputLevel.store (0.5f * inputLevels[1].load() + 0.5f * inputLevels[0].load());
    detector.process (detectorPiece, numSamples, settings.detector,
                      sharedData->getPlayHead().getPositionInfo().getIsPlaying());

    // The gains already exist for the newest samples while the audio now lags behind them. With 5
    // ms at 48 kHz, the gain that answers a peak acts 240 samples before the peak comes out.
    lookahead.process (block, lookaheadSamples (settings.lookaheadMs));
    applyGains (block, numSamples);

    // Taken after the gains but before makeup and shapers, so it shows what the compression alone
    // leaves.
    outputLevel.store (meanRmsOfPair (block, numSamples));
    applyMakeup (block, source, settings);

    const auto beforeShapers = meanRmsOfPair (block, numSamples);
    applyShapers (block);
    // Positive when the shapers lowered the level, negative when they raised it.
    shaperLoss.store (beforeShapers - meanRmsOfPair (block, numSamples));

    // Replaces the finished output at the very end, so envelopes, ramps and ring keep running and
    // switching the audition off resumes without a restart.
    if (listen.load())
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, detectorBuffer, c, 0, numSamples);

    const auto endA = rmsOf (block, source, numSamples);
    const auto endB = rmsOf (block, source + 1, numSamples);
    // Finite input can still overflow on its way through the gains and filters, so the result is
    // tested again before it leaves.
    if (!std::isfinite (endA) || !std::isfinite (endB) || !NonFiniteGuard::isFinite (block, 2))
    {
        recoverFromNonFinite (block);
        return;
    }

    endLevels[0].store (endA);
    endLevels[1].store (endB);
}

// With mid = (L + R) / 2 and side = (R - L) / 2, mid - side is left and mid + side is right. For L
// 0.8 and R 0.4, mid is 0.6 and side -0.2: no link gives 0.8 and 0.4, a 50 % link 0.7 and 0.5, a
// full link 0.6 twice. In mid/side mode the link has no effect.
void CompressorProcessor::makeDetectorSignal (const juce::AudioBuffer<float>& block, int source, int numSamples,
                                              const BlockSettings& settings) noexcept
{
    const auto* left = block.getReadPointer (source);
    const auto* right = block.getReadPointer (source + 1);
    auto* first = detectorBuffer.getWritePointer (0);
    auto* second = detectorBuffer.getWritePointer (1);

    const bool midSide = midSideOn.load();
    const auto spread = 1.0 - (double) settings.stereoLink;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mid = (float) (((double) left[i] + (double) right[i]) * 0.5);
        const auto side = (float) (((double) right[i] - (double) left[i]) * 0.5);

        if (midSide)
        {
            first[i] = mid;
            second[i] = side;
        }
        else
        {
            // No link keeps left and right; a full link detects the mid signal on both.
            first[i] = (float) ((double) mid - (double) side * spread);
            second[i] = (float) ((double) mid + (double) side * spread);
        }
    }
}

void CompressorProcessor::applyGains (juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    if (!midSideOn.load())
    {
        // Even channels take the first detector's gains and odd ones the second's, so a sidechain
        // pair is scaled like the main pair.
        for (int c = 0; c < block.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (block.getWritePointer (c), detector.getGains (c % 2), numSamples);
        return;
    }

    const auto mRouting = clampRouting (midRouting.load());
    const auto sRouting = clampRouting (sideRouting.load());
    // A routing value doubles as the detector channel whose gains are used; null stands for unity
    // gain.
    const auto* midGains = mRouting == unchanged ? nullptr : detector.getGains (mRouting);
    const auto* sideGains = sRouting == unchanged ? nullptr : detector.getGains (sRouting);

    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        // For left 0.8 and right 0.4, mid is 0.6 and side -0.2. A mid gain of 0.5 with the side
        // unchanged gives mid 0.3, so left becomes 0.5 and right 0.1: the stereo difference
        // survives. Channels 2 and 3 are not touched in this mode.
        auto mid = (float) (((double) left[i] + (double) right[i]) * 0.5);
        auto side = (float) (((double) right[i] - (double) left[i]) * 0.5);
        if (midGains != nullptr)
            mid *= midGains[i];
        if (sideGains != nullptr)
            side *= sideGains[i];
        left[i] = mid - side;
        right[i] = mid + side;
    }
}

void CompressorProcessor::applyMakeup (juce::AudioBuffer<float>& block, int source,
                                       const BlockSettings& settings) noexcept
{
    const auto numSamples = block.getNumSamples();

    for (int k = 0; k < 2; ++k)
    {
        auto& ramp = makeupRamps[(size_t) k];

        // Automatic makeup replaces the post-gain. A level of 0.2 before pre-gain and 0.1 now sets
        // a target of 2. When the source is silent now, the old target stays, which avoids
        // dividing by zero.
        if (!settings.autoMakeup)
            ramp.setTarget (settings.postGain);
        else if (const auto now = rmsOf (block, source + k, numSamples); now != 0.0f)
            ramp.setTarget (inputLevels[(size_t) k].load() / now); // back to the level before the pre-gain

        const auto start = ramp.getCurrent();
        // Moves the ramp on by the whole piece, and the block gets a straight line between the two
        // values, so the next piece continues where this one ends.
        const auto end = ramp.skip (numSamples);
        block.applyGainRamp (k, 0, numSamples, start, end);
    }
}

void CompressorProcessor::applyShapers (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    struct Stage
    {
        ParamIndex index;
        float (*law) (float);
    };
    // The stages run in this order, each on the result of the one before. Dividing by tanh (1)
    // keeps a sample of 1 at 1, with a ceiling near 1.31; the last law takes 1 to about 0.96.
    // Lambdas without captures convert to plain function pointers, which lets the table be
    // constexpr.
    static constexpr Stage stages[]{
        {softClipParam, [] (float x) { return SoftClip::apply (x); }},
        {saturationParam, [] (float x) { return std::tanh (x) / std::tanh (1.0f); }},
        {tanhSaturationParam, [] (float x) { return std::tanh (2.0f * x); }},
    };

    for (const auto& stage : stages)
    {
        const auto& parameter = getParam (stage.index);
        // Both conditions are needed: the switch alone at amount 0 would change nothing, and an
        // amount without the switch has to stay silent.
        if (!parameter.isFlagSet() || parameter.getPlainValue() <= 0.0f)
            continue;

        const auto amount = juce::jlimit (0.0f, 1.0f, parameter.getNormalisedValue());
        for (int c = 0; c < 2; ++c)
        {
            auto* samples = block.getWritePointer (c);
            auto* shaped = shaperBuffer.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                shaped[i] = stage.law (samples[i]);
            // A crossfade, not an addition: at 25 %, a sample of 0.8 whose shaped value is 0.92
            // becomes 0.6 + 0.23 = 0.83.
            for (int i = 0; i < numSamples; ++i)
                samples[i] = samples[i] * (1.0f - amount) + shaped[i] * amount;
        }
    }
}

void CompressorProcessor::recoverFromNonFinite (juce::AudioBuffer<float>& block) noexcept
{
    block.clear();
    lookahead.clear();
    detector.reset();
    detectorFilter.reset();
    // With the last gain at 0 the next clean piece fades in from silence instead of starting with
    // a step.
    lastPreGain = 0.0f;
    for (auto& ramp : makeupRamps)
        ramp.setCurrentAndTarget (ramp.getTarget());
    for (auto& level : endLevels)
        level.store (0.0f);
}

juce::Component* CompressorProcessor::createEffectUI() { return new CompressorUI (*this); }
