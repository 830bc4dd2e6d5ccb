/*
 * Splits the input into three bands, compresses each, blends it with its uncompressed copy and
 * adds the bands back into the block. process cuts the block into pieces that fit the buffers
 * sized in prepare, and processPiece does the work for one piece. Two sets of delays keep things
 * in time: one holds the dry copy back by its own band's lookahead, the other brings the finished
 * bands to the longest lookahead, which is also the reported latency. The crossover, the delays
 * and the last mix value carry over from piece to piece, so pieces must be processed in order.
 */
#include "effects/dynamics/MBandCompressorProcessor.h"

#include "effects/dynamics/MBandCompressorUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

MBandCompressorProcessor::MBandCompressorProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = multibandTypeId;

    bandMixParam = addParam (std::make_unique<MidiParam> ("Lo Mix", juce::NormalisableRange<float> (0.0f, 100.0f)));
    bandMixParam->setUnits ("%");
    bandMixParam->setDefaultValue (100.0f, false);
    bandMixParam->setPlainValue (100.0f);
    for (auto* name : {"Mid Mix", "Hi Mix"})
        addParam (std::make_unique<MidiParam> (name, *bandMixParam))->setName (name);

    using C = CompressorProcessor;
    // The order of this table fixes the parameter positions: index = 3 + 8 * band + row, so "Mid
    // Ratio" is 3 + 8 + 1 = 12.
    static constexpr std::pair<const char*, C::ParamIndex> perBand[]{
        {"Threshold", C::thresholdParam}, {"Ratio", C::ratioParam},         {"Attack", C::attackParam},
        {"Release", C::releaseParam},     {"Lookahead", C::lookaheadParam}, {"Window", C::windowParam},
        {"Gain", C::postGainParam},       {"Knee", C::kneeParam},
    };
    static_assert (std::size (perBand) == paramsPerBand);

    for (auto [prefix, band] : {std::pair<const char*, C*>{"Lo ", &lowBand}, {"Mid ", &midBand}, {"Hi ", &highBand}})
        for (const auto& [name, index] : perBand)
        {
            const auto fullName = juce::String (prefix) + name;
            addParam (std::make_unique<MidiParam> (fullName, band->getParam (index)))->setName (fullName);
        }

    finishConstruction();
}

// Runs while the band compressors still exist, as members are destroyed after this body.
MBandCompressorProcessor::~MBandCompressorProcessor() { stopBackgroundWork(); }

void MBandCompressorProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    for (auto* band : {&highBand, &midBand, &lowBand})
        band->setPlayHead (playHead);
}

void MBandCompressorProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    // At least 1, because process advances by this amount and would never finish with a step of 0.
    maximumPiece = juce::jmax (1, maximumBlockSize);

    for (auto* band : {&highBand, &midBand, &lowBand})
        band->prepareToPlay (sampleRate, maximumPiece);
    splitter.prepare (sampleRate);

    // Room for the longest lookahead behind a whole piece.
    const auto ring = maximumPiece + (int) (sampleRate * CompressorProcessor::maximumLookaheadMs * 0.001) + 2;
    for (int b = 0; b < numBands; ++b)
    {
        // Always two channels, even for mono input. The last argument keeps the existing
        // allocation when it is already large enough.
        bandBuffers[(size_t) b].setSize (2, maximumPiece, false, true, true);
        dryBuffers[(size_t) b].setSize (2, maximumPiece, false, true, true);
        dryDelays[(size_t) b].prepare (ring);
        alignDelays[(size_t) b].prepare (ring);
    }

    // Starts at the current mix so that the first piece does not ramp from an old value.
    lastMix = bandMixParam->getNormalisedValue();
    updateLatency();
}

void MBandCompressorProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);
    // Without a sample rate a lookahead in milliseconds has no length in samples, so changes
    // before that leave the latency alone.
    if (getSampleRate() > 0.0)
        updateLatency();
}

int MBandCompressorProcessor::longestLookahead() const noexcept
{
    return juce::jmax (lowBand.getLookaheadSamples(), midBand.getLookaheadSamples(), highBand.getLookaheadSamples());
}

void MBandCompressorProcessor::updateLatency()
{
    // This runs on every parameter change, so the latency is set again only if it differs.
    if (const auto latency = longestLookahead(); latency != getLatencySamples())
        setLatencySamples (latency);
}

void MBandCompressorProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // processPiece relies on there being at least one channel: it reads channel channels - 1 at
    // the lowest.
    if (getEnabledParam().getPlainValue() == 0.0f || block.getNumChannels() == 0)
        return;

    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        // The crossover and all six delays are emptied too, so the next block does not bring back
        // audio from before the silence.
        splitter.reset();
        for (int b = 0; b < numBands; ++b)
        {
            dryDelays[(size_t) b].clear();
            alignDelays[(size_t) b].clear();
        }
        return;
    }

    // With room for 512 samples, a block of 1200 is handled as 512, 512 and 176.
    for (int start = 0; start < block.getNumSamples(); start += maximumPiece)
        processPiece (block, start, juce::jmin (maximumPiece, block.getNumSamples() - start), midi);
}

void MBandCompressorProcessor::processPiece (juce::AudioBuffer<float>& block, int start, int numSamples,
                                             juce::MidiBuffer& midi) noexcept
{
    const auto channels = juce::jmin (2, block.getNumChannels());

    for (int c = 0; c < 2; ++c)
    {
        // A mono block feeds both channels of the bands.
        const auto* input = block.getReadPointer (juce::jmin (c, channels - 1), start);
        splitter.process (c, input, bandBuffers[BandSplitter::low].getWritePointer (c),
                          bandBuffers[BandSplitter::mid].getWritePointer (c),
                          bandBuffers[BandSplitter::high].getWritePointer (c), numSamples);
    }

    // Read once per piece so that all three bands ramp to the same value, even if the parameter
    // moves meanwhile.
    const auto mix = bandMixParam->getNormalisedValue();
    const auto longest = longestLookahead();

    // Only now can the block be cleared, since the splitter has read it and the bands hold the
    // signal. Channels beyond the second are neither processed nor cleared.
    for (int c = 0; c < channels; ++c)
        block.clear (c, start, numSamples);

    for (int b = 0; b < numBands; ++b)
    {
        auto& compressor = *bands[(size_t) b];
        // These wrap the band's memory without copying and are cut to numSamples, so the
        // compressor sees just this piece.
        juce::AudioBuffer<float> wet (bandBuffers[(size_t) b].getArrayOfWritePointers(), 2, 0, numSamples);
        juce::AudioBuffer<float> dry (dryBuffers[(size_t) b].getArrayOfWritePointers(), 2, 0, numSamples);

        // The uncompressed band waits as long as the compressor's lookahead, so the two line up.
        const auto bandDelay = compressor.getLookaheadSamples();
        // Copied before compression, which overwrites wet in place.
        for (int c = 0; c < 2; ++c)
            dry.copyFrom (c, 0, wet, c, 0, numSamples);
        dryDelays[(size_t) b].process (dry, bandDelay);

        if (compressor.getPlayHead() == nullptr)
            compressor.setPlayHead (getPlayHead());
        compressor.processBlock (wet, subBlockMidi.of (midi, start, numSamples));

        for (int c = 0; c < 2; ++c)
        {
            // A crossfade whose two weights add up to 1 at each sample: at a mix of 0.25 the
            // result is a quarter compressed and three quarters dry. Ramping from the previous
            // piece's value avoids a jump when the mix changes.
            wet.applyGainRamp (c, 0, numSamples, lastMix, mix);
            wet.addFromWithRamp (c, 0, dry.getReadPointer (c), numSamples, 1.0f - lastMix, 1.0f - mix);
        }

        // Lookaheads of 0, 48 and 240 samples get extra delays of 240, 192 and 0, so each band
        // ends up 240 late.
        alignDelays[(size_t) b].process (wet, longest - bandDelay);

        // For a mono block only the first band channel is added back.
        for (int c = 0; c < channels; ++c)
            block.addFrom (c, start, wet, c, 0, numSamples);
    }

    // Updated after the loop, because each band's ramp has to start from the old value.
    lastMix = mix;
}

juce::Component* MBandCompressorProcessor::createEffectUI() { return new MBandCompressorUI (*this); }
