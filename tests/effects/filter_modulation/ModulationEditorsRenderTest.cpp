/*
 * Opens the editor of each modulation effect and checks it in two ways, both driven by one table
 * of effects, sizes and factories. The first test compares a text snapshot of the processor from
 * before the editor is created with one from after it has run for a moment. The second plays a
 * beat through the processor while its editor is on screen, then counts the colours in the
 * rendered picture. Each test builds a fresh processor for every row, so no settings carry over
 * between rows or tests.
 */
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/RingModProcessor.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "tests/effects/filter_modulation/ModulationEditorTestSupport.h"

namespace ModulationEditorsRenderTests
{
using namespace gravik::test;

struct Case
{
    // Serves both as the label on failed checks and as the name handed to the renderer.
    const char* picture;
    juce::Rectangle<int> size;
    std::function<std::unique_ptr<InternalPlugin>()> make;
};

const std::vector<Case>& cases()
{
    // Built once, on the first call; both tests then read the same constant list.
    static const std::vector<Case> all{
        {"auto filter editor",
         {500, 312},
         []
         {
             auto p = std::make_unique<AutoFilterProcessor>();
             p->setFilterType (0, 4);
             p->getParam (AutoFilterProcessor::resParam).setValueNotifying (0.7f, true, 0.0);
             return p;
         }},
        {"warpulse editor",
         {400, 250},
         []
         {
             auto p = std::make_unique<WarpulseProcessor>();
             p->getParam (WarpulseProcessor::modeParam).setValueNotifying (1.0f, true, 0.0);
             p->getParam (WarpulseProcessor::thresholdParam).setPlainValue (-30.0f);
             p->getParam (WarpulseProcessor::freqModParam).setPlainValue (60.0f);
             return p;
         }},
        {"envelope follower editor",
         {400, 200},
         []
         {
             auto p = std::make_unique<EnvFollowerProcessor>();
             p->getParam (EnvFollowerProcessor::thresholdParam).setPlainValue (-30.0f);
             return p;
         }},
        {"ring modulator editor",
         {620, 400},
         []
         {
             auto p = std::make_unique<RingModProcessor>();
             p->getParam (RingModProcessor::chorusEnableParam).setPlainValue (1.0f);
             p->getParam (RingModProcessor::filterEnableParam).setPlainValue (1.0f);
             return p;
         }},
        {"tremolo editor",
         {250, 150},
         []
         {
             auto p = std::make_unique<TremoloProcessor>();
             // Picked by position, so reordering the tremolo's parameters would change which one
             // is set here.
             p->getParamAt (1)->setValueNotifying (0.8f, true, 0.0);
             return p;
         }},
        {"flanger editor", {400, 250}, [] { return std::make_unique<FlangerProcessor>(); }},
        {"chorus editor", {250, 150}, [] { return std::make_unique<ChorusProcessor>(); }},
        {"vibrato editor", {250, 150}, [] { return std::make_unique<VibratoProcessor>(); }},
        {"lfo editor", {300, 200}, [] { return std::make_unique<WaveGenProcessor>(); }},
    };
    return all;
}

class ModulationEditorsRenderTest : public ModulationEditorTest
{
};

TEST_F (ModulationEditorsRenderTest, EachEffectOpensItsOwnEditorAtItsSizeWithoutChangingAnything)
{
    for (const auto& c : cases())
    {
        auto processor = c.make();
        settle (*processor);
        // Taken after settling, so changes made while settling belong to the baseline and are not
        // blamed on the editor.
        const auto before = describeProcessor (*processor);

        // Declared after the processor, so it is destroyed first and the editor never outlives the
        // processor it refers to.
        const std::unique_ptr<juce::AudioProcessorEditor> window (processor->createEditor());
        // Stops the whole test, later rows included, because the checks below dereference the
        // window.
        ASSERT_NE (window, nullptr) << c.picture;
        // The cast gives null for any editor that is not JUCE's generic parameter list, so null is
        // the passing result.
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (window.get()), nullptr) << c.picture;
        EXPECT_EQ (window->getLocalBounds(), c.size) << c.picture;
        // Lets the editor's timers and queued callbacks run, so a late write to a parameter also
        // shows up in the comparison.
        pumpMessages (100);
        EXPECT_EQ (describeProcessor (*processor), before) << c.picture;
    }
}

TEST_F (ModulationEditorsRenderTest, EachEditorRendersInItsWindowWhileABeatPlaysThroughItsEffect)
{
    for (const auto& c : cases())
    {
        auto processor = c.make();
        prepare (*processor, rate, blockSize);
        const std::unique_ptr<juce::AudioProcessorEditor> window (processor->createEditor());
        // Two seconds of beat by default: 1.5 s, a pause, then the last 0.5 s, so each row takes
        // over three seconds.
        const auto picture = renderWhilePlaying (*processor, *window, c.picture);
        EXPECT_GT (countColours (picture, 64), 16) << c.picture;
    }
}
} // namespace ModulationEditorsRenderTests
