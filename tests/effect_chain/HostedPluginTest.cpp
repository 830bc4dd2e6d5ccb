#include "tests/effect_chain/HostingTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <thread>

namespace HostedPluginTests
{

using namespace gravik::test;

using HostedPlugin = HostingFixture;

juce::ValueTree throughBinaryStream (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());
}

juce::ValueTree throughXmlText (const juce::ValueTree& tree) { return juce::ValueTree::fromXml (tree.toXmlString()); }

/** Level in dB of the last block against the 0.25 sine that went in. */
double gainOf (const juce::AudioBuffer<float>& block)
{
    return measure::toDecibels (measure::rms (block, 0) / (0.25 / std::sqrt (2.0)));
}

/** Counts the changes a processor reports for one parameter. */
struct ParameterReports : juce::AudioProcessorListener
{
    ParameterReports (juce::AudioProcessor& watched, int index) : processor (watched), parameter (index)
    {
        processor.addListener (this);
    }
    ~ParameterReports() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == parameter)
            ++count;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const int parameter;
    std::atomic<int> count{0};
};

TEST_F (HostedPlugin, EntriesMirrorTheParametersByTheirTexts)
{
    auto& hosted = loadHosted (*chain, 0, testGain);
    auto& effect = chain->getSlot (0)->getEffect();

    // Thirteen of its own and the bypass switch the framework's wrapper adds.
    const auto numHosted = hosted.getParameters().size();
    ASSERT_EQ (numHosted, 14);
    ASSERT_EQ (effect.getNumParams(), numHosted);

    // "-24.0" and "24.0": the entry takes that range, the label as unit and the default.
    auto* gain = effect.getParamAt (0);
    EXPECT_EQ (gain->getName (100), "Gain");
    EXPECT_FLOAT_EQ (gain->getRangeStart(), -24.0f);
    EXPECT_FLOAT_EQ (gain->getRangeEnd(), 24.0f);
    EXPECT_EQ (gain->getLabel(), "dB");
    EXPECT_NEAR (gain->getPlainValue(), 0.0f, 1.0e-4f);

    // Words ("Off"/"On") and falling numbers ("10"/"2") give 0..1 without a unit.
    for (int index : {1, 2})
    {
        auto* entry = effect.getParamAt (index);
        EXPECT_FLOAT_EQ (entry->getRangeStart(), 0.0f) << index;
        EXPECT_FLOAT_EQ (entry->getRangeEnd(), 1.0f) << index;
        EXPECT_TRUE (entry->getLabel().isEmpty()) << index;
        EXPECT_NEAR (entry->getNormalisedValue(), hosted.getParameters()[index]->getValue(), 1.0e-5f) << index;
    }
    EXPECT_EQ (effect.getParamAt (1)->getName (100), "Mode");

    // Parameters past the tenth get entries of their own, numbered from 1 (11 to 14).
    for (int i = PluginEffect::numGeneralParams; i < numHosted; ++i)
        EXPECT_EQ (effect.getParamAt (i)->getParameterID(), "plugEffectParam" + juce::String (i + 1));

    // The slot's proxies and the chain's parameter ids reach the mirrored entries.
    EXPECT_EQ (chain->getSlot (0)->getProxy (0)->getValueObject(), gain->getValueObject());
    EXPECT_EQ (chain->getParamAt (2000 + 13)->getValueObject(), effect.getParamAt (13)->getValueObject());

    // At 0 dB the hosted gain passes the signal; its entry at +6 dB raises it by 6 dB.
    EXPECT_NEAR (gainOf (lastBlockOf (4)), 0.0, 0.05);
    gain->setPlainValue (6.0f);
    pumpMessages (20);
    EXPECT_NEAR (gainOf (lastBlockOf (4)), 6.0, 0.1);
}

TEST_F (HostedPlugin, AnInstrumentGetsNoInputAndItsOutputReplacesTheBlockByMix)
{
    auto& synth = loadHosted (*chain, 0, testSynth);
    EXPECT_EQ (synth.getTotalNumInputChannels(), 0);
    EXPECT_EQ (synth.getTotalNumOutputChannels(), 2);

    // Mix 100 %: only the instrument's 0.5 sine is heard, the 0.25 input is gone.
    const auto full = lastBlockOf (8);
    EXPECT_NEAR (measure::rms (full, 0), 0.5 / std::sqrt (2.0), 0.01);

    // Mix 0 %: only the input.
    chain->getSlot (0)->getEffect().getMixParam().setPlainValue (0.0f);
    const auto [dry, input] = runSine (8);
    for (int i = 0; i < blockSize; i += 37)
        EXPECT_NEAR (dry.getSample (0, i), input.getSample (0, i), 1.0e-5f);
}

TEST_F (HostedPlugin, SixOutputsGrowTheStripButOnlyTheFirstTwoReachTheBlock)
{
    auto& sixOut = loadHosted (*chain, 0, testSixOut);
    EXPECT_EQ (sixOut.getTotalNumOutputChannels(), 6); // it refuses the stereo layout and keeps its own

    const auto [output, input] = runSine (4);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; i += 13)
            ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i), 1.0e-5f) << channel << " " << i;
}

TEST_F (HostedPlugin, AFailedLoadLeavesThePreviousEffectAudibleSynchronisedAndSavedUnderItsName)
{
    auto& builtIn = loadGain (*chain, 0, -6.0f);
    auto* slot = chain->getSlot (0);
    const auto builtInIdentifier = slot->getEffect().getIdentifier();

    const auto broken = knownBroken();
    slot->setDescription (broken, true);
    ASSERT_TRUE (pumpUntil ([this] { return shownErrors.size() == 1; }));
    pumpMessages (20);

    EXPECT_TRUE (shownErrors[0].isNotEmpty()); // the framework's reason, shown to the user
    EXPECT_EQ (slot->getLastLoadError(), shownErrors[0]);
    EXPECT_EQ (slot->getEffect().getProcessor(), &builtIn);
    EXPECT_EQ (slot->getEffect().getIdentifier(), builtInIdentifier);
    EXPECT_NEAR (gainOf (lastBlockOf (4)), -6.0, 0.1);

    // Still bound: the slot's first proxy moves the built-in's gain.
    slot->getProxy (0)->setValueNotifying (builtIn.getGainParam().toNormalised (0.75f), true, 0.0);
    pumpMessages (20);
    EXPECT_NE (builtIn.getGainParam().getPlainValue(), -6.0f);

    // Saved under the built-in's own name, with its own state.
    juce::ValueTree deck ("deck");
    chain->saveChain (deck);
    EXPECT_EQ (deck.getChildWithName ("effectsChain").getChildWithName ("effect0")["pluginName"].toString(),
               builtInIdentifier);

    // The same plug-in can be asked for again (and fails again, visibly).
    slot->setDescription (broken, true);
    EXPECT_TRUE (pumpUntil ([this] { return shownErrors.size() == 2; }));
}

TEST_F (HostedPlugin, APluginOutsideTheKnownListIsNeverLoaded)
{
    loadGain (*chain, 0, -6.0f);
    auto* slot = chain->getSlot (0);

    auto stranger = describeTestPlugin (testGain); // found on disk, but never put in the list
    slot->setDescription (stranger, true);
    pumpMessages (100);

    EXPECT_TRUE (slot->getEffect().isNative());
    EXPECT_TRUE (shownErrors.isEmpty());
}

TEST_F (HostedPlugin, AHostedPluginAndABuiltInComeBackWithTheirSettingsInBothTreeForms)
{
    loadGain (*chain, 0, -6.0f);
    auto& hosted = loadHosted (*chain, 1, testGain);
    auto& effect = chain->getSlot (1)->getEffect();
    effect.getParamAt (0)->setPlainValue (4.5f); // the hosted gain, through its entry
    effect.getParamAt (5)->setValueNotifying (0.25f, true, 0.0);
    effect.getMixParam().setPlainValue (40.0f);
    pumpMessages (20);
    ASSERT_NEAR (hosted.getParameters()[0]->getValue(), (4.5f + 24.0f) / 48.0f, 1.0e-4f);

    juce::ValueTree deck ("deck");
    chain->saveChain (deck);

    for (const auto& stored : {throughBinaryStream (deck), throughXmlText (deck)})
    {
        EffectsHost restored;
        restored.prepare (sampleRate, blockSize);
        ASSERT_TRUE (restored.loadChain (stored));
        ASSERT_TRUE (pumpUntil (
            [&restored] { return restored.getSlot (0)->hasProcessor() && restored.getSlot (1)->hasProcessor(); }));
        pumpMessages (50);

        auto* gain = dynamic_cast<GainProcessor*> (restored.getSlotProcessor (0));
        ASSERT_NE (gain, nullptr);
        EXPECT_NEAR (gain->getGainParam().getPlainValue(), -6.0f, 1.0e-3f);

        auto& restoredEffect = restored.getSlot (1)->getEffect();
        ASSERT_TRUE (restoredEffect.isHosted());
        auto* restoredHosted = restoredEffect.getProcessor();
        EXPECT_NEAR (restoredHosted->getParameters()[0]->getValue(), (4.5f + 24.0f) / 48.0f, 1.0e-4f);
        EXPECT_NEAR (restoredHosted->getParameters()[5]->getValue(), 0.25f, 1.0e-4f);
        EXPECT_NEAR (restoredEffect.getParamAt (0)->getPlainValue(), 4.5f, 1.0e-3f);
        EXPECT_NEAR (restoredEffect.getMixParam().getPlainValue(), 40.0f, 1.0e-3f);
        EXPECT_EQ (restoredEffect.getIdentifier(), effect.getIdentifier());
    }

    // Read back into the chain that still holds the same plug-in (a preset loaded over it): the
    // instance stays and takes the stored settings.
    effect.getParamAt (0)->setPlainValue (-10.0f);
    effect.getMixParam().setPlainValue (100.0f);
    pumpMessages (20);
    ASSERT_TRUE (chain->loadChain (throughBinaryStream (deck)));
    EXPECT_TRUE (pumpUntil (
        [&hosted] { return std::abs (hosted.getParameters()[0]->getValue() - (4.5f + 24.0f) / 48.0f) < 1.0e-4f; }));
    EXPECT_EQ (effect.getProcessor(), &hosted);
    EXPECT_NEAR (effect.getParamAt (0)->getPlainValue(), 4.5f, 1.0e-3f);
    EXPECT_NEAR (effect.getMixParam().getPlainValue(), 40.0f, 1.0e-3f);
}

/** Whether the tree or any tree below holds the property. */
bool holdsProperty (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (tree.hasProperty (name))
        return true;
    for (const auto& child : tree)
        if (holdsProperty (child, name))
            return true;
    return false;
}

TEST_F (HostedPlugin, TheShortFormOfAHostedSlotCarriesItsSwitchAndLeavesThePluginAsItIs)
{
    loadGain (*chain, 0, -6.0f);
    auto& hosted = loadHosted (*chain, 1, testGain);
    auto& effect = chain->getSlot (1)->getEffect();
    effect.getParamAt (0)->setPlainValue (4.5f);
    effect.getEnabledParam().setInverted (true);
    pumpMessages (20);

    juce::ValueTree live ("liveScratch");
    chain->saveSlotsState (live);

    // The live state names no plug-in and carries no state block: those belong to the full form.
    auto node = live.getChildWithName ("plugRef1").getChildWithName ("plugRefNode").getChildWithName ("plugEffectNode");
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getNumProperties(), 0);
    EXPECT_FALSE (holdsProperty (live, "pluginName"));
    EXPECT_FALSE (holdsProperty (live, "state"));

    // Read back into the chain after the switch and the plug-in changed: the switch comes back, the
    // plug-in stays the same instance with its own settings.
    effect.getEnabledParam().setInverted (false);
    effect.getParamAt (0)->setPlainValue (-3.0f);
    pumpMessages (20);
    const auto gainNow = hosted.getParameters()[0]->getValue();

    ASSERT_TRUE (chain->loadSlotsState (throughBinaryStream (live)));
    pumpMessages (50);
    EXPECT_TRUE (effect.getEnabledParam().isInverted());
    EXPECT_FALSE (chain->getSlot (0)->getEffect().getEnabledParam().isInverted());
    EXPECT_EQ (effect.getProcessor(), &hosted);
    EXPECT_FLOAT_EQ (hosted.getParameters()[0]->getValue(), gainNow);
    EXPECT_NEAR (effect.getParamAt (0)->getPlainValue(), -3.0f, 1.0e-3f);
}

TEST_F (HostedPlugin, MidiLearnAndAutomationMoveAHostedParameter)
{
    auto& hosted = loadHosted (*chain, 0, testGain);
    auto* slot = chain->getSlot (0);
    auto* target = hosted.getParameters()[0];

    // A controller learnt on the slot's first proxy.
    slot->getProxy (0)->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 20, 0), {}));
    juce::MidiBuffer midi, context;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    chain->applyMidiLearn (midi, context);
    ASSERT_TRUE (pumpUntil ([target] { return target->getValue() > 0.99f; }));

    // The automator's tick writes the entry the same way.
    slot->getEffect().getParamAt (0)->applyAutomation (0.25f);
    EXPECT_TRUE (pumpUntil ([target] { return std::abs (target->getValue() - 0.25f) < 1.0e-4f; }));
}

TEST_F (HostedPlugin, AChangeInsideThePluginShowsInItsEntryAndIsNotSentBack)
{
    auto& hosted = loadHosted (*chain, 0, testGain);
    auto* mode = chain->getSlot (0)->getEffect().getParamAt (1);
    ASSERT_EQ (mode->getNormalisedValue(), 0.0f);

    ParameterReports reports (hosted, 1);

    // The plug-in reports its "Mode" switched on, from a thread of its own (its audio thread, say):
    // storing the report into the entry allocates nothing there.
    std::size_t allocations = 0;
    std::thread pluginThread (
        [&hosted, &allocations]
        {
            ScopedAllocationCounter counter;
            hosted.getParameters()[1]->setValueNotifyingHost (1.0f);
            allocations = counter.count();
        });
    pluginThread.join();
    EXPECT_EQ (allocations, 0u);

    ASSERT_TRUE (pumpUntil ([mode] { return mode->getNormalisedValue() == 1.0f; }));
    pumpMessages (200);
    EXPECT_EQ (reports.count.load(), 1);
    EXPECT_EQ (hosted.getParameters()[1]->getValue(), 1.0f);
}

// A hosted effect and a hosted instrument between two built-ins: the chain, the slots, the
// framework's host side and the plug-ins allocate nothing from the first block after the loads, nor
// after the chain is prepared again for a new device set-up.
TEST_F (HostedPlugin, ProcessingAllocatesNothingFromTheFirstBlock)
{
    loadGain (*chain, 0, -3.0f);
    loadHosted (*chain, 1, testGain);
    loadHosted (*chain, 2, testSynth);
    loadGain (*chain, 3, -3.0f);

    auto input = signals::sine (1000.0, sampleRate, blockSize, 2, 0.25f);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi, context;
    midi.ensureSize (1024);
    context.ensureSize (1024);

    std::vector<std::size_t> allocations;
    allocations.reserve (64);
    for (int round = 0; round < 64; ++round)
    {
        if (round == 32)
            chain->prepare (48000.0, 2 * blockSize); // the device changed its set-up

        block.makeCopyOf (input, true);
        midi.clear();
        context.clear();
        if (round % 3 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, round % 128), 0);
        if (round % 5 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 1);

        ScopedAllocationCounter counter;
        chain->applyMidiLearn (midi, context);
        chain->process (block, midi);
        allocations.push_back (counter.count());
    }

    EXPECT_EQ (allocations, std::vector<std::size_t> (64, 0u));
    EXPECT_GT (measure::rms (block, 0), 0.01); // the chain did run the instrument
}

TEST_F (HostedPlugin, AnInstanceIsNeverPreparedAtZeroHertz)
{
    // Nothing has prepared anything: the shared rate reads 0 and the chain was never prepared.
    ProcessorServices::getShared()->setSampleRateAndBlockSize (0.0, 0);
    EffectsHost unprepared;
    auto& hosted = loadHosted (unprepared, 0, testGain);
    EXPECT_EQ (hosted.getSampleRate(), 44100.0);
    EXPECT_GT (hosted.getBlockSize(), 0);
}

} // namespace HostedPluginTests
