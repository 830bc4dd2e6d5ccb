/*
 * Exercises how a parameter learns MIDI messages, stores them as mappings and lets later messages
 * drive its value. Learning takes two steps: a block fed to an armed parameter picks the message,
 * and the mapping is made only when the message thread handles the request, which is why the tests
 * call deliverRequests after feed. Mappings are mirrored in a ValueTree under the parameter's name
 * and "midiMap", and several tests write, damage or reload that tree. The rest cover device
 * matching, fine controllers, clearing, the menu, concurrent loading and the prefiltered
 * MidiLearnBlock.
 */
#include "parameters/MidiParam.h"
#include "core/DisplayMessage.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace MidiLearnerTests
{

juce::MidiBuffer bufferOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    int position = 0;
    // Each message gets its own sample position, 0, 1, 2 and so on, so the order in the buffer is
    // the order of the list and event times can be told apart.
    for (const auto& m : messages)
        buffer.addEvent (m, position++);
    return buffer;
}

/** Runs one block of MIDI through a parameter's learner as a processor does. */
void feed (MidiParam& parameter, std::initializer_list<juce::MidiMessage> messages, const juce::String& device = {})
{
    juce::MidiBuffer out;
    // The current value goes in as the reference that a fine controller refines when no coarse
    // message comes before it in the block. The output buffer is needed for the call but is not
    // examined.
    parameter.handleMidi (bufferOf (messages), out, device, parameter.getValue());
}

/** Lets the message thread carry out what the learners handed over. */
void deliverRequests()
{
    // The requests are carried out directly, then the message loop runs briefly for whatever they
    // posted in turn. It has to be called from the test's own thread, which acts as the message
    // thread.
    MessageThreadRequests::dispatchNow();
    gravik::test::pumpMessages (10);
}

juce::NormalisableRange<float> unitRange() { return {0.0f, 1.0f}; }

// Channel 2, controller 7, value 100. The mapping tests match it by channel and number, so later
// messages may carry any value.
const auto cc7 = juce::MidiMessage::controllerEvent (2, 7, 100);

TEST (MidiLearner, ArmedControllerBecomesOneMappingThatDrivesTheValue)
{
    gravik::test::ShownMessages display;
    MidiParam parameter ("Cutoff", unitRange());

    parameter.startLearning();
    EXPECT_TRUE (parameter.isArmed());

    // Learnt on the audio thread; the second controller of the block is not learnt too.
    std::thread audio ([&] { feed (parameter, {cc7, juce::MidiMessage::controllerEvent (2, 8, 5)}); });
    // Joining here makes the next two checks well defined: the audio thread is done with the
    // block, and nothing has run on the message thread yet.
    audio.join();
    EXPECT_FALSE (parameter.isArmed());
    EXPECT_EQ (parameter.getNumMappings(), 0); // made on the message thread

    deliverRequests();
    ASSERT_EQ (parameter.getNumMappings(), 1);
    EXPECT_TRUE (parameter.getMappings()[0].matches (cc7, false));
    EXPECT_TRUE (display.texts.contains (" Waiting for Midi "));
    EXPECT_TRUE (display.texts.contains ("Mapped " + cc7.getDescription()));

    // The tree is nested as parameter name, then "midiMap", then one child per mapping.
    const auto entries = parameter.getMapTree().getChildWithName ("Cutoff").getChildWithName ("midiMap");
    ASSERT_EQ (entries.getNumChildren(), 1);
    const auto entry = entries.getChild (0);
    EXPECT_EQ (entry["type"].toString(), "Control");
    EXPECT_EQ ((int) entry["channel"], 2);
    EXPECT_EQ ((int) entry["number"], 7);
    EXPECT_EQ ((int) entry["controllerNumber"], 7);
    EXPECT_EQ ((int) entry["controllerValue"], 100);
    // For a controller this key holds the raw value 100 and not a fraction, in spite of its name.
    EXPECT_EQ ((double) entry["midiValueNormalized"], 100.0);

    // Later messages of that controller on that channel drive the value; others do not.
    const std::pair<juce::MidiMessage, float> later[] = {
        {juce::MidiMessage::controllerEvent (2, 7, 127), 1.0f},
        {juce::MidiMessage::controllerEvent (2, 7, 0), 0.0f},
        {juce::MidiMessage::controllerEvent (2, 7, 64), 64.0f / 127.0f},
        {juce::MidiMessage::controllerEvent (3, 7, 127), 64.0f / 127.0f},
        {juce::MidiMessage::controllerEvent (2, 9, 127), 64.0f / 127.0f},
    };
    // The rows run in order on one parameter. The last two expect 64 / 127, about 0.504, which the
    // third row left behind, because neither channel 3 nor controller 9 matches the mapping.
    for (const auto& [message, expected] : later)
    {
        feed (parameter, {message});
        EXPECT_NEAR (parameter.getPlainValue(), expected, 1e-6f) << message.getDescription();
    }
}

TEST (MidiLearner, NoteOffIsLearntAsTheNoteAndBothEdgesDriveIt)
{
    MidiParam parameter ("Cue", unitRange());
    parameter.startLearning();
    // A release may be the first thing an armed parameter sees, for example when the key was
    // already down. It is stored as a NoteOn mapping, so the same key works for both press and
    // release.
    feed (parameter, {juce::MidiMessage::noteOff (1, 60)});
    deliverRequests();

    ASSERT_EQ (parameter.getNumMappings(), 1);
    EXPECT_EQ (parameter.getMappings()[0].getTypeName(), "NoteOn");

    feed (parameter, {juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127)});
    EXPECT_EQ (parameter.getPlainValue(), 1.0f);
    EXPECT_TRUE (parameter.isHeld());
    // The note-off goes through the same mapping as the press and gives 0, which also ends the
    // held state.
    feed (parameter, {juce::MidiMessage::noteOff (1, 60)});
    EXPECT_EQ (parameter.getPlainValue(), 0.0f);
    EXPECT_FALSE (parameter.isHeld());
}

TEST (MidiLearner, ProgramChangesAndPitchWheelAreNeverLearntNorApplied)
{
    MidiParam parameter ("Level", unitRange());
    parameter.startLearning();
    feed (parameter, {juce::MidiMessage::programChange (1, 5), juce::MidiMessage::pitchWheel (1, 9000)});
    deliverRequests();
    // Both messages are passed over without using up the armed state, so the next learnable
    // message could still be taken.
    EXPECT_TRUE (parameter.isArmed());
    EXPECT_EQ (parameter.getNumMappings(), 0);

    // Adding the mappings by hand bypasses the learning filter and shows that applying them is
    // refused separately.
    parameter.addMapping (MidiMapping (juce::MidiMessage::programChange (1, 5), {}));
    parameter.addMapping (MidiMapping (juce::MidiMessage::pitchWheel (1, 9000), {}));
    feed (parameter, {juce::MidiMessage::programChange (1, 5), juce::MidiMessage::pitchWheel (1, 9000)});
    EXPECT_EQ (parameter.getPlainValue(), 0.0f);
}

TEST (MidiLearner, DeviceRuleDecidesWhichMappingsAreCandidates)
{
    struct Case
    {
        const char* mappingDevice;
        const char* incomingDevice;
        bool drives;
    };

    const Case cases[] = {
        {"", "", true}, {"Pads", "", true}, {"Pads", "Pads", true}, {"Pads", "Keys", false}, {"", "Keys", false}};

    for (const auto& c : cases)
    {
        MidiParam parameter ("Level", unitRange());
        parameter.addMapping (MidiMapping (cc7, c.mappingDevice));
        feed (parameter, {juce::MidiMessage::controllerEvent (2, 7, 127)}, c.incomingDevice);
        EXPECT_EQ (parameter.getPlainValue() == 1.0f, c.drives) << c.mappingDevice << " <- " << c.incomingDevice;
    }
}

TEST (MidiLearner, OnlyTheFirstMatchingMappingTakesTheMessage)
{
    MidiParam parameter ("Level", unitRange());
    parameter.addMapping (MidiMapping (cc7, {}));
    // It has the same channel and controller as the first mapping and differs only in the stored
    // value. Both stay in the list, in the order they were added, so the order decides which one
    // gets the message.
    parameter.addMapping (MidiMapping (juce::MidiMessage::controllerEvent (2, 7, 3), {}));

    feed (parameter, {juce::MidiMessage::controllerEvent (2, 7, 127)});
    const auto mappings = parameter.getMappings();
    EXPECT_EQ (mappings[0].lastValue.load(), 1.0f);
    // A mapping that has taken no message still holds -1, which lies outside the 0 to 1 of
    // received values.
    EXPECT_EQ (mappings[1].lastValue.load(), -1.0f);
}

TEST (MidiLearner, FineMappingRefinesWithinTheCoarseStep)
{
    MidiParam parameter ("Pitch", unitRange());
    parameter.addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 1, 0), {}));
    parameter.addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 33, 0), {}));
    // The value in this message does not matter: the mapping is found by channel and controller
    // number.
    parameter.setFine (juce::MidiMessage::controllerEvent (1, 33, 0), true);
    EXPECT_TRUE (parameter.getMappings()[1].fine);
    // The list keeps the order of adding, so the fine mapping is at index 1, while the tree puts
    // the newest entry first, so the same mapping is child 0.
    EXPECT_TRUE (
        (bool) parameter.getMapTree().getChildWithName ("Pitch").getChildWithName ("midiMap").getChild (0)["fine"]);

    // The fine controller alone refines the value the processor hands in.
    parameter.setPlainValue (0.5f);
    feed (parameter, {juce::MidiMessage::controllerEvent (1, 33, 64)});
    const auto fine = 64.0f / 127.0f;
    // The reference is cut down to its coarse step and the fine part is added within that step.
    // 0.5 lies in step 63, which starts at 63 / 127 = 0.49606; the fine part is 0.50394 / 127 =
    // 0.00397, so the result is about 0.50003.
    EXPECT_NEAR (parameter.getPlainValue(), 0.5f - std::fmod (0.5f, 1.0f / 127.0f) + fine / 127.0f, 1e-6f);

    // Coarse then fine in one block: the coarse value is the reference of the fine one.
    feed (parameter, {juce::MidiMessage::controllerEvent (1, 1, 100), juce::MidiMessage::controllerEvent (1, 33, 127)});
    const auto coarse = 100.0f / 127.0f;
    // 100 / 127 is itself a multiple of the step, where a float remainder can come out near 0 or
    // near a whole step. The expectation therefore uses the formula and not a fixed 101 / 127.
    EXPECT_NEAR (parameter.getPlainValue(), coarse - std::fmod (coarse, 1.0f / 127.0f) + 1.0f / 127.0f, 1e-6f);
}

TEST (MidiLearner, MapWrittenAndReadBackGivesTheSameMappings)
{
    // Copies of a ValueTree refer to the same node, so what the parameter adds to its adopted tree
    // can be seen and written out through this variable.
    juce::ValueTree settings ("settings");

    MidiParam original ("Filter Freq", unitRange());
    original.readMidiMap (settings); // adopt the owner's tree: later mappings land there
    original.addMapping (MidiMapping (cc7, "Pads"));
    original.addMapping (MidiMapping (juce::MidiMessage::noteOn (1, 60, 0.5f), {}));
    original.addMapping (MidiMapping (juce::MidiMessage::controllerEvent (2, 39, 10), {}));
    // The mapping was made with value 10 and is found here with value 0.
    original.setFine (juce::MidiMessage::controllerEvent (2, 39, 0), true);

    // Through the binary form that settings files use.
    juce::MemoryOutputStream stream;
    settings.writeToStream (stream);
    const auto reloaded = juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());

    MidiParam restored ("Filter Freq", unitRange());
    restored.readMidiMap (reloaded);

    // The tree lists the newest mapping first, so the reloaded list runs the other way.
    auto before = original.getMappings();
    std::reverse (before.begin(), before.end());
    const auto after = restored.getMappings();
    // An assertion and not an expectation, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_TRUE (after[i].matches (before[i].message, true)) << before[i].message.getDescription();
        EXPECT_EQ (after[i].device, before[i].device);
        EXPECT_EQ (after[i].value, before[i].value);
        EXPECT_EQ (after[i].fine, before[i].fine);
    }
    EXPECT_TRUE (restored.getDeviceNames().contains ("Pads"));

    // Reading the same map again adds nothing.
    restored.readMidiMap (reloaded);
    // Loading is repeatable: entries that are already mapped are recognised and not added a second
    // time.
    EXPECT_EQ (restored.getMappings().size(), before.size());
}

TEST (MidiLearner, DuplicateEntryIsSkippedAndOlderValueKeyIsRead)
{
    juce::ValueTree settings ("settings");
    auto map = settings.getOrCreateChildWithName ("Level", nullptr).getOrCreateChildWithName ("midiMap", nullptr);

    // The key of the value is an argument so that one helper can write both the current and the
    // older form of an entry.
    auto addEntry = [&map] (const char* type, int channel, int number, double value, const char* valueKey)
    {
        juce::ValueTree entry ("mapEntry");
        entry.setProperty ("type", type, nullptr);
        entry.setProperty ("channel", channel, nullptr);
        entry.setProperty ("number", number, nullptr);
        entry.setProperty (valueKey, value, nullptr);
        map.appendChild (entry, nullptr);
    };

    addEntry ("Control", 1, 7, 0.0, "midiValueNormalized");
    addEntry ("Control", 1, 7, 0.0, "midiValueNormalized"); // duplicate
    addEntry ("NoteOn", 1, 60, 0.5, "value");               // an older map's key
    addEntry ("Bogus", 1, 1, 0.0, "value");                 // matches no channel message

    MidiParam parameter ("Level", unitRange());
    parameter.readMidiMap (settings);

    const auto mappings = parameter.getMappings();
    // Four entries go in and the repeated controller is dropped. The unknown type is kept in the
    // list, although it takes no message.
    ASSERT_EQ (mappings.size(), 3u);
    EXPECT_EQ (mappings[1].value, 0.5f);
    // 0.5 * 127 = 63.5, which is rounded up to 64.
    EXPECT_EQ (mappings[1].message.getVelocity(), 64);

    // It uses the channel and number of the "Bogus" entry, so a value still at 0 shows that the
    // entry does not pass for a controller mapping.
    feed (parameter, {juce::MidiMessage::controllerEvent (1, 1, 127)});
    EXPECT_EQ (parameter.getPlainValue(), 0.0f);
}

TEST (MidiLearner, StoredNumbersBeyondAnyIntegerStillGiveValidMessages)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // 2147483648 is one above the largest 32-bit int and -2147483649 one below the smallest.
    // Converting any of these values straight to int is undefined in C++, so the reader has to
    // limit them first.
    const double broken[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 2147483648.0, -2147483649.0, 1.0e300};

    for (const auto stored : broken)
    {
        juce::ValueTree settings ("settings");
        auto map = settings.getOrCreateChildWithName ("Level", nullptr).getOrCreateChildWithName ("midiMap", nullptr);
        // The types differ, so no entry counts as a duplicate of another and three mappings are
        // expected. These kinds of message are all three bytes long, which the size check below
        // relies on.
        for (auto type : {"Control", "NoteOn", "PitchWheel"})
        {
            juce::ValueTree entry ("mapEntry");
            entry.setProperty ("type", type, nullptr);
            for (auto key : {"channel", "number", "controllerValue", "deviceMode", "midiValueNormalized"})
                entry.setProperty (key, stored, nullptr);
            map.appendChild (entry, nullptr);
        }

        MidiParam parameter ("Level", unitRange());
        parameter.readMidiMap (settings);

        const auto mappings = parameter.getMappings();
        ASSERT_EQ (mappings.size(), 3u) << stored;
        for (const auto& mapping : mappings)
        {
            const auto& message = mapping.message;
            ASSERT_EQ (message.getRawDataSize(), 3) << stored;
            EXPECT_GE (message.getChannel(), 1) << stored;
            EXPECT_LE (message.getChannel(), 16) << stored;
            // MIDI data bytes use seven bits; a byte of 0x80 or more would be read as a status
            // byte.
            EXPECT_LT (message.getRawData()[1], 0x80) << stored;
            EXPECT_LT (message.getRawData()[2], 0x80) << stored;
            EXPECT_TRUE (std::isfinite (mapping.value)) << stored;
        }
    }
}

TEST (MidiLearner, ClearingCreatesTheEmptyMapAndDisarms)
{
    MidiParam parameter ("Level", unitRange());
    parameter.addMapping (MidiMapping (cc7, {}));
    parameter.startLearning();
    parameter.clearMappings();

    EXPECT_FALSE (parameter.isArmed());
    EXPECT_FALSE (parameter.isMapped());
    // The node has to remain, valid but empty. A tree without the node would look the same as one
    // in which this parameter was never stored.
    const auto map = parameter.getMapTree().getChildWithName ("Level").getChildWithName ("midiMap");
    EXPECT_TRUE (map.isValid());
    EXPECT_EQ (map.getNumChildren(), 0);

    MidiParam fresh ("Other", unitRange());
    // The parameter has had no mapping and no map, so clearing must create the nodes and not
    // merely empty them.
    fresh.clearMappings();
    EXPECT_TRUE (fresh.getMapTree().getChildWithName ("Other").getChildWithName ("midiMap").isValid());
}

TEST (MidiLearner, ClearingWinsOverALearntMessageNotYetHandedOver)
{
    juce::ValueTree settings ("settings");
    MidiParam parameter ("Cutoff", unitRange());
    parameter.readMidiMap (settings);

    // Learnt on the audio thread, then "Clear Shortcuts" before the message thread took it.
    parameter.startLearning();
    std::thread audio ([&] { feed (parameter, {cc7}); });
    audio.join();
    // At this point the learnt message is waiting and no mapping exists yet, so clearing has to
    // drop the waiting message as well as the list. Otherwise deliverRequests would make the
    // mapping after the user had cleared it.
    parameter.handleLearnMenuResult (MidiLearner::clearShortcutsItem);
    deliverRequests();

    EXPECT_FALSE (parameter.isMapped());
    EXPECT_EQ (settings.getChildWithName ("Cutoff").getChildWithName ("midiMap").getNumChildren(), 0);
    feed (parameter, {juce::MidiMessage::controllerEvent (2, 7, 127)});
    EXPECT_EQ (parameter.getPlainValue(), 0.0f);

    // Learning afterwards works as before, and arming again does not bring the cleared one back.
    parameter.startLearning();
    // A note is used this time, so that the single mapping found afterwards can be told apart from
    // the cleared controller.
    feed (parameter, {juce::MidiMessage::noteOn (1, 60, 1.0f)});
    deliverRequests();
    ASSERT_EQ (parameter.getNumMappings(), 1);
    EXPECT_EQ (parameter.getMappings()[0].getTypeName(), "NoteOn");
}

TEST (MidiLearner, MapReadOnALoadThreadAndMessageThreadEditsDoNotRace)
{
    // A load-save thread reads maps while the message thread adds mappings and reads the map tree
    // and the device list. Both sides start each round together so that their calls overlap; many
    // short runs give the interleavings their chances. Every mapping and every device of both
    // sides must survive, and the sanitizers must stay silent.
    constexpr int runs = 50;
    constexpr int rounds = 100;

    // A new parameter is used for each run, and the loop stops at the first failing run so that
    // one race does not flood the log.
    for (int run = 0; run < runs && !::testing::Test::HasFailure(); ++run)
    {
        MidiParam parameter ("Level", unitRange());
        std::atomic<int> arrived{0};
        auto startRound = [&arrived] (int round)
        {
            // Works as a barrier for two threads. Both add 1 and wait for 2 * (round + 1)
            // arrivals, so round 0 opens at 2 and round 1 at 4. The count only grows, so no reset
            // between rounds is needed.
            arrived.fetch_add (1);
            while (arrived.load() < 2 * (round + 1))
                std::this_thread::yield();
        };

        std::thread loader (
            [&]
            {
                for (int i = 0; i < rounds; ++i)
                {
                    juce::ValueTree settings ("settings");
                    juce::ValueTree entry ("mapEntry");
                    entry.setProperty ("device", "load " + juce::String (i), nullptr);
                    entry.setProperty ("type", "Control", nullptr);
                    // Channels 1 to 8 combined with i / 8 give every round its own pair; i = 13
                    // gives channel 6, controller 1. The other thread uses channels 9 to 16, so
                    // nothing is skipped as a duplicate and a missing mapping means a lost one.
                    entry.setProperty ("channel", 1 + i % 8, nullptr);
                    entry.setProperty ("number", i / 8, nullptr);
                    settings.getOrCreateChildWithName ("Level", nullptr)
                        .getOrCreateChildWithName ("midiMap", nullptr)
                        .appendChild (entry, nullptr);

                    startRound (i);
                    parameter.readMidiMap (settings);
                }
            });

        for (int i = 0; i < rounds; ++i)
        {
            const MidiMapping mapping (juce::MidiMessage::controllerEvent (9 + i % 8, i / 8, 1),
                                       "message " + juce::String (i));
            startRound (i);
            parameter.addMapping (mapping);
            // Expectations are used while the loader runs because an assertion would return from
            // the test and destroy a thread that is still joinable, which ends the program.
            EXPECT_TRUE (parameter.getMapTree().isValid());
            // This thread has added i + 1 devices so far. The loader may have added more in the
            // meantime, so only a lower bound holds.
            EXPECT_GE (parameter.getDeviceNames().size(), i + 1);
        }
        // The totals are exact only once the loader has finished its last round.
        loader.join();

        EXPECT_EQ (parameter.getNumMappings(), 2 * rounds) << "run " << run;
        const auto devices = parameter.getDeviceNames();
        EXPECT_EQ (devices.size(), 2 * rounds) << "run " << run;
        for (int i = 0; i < rounds; ++i)
        {
            EXPECT_TRUE (devices.contains ("load " + juce::String (i))) << "run " << run << ", " << i;
            EXPECT_TRUE (devices.contains ("message " + juce::String (i))) << "run " << run << ", " << i;
        }
    }
}

TEST (MidiLearner, IgnoredControlsFollowNoMidi)
{
    MidiParam parameter ("Tick Forward", unitRange());
    parameter.addMapping (MidiMapping (cc7, {}));
    // Set after the mapping was added, so the unchanged value comes from this setting and not from
    // a missing mapping.
    parameter.setMidiIgnored (true);
    feed (parameter, {juce::MidiMessage::controllerEvent (2, 7, 127)});
    EXPECT_EQ (parameter.getPlainValue(), 0.0f);
}

TEST (MidiLearner, LearnMenuOffersTriggerClearAndTheMappingsNewestFirst)
{
    MidiParam parameter ("Level", unitRange());
    parameter.addMapping (MidiMapping (cc7, {}));
    parameter.addMapping (MidiMapping (juce::MidiMessage::noteOn (1, 60, 1.0f), {}));

    juce::PopupMenu menu;
    parameter.getLearnMenu (menu);

    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSectionHeader)
            ids.push_back (it.getItem().itemID);
    // 221 arms the learner and 222 clears the mappings. The mappings are numbered from 3 in the
    // order they were added and listed backwards, so the note is 4 and stands before the
    // controller, 3.
    EXPECT_EQ (ids, (std::vector<int>{221, 222, 4, 3}));

    parameter.handleLearnMenuResult (221);
    EXPECT_TRUE (parameter.isArmed());
    parameter.handleLearnMenuResult (222);
    EXPECT_FALSE (parameter.isMapped());
}

TEST (MidiLearner, PickedOutBlockDrivesParametersAsTheBufferDoes)
{
    auto makeMapped = []
    {
        auto parameter = std::make_unique<MidiParam> ("Level", unitRange());
        parameter->addMapping (MidiMapping (cc7, {}));
        parameter->addMapping (MidiMapping (juce::MidiMessage::noteOn (1, 60, 1.0f), {}));
        return parameter;
    };

    // Only the first and fourth messages match a mapping. Note 61 and controller 8 are learnable
    // kinds that belong to no mapping here, so they enter the block but leave the value alone.
    const auto buffer =
        bufferOf ({juce::MidiMessage::controllerEvent (2, 7, 90), juce::MidiMessage::programChange (2, 7),
                   juce::MidiMessage::noteOn (1, 61, 1.0f), juce::MidiMessage::noteOn (1, 60, 0.5f),
                   juce::MidiMessage::pitchWheel (2, 100), juce::MidiMessage::controllerEvent (2, 8, 1)});

    auto fromBuffer = makeMapped();
    juce::MidiBuffer out;
    fromBuffer->handleMidi (buffer, out, {}, 0.0f);

    auto fromBlock = makeMapped();
    MidiLearnBlock block;
    block.fill (buffer);
    EXPECT_EQ (block.size(), 4); // the program change and the pitch wheel are left out
    fromBlock->handleMidi (block, {}, 0.0f);

    EXPECT_EQ (fromBlock->getPlainValue(), fromBuffer->getPlainValue());
    // The note comes after the controller, so it has the last word: velocity 0.5 is stored as 64,
    // which gives 64 / 127.
    EXPECT_NEAR (fromBlock->getPlainValue(), 64.0f / 127.0f, 1e-6f);
    // The block has to keep the sample position of its messages, or the two paths would report
    // different event times.
    EXPECT_EQ (fromBlock->getLastEventTime(), fromBuffer->getLastEventTime());

    // A block holds no more messages than its capacity.
    MidiLearnBlock small (2);
    small.fill (buffer);
    EXPECT_EQ (small.size(), 2);
}

} // namespace MidiLearnerTests
