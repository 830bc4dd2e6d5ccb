/*
 * Drives an effect chain with whole audio blocks and checks its mixing, fades, MIDI merging,
 * parameter ids, slot handling and live mode. A typical test puts a gain or a probe into a slot,
 * runs some blocks so that ramps settle, then compares output with input. Effects requested by
 * description arrive later, through the message loop, so those tests pump messages before they
 * look at the slot. Two tests add a second thread to overlap a running block or a save with a
 * change made from the test thread.
 */
#include "tests/effect_chain/ChainTestSupport.h"

#include "core/StoppableMessageLock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <thread>

namespace EffectsHostTests
{

using namespace gravik::test;

/** Output over input, sample by sample, where the input is not near a zero crossing. */
std::vector<double> gainsPerSample (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                                    int channel)
{
    // Samples at or below 0.05 are skipped because dividing by them would magnify rounding errors.
    // The result can therefore be shorter than the block, and for a silent channel it is empty, so
    // a loop over it would check nothing.
    std::vector<double> gains;
    for (int i = 0; i < input.getNumSamples(); ++i)
        if (std::abs (input.getSample (channel, i)) > 0.05f)
            gains.push_back (output.getSample (channel, i) / input.getSample (channel, i));
    return gains;
}

using EffectsHostTest = ChainFixture;

TEST_F (EffectsHostTest, GainAtSixDecibelsFollowsChainAndSlotMix)
{
    // Both mixes are percentages, while expected is a linear amplitude ratio.
    struct Case
    {
        float chainMix;
        float slotMix;
        double expected;
    };

    const double wet = std::pow (10.0, 6.0 / 20.0); // 1.995

    // A mix blends the dry signal at gain 1 with the wet one: half of the chain gives 0.5 * (1 +
    // 1.995) = 1.498, and 40 % of the slot gives 0.6 + 0.4 * 1.995 = 1.398. With either mix at 0
    // the gain is exactly 1.
    for (const auto& c : {Case{100.0f, 100.0f, wet}, Case{0.0f, 100.0f, 1.0}, Case{100.0f, 0.0f, 1.0},
                          Case{50.0f, 100.0f, 0.5 * (1.0 + wet)}, Case{100.0f, 40.0f, 0.6 + 0.4 * wet}})
    {
        SCOPED_TRACE (juce::String (c.chainMix) + " % chain, " + juce::String (c.slotMix) + " % slot");
        // A new chain per case keeps ramps and slots of the previous case out of the measurement.
        chain = std::make_unique<EffectsHost>();
        chain->prepare (sampleRate, blockSize);
        loadGain (*chain, 0, 6.0f, c.slotMix);
        chain->getMixParam().setPlainValue (c.chainMix);

        // Several blocks are run so that the gain and mix ramps are over; a ramp still under way
        // would miss the 1.0e-4 tolerance.
        const auto [output, input] = runSine (8);
        for (int channel = 0; channel < 2; ++channel)
            for (auto gain : gainsPerSample (output, input, channel))
                ASSERT_NEAR (gain, c.expected, 1.0e-4);
    }
}

TEST_F (EffectsHostTest, DisablingFadesToDryWithinOneBlockThenPassesInputUntouched)
{
    loadGain (*chain, 0, 6.0f);
    // Brings the chain to its full wet gain, which is where the fade checked below has to start.
    runSine (6);

    chain->getEnableParam().setPlainValue (0.0f);

    const auto input = signals::sine (440.0, sampleRate, blockSize, 2, 0.5f);
    // The chain works in place, so the block is a copy and the input stays available for
    // comparison.
    auto fading = input;
    juce::MidiBuffer midi;
    chain->process (fading, midi);

    // The fade starts from the full wet gain and lands on the dry signal at the block's end.
    const double wet = std::pow (10.0, 6.0 / 20.0);
    // Ten samples into the fade the gain may have moved by no more than 0.05 from 1.995; a hard
    // switch to dry would read 1.0 here.
    EXPECT_NEAR (fading.getSample (0, 10) / input.getSample (0, 10), wet, 0.05);
    EXPECT_NEAR (fading.getSample (0, blockSize - 1), input.getSample (0, blockSize - 1), 0.01);

    auto bypassed = signals::noise (blockSize, 2, 0.7f, 3);
    const auto original = bypassed;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 17);
    chain->process (bypassed, midi);

    // Comparing bytes demands bit-identical samples, so even a rounding error from multiplying by
    // a gain near 1 would fail.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (0, std::memcmp (bypassed.getReadPointer (channel), original.getReadPointer (channel),
                                   sizeof (float) * (size_t) blockSize));
    // A disabled chain leaves the MIDI buffer alone, whereas an enabled chain without effects
    // empties it, as the next test shows.
    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST_F (EffectsHostTest, ChainWithoutEffectsPassesDryAndEmptiesMidi)
{
    auto block = signals::sine (440.0, sampleRate, blockSize, 2, 0.5f);
    const auto original = block;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 3);

    chain->process (block, midi);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_FLOAT_EQ (block.getSample (1, i), original.getSample (1, i));
    // The audio falls back to dry when no slot holds an effect, but the MIDI does not: the note
    // put in at sample 3 must be gone.
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (EffectsHostTest, MergedMidiIsTimeOrderedAndEachSlotHearsOnlyTheInput)
{
    // The slots take ownership below; the raw pointers are kept only to read what the probes
    // heard, which works as long as the slots hold them.
    auto* first = new MidiProbe (300, 70);
    auto* second = new MidiProbe (100, 71);
    chain->getSlot (0)->getEffect().setBuiltInProcessor (std::unique_ptr<InternalPlugin> (first));
    chain->getSlot (1)->getEffect().setBuiltInProcessor (std::unique_ptr<InternalPlugin> (second));

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    // The later event is added first. MidiBuffer keeps its events sorted by sample position, so
    // the probes must hear 5 before 200.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 200);
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 5);

    chain->process (block, midi);

    // Slots are fed in parallel: if the second one were given the output of the first, it would
    // hear a third note, 70.
    const std::vector<MidiProbe::Heard> input{{5, 61}, {200, 60}};
    EXPECT_EQ (first->heard, input);
    EXPECT_EQ (second->heard, input);

    // Both slots pass the input on and add their own note.
    std::vector<int> positions, notes;
    for (const auto event : midi)
    {
        positions.push_back (event.samplePosition);
        notes.push_back (event.getMessage().getNoteNumber());
    }

    // Both slots return events at 5 and 200, so joining their outputs end to end would give 5,
    // 200, 5, 200 and fail here.
    EXPECT_TRUE (std::is_sorted (positions.begin(), positions.end()));
    // Only the set of notes counts from here on, so the order of simultaneous events does not
    // matter. Two slots with two input notes and one of their own make six.
    std::sort (notes.begin(), notes.end());
    EXPECT_EQ (notes, (std::vector<int>{60, 60, 61, 61, 70, 71}));
}

TEST_F (EffectsHostTest, APlayHeadSetWhileABlockRunsReachesTheEffectAtTheNextBlock)
{
    // A built-in that holds its block until the test lets it go.
    struct HeldProbe : public MidiProbe
    {
        HeldProbe() : MidiProbe (0, 60) {}
        void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override
        {
            // The first event tells the test that the block has begun, the second lets it
            // continue. The wait is limited to 5000 ms so that a failing test ends instead of
            // hanging.
            entered.signal();
            release.wait (5000);
            MidiProbe::process (block, midi);
        }
        // These events reset themselves when a wait succeeds, so each signal lets exactly one
        // block through, and a signal given before the wait is kept.
        juce::WaitableEvent entered, release;
    };

    struct StillPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    auto* probe = new HeldProbe();
    auto& effect = chain->getSlot (0)->getEffect();
    effect.setBuiltInProcessor (std::unique_ptr<InternalPlugin> (probe));
    // The effect already has a play head at this point, so the final comparison proves a
    // replacement and not a first assignment.
    ASSERT_NE (probe->getPlayHead(), nullptr);

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    std::thread audio ([&] { effect.process (block, midi); });
    ASSERT_TRUE (probe->entered.wait (5000));

    StillPlayHead replacement;
    // The block is still held inside process here, so the effect is in use on the audio thread
    // while the test thread asks for the new play head.
    effect.setPlayHead (&replacement);
    probe->release.signal();
    audio.join();

    // Signalled in advance because the first block used up the earlier signal and this call runs
    // on the test thread; without it the probe would sit out its full timeout.
    probe->release.signal();
    effect.process (block, midi);
    EXPECT_EQ (probe->getPlayHead(), &replacement) << "the update made during the block was not lost";
}

TEST_F (EffectsHostTest, ChainParameterIdsResolveToSlotEffectParameters)
{
    auto& gain = loadGain (*chain, 1, -3.0f);
    auto* gainValue = gain.getGainParam().getValueObject();

    // An id is 2000 + 50 * slot + parameter index, so 2050 is entry 0 of slot 1 and 2053 is its
    // entry 3.
    EXPECT_EQ (chain->getParamAt (2000 + 50 * 1 + 0)->getValueObject(), gainValue);
    EXPECT_EQ (chain->getParamAt (2000 + 50 * 1 + 3), chain->getSlot (1)->getEffect().getParamAt (3));
    EXPECT_EQ (chain->getParamName (2050), "Gain");
    EXPECT_EQ (chain->getParamName (2000), "hmmm"); // slot 0 holds nothing

    // The ids lie just outside what resolves: 1999 is below the base, 2100 would be entry 0 of
    // slot 2, and 2099 is entry 49 of slot 1, beyond what the gain offers.
    for (const int id : {1999, 2000 + 50 * 2, 2000 + 50 + 49, -1})
    {
        EXPECT_EQ (chain->getParamAt (id), nullptr) << id;
        EXPECT_EQ (chain->getParamName (id), "hmmm") << id;
    }

    // A proxy of the slot drives the same value.
    chain->getSlot (1)->getProxy (0)->setPlainValue (-12.0f);
    EXPECT_FLOAT_EQ (gain.getGainParam().getPlainValue(), -12.0f);
}

TEST_F (EffectsHostTest, SlotsAreNumberedNamedAndAddedAsTheRulesSay)
{
    EXPECT_EQ (chain->getName(), "Effect Host 1");
    // Numbers are not handed out again: the temporary host that took 2 is already destroyed when
    // the next one gets 3.
    EXPECT_EQ (EffectsHost().getName(), "Effect Host 2");
    EXPECT_EQ (EffectsHost().getName(), "Effect Host 3");

    chain->setOwnerName ("Sampler 2");
    // Asking for index 5 creates the missing slots up to it, which makes six. A slot takes the
    // owner label when it is created, so setOwnerName affects only slots made afterwards.
    auto* sixth = chain->getSlot (5);
    EXPECT_EQ (sixth, chain->getExistingSlot (5));
    EXPECT_EQ (chain->getNumSlots(), 6);
    EXPECT_EQ (chain->getExistingSlot (0)->getOwnerName(), ""); // the label the chain had then
    EXPECT_EQ (chain->getExistingSlot (5)->getOwnerName(), "Sampler 2");

    auto* third = chain->getExistingSlot (2);
    // The displayed slot number counts from 1 and the proxy number from 0, so index 2 with proxy 3
    // reads 3.3.
    EXPECT_EQ (third->getProxy (3)->getName (100), "Param 3.3");
    EXPECT_EQ (third->getProxy (3)->getIdentifier().toString(), "FX33");

    // Unlike setOwnerName, setName relabels the slots that already exist.
    chain->setName ("Deck A");
    for (int i = 0; i < chain->getNumSlots(); ++i)
        EXPECT_EQ (chain->getExistingSlot (i)->getOwnerName(), "Deck A");

    // Swapping moves slots, not their numbers or proxy names.
    chain->swapSlots (0, 2);
    EXPECT_EQ (chain->getExistingSlot (0), third);
    EXPECT_EQ (chain->getExistingSlot (0)->getProxy (3)->getName (100), "Param 3.3");
    chain->swapSlots (0, 9); // out of range: nothing
    EXPECT_EQ (chain->getExistingSlot (0), third);
}

TEST_F (EffectsHostTest, FirstEmptySlotSkipsOccupiedAndWaitingSlotsAndGrowsTheChain)
{
    // The call both picks a slot and requests the effect for it. A slot with a pending request
    // counts as taken, otherwise two quick calls would return the same one.
    auto* first = chain->getFirstEmptySlot (gainDescription());
    auto* second = chain->getFirstEmptySlot (gainDescription()); // the first still waits for its gain
    EXPECT_NE (first, second);
    EXPECT_EQ (chain->getNumSlots(), 2);

    ASSERT_TRUE (pumpUntil ([&] { return first->hasProcessor() && second->hasProcessor(); }));
    EXPECT_FLOAT_EQ (first->getEffect().getEnabledParam().getPlainValue(), 1.0f);
}

TEST_F (EffectsHostTest, RequestingTheHeldTypeKeepsItsProcessor)
{
    // Loaded without enabling, as a dropped effect is: the slot keeps its (empty) stored tree.
    auto* slot = chain->getFirstEmptySlot (gainDescription());
    ASSERT_TRUE (pumpUntil ([slot] { return slot->hasProcessor(); }));
    auto* held = chain->getSlotProcessor (0);
    // The gain and the mix are moved to 2 dB and 40 %, so a processor that was rebuilt or reset
    // would show in the values even if it landed at the same address.
    dynamic_cast<GainProcessor*> (held)->getGainParam().setPlainValue (2.0f);
    slot->getEffect().getMixParam().setPlainValue (40.0f);

    slot->setDescription (gainDescription(), false);
    // Pumping gives an exchange that might have been queued the chance to run; only then does an
    // unchanged pointer mean that none was made.
    pumpMessages (50);
    EXPECT_EQ (chain->getSlotProcessor (0), held);
    EXPECT_FLOAT_EQ (dynamic_cast<GainProcessor*> (held)->getGainParam().getPlainValue(), 2.0f);
    EXPECT_FLOAT_EQ (slot->getEffect().getMixParam().getPlainValue(), 40.0f);
}

TEST_F (EffectsHostTest, EmptyingGivesPlainProxiesAndFailedLoadsKeepTheEffectInStep)
{
    auto& gain = loadGain (*chain, 0, 4.0f);
    auto* slot = chain->getSlot (0);
    const auto identifier = slot->getEffect().getIdentifier();
    ASSERT_TRUE (identifier.isNotEmpty());

    // A type id the factory does not know, and a plug-in of another maker, leave the gain in place.
    auto hosted = gainDescription();
    hosted.category = "Effect";
    hosted.pluginFormatName = "VST3";
    hosted.uniqueId = 1234;

    for (const auto& request : {unknownBuiltInDescription(), hosted})
    {
        slot->setDescription (request, true);
        pumpMessages (50);

        EXPECT_EQ (chain->getSlotProcessor (0), &gain);
        // A failed load must also roll the request back to the gain's id; a slot still asking for
        // the failed type would disagree with the effect it holds.
        EXPECT_EQ (slot->getRequestedDescription().uniqueId, GainProcessor::gainTypeId);
        EXPECT_EQ (slot->getEffect().getIdentifier(), identifier);
        EXPECT_EQ (slot->getProxy (0)->getValueObject(), gain.getGainParam().getValueObject());
    }

    // Emptying is only requested here. The processor stays until the message loop has run the
    // exchange, and isClearing is true in between.
    slot->emptySlot();
    EXPECT_TRUE (slot->isClearing());
    ASSERT_TRUE (pumpUntil ([slot] { return !slot->hasProcessor(); }));
    EXPECT_FALSE (slot->isClearing());
    EXPECT_TRUE (slot->getEffect().getIdentifier().isEmpty());

    // Each proxy must drop what it took from its parameter: the gain's -100 to 24 range and dB
    // label give way to 0 to 1 without a label.
    for (int i = 0; i < PluginReferencer::numProxies; ++i)
    {
        auto* proxy = slot->getProxy (i);
        EXPECT_EQ (proxy->getName (100), "p." + juce::String (i));
        EXPECT_FLOAT_EQ (proxy->getRangeStart(), 0.0f);
        EXPECT_FLOAT_EQ (proxy->getRangeEnd(), 1.0f);
        EXPECT_TRUE (proxy->getLabel().isEmpty());
    }
}

TEST_F (EffectsHostTest, SlotMixFadesToDryWhenDisabledWhileTheEffectKeepsRunning)
{
    auto& gain = loadGain (*chain, 0, 6.0f);
    // The effect first runs at its full 6 dB, so the dry result below can only come from the fade.
    runSine (6);

    chain->getSlot (0)->getEffect().getEnabledParam().setPlainValue (0.0f);
    const auto [output, input] = runSine (3); // the 1000-sample ramp ends within the second block
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_FLOAT_EQ (output.getSample (channel, i), input.getSample (channel, i));

    // The gain itself still runs: its meters see the processed signal.
    EXPECT_GT (gain.getAudioNode().getOutputMeters().getRms (0), 0.0f);
}

TEST_F (EffectsHostTest, ProcessAllocatesNothingOnceWarm)
{
    for (int i = 0; i < 12; ++i)
        loadGain (*chain, i, -1.0f);

    // A learning proxy makes applyMidiLearn do real work with the controller event sent below, so
    // that path is covered by the count as well.
    chain->getSlot (3)->getProxy (0)->startLearning();
    // The first blocks may still allocate; they run before counting starts.
    runSine (4);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi, context;
    // Space is reserved up front so that adding events in the measured section does not grow the
    // buffers.
    midi.ensureSize (1024);
    context.ensureSize (1024);

    for (int round = 0; round < 3; ++round)
    {
        block.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 10);

        // Counting starts after the buffers have been refilled, so only the two chain calls are
        // measured.
        ScopedAllocationCounter counter;
        chain->applyMidiLearn (midi, context);
        chain->process (block, midi);
        EXPECT_EQ (counter.count(), 0u) << "round " << round;
    }
}

TEST_F (EffectsHostTest, LiveModeSoundsOnlyWhileAControlIsHeld)
{
    auto& gain = loadGain (*chain, 0, 6.0f);
    auto& effect = chain->getSlot (0)->getEffect();
    effect.getLiveParam().setPlainValue (1.0f);
    pumpMessages (30);

    auto* gainValue = gain.getGainParam().getValueObject();
    auto* enabledValue = effect.getEnabledParam().getValueObject();

    // One block is run per step: the two hold flags and the starting state go in, and expected is
    // the enable switch after that block.
    struct Step
    {
        bool holdGain;
        bool holdEnabled;
        bool enabledBefore;
        bool expected;
    };

    // Holding "enabled" itself leaves it where the user put it.
    for (const auto& step :
         {Step{false, false, true, false}, Step{true, false, false, true}, Step{false, false, true, false},
          Step{false, true, true, true}, Step{false, true, false, false}})
    {
        effect.getEnabledParam().setPlainValue (step.enabledBefore ? 1.0f : 0.0f);
        gainValue->setGestureActive (step.holdGain);
        enabledValue->setGestureActive (step.holdEnabled);
        // The held state is evaluated while a block is processed, so one block is enough to move
        // the switch.
        runSine (1);
        EXPECT_EQ (effect.getEnabledParam().getPlainValue() != 0.0f, step.expected)
            << step.holdGain << step.holdEnabled << step.enabledBefore;
    }

    // Leaving live mode switches a released effect back on.
    enabledValue->setGestureActive (false);
    effect.getEnabledParam().setPlainValue (0.0f);
    effect.getLiveParam().setPlainValue (0.0f);
    pumpMessages (30);
    EXPECT_FLOAT_EQ (effect.getEnabledParam().getPlainValue(), 1.0f);
}

TEST_F (EffectsHostTest, MenuPickLoadsTheKnownEffectAtThatIndex)
{
    auto& knownList = ProcessorServices::getShared()->getKnownPluginList();
    KnownPlugins::addBuiltInPluginDescriptions (knownList);
    const auto known = KnownPlugins::getKnownEffects (knownList);
    // Asserted because entry 2 is used below; with fewer entries that access would be out of
    // range.
    ASSERT_GT (known.size(), 2);
    auto* slot = chain->getSlot (0);

    // These are the two offsets next to the valid range of 0 to size - 1. Neither may leave a
    // request behind, so the id stays at the 0 of an empty description.
    for (const int offset : {-1, known.size()})
    {
        slot->chooseFromMenu (PluginReferencer::menuIdBase + offset);
        EXPECT_EQ (slot->getRequestedDescription().uniqueId, 0) << offset;
    }

    slot->chooseFromMenu (PluginReferencer::menuIdBase + 2);
    EXPECT_TRUE (slot->getRequestedDescription().isDuplicateOf (known.getReference (2)));
}

TEST_F (EffectsHostTest, ASlotSavedWhileItsEffectWaitsForTheMessageThreadNeverBlocksAnExchange)
{
    // A built-in whose own save needs the message thread (composite effects copy their inner
    // processors' states under the message-manager lock).
    struct WaitingSaver : public MidiProbe
    {
        WaitingSaver() : MidiProbe (0, 60) { typeId = GainProcessor::gainTypeId; }

        void getStateInformation (juce::MemoryBlock& destination) override
        {
            // Set before the lock is requested, so the test can tell that the save has begun even
            // though it cannot finish until messages are pumped.
            saving = true;
            const StoppableMessageLock lock;
            MidiProbe::getStateInformation (destination);
        }

        // Atomic because the host thread writes it while the test thread polls it.
        std::atomic<bool> saving{false};
    };

    auto* saver = new WaitingSaver();
    auto* slot = chain->getSlot (0);
    slot->getEffect().setBuiltInProcessor (std::unique_ptr<InternalPlugin> (saver));
    ASSERT_TRUE (slot->hasProcessor());

    juce::ValueTree saved ("effect0");
    std::atomic<bool> saveDone{false};
    // The save runs on its own thread, as it needs the message thread to be free to grant the
    // lock.
    std::thread host (
        [&]
        {
            slot->saveState (saved);
            saveDone = true;
        });

    // Emptying must not start before the save is inside the effect, otherwise the slot could be
    // empty by the time it is saved.
    while (!saver->saving.load())
        juce::Thread::yield();

    // The exchange runs on the message thread while the save waits for it: it must retry, not wait.
    slot->emptySlot();
    // One pump serves both sides: it grants the lock to the save and then lets the exchange go
    // through. If the exchange waited for the save on this thread, neither could proceed and the
    // loop would never return.
    const bool finished = pumpUntil ([&] { return saveDone.load() && !slot->hasProcessor(); }, 5000);
    // The saved tree is written on the host thread, so it is read only after the join.
    host.join();

    EXPECT_TRUE (finished);
    EXPECT_TRUE (saved.hasProperty ("state")) << "the save completed with the effect it started with";
}

} // namespace EffectsHostTests
