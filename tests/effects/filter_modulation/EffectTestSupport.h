#pragma once

#include "plugin_base/InternalPlugin.h"
#include "plugin_base/ProcessorServices.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SignalGenerators.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace gravik::test
{
/** A host play head whose position the test sets. */
struct HostPosition : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** Throw-away data folders, and the shared play head held still (transport stopped, 120 bpm, 4/4, at
    the start) unless a test moves it. */
class EffectTest : public ::testing::Test
{
protected:
    void SetUp() override { setTransport (false); }

    CustomPlayHead& sharedPlayHead() { return shared->getPlayHead(); }

    /** Sets the shared play head's transport, tempo, position and time signature. */
    void setTransport (bool playing, double bpm = 120.0, double ppq = 0.0, int numerator = 4)
    {
        HostPosition host;
        host.info.setIsPlaying (playing);
        host.info.setBpm (bpm);
        host.info.setPpqPosition (ppq);
        host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, 4});
        sharedPlayHead().updateFrom (&host);
    }

    /** Gives the processor the shared play head and prepares it. */
    void prepare (InternalPlugin& processor, double sampleRate = 44100.0, int maximumBlockSize = 512)
    {
        processor.setPlayHead (&sharedPlayHead());
        processor.prepareToPlay (sampleRate, maximumBlockSize);
    }

    /** Runs the input through the processor's frame in blocks of the sizes given (cycled), without
        preparing it again, and returns the output. */
    static juce::AudioBuffer<float> run (InternalPlugin& processor, const juce::AudioBuffer<float>& input,
                                         std::vector<int> blockSizes = {512})
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
        juce::MidiBuffer midi;
        size_t next = 0;

        for (int position = 0; position < input.getNumSamples();)
        {
            const auto n = juce::jmin (blockSizes[next++ % blockSizes.size()], input.getNumSamples() - position);
            juce::AudioBuffer<float> block (input.getNumChannels(), n);
            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                block.copyFrom (channel, 0, input, channel, position, n);

            midi.clear();
            processor.processBlock (block, midi);

            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                output.copyFrom (channel, position, block, channel, 0, n);
            position += n;
        }

        return output;
    }

    /** Waits for the processor's (and the message thread's) pending work: posted parameter
        notifications and a state being applied. */
    static void settle (InternalPlugin& processor)
    {
        pumpMessages (40);
        EXPECT_TRUE (pumpUntil ([&processor] { return !processor.isBusy(); }));
        pumpMessages (40);
    }

    TempDataRoot dataRoot;
    std::shared_ptr<ProcessorServices> shared = ProcessorServices::getShared();
};

/** Click measures: the largest sample-to-sample step and the energy of the second difference (what
    a click adds above a smooth signal) of one channel over [from, to); to < 0 means the end. */
inline double largestStep (const juce::AudioBuffer<float>& buffer, int channel, int from, int to = -1)
{
    to = to < 0 ? buffer.getNumSamples() : to;
    double largest = 0.0;
    for (int i = juce::jmax (1, from); i < to; ++i)
        largest =
            juce::jmax (largest, (double) std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return largest;
}

inline double highFrequencyEnergy (const juce::AudioBuffer<float>& buffer, int channel, int from, int to = -1)
{
    to = to < 0 ? buffer.getNumSamples() : to;
    double energy = 0.0;
    for (int i = juce::jmax (2, from); i < to; ++i)
    {
        const auto d2 = (double) buffer.getSample (channel, i) - 2.0 * buffer.getSample (channel, i - 1)
                        + buffer.getSample (channel, i - 2);
        energy += d2 * d2;
    }
    return energy;
}
} // namespace gravik::test
