#include "tests/app/MainProcessorFixture.h"
#include "tests/support/AllocationCounter.h"

#include <vector>

namespace MainProcessorTriggersTests
{
using namespace gravik::test;

class TriggerRig;

/** One trigger parameter driven by a MIDI note: what it is, how its players are set up, and what
    its press and its release must have done after one block that holds both. */
struct TriggerRow
{
    const char* name;
    MidiParam& (*target) (TriggerRig&);
    juce::uint8 velocity;
    void (*setUp) (TriggerRig&);
    /** What holds before the block, so that the checks after it cannot pass by themselves; may be null. */
    void (*beforeBlock) (TriggerRig&);
    /** Straight after the block, before any message-thread pass. */
    void (*afterBlock) (TriggerRig&, const juce::AudioBuffer<float>& output);
    /** After one message-thread pass, for reactions that belong there; may be null. */
    void (*afterDispatch) (TriggerRig&);
};

/** Remembers every value a parameter's listeners are told, in order, on the message thread. */
struct HeardValues : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};

/** Rows print as their names. */
void PrintTo (const TriggerRow& row, std::ostream* stream) { *stream << row.name; }

constexpr int pressAt = 100;
constexpr int releaseAt = 400;
constexpr int triggerNote = 60;

/** The main processor with clips in its players, run to the block that holds a press and its
    release of one note. */
class TriggerRig : public MainProcessorFixture, public ::testing::WithParamInterface<TriggerRow>
{
public:
    using MainProcessorFixture::blockSize;
    using MainProcessorFixture::play;
    using MainProcessorFixture::rate;

    Turntable& deck() { return processor->getDeck(); }
    SamplePlayer& player (int index) { return processor->getPlayer (index); }
    MidiParam& mainParameter (int index) { return *processor->getParamAt (index); }

    /** A clip of a constant 0.25, seconds long, in a player; waits until it is taken up. */
    void loadClip (int index, double seconds)
    {
        const auto file = writeWav ("clip" + juce::String (index) + ".wav", constant ((int) (seconds * rate), 0.25f));
        player (index).loadFile (file);
        ASSERT_TRUE (waitForClip (player (index), file));
    }

    /** Blocks without MIDI, so the deck is up to its motor speed and what was started plays. */
    void warmUp() { runFor (24 * blockSize); }

    /** The block with the press at pressAt and the release at releaseAt; counts what the audio
        thread allocates meanwhile. */
    juce::AudioBuffer<float> runTriggerBlock()
    {
        block.setSize (4, blockSize, false, false, true);
        block.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, triggerNote, GetParam().velocity), pressAt);
        midi.addEvent (juce::MidiMessage::noteOff (1, triggerNote), releaseAt);

        {
            const ScopedAllocationCounter counter;
            processor->processBlock (block, midi);
            allocations = counter.count();
        }
        advanceHost (blockSize);

        juce::AudioBuffer<float> out (2, blockSize);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, block, c, 0, blockSize);
        return out;
    }

    static void dispatch()
    {
        for (int i = 0; i < 3; ++i)
            MessageThreadRequests::dispatchNow();
        pumpMessages (20);
    }

    static float peak (const juce::AudioBuffer<float>& audio, int from, int to)
    {
        return audio.getMagnitude (0, from, to - from);
    }

    std::size_t allocations = 0;
    HeardValues heard;
    MidiParam* heardParameter = nullptr;
};

float plain (MidiParam& parameter) { return parameter.getPlainValue(); }

const TriggerRow rows[] = {
    {"DeckCue", [] (TriggerRig& r) -> MidiParam& { return r.deck().getParameter (Turntable::firstCueIndex + 2); }, 127,
     [] (TriggerRig& r)
     {
         r.loadClip (0, 2.0);
         r.player (0).setPlayMode (SamplePlayer::drumMode);
         r.player (0).setCuePosition (2, 0.5f);
     },
     [] (TriggerRig& r) { ASSERT_FALSE (r.player (0).isPlaying()); },
     [] (TriggerRig& r, const juce::AudioBuffer<float>& out)
     {
         // The press jumps the main player to cue 3 in this very block, the release (Drum mode)
         // lets it go at the block's end.
         const auto cue = 0.5 * r.player (0).getClipLengthInSamples();
         EXPECT_GE (r.player (0).getRenderPosition(), cue);
         EXPECT_LE (r.player (0).getRenderPosition(), cue + TriggerRig::blockSize);
         EXPECT_EQ (TriggerRig::peak (out, 0, pressAt), 0.0f) << "silent before the press";
         EXPECT_GT (TriggerRig::peak (out, pressAt, TriggerRig::blockSize), 0.0f) << "heard in the press's block";
         EXPECT_TRUE (r.player (0).getShifter().getEnvelope().isReleasing());
     },
     nullptr},

    {"DeckSlice", [] (TriggerRig& r) -> MidiParam& { return r.deck().getParameter (Turntable::firstSliceIndex + 2); },
     127,
     [] (TriggerRig& r)
     {
         r.loadClip (0, 10.0);
         r.play (r.player (0));
         r.heardParameter = &r.deck().getParameter (Turntable::sliceTriggerIndex);
         r.heardParameter->addListener (&r.heard);
     },
     [] (TriggerRig& r)
     {
         ASSERT_TRUE (r.player (0).isPlaying());
         ASSERT_LT (r.player (0).getRenderPosition(), TriggerRig::rate * 2.0 * 0.25);
     },
     [] (TriggerRig& r, const juce::AudioBuffer<float>&)
     {
         // The player jumped a quarter bar into its first bar within this block (a bar is two
         // seconds), where it plays on at the deck's speed.
         const auto quarterBar = TriggerRig::rate * 2.0 * 0.25;
         EXPECT_GE (r.player (0).getRenderPosition(), quarterBar);
         EXPECT_LE (r.player (0).getRenderPosition(), quarterBar + TriggerRig::blockSize);
         EXPECT_FLOAT_EQ (plain (r.deck().getParameter (Turntable::sliceOffsetIndex)), 0.25f);
         EXPECT_EQ (plain (r.deck().getParameter (Turntable::sliceTriggerIndex)), 0.0f);
         EXPECT_EQ (r.deck().getLoopLength(), 0.0) << "the release ended the loop the press started";
     },
     [] (TriggerRig& r)
     {
         // Both edges of "Slice Trigger" reach the message thread's listeners, in order.
         EXPECT_EQ (r.heard.values, (std::vector<float>{1.0f, 0.0f}));
     }},

    {"DeckStop", [] (TriggerRig& r) -> MidiParam& { return r.deck().getParameter (Turntable::stopIndex); }, 127,
     [] (TriggerRig& r)
     {
         r.loadClip (0, 10.0);
         r.play (r.player (0));
     },
     [] (TriggerRig& r) { ASSERT_FALSE (r.player (0).getShifter().getEnvelope().isReleasing()); },
     [] (TriggerRig& r, const juce::AudioBuffer<float>& out)
     {
         // The press released the deck's player from the start of this block: it fades out in it.
         EXPECT_FALSE (r.player (0).isStarted());
         EXPECT_GT (TriggerRig::peak (out, 0, 64), 0.0f);
         EXPECT_EQ (TriggerRig::peak (out, TriggerRig::blockSize - 64, TriggerRig::blockSize), 0.0f);
         EXPECT_EQ (plain (r.deck().getParameter (Turntable::stopIndex)), 0.0f) << "Stop springs back";
     },
     nullptr},

    {"PlayerClear", [] (TriggerRig& r) -> MidiParam& { return r.player (1).getParameter (SamplePlayer::clearIndex); },
     127, [] (TriggerRig& r) { r.loadClip (1, 1.0); }, nullptr,
     [] (TriggerRig& r, const juce::AudioBuffer<float>&)
     { EXPECT_GT (r.player (1).getClipLengthInSamples(), 0) << "emptying the player waits for the message thread"; },
     [] (TriggerRig& r)
     {
         EXPECT_EQ (r.player (1).getClipLengthInSamples(), 0) << "the press emptied the player";
         EXPECT_EQ (plain (r.player (1).getParameter (SamplePlayer::clearIndex)), 0.0f);
     }},

    {"PlayerRecord", [] (TriggerRig& r) -> MidiParam& { return r.player (2).getParameter (SamplePlayer::recordIndex); },
     127, [] (TriggerRig&) {}, [] (TriggerRig& r) { ASSERT_FALSE (r.player (2).isFinishingRecording()); },
     [] (TriggerRig& r, const juce::AudioBuffer<float>&)
     {
         // On an empty player the press starts a recording; the release, a change while recording,
         // is a record press, which ends a one-shot recording.
         EXPECT_FALSE (r.player (2).isRecording());
         EXPECT_TRUE (r.player (2).isFinishingRecording());
     },
     nullptr},

    {"PlayerRecordOnAClip",
     [] (TriggerRig& r) -> MidiParam& { return r.player (1).getParameter (SamplePlayer::recordIndex); }, 127,
     [] (TriggerRig& r)
     {
         r.loadClip (1, 2.0);
         r.heardParameter = &r.player (1).getParameter (SamplePlayer::stackIndex);
         r.heardParameter->addListener (&r.heard);
     },
     [] (TriggerRig& r) { ASSERT_FALSE (r.player (1).isStacking()); },
     [] (TriggerRig& r, const juce::AudioBuffer<float>&)
     {
         EXPECT_FALSE (r.player (1).isStacking()) << "the release ended the stack the press began";
         EXPECT_FALSE (r.player (1).isRecording());
     },
     [] (TriggerRig& r)
     {
         // On a clip, Record mirrors onto Stack: the press stacks, the release stops stacking.
         EXPECT_EQ (r.heard.values, (std::vector<float>{1.0f, 0.0f}));
     }},

    {"PlayerResync", [] (TriggerRig& r) -> MidiParam& { return r.player (3).getParameter (SamplePlayer::resyncIndex); },
     100,
     [] (TriggerRig& r)
     {
         // Without "Sync Lock" nothing but a resync puts "Speed" back to 0.
         r.player (3).getParameter (SamplePlayer::syncLockIndex).setPlainValue (0.0f);
         r.player (3).getParameter (SamplePlayer::speedIndex).setPlainValue (5.0f);
     },
     [] (TriggerRig& r) { ASSERT_EQ (plain (r.player (3).getParameter (SamplePlayer::speedIndex)), 5.0f); },
     [] (TriggerRig& r, const juce::AudioBuffer<float>&)
     {
         EXPECT_EQ (plain (r.player (3).getParameter (SamplePlayer::speedIndex)), 0.0f) << "the press resynced";
         EXPECT_EQ (plain (r.player (3).getParameter (SamplePlayer::resyncIndex)), 0.0f) << "the release was taken";
     },
     nullptr},

    {"Pad", [] (TriggerRig& r) -> MidiParam& { return r.mainParameter (GravikProcessor::firstPlayIndex + 4); }, 127,
     [] (TriggerRig& r)
     {
         r.loadClip (4, 2.0);
         r.player (4).setPlayMode (SamplePlayer::drumMode);
     },
     [] (TriggerRig& r) { ASSERT_FALSE (r.player (4).isPlaying()); },
     [] (TriggerRig& r, const juce::AudioBuffer<float>&)
     {
         EXPECT_GT (r.player (4).getRenderPosition(), 0.0) << "the press started the clip";
         EXPECT_LE (r.player (4).getRenderPosition(), (double) TriggerRig::blockSize);
         EXPECT_TRUE (r.player (4).getShifter().getEnvelope().isReleasing()) << "the release let it go";
     },
     nullptr},
};

TEST_P (TriggerRig, APressAndItsReleaseInOneBlockActAsAPressThenARelease)
{
    const auto& row = GetParam();
    row.setUp (*this);
    warmUp();
    dispatch();
    if (row.beforeBlock != nullptr)
        row.beforeBlock (*this);
    if (HasFatalFailure())
        return;
    heard.values.clear();

    auto& target = row.target (*this);
    target.addMapping (MidiMapping (juce::MidiMessage::noteOn (1, triggerNote, 1.0f), {}));

    const auto output = runTriggerBlock();
    row.afterBlock (*this, output);
    EXPECT_EQ (allocations, 0u) << "the block's reactions allocate nothing on the audio thread";

    dispatch();
    if (row.afterDispatch != nullptr)
        row.afterDispatch (*this);

    if (heardParameter != nullptr)
        heardParameter->removeListener (&heard);
}

INSTANTIATE_TEST_SUITE_P (MainProcessor, TriggerRig, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<TriggerRow>& info) { return info.param.name; });

class MainProcessorStripLearning : public MainProcessorFixture
{
};

TEST_F (MainProcessorStripLearning, TheMainPlayersStripMappingsApplyOncePerBlock)
{
    // A toggling Mute mapping on the deck's main player: applied twice in a block, it flipped back.
    auto& mute = processor->getPlayer (0).getAudioNode().getMuteParam();
    mute.setMidiValueMode (1);
    mute.addMapping (MidiMapping (juce::MidiMessage::noteOn (1, 70, 1.0f), {}));
    ASSERT_EQ (mute.getPlainValue(), 0.0f);

    block.setSize (4, blockSize, false, false, true);
    block.clear();
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 127), 10);
    processor->processBlock (block, midi);

    EXPECT_EQ (mute.getPlainValue(), 1.0f);
}

} // namespace MainProcessorTriggersTests
