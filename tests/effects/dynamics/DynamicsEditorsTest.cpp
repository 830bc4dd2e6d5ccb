/*
 * Opens the editor of eight dynamics effects and checks two things for each: that the view has the
 * expected bounds, and that opening and closing it leaves the effect as it was. One table pairs
 * each processor with its editor class, name and size, and both tests loop over it, so a new row
 * is covered by both. The second test compares text snapshots of parameters and state taken
 * before, during and after the editor's life.
 */
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/BitCrusherUI.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/ChilteraProcessorUI.h"
#include "effects/dynamics/CompressorUI.h"
#include "effects/dynamics/GainProcessor.h"
#include "effects/dynamics/GainUI.h"
#include "effects/dynamics/GaterMachineUI.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/LimiterUI.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/MBandCompressorUI.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "effects/dynamics/OverdriveUI.h"
#include "tests/effects/filter_modulation/EditorTestSupport.h"

namespace DynamicsEditorsTests
{
using namespace gravik::test;

std::vector<EffectKind> allKinds()
{
    return {kind<CompressorProcessor, CompressorUI> ("Compressor", 600, 500),
            kind<LimiterProcessor, LimiterUI> ("Limiter", 650, 350),
            kind<MBandCompressorProcessor, MBandCompressorUI> ("Multiband Compressor", 400, 200),
            kind<OverdriveProcessor, OverdriveUI> ("Overdrive 5", 700, 220),
            kind<BitCrusherProcessor, BitCrusherUI> ("BitCrusher", 450, 250),
            kind<ChilteraProcessor, ChilteraProcessorUI> ("Chiltera", 670, 280),
            kind<GaterProcessor, GaterMachineUI> ("Chance Gate", 250, 200),
            kind<GainProcessor, GainUI> ("Gain", 150, 150)};
}

/** The parameters, the strip's volume and the stored state: all that opening an editor must leave. */
juce::String everythingStored (InternalPlugin& processor)
{
    return describeParameters (processor).joinIntoString ("\n") + "\n"
           + processor.createStateTree (false).toXmlString();
}

class DynamicsEditorsTest : public EditorTest
{
};

TEST_F (DynamicsEditorsTest, EachEffectOpensItsOwnEditorAtItsSize)
{
    // The table is a temporary that lives until the loop ends, so capturing k by reference holds
    // for the whole call.
    for (const auto& k : allKinds())
        expectOwnEditorAtItsSize (
            k, [&k] (juce::Component& view)
            { EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, k.width, k.height)) << k.name; });
}

TEST_F (DynamicsEditorsTest, OpeningAndClosingAnEditorChangesNothingInTheEffect)
{
    for (const auto& k : allKinds())
    {
        auto processor = k.make();
        prepare (*processor, rate, blockSize);
        run (*processor, clubBeat (rate, 0.5));
        settle (*processor);
        // Taken after audio has run and settled, so that a value still changing from the
        // processing is not blamed on the editor.
        const auto before = everythingStored (*processor);

        {
            // The inner scope ends the editor's life before the last comparison. The messages
            // pumped inside and after it let deferred callbacks run, so that a late write shows up
            // too.
            const std::unique_ptr<juce::Component> editor (processor->createEffectUI());
            ASSERT_NE (editor, nullptr) << k.name;
            renderToPng (*editor, juce::String ("opened ") + k.name);
            pumpMessages (60);
            EXPECT_EQ (everythingStored (*processor), before) << k.name << ": opening changed the effect";
        }

        pumpMessages (60);
        EXPECT_EQ (everythingStored (*processor), before) << k.name << ": closing changed the effect";
    }
}

} // namespace DynamicsEditorsTests
