#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace gravik::test
{
/** Runs a processor offline: prepares it and feeds it an input signal in blocks of chosen sizes,
    collecting the output as the host would.

    The block-size list is cycled until the input is used up, so {1, 7, 512} exercises odd and
    tiny blocks in one run. A callback may act before each block (set parameters, add MIDI).
*/
class OfflineRunner
{
public:
    OfflineRunner (juce::AudioProcessor& processor, double sampleRate, int maximumBlockSize);

    /** Prepares the processor (again). Called by the constructor. */
    void prepare();

    using BeforeBlock = std::function<void (int startSample, int numSamples, juce::MidiBuffer&)>;

    /** Processes input (its channel count is the processor's total channel count or fewer; missing
        channels are silent) and returns the whole output, same length as input. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, std::vector<int> blockSizes,
                                  BeforeBlock beforeBlock = {});

    /** Processes numSamples of silence. */
    juce::AudioBuffer<float> runSilence (int numSamples, std::vector<int> blockSizes, BeforeBlock beforeBlock = {});

    /** Processes exactly one block of the given buffer in place (no copies): for allocation checks. */
    void processOneBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    int getTotalChannels() const;
    double getSampleRate() const { return sampleRate; }
    int getMaximumBlockSize() const { return maximumBlockSize; }

private:
    juce::AudioProcessor& processor;
    double sampleRate;
    int maximumBlockSize;
};
} // namespace gravik::test
