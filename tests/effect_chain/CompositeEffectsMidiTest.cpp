#include "effect_chain/InternalPluginFactory.h"
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "parameters/MidiMapping.h"
#include "parameters/MidiParam.h"
#include "plugin_base/ProcessorServices.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SignalGenerators.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <functional>

using namespace gravik::test;

namespace CompositeEffectsMidiTests
{
/** A composite effect and the parameter of one of its later inner processors: the last to run in a
    piece, after the stages that run before it have had their own MIDI. */
struct Case
{
    const char* name;
    int typeId;
    std::function<MidiParam&(InternalPlugin&)> innerParameter;
};

MidiParam& thresholdOf (CompressorProcessor& compressor)
{
    return compressor.getParam (CompressorProcessor::thresholdParam);
}
} // namespace CompositeEffectsMidiTests

TEST (CompositeEffectsMidi, EveryInnerProcessorHearsTheEventsOfItsPieceOfALongBlock)
{
    using namespace CompositeEffectsMidiTests;
    TempDataRoot dataRoot;
    const Case cases[]{
        {"Limiter", LimiterProcessor::limiterTypeId,
         [] (InternalPlugin& e) -> MidiParam&
         { return thresholdOf (dynamic_cast<LimiterProcessor&> (e).getExpStage()); }},
        {"Overdrive", OverdriveProcessor::overdriveTypeId,
         [] (InternalPlugin& e) -> MidiParam&
         { return thresholdOf (dynamic_cast<OverdriveProcessor&> (e).getCompressor()); }},
        {"Warpulse", WarpulseProcessor::warpulseTypeId,
         [] (InternalPlugin& e) -> MidiParam&
         { return dynamic_cast<WarpulseProcessor&> (e).getFilter().getParam (AutoFilterProcessor::lfoPhaseParam); }},
        {"Cavernix", CavernixProcessor::cavernixTypeId,
         [] (InternalPlugin& e) -> MidiParam&
         { return thresholdOf (dynamic_cast<CavernixProcessor&> (e).getCompressor()); }},
        {"BitCrusher", BitCrusherProcessor::bitCrusherTypeId,
         [] (InternalPlugin& e) -> MidiParam&
         { return dynamic_cast<BitCrusherProcessor&> (e).getFilter().getParam (AutoFilterProcessor::lfoPhaseParam); }},
    };

    // As once a main processor has been prepared: the shared rate is known.
    auto shared = ProcessorServices::getShared();
    shared->setSampleRateAndBlockSize (44100.0, 512);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto effect = createInternalPlugin (c.typeId);
        ASSERT_NE (effect, nullptr);
        effect->getEnabledParam().setPlainValue (1.0f); // some start switched off
        effect->setPlayHead (&shared->getPlayHead());
        effect->prepareToPlay (44100.0, 512);

        // A controller learnt on the inner parameter only, sent in the sixth piece of a 4096-sample
        // block.
        auto& inner = c.innerParameter (*effect);
        inner.setValueNotifying (0.25f, false, 0.0);
        inner.addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 20, 0), {}));
        pumpMessages (10);

        auto block = signals::noise (4096, 2, 0.1f, 3);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 3000);
        effect->processBlock (block, midi);

        EXPECT_NEAR (inner.getValue(), 1.0f, 1.0e-3f);
        effect.reset();
        pumpMessages (10);
    }

    shared->setSampleRateAndBlockSize (0.0, 512);
}
