/*
 * Saves a processor's state or settings, loads them into another instance and compares the two.
 * Most tests go through the host's state block, either with roundTrip or with a tree trimmed by
 * hand to imitate an incomplete state; one uses the per-instance settings instead. Clips load in
 * their own time, so a test settles the restored processor and then waits for the clip before it
 * judges the player. The chirp and correlation helpers serve the playback test, and a tree
 * listener watches which thread a restore makes its changes on.
 */
#include "effect_chain/EffectsHost.h"
#include "plugin_base/PresetLibrary.h"
#include "sampler/SamplePlayerStateKeys.h"
#include "tests/app/MainProcessorFixture.h"

#include <atomic>
namespace MainProcessorStateTests
{

using namespace gravik::test;

/** A sine whose frequency rises from 200 Hz by 20 Hz per second: every stretch of it is unique, and
    played backwards its pitch falls. */
juce::AudioBuffer<float> chirp (int length, double rate)
{
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        // The phase is the integral of the frequency 200 + 20t, hence 200t + 10t². After one
        // second that makes 210 cycles, while the frequency has reached 220 Hz.
        const auto phase = 2.0 * juce::MathConstants<double>::pi * (200.0 * t + 10.0 * t * t);
        audio.setSample (0, i, 0.5f * (float) std::sin (phase));
    }
    return audio;
}

/** The best normalised correlation of a chunk with the source around an expected start (the chunk
    reversed first when it was played backwards). */
double bestCorrelation (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& chunk,
                        int expectedStart, bool reversed, int searchRange = 3000)
{
    // Slides the chunk over the source within searchRange samples either side of the expected
    // start, which absorbs a delay between the reported position and the output. The cost is the
    // chunk's length times the number of lags, so both should stay moderate.
    const auto n = chunk.getNumSamples();
    std::vector<float> c ((size_t) n);
    for (int i = 0; i < n; ++i)
        c[(size_t) i] = chunk.getSample (0, reversed ? n - 1 - i : i);

    // Starting at 0 means that negative correlations are ignored, and that 0 comes back when no
    // lag fits or one side is silent.
    double best = 0.0;
    for (int lag = -searchRange; lag <= searchRange; ++lag)
    {
        const auto start = expectedStart + lag;
        // A window that would run off either end of the source is skipped, which keeps the read
        // pointer below within the buffer.
        if (start < 0 || start + n > source.getNumSamples())
            continue;

        double sxy = 0.0, sxx = 0.0, syy = 0.0;
        const auto* s = source.getReadPointer (0, start);
        for (int i = 0; i < n; ++i)
        {
            sxy += (double) s[i] * c[(size_t) i];
            sxx += (double) s[i] * s[i];
            syy += (double) c[(size_t) i] * c[(size_t) i];
        }
        // Dividing by the root of both energies makes the result independent of the chunk's gain
        // and at most 1 for a perfect match. The test for zero energy avoids dividing by 0 in
        // silence.
        if (sxx > 0.0 && syy > 0.0)
            best = std::max (best, sxy / std::sqrt (sxx * syy));
    }
    return best;
}

class MainProcessorState : public MainProcessorFixture
{
protected:
    /** The host's state block of a processor, read back into a fresh one. */
    std::unique_ptr<GravikProcessor> roundTrip (GravikProcessor& source)
    {
        juce::MemoryBlock stored;
        source.getStateInformation (stored);

        // The state goes into a separate instance, so a value found there can't be left over in
        // the source. A clip may still be loading on return; callers use waitForClip before they
        // look at it.
        auto restored = makeProcessor();
        restored->setStateInformation (stored.getData(), (int) stored.getSize());
        settle (*restored);
        settle (*restored);
        return restored;
    }
};

TEST_F (MainProcessorState, TheHostStateRestoresDeckCrossfaderAndAllFivePlayers)
{
    auto& manager = processor->getDeckManager();
    manager.getCrossfadeCurve().setPlainValue (2.0f);
    manager.getCrossfadeOffset().setPlainValue (1.5f);
    auto& deck = processor->getDeck();
    deck.getAudioNode().getVolumeParam().setPlainValue (-6.0f);
    deck.getParameter (Turntable::slipModeIndex).setPlainValue (0.0f);

    const auto file = writeWav ("clip.wav", sine (44100, 441.0));
    processor->getPlayer (0).loadFile (file);
    ASSERT_TRUE (waitForClip (processor->getPlayer (0), file));

    // The players are set up differently on purpose: 0 has a clip, 1 has settings but no clip, 2
    // is left alone and 3 loses its deck. State that ended up in the wrong player would show in
    // the checks below.
    auto& second = processor->getPlayer (1);
    second.setCuePosition (5, 0.3f);
    second.getLoopIn().setPlainValue (0.1f);
    second.getLoopOut().setPlainValue (0.6f);
    second.getChain().addSlot();
    second.getChain().addSlot();
    processor->getPlayer (3).setLinkedDeck (nullptr);

    juce::MemoryBlock stored;
    processor->getStateInformation (stored);
    {
        // The players sit in "gravik" as "Sampler0".."Sampler4", the deck in "turntableManager".
        const auto tree = processor->createStateTree (false);
        const auto gravik = tree.getChildWithName ("gravik");
        ASSERT_TRUE (gravik.isValid());
        EXPECT_EQ (gravik.getNumChildren(), GravikProcessor::numPlayers);
        for (int i = 0; i < GravikProcessor::numPlayers; ++i)
            EXPECT_TRUE (gravik.getChildWithName ("Sampler" + juce::String (i)).isValid()) << i;
        EXPECT_TRUE (tree.getChildWithName ("turntableManager").isValid());
    }

    auto restored = roundTrip (*processor);
    ASSERT_TRUE (waitForClip (restored->getPlayer (0), file)) << "player 1's clip comes back";

    auto& restoredManager = restored->getDeckManager();
    EXPECT_FLOAT_EQ (restoredManager.getCrossfadeCurve().getPlainValue(), 2.0f);
    EXPECT_FLOAT_EQ (restoredManager.getCrossfadeOffset().getPlainValue(), 1.5f);
    EXPECT_NEAR (restored->getDeck().getAudioNode().getVolumeParam().getPlainValue(), -6.0f, 1.0e-3f);
    EXPECT_EQ (restored->getDeck().getParameter (Turntable::slipModeIndex).getPlainValue(), 0.0f);

    auto& restoredSecond = restored->getPlayer (1);
    EXPECT_FLOAT_EQ (restoredSecond.getCuePosition (5), 0.3f);
    EXPECT_NEAR (restoredSecond.getLoopIn().getPlainValue(), 0.1f, 1.0e-6f);
    EXPECT_NEAR (restoredSecond.getLoopOut().getPlainValue(), 0.6f, 1.0e-6f);
    // Compared with the source's own count, so the check holds however many slots a chain has
    // before the two are added.
    EXPECT_EQ (restoredSecond.getChain().getNumSlots(), second.getChain().getNumSlots());
    EXPECT_FALSE (restoredSecond.hasClip());

    EXPECT_EQ (restored->getPlayer (3).getLinkedDeck(), nullptr) << "an unlinked player stays unlinked";
    EXPECT_EQ (restored->getPlayer (2).getLinkedDeck(), &restored->getDeck());
}

TEST_F (MainProcessorState, AStateWithOnlyTheFirstPlayerRestoresTheOthersEmptyAndLinked)
{
    const auto file = writeWav ("clip.wav", sine (44100, 441.0));
    for (int i = 0; i < 2; ++i)
    {
        processor->getPlayer (i).loadFile (file);
        ASSERT_TRUE (waitForClip (processor->getPlayer (i), file));
    }

    auto tree = processor->createStateTree (true);
    auto gravik = tree.getChildWithName ("gravik");
    // Counts down from the last child and stops after index 1, so a removal never shifts an index
    // still to be visited, and child 0 is the one that stays.
    for (int i = gravik.getNumChildren(); --i >= 1;)
        gravik.removeChild (i, nullptr);
    tree.removeChild (tree.getChildWithName ("turntableManager"), nullptr);

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    auto restored = makeProcessor();
    // The target's player 1 is given a clip beforehand. Finding it empty afterwards then proves
    // that the restore cleared it, not merely that nothing was loaded.
    restored->getPlayer (1).loadFile (file);
    ASSERT_TRUE (waitForClip (restored->getPlayer (1), file));
    restored->setStateInformation (stream.getData(), (int) stream.getDataSize());
    settle (*restored);
    settle (*restored);

    // Player 0's clip is awaited before player 1 is examined, which also gives a stray load into
    // player 1 time to show.
    ASSERT_TRUE (waitForClip (restored->getPlayer (0), file));
    EXPECT_FALSE (restored->getPlayer (1).hasClip()) << "a player without a stored child starts empty";
    for (int i = 0; i < GravikProcessor::numPlayers; ++i)
        EXPECT_EQ (restored->getPlayer (i).getLinkedDeck(), &restored->getDeck()) << i;
}

TEST_F (MainProcessorState, PerInstanceSettingsComeBackInTheNextInstance)
{
    // No state block is involved in this test: the values have to travel through the stored
    // settings, which saveInstanceSettings writes.
    processor->setLiveScratch (true);
    processor->getDeckManager().getCrossfadeCurve().setPlainValue (3.0f);
    processor->saveInstanceSettings();

    const auto settings = processor->getSettingsTree();
    EXPECT_TRUE (settings.getChildWithName ("ttManager").isValid());
    for (int i = 0; i < GravikProcessor::numPlayers; ++i)
        EXPECT_TRUE (settings.getChildWithName ("samplePlayer" + juce::String (i)).isValid()) << i;

    // The old instance is destroyed before the next is created, so the two never exist side by
    // side and the values can't be passed between living instances.
    processor.reset();
    auto next = makeProcessor();
    EXPECT_TRUE (next->getLiveScratch());
    EXPECT_FLOAT_EQ (next->getDeckManager().getCrossfadeCurve().getPlainValue(), 3.0f);
    for (int i = 0; i < GravikProcessor::numPlayers; ++i)
        EXPECT_EQ (next->getPlayer (i).getLinkedDeck(), &next->getDeck()) << i;
}

TEST_F (MainProcessorState, APlayedTrackComesOutForwardsAndScratchedBackwards)
{
    const auto source = chirp ((int) rate * 70, rate);
    const auto file = writeWav ("chirp.wav", source);
    auto& player = processor->getPlayer (0);
    ASSERT_TRUE (processor->loadAudioFile (file.getFullPathName()));
    ASSERT_TRUE (waitForClip (player, file));
    play (player);

    // Up to speed, then a stretch compared with the clip where the player reads it.
    runFor (44100 * 2);
    auto chunk = runFor (blockSize * 8);
    // Read after the chunk was rendered, so it marks the chunk's end in the clip. Playing
    // forwards, the chunk therefore began its own length earlier, which is the start given to the
    // search.
    auto position = (int) player.getRenderPosition();
    EXPECT_GT (bestCorrelation (source, chunk, position - chunk.getNumSamples(), false), 0.97) << "the clip at Out";

    // The host's "Scratch" drives the deck backwards at normal speed.
    processor->setUseAuto (true);
    // setValueNotifying takes a normalised value, so the plain speed of -1 is converted through
    // the parameter's own range first.
    auto& scratch = *processor->getParamAt (GravikProcessor::scratchIndex);
    scratch.setValueNotifying (scratch.getNormalisableRange().convertTo0to1 (-1.0f), true, 0.0);
    runFor (44100);
    // Taken only after another second of audio, so that the deck has had time to turn round.
    // Sampled sooner, the position might still be rising.
    const auto before = player.getRenderPosition();
    chunk = runFor (blockSize * 8);
    // Playing backwards, the position after the chunk is the lowest one it reached. It is thus
    // already the start of the matching stretch in the source, and no length is subtracted as it
    // was above.
    position = (int) player.getRenderPosition();
    EXPECT_LT (position, before) << "the clip is read backwards";
    EXPECT_GT (bestCorrelation (source, chunk, position, true), 0.97) << "the clip at Out, reversed";
}

/** Counts changes to a tree made by a thread that neither is the message thread nor holds its lock. */
struct OffThreadChanges : juce::ValueTree::Listener
{
    // A ValueTree is a handle to shared data, but its listeners belong to the individual handle.
    // Keeping the handle as a member keeps the listener attached, and the destructor removes it
    // from that same object.
    explicit OffThreadChanges (juce::ValueTree watched) : tree (std::move (watched)) { tree.addListener (this); }
    ~OffThreadChanges() override { tree.removeListener (this); }

    // The check is true both on the message thread and on a thread that holds its lock, so only
    // changes made with neither raise count. Callbacks run on the thread that makes the change,
    // which is why asking about the current thread works.
    void note()
    {
        ++total;
        if (!juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
            ++count;
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { note(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { note(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { note(); }

    juce::ValueTree tree;
    // Atomic because the changing thread writes them while the test's thread reads them. total
    // guards against an empty proof: a count of 0 says something only if changes were seen at all.
    std::atomic<int> count{0}, total{0};
};

// The players' restores take their presets into the library's shared lists and the preset index,
// which belong to the message thread: the host restore does that under the message thread's lock,
// and it only reads the state it was given (a host may be saving that tree meanwhile).
TEST_F (MainProcessorState, PlayersRestoreUnderTheMessageThreadsLockAndLeaveTheGivenTreeAlone)
{
    // Names "Cut 0" to "Cut 4" and ids 300 to 304 differ for each player, so each preset can be
    // looked up on its own in the library afterwards.
    for (int i = 0; i < GravikProcessor::numPlayers; ++i)
    {
        auto& player = processor->getPlayer (i);
        auto meta = player.getCurrentPresetTree();
        meta.setProperty ("name", "Cut " + juce::String (i), nullptr)
            .setProperty ("product_name", player.getName(), nullptr)
            .setProperty ("preset_name", "Cut " + juce::String (i), nullptr)
            .setProperty ("pack", "Scratch Tools", nullptr)
            .setProperty ("id", 300 + i, nullptr);
    }

    juce::MemoryBlock stored;
    processor->getStateInformation (stored);

    // Created before the listener is attached, so whatever its construction does to the list isn't
    // taken for the work of the restore.
    auto restored = makeProcessor();
    // The players' shared preset list, from the library in force.
    OffThreadChanges library (PresetLibrary::getShared()->getPresetListFor (restored->getPlayer (0).getName()));

    restored->setStateInformation (stored.getData(), (int) stored.getSize());
    settle (*restored);
    settle (*restored);

    EXPECT_GT (library.total.load(), 0) << "the restores took the presets into the library";
    EXPECT_EQ (library.count.load(), 0);
    for (int i = 0; i < GravikProcessor::numPlayers; ++i)
        EXPECT_TRUE (library.tree.getChildWithProperty ("name", "Cut " + juce::String (i)).isValid()) << i;

    // A state without players restores them empty and adds nothing to the tree the host gave.
    auto bare = restored->createStateTree (true);
    bare.removeChild (bare.getChildWithName ("gravik"), nullptr);
    juce::MemoryOutputStream bareBlock;
    bare.writeToStream (bareBlock);
    restored->setStateInformation (bareBlock.getData(), (int) bareBlock.getDataSize());
    settle (*restored);
    EXPECT_FALSE (restored->getStateTree().getChildWithName ("gravik").isValid());
    EXPECT_EQ (library.count.load(), 0);
}

TEST_F (MainProcessorState, HostParametersComeBackExactlyAsTheHostLeftThem)
{
    // "Play 1" is a switch; "Play 2".."Play 5" take fractions (a velocity), and none of them falls
    // to 0 when its fraction is below one half.
    auto& parameters = processor->getParameters();
    // given is what the host sends and kept is what the parameter must report afterwards; the two
    // differ only where a switch rounds. Entries stand in the order of the processor's parameters,
    // because the loops below use one index for both.
    struct Set
    {
        const char* name;
        float given, kept;
    };
    // The switch "Play 1" turns 0.3 into 0, while "Play 2" has to keep the same 0.3. The 0.49 and
    // 0.5 lie just below and exactly on the half where rounding would change the result.
    const Set values[]{{"Crossfade", 0.37f, 0.37f}, {"Scratch", 0.61f, 0.61f}, {"Play 1", 0.3f, 0.0f},
                       {"Play 2", 0.3f, 0.3f},      {"Play 3", 0.49f, 0.49f},  {"Play 4", 0.5f, 0.5f},
                       {"Play 5", 0.75f, 0.75f}};

    for (int i = 0; i < (int) std::size (values); ++i)
    {
        ASSERT_EQ (parameters[i]->getName (100), values[i].name);
        parameters[i]->setValueNotifyingHost (values[i].given);
    }
    // Gives the message thread a chance to handle what the changes posted, so that a late update
    // can't alter a value after it was checked.
    pumpMessages (50);
    for (int i = 0; i < (int) std::size (values); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), values[i].kept, 1.0e-6f) << values[i].name;

    auto restored = roundTrip (*processor);
    auto& back = restored->getParameters();
    for (int i = 0; i < (int) std::size (values); ++i)
        EXPECT_NEAR (back[i]->getValue(), values[i].kept, 1.0e-6f) << values[i].name << " after the round trip";
}

TEST_F (MainProcessorState, ScratchReportsItsStartingValueAsItsDefault)
{
    // Nothing has set a value on this instance, so getValue still returns the starting value that
    // the default is compared with.
    const auto fresh = makeProcessor();
    auto* scratch = fresh->getParameters()[GravikProcessor::scratchIndex];
    EXPECT_EQ (scratch->getName (100), "Scratch");
    EXPECT_NEAR (scratch->getDefaultValue(), scratch->getValue(), 1.0e-6f);
}
} // namespace MainProcessorStateTests
