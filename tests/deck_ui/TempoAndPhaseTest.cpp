/*
 * Tests how a deck's place in the bar is compared with the host's, and the module that sets tempo,
 * key, pitch and synced length. Phases are fractions of a bar: hostBarPhase takes one from the
 * host's position, and barFraction turns the deck's phase and the host's into the end of a bar
 * drawn from the middle, 0.5. The fixture tests make choices in the module's boxes and read the
 * result from the player's parameters.
 */
#include "deck_ui/PhaseMonitor.h"
#include "deck_ui/SyncControl.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace TempoAndPhaseTests
{
// An empty numerator leaves the time signature unset instead of giving it a default, so the cases
// can tell a host that reports none from one that reports 4/4.
juce::AudioPlayHead::PositionInfo position (juce::Optional<double> bpm, juce::Optional<int> numerator,
                                            juce::Optional<double> ppq)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    if (numerator.hasValue())
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{*numerator, 4});
    info.setPpqPosition (ppq);
    return info;
}

TEST (PhaseMonitor, HostAndDeckBarPhases)
{
    struct Case
    {
        juce::Optional<double> bpm;
        juce::Optional<int> numerator;
        juce::Optional<double> ppq;
        // The fraction is what remains of quarter note / beats: 6 / 4 is 1.5 bars and gives 0.5, 7
        // / 4 is 1.75 and gives 0.75.
        double phase;
    };

    const Case cases[] = {
        {120.0, 4, 6.0, 0.5},        // a 4/4 host at quarter note 6
        {0.0, 4, 6.0, 0.0},          // a tempo of exactly 0
        {120.0, 4, 4.00000001, 0.0}, // within 1e-8 of the bar line
        {120.0, 4, -1.0, 0.0},       // before the song's start
        {120.0, {}, 7.0, 0.75},      // no signature: 4 beats
        {120.0, 1, 3.0, 0.5},        // numerators below 2 count as 2
        {120.0, 30, 10.0, 0.5},      // and above 20 as 20
        {{}, 3, 1.5, 0.5},           // no tempo is no reason for 0
        {120.0, 4, {}, 0.0},         // no position
    };

    // The tolerance is tight on purpose for the bar line case: 4.00000001 / 4 leaves a phase of
    // 2.5e-9, which would fail against 1e-12 if it were not snapped to 0. In the failure text -99
    // stands for no position.
    for (const auto& c : cases)
        EXPECT_NEAR (PhaseMonitor::hostBarPhase (position (c.bpm, c.numerator, c.ppq)), c.phase, 1.0e-12)
            << (c.ppq.hasValue() ? *c.ppq : -99.0);

    // The deck's phase comes first. Its lead is taken away from the middle, 0.5 - (0.75 - 0.5) =
    // 0.25, so a deck ahead draws to the left and one behind to the right.
    EXPECT_FLOAT_EQ (PhaseMonitor::barFraction (0.75f, 0.5), 0.25f) << "a quarter bar ahead";
    EXPECT_FLOAT_EQ (PhaseMonitor::barFraction (0.25f, 0.5), 0.75f) << "a quarter bar behind";
    EXPECT_EQ (PhaseMonitor::barFraction (0.5f, 0.5), 0.5f) << "in step: no bar";
    EXPECT_EQ (PhaseMonitor::barFraction (0.505f, 0.5), 0.5f) << "within a hundredth of a bar";
    // The difference wraps at the bar line: 0.0 against 0.995 is 0.005 ahead, not 0.995 behind,
    // and so falls within the hundredth that counts as in step.
    EXPECT_EQ (PhaseMonitor::barFraction (0.0f, 0.995), 0.5f);
}

TEST (SyncControl, LayoutAndKeyTexts)
{
    const auto layout = SyncControl::layoutFor (180, 150);
    EXPECT_EQ (layout.resync, juce::Rectangle<int> (0, 0, 62, 20));
    EXPECT_EQ (layout.syncLock, juce::Rectangle<int> (62, 0, 27, 20));
    // Three columns of 60 share the width. The sliders end at 22 + 88 = 110 and the boxes fill the
    // last 20 pixels from 130, which leaves 20 between them.
    EXPECT_EQ (layout.tempo, juce::Rectangle<int> (0, 22, 60, 88));
    EXPECT_EQ (layout.pitch, juce::Rectangle<int> (60, 22, 60, 88));
    EXPECT_EQ (layout.speed, juce::Rectangle<int> (120, 22, 60, 88));
    EXPECT_EQ (layout.length, juce::Rectangle<int> (0, 130, 60, 20));
    EXPECT_EQ (layout.key, juce::Rectangle<int> (60, 130, 60, 20));

    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and a text without digits gives 0 rather than an error.
    const std::pair<const char*, int> texts[] = {{" +3", 3},  {" -12", -12}, {" 0", 0}, {"12", 12},
                                                 {"  7x", 7}, {"abc", 0},    {"", 0},   {"-", 0}};
    for (const auto& [text, value] : texts)
        EXPECT_EQ (SyncControl::readKeyText (text), value) << "'" << text << "'";

    // A leading blank is always written, and a plus sign for keys above 0 but not for 0 itself;
    // readKeyText takes these forms back.
    EXPECT_EQ (SyncControl::keyText (5), " +5");
    EXPECT_EQ (SyncControl::keyText (0), " 0");
    EXPECT_EQ (SyncControl::keyText (-3), " -3");
}

using TempoAndKey = DeckViewFixture;

TEST_F (TempoAndKey, TheBoxesSetTheKeyPitchAndSyncedLength)
{
    // Unlocked before the module is built, because the module takes the state of its tempo slider
    // from the lock at construction.
    player->getParameter (SamplePlayer::syncLockIndex).setPlainValue (0.0f);
    SyncControl module (player.get());
    EXPECT_EQ (module.getBounds(), juce::Rectangle<int> (0, 0, 180, 150));
    EXPECT_EQ (module.getLengthBox().getNumItems(), 8);
    // 25 keys run from +12 down to -12. The id is key + 13, so +12 has id 25 and -12 has id 1; id
    // 0 is not usable, as JUCE keeps it for no selection.
    EXPECT_EQ (module.getKeyBox().getNumItems(), 25);
    EXPECT_EQ (module.getKeyBox().getItemText (0), " +12");
    EXPECT_EQ (module.getKeyBox().getItemId (0), 25);
    EXPECT_EQ (module.getKeyBox().getTextWhenNothingSelected(), "0");
    EXPECT_EQ (module.getLengthBox().getTextWhenNothingSelected(), "1");
    EXPECT_TRUE (module.getTempoSlider().isEnabled()) << "not locked to the host when built";

    auto& key = player->getShifterParameters().getKey();
    auto& pitch = player->getParameter (SamplePlayer::pitchIndex);

    // Id 10 stands for key -3. The synchronous notification runs the box's handler before the call
    // returns, so the parameters can be read on the next line; one choice sets both key and pitch.
    module.getKeyBox().setSelectedId (-3 + 13, juce::sendNotificationSync);
    EXPECT_EQ (key.getPlainValue(), -3.0f);
    EXPECT_EQ (pitch.getPlainValue(), -3.0f);

    module.getKeyBox().setSelectedId (12 + 13, juce::sendNotificationSync);
    EXPECT_EQ (key.getPlainValue(), 12.0f);
    EXPECT_EQ (pitch.getPlainValue(), 12.0f);

    // Here the id is itself the parameter's plain value, with no offset as in the key box.
    module.getLengthBox().setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (player->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue(), 6.0f);

    // The sliders' double-click values: tempo 1, pitch 0.
    EXPECT_FLOAT_EQ (player->getParameter (SamplePlayer::tempoIndex).getDefaultPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ (pitch.getDefaultPlainValue(), 0.0f);

    // Locked to the host, a new module leaves the tempo to the sync.
    player->getParameter (SamplePlayer::syncLockIndex).setPlainValue (1.0f);
    SyncControl locked (player.get());
    EXPECT_FALSE (locked.getTempoSlider().isEnabled());
}

TEST_F (TempoAndKey, RendersAtTheirSizes)
{
    playTrack();
    SyncControl module (player.get());
    renderInPanel (module, "tempo-and-key");

    // Two bars in, the host is at its bar line; a deck a quarter bar ahead shows a bar from the middle
    // to a quarter of the width.
    deck->jumpToSlice (0.25f);
    // The picture shows a quarter bar of lead only if the host stands on a bar line, so this is
    // asserted before rendering.
    ASSERT_NEAR (PhaseMonitor::hostBarPhase (services->getPlayHead().getPositionInfo()), 0.0, 1.0e-6);
    PhaseMonitor monitor (deck);
    monitor.setSize (305, 14);
    renderInPanel (monitor, "phase-monitor-quarter-ahead");

    // A deleted deck leaves the monitor showing the host alone.
    auto doomed = std::make_unique<Turntable> (nullptr);
    PhaseMonitor orphan (doomed.get());
    orphan.setSize (305, 14);
    doomed.reset();
    // The timer's work is called directly, so the update after the deck's end runs here without
    // waiting for the message loop.
    orphan.timerCallback();
    renderInPanel (orphan, "phase-monitor-deck-gone");
}
} // namespace TempoAndPhaseTests
