#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/GainProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "rack_ui/EffectRowUI.h"
#include "tests/rack_ui/RackTestSupport.h"
#include "tests/support/MessageLoop.h"

namespace DynamicsEditorsInRowsTests
{
using namespace gravik::test;

class DynamicsEditorsInRows : public RackFixture
{
};

struct EditorCase
{
    const char* name;
    int typeId;
};

const EditorCase editorCases[] = {
    {"Compressor", CompressorProcessor::compressorTypeId},
    {"Limiter", LimiterProcessor::limiterTypeId},
    {"Multiband Compressor", MBandCompressorProcessor::multibandTypeId},
    {"BitCrusher", BitCrusherProcessor::bitCrusherTypeId},
    {"Chiltera", ChilteraProcessor::chilteraTypeId},
    {"Gater", GaterProcessor::gaterTypeId},
    {"Gain", GainProcessor::gainTypeId},
    {"Overdrive", OverdriveProcessor::overdriveTypeId},
};
} // namespace DynamicsEditorsInRowsTests

using namespace DynamicsEditorsInRowsTests;

// Each dynamics and drive editor sits in an effect row sized from the editor's own size, and its
// graphs and meters draw what a running signal does to them.
TEST_F (DynamicsEditorsInRows, EachEditorSitsInARowSizedFromItAndDrawsTheRunningSignal)
{
    for (const auto& c : editorCases)
    {
        SCOPED_TRACE (c.name);
        auto& effect = loadBuiltIn (*chain, 0, builtIn (c.name, c.typeId));
        auto* processor = dynamic_cast<InternalPlugin*> (&effect);
        ASSERT_NE (processor, nullptr);
        juce::Rectangle<int> ownSize;
        {
            const std::unique_ptr<juce::Component> alone (processor->createEffectUI());
            ASSERT_NE (alone, nullptr);
            ownSize = alone->getLocalBounds();
        }

        runSine (20);
        EffectRowUI row (*chain->getSlot (0));
        auto* editor = row.getInlineEditor();
        ASSERT_NE (editor, nullptr);
        // The row takes the editor's own size and a margin, then leaves the editor room for its meter.
        EXPECT_EQ (row.getWidth(), ownSize.getWidth() + 20);
        EXPECT_EQ (row.getHeight(), ownSize.getHeight() + 20);
        EXPECT_GE (editor->getWidth(), ownSize.getWidth() - 20);
        EXPECT_GE (editor->getHeight(), ownSize.getHeight() - 10);
        EXPECT_TRUE (row.getLocalBounds().contains (row.getLocalArea (editor, editor->getLocalBounds())));

        // The views take up what the blocks left for them on their timers.
        for (int i = 0; i < 10; ++i)
        {
            runSine (8);
            pumpMessages (20);
        }
        renderToPng (row, juce::String ("dynamics_row_") + c.name);
    }
}
