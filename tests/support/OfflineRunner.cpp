/*
 * Drives a processor as a host would, but without a device or a clock. The constructor prepares
 * it; run then cuts the input into blocks, passes each through one reused buffer and copies the
 * result to the same place in the output. Since run does not prepare again, whatever state the
 * processor holds carries over to the next run.
 */
#include "tests/support/OfflineRunner.h"

namespace gravik::test
{
OfflineRunner::OfflineRunner (juce::AudioProcessor& p, double rate, int maxBlock)
    : processor (p), sampleRate (rate), maximumBlockSize (maxBlock)
{
    prepare();
}

void OfflineRunner::prepare()
{
    // Set first, so that prepareToPlay can already ask the processor for its rate and block size.
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);
}

int OfflineRunner::getTotalChannels() const
{
    // processBlock works in place, so one buffer must hold inputs and outputs alike: 1 in and 2
    // out need 2 channels.
    return juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

juce::AudioBuffer<float> OfflineRunner::run (const juce::AudioBuffer<float>& input, std::vector<int> blockSizes,
                                             BeforeBlock beforeBlock)
{
    jassert (! blockSizes.empty());
    const auto channels = getTotalChannels();
    const auto total = input.getNumSamples();
    const auto outChannels = processor.getTotalNumOutputChannels();

    juce::AudioBuffer<float> output (outChannels, total);
    output.clear();
    juce::AudioBuffer<float> block (channels, maximumBlockSize);
    juce::MidiBuffer midi;

    int position = 0;
    size_t sizeIndex = 0;
    while (position < total)
    {
        // With sizes {1, 7, 512}, a maximum of 256 and 300 samples, the blocks are 1, 7, 256, 1, 7
        // and 28.
        const auto wanted = juce::jlimit (1, maximumBlockSize, blockSizes[sizeIndex++ % blockSizes.size()]);
        const auto n = juce::jmin (wanted, total - position);

        block.setSize (channels, n, false, false, true);
        // The buffer still holds the last block's output, which would otherwise leak into channels
        // the input lacks.
        block.clear();
        for (int ch = 0; ch < juce::jmin (channels, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, position, n);

        midi.clear();
        if (beforeBlock)
            beforeBlock (position, n, midi);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < outChannels; ++ch)
            output.copyFrom (ch, position, block, ch, 0, n);

        position += n;
    }
    return output;
}

juce::AudioBuffer<float> OfflineRunner::runSilence (int numSamples, std::vector<int> blockSizes, BeforeBlock beforeBlock)
{
    juce::AudioBuffer<float> silence (getTotalChannels(), numSamples);
    silence.clear();
    return run (silence, std::move (blockSizes), std::move (beforeBlock));
}

void OfflineRunner::processOneBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processor.processBlock (buffer, midi);
}
} // namespace gravik::test
