/*
 * Proves that a parameter written between two blocks of an offline render is heard in the very
 * next block. For each case two fresh processors from the same factory render the same noise, one
 * left alone and one with a single parameter written before the automated block. The two renders
 * are then compared block by block: identical up to the write, clearly different in the block
 * after it. Rendering happens on a thread that is joined at once, so a processor that left the new
 * value for the message thread to pick up would fail.
 */
#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/GraphicEQProcessor.h"
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <functional>
#include <memory>
#include <thread>

namespace OfflineAutomationTests
{
/** A sound-shaping parameter that a host automates in an offline render. */
struct AutomatedCase
{
    const char* name;
    std::function<std::unique_ptr<InternalPlugin>()> make;
    int parameterIndex;
    float automatedTo; // normalised, as the host writes it
};

// The input must hold at least blockSize * numBlocks = 2048 samples; the write lands just ahead of
// samples 1024 to 1279.
constexpr int blockSize = 256;
constexpr int numBlocks = 8;
constexpr int automatedBlock = 4;

/** Renders the noise through the processor block by block on a thread of its own, the host writing
    the parameter just before the automated block; no message thread runs meanwhile. */
juce::AudioBuffer<float> renderOffline (InternalPlugin& processor, const juce::AudioBuffer<float>& input,
                                        int parameterIndex, float automatedTo)
{
    juce::AudioBuffer<float> output (2, input.getNumSamples());

    // The lambda holds references to this function's locals and arguments, so the join has to come
    // before the return.
    std::thread render (
        [&]
        {
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> block (2, blockSize);
            for (int b = 0; b < numBlocks; ++b)
            {
                // A negative index renders without any write, which is how the reference is made.
                if (b == automatedBlock && parameterIndex >= 0)
                    processor.getParameters()[parameterIndex]->setValue (automatedTo);

                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, input, c, b * blockSize, blockSize);
                midi.clear();
                processor.processBlock (block, midi);
                for (int c = 0; c < 2; ++c)
                    output.copyFrom (c, b * blockSize, block, c, 0, blockSize);
            }
        });
    render.join();
    return output;
}

/** The largest difference between two renders over one block. */
float differenceInBlock (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int blockIndex)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = blockIndex * blockSize; i < (blockIndex + 1) * blockSize; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

class OfflineAutomation : public gravik::test::EffectTest
{
};

TEST_F (OfflineAutomation, SoundShapingValuesChangeTheOutputInTheBlockTheHostAutomatesThem)
{
    const AutomatedCase cases[] = {
        {"dynamic filter Freq", [] { return std::make_unique<DynFilterProcessor>(); }, DynFilterProcessor::freqParam,
         0.8f},
        {"graphic EQ Q", [] { return std::make_unique<GraphicEQProcessor>(); }, GraphicEQProcessor::qParam, 0.95f},
        {"LFO Phase", [] { return std::make_unique<WaveGenProcessor>(); }, WaveGenProcessor::phaseParam, 0.75f},
    };

    const auto input = gravik::test::signals::noise (blockSize * numBlocks, 2, 0.5f, 7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both get the same factory and the same preparation, so the written parameter is the sole
        // difference between them.
        auto reference = c.make();
        auto automated = c.make();
        prepare (*reference, 44100.0, blockSize);
        prepare (*automated, 44100.0, blockSize);

        const auto plain = renderOffline (*reference, input, -1, 0.0f);
        const auto moved = renderOffline (*automated, input, c.parameterIndex, c.automatedTo);

        // Exact zero is demanded because, until the write, both processors do the same work on the
        // same samples.
        for (int b = 0; b < automatedBlock; ++b)
            EXPECT_EQ (differenceInBlock (plain, moved, b), 0.0f) << "block " << b << " comes before the automation";
        EXPECT_GT (differenceInBlock (plain, moved, automatedBlock), 1.0e-3f)
            << "the automated value sounds in its own block";
    }
}

} // namespace OfflineAutomationTests
