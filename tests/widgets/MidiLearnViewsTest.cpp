/*
 * Checks the MIDI monitor, the mapping list and the parameter editor by clicking at chosen heights
 * and reading back what was picked or mapped. SetUp puts three known messages into a ring, the
 * views read that ring through the shared services, and a learn call or a click on a mapping then
 * changes the MidiParam that the test inspects. Rows are 20 pixels high, so y 45 falls in row 2.
 * Monitor rows count back from the newest message, so one more stored message moves the earlier
 * ones down a row.
 */
#include "widgets/MidiLearnViews.h"

#include "tests/support/MessageLoop.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace MidiLearnViewsTests
{

using namespace juce;
using namespace gravik::test;

/** Services whose ring of recent MIDI the test fills as the top-level processor would. */
class RingServices : public ProcessorServices
{
public:
    // Slots not yet written hold this known message, so a click on an old row has a definite value
    // to be compared with.
    RingServices() { ring.messages.fill (MidiMessage (0x90, 0x01, 0x7F)); }

    // writeIndex names the slot to be written next, so the newest message sits just before it.
    // After slot size - 1 it wraps to 0 and the oldest entries are overwritten.
    void store (const MidiMessage& m)
    {
        ring.messages[(size_t) ring.writeIndex] = m;
        ring.writeIndex = (ring.writeIndex + 1) % RecentMidi::size;
    }

    // Returns a copy, so a view sees a later store only when it reads the ring again.
    RecentMidi readRecentMidi() const override { return ring; }

    CustomPlayHead& getPlayHead() noexcept override { return playHead; }
    double getSampleRate() const noexcept override { return 44100.0; }
    int getBlockSize() const noexcept override { return 512; }
    void setSampleRateAndBlockSize (double, int) noexcept override {}
    void storeRecentMidi (const MidiMessage&) noexcept override {}
    AudioDeviceManager* getMidiDeviceManager() override { return nullptr; }
    KnownPluginList& getKnownPluginList() override { return plugins; }
    AudioPluginFormatManager& getFormatManager() override { return formats; }
    void setDebugMode() noexcept override {}

    RecentMidi ring;
    CustomPlayHead playHead;
    KnownPluginList plugins;
    AudioPluginFormatManager formats;
};

// SetUp stores these in the order written here, so ccC is the newest (row 0), noteB is row 1 and
// ccA is row 2.
const MidiMessage ccA = MidiMessage::controllerEvent (1, 7, 100);
const MidiMessage noteB = MidiMessage::noteOn (2, 60, (uint8) 90);
const MidiMessage ccC = MidiMessage::controllerEvent (1, 10, 5);

class MidiLearnViews : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        for (const auto& m : {ccA, noteB, ccC})
            services->store (m);
    }

    // The press point equals the current point, so the event is a plain click without a drag.
    MouseEvent clickAt (Component& c, float y) { return mouseAt (c, {10.0f, y}, {10.0f, y}); }

    std::shared_ptr<RingServices> services = std::make_shared<RingServices>();
    std::unique_ptr<MidiParam> param = makeParam ("Cutoff");
};

// Compares the raw bytes and leaves time stamps out. The sizes are compared first so that memcmp
// never reads past the shorter message.
bool same (const MidiMessage& a, const MidiMessage& b)
{
    return a.getRawDataSize() == b.getRawDataSize()
           && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
}

TEST_F (MidiLearnViews, TheMonitorListsTheNewestFirstAndAClickPicksARow)
{
    MidiMonitor monitor (services);
    monitor.setBounds (0, 0, 200, 200);

    EXPECT_TRUE (same (monitor.getRecent (0), ccC));
    EXPECT_TRUE (same (monitor.getRecent (1), noteB));
    EXPECT_TRUE (same (monitor.getRecent (2), ccA));
    EXPECT_TRUE (monitor.getSelected().isSysEx()) << "the placeholder until a click";

    monitor.mouseDown (clickAt (monitor, 45.0f));
    EXPECT_TRUE (same (monitor.getSelected(), ccA)) << "y 45 is row 2, the third newest";

    // A click below the ten drawn rows reaches older entries of the ring.
    monitor.mouseDown (clickAt (monitor, 205.0f));
    // 205 / 20 gives row 10, older than the three stored messages, so the filler from the
    // RingServices constructor is expected.
    EXPECT_TRUE (same (monitor.getSelected(), MidiMessage (0x90, 0x01, 0x7F)));

    // Must come before the next store: it shows that refresh reports nothing while the ring is
    // unchanged.
    EXPECT_FALSE (monitor.refresh());
    // noteB is already in the ring, so a repeated message has to count as a change too.
    services->store (noteB);
    EXPECT_TRUE (monitor.refresh()) << "a new message is seen as a change";
    EXPECT_TRUE (same (monitor.getRecent (0), noteB));
}

TEST_F (MidiLearnViews, SameSourceComparesControllersAndNotesByNumber)
{
    // The value is ignored (100 against 3), while the channel and the kind of message must match.
    // A note-off matches its note-on, and a pitch wheel matches nothing, not even an equal
    // message.
    EXPECT_TRUE (MidiMonitor::sameSource (ccA, MidiMessage::controllerEvent (1, 7, 3)));
    EXPECT_FALSE (MidiMonitor::sameSource (ccA, MidiMessage::controllerEvent (2, 7, 100)));
    EXPECT_TRUE (MidiMonitor::sameSource (noteB, MidiMessage::noteOff (2, 60)));
    EXPECT_FALSE (MidiMonitor::sameSource (noteB, MidiMessage::controllerEvent (2, 60, 1)));
    EXPECT_FALSE (MidiMonitor::sameSource (MidiMessage::pitchWheel (1, 100), MidiMessage::pitchWheel (1, 100)));
}

TEST_F (MidiLearnViews, TheLearnButtonMapsOnlyNotesAndControllers)
{
    // Becomes row 0 and pushes ccC to row 1, hence the clicks at y 5 and y 25 below.
    services->store (MidiMessage::pitchWheel (1, 9000));
    ParameterEditor editor (param.get(), services);

    EXPECT_FALSE (editor.learnSelected()) << "the placeholder is not learnable";
    editor.getMonitor().mouseDown (clickAt (editor.getMonitor(), 5.0f)); // the pitch wheel
    EXPECT_FALSE (editor.learnSelected());
    EXPECT_EQ (param->getNumMappings(), 0);

    editor.getMonitor().mouseDown (clickAt (editor.getMonitor(), 25.0f)); // ccC, value 5
    EXPECT_TRUE (editor.learnSelected());
    ASSERT_EQ (param->getNumMappings(), 1);
    EXPECT_TRUE (param->getMappings()[0].message.isController());
    EXPECT_FALSE (param->isArmed()) << "the button maps at once, it does not arm learning";
}

TEST_F (MidiLearnViews, ClickingAMappingRowTwiceLeavesItsFineFlag)
{
    param->addMapping (MidiMapping::fromMessageAlone (ccA));
    param->addMapping (MidiMapping::fromMessageAlone (noteB));
    ParameterEditor editor (param.get(), services);
    auto& list = editor.getMapList();

    EXPECT_EQ (list.rowAt (30.0f), 1);
    EXPECT_EQ (list.rowAt (50.0f), -1) << "below the last mapping";

    list.mouseDown (clickAt (list, 30.0f));
    EXPECT_TRUE (param->getMappings()[1].fine);
    list.mouseDown (clickAt (list, 30.0f));
    EXPECT_FALSE (param->getMappings()[1].fine);
    EXPECT_FALSE (param->getMappings()[0].fine);

    // y 60 is row 3, past the two mappings, so neither flag may change.
    list.mouseDown (clickAt (list, 60.0f));
    EXPECT_FALSE (param->getMappings()[0].fine);
    EXPECT_FALSE (param->getMappings()[1].fine);
}

TEST_F (MidiLearnViews, RangeThumbsNeverMakeAnEmptyRange)
{
    ParameterEditor editor (param.get(), services);
    // With both thumbs at 1.0 the start gives way by 0.01 and the end stays.
    editor.applyRangeThumbs (1.0, 1.0);
    EXPECT_NEAR (param->getCurrentRangeStart(), 0.99f, 1e-5f);
    EXPECT_NEAR (param->getCurrentRangeEnd(), 1.0f, 1e-5f);
}

TEST_F (MidiLearnViews, TheEditorLaysOutItsFourParts)
{
    ParameterEditor editor (param.get(), services);
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (0, 0, 420, 400));
    EXPECT_EQ (editor.getRangeSlider().getBounds(), Rectangle<int> (10, 10, 100, 20));
    EXPECT_EQ (editor.getLearnButton().getBounds(), Rectangle<int> (10, 100, 60, 20));
    EXPECT_EQ (editor.getMonitor().getBounds(), Rectangle<int> (4, 120, 202, 200));
    EXPECT_EQ (editor.getMapList().getBounds(), Rectangle<int> (210, 120, 202, 200));
}

TEST_F (MidiLearnViews, AnEditorOutlivingItsParameterStaysInert)
{
    ParameterEditor editor (param.get(), services);
    param.reset();
    // Row 1 is noteB, a message that can be learned, so the refusal below comes from the lost
    // parameter and not from the placeholder.
    editor.getMonitor().mouseDown (clickAt (editor.getMonitor(), 25.0f));
    EXPECT_FALSE (editor.learnSelected());
    editor.applyRangeThumbs (0.2, 0.8);
    editor.getMapList().mouseDown (clickAt (editor.getMapList(), 5.0f));
    EXPECT_FALSE (render (editor).isNull());
}

} // namespace MidiLearnViewsTests
