#include "deck_ui/GV_VinylControlPanel.h"
#include "look/StyleSheet.h"
#include "tests/app/MainProcessorFixture.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/turntable/TimecodeSignalGenerator.h"

using namespace gravik::test;

namespace VinylControlEndToEndTests
{
/** The main processor with the vinyl control panel open on a fake four-input interface. */
class VinylControlEndToEnd : public MainProcessorFixture
{
protected:
    void TearDown() override
    {
        panel.reset();
        MainProcessorFixture::TearDown();
    }

    void openPanel (bool standalone)
    {
        VinylAdaptor::setStandaloneProgram (standalone);
        panel = std::make_unique<GV_VinylControlPanel> (processor->getDeck(), &devices.manager);
        pumpMessages (5);
    }

    /** Plays the record into the processor's inputs from the given channel; the mean of the deck's
        per-sample speeds (what its players read) over the last quarter of the time. */
    float play (TimecodeSignalGenerator& record, int firstChannel, double seconds)
    {
        const auto blocks = (int) (seconds * rate) / blockSize;
        juce::AudioBuffer<float> input (4, blockSize);
        double sum = 0.0;
        int counted = 0;
        for (int b = 0; b < blocks; ++b)
        {
            input.clear();
            record.render (input, 0, blockSize, firstChannel);
            runBlock (&input);
            const auto* speeds = processor->getDeck().getBlockSpeeds (blockSize);
            if (b >= blocks * 3 / 4 && speeds != nullptr)
            {
                for (int i = 0; i < blockSize; ++i)
                    sum += speeds[i];
                counted += blockSize;
            }
        }
        return (float) (sum / juce::jmax (1, counted));
    }

    static juce::BigInteger allFour()
    {
        juce::BigInteger b;
        b.setRange (0, 4, true);
        return b;
    }

    StyleSheet sheet;
    FakeDeviceManager devices{{"Vinyl L", "Vinyl R", "Deck B L", "Deck B R"}, allFour()};
    std::unique_ptr<GV_VinylControlPanel> panel;
};

TEST_F (VinylControlEndToEnd, TheDeckFollowsTheRecordOnThePairChosenInThePanel)
{
    openPanel (true);
    const auto type = 5; // "serato"
    panel->getTypeBox().setSelectedItemIndex (type, juce::sendNotificationSync);
    ASSERT_TRUE (panel->getPairBox().isVisible());
    panel->getPairBox().setSelectedItemIndex (1, juce::sendNotificationSync); // "Deck B L & Deck B R"
    ASSERT_EQ (processor->getVinylType(), type);
    ASSERT_EQ (processor->getVinylInputPair(), 1);

    TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (type));
    const auto motor = play (record, 2, 0.5); // whatever the deck's own motor does without a record

    record.setSpeed (0.0);
    const auto held = play (record, 2, 1.0);
    record.setSpeed (1.0);
    const auto forwards = play (record, 2, 1.5);
    record.setSpeed (-0.5);
    const auto backwards = play (record, 2, 1.5);

    EXPECT_NEAR (held, 0.0f, 0.05f) << "a record held still stops the deck (motor alone: " << motor << ")";
    EXPECT_NEAR (forwards, 1.0f, 0.05f);
    EXPECT_NEAR (backwards, -0.5f, 0.05f);

    // The same record on the other pair is not followed: the chosen pair is silent, so the deck stands.
    record.setSpeed (-0.5);
    const auto wrongPair = play (record, 0, 1.5);
    EXPECT_NEAR (wrongPair, 0.0f, 0.05f) << "the unchosen pair's backward record does not reach the deck";

    // "none" in the panel hands the deck back to its motor at once.
    panel->getTypeBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor->getVinylType(), 0);
    record.setSpeed (-0.5);
    EXPECT_GT (play (record, 2, 1.0), 0.0f);
}

TEST_F (VinylControlEndToEnd, PlugInBuildsReadTheFirstPair)
{
    openPanel (false);
    panel->getTypeBox().setSelectedItemIndex (2, juce::sendNotificationSync); // "traktor"

    TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (2));
    record.setSpeed (-1.0);
    EXPECT_NEAR (play (record, 0, 1.5), -1.0f, 0.05f);
}

TEST_F (VinylControlEndToEnd, TheDebugViewOfTheMainProcessorTracesItsDeck)
{
    std::unique_ptr<juce::Component> view (processor->createDebugComponent());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (10, 10, 700, 300));
}
} // namespace VinylControlEndToEndTests
