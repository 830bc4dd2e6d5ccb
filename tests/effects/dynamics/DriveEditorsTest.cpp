/*
 * Builds each effect's editor around a real processor and checks it from outside: where its parts
 * sit, how its switches and meters follow the parameters and move them, and what it paints. The
 * early tests fix geometry, the scope's trace and its drift, mostly with direct calls that need no
 * running message loop. The later ones change a parameter, or click or drag, and read the other
 * end of the link. Changes that cross by way of the message loop must be waited for with pumpUntil
 * before they are checked. The last test puts the editors on screen while audio plays through
 * their processors, then saves a picture of each.
 */
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/BitCrusherUI.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/ChilteraProcessorUI.h"
#include "effects/dynamics/GainProcessor.h"
#include "effects/dynamics/GainUI.h"
#include "effects/dynamics/GaterMachineUI.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/MBandCompressorUI.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "effects/dynamics/OverdriveUI.h"
#include "tests/effects/filter_modulation/EditorTestSupport.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace DriveEditorsTests
{
using namespace gravik::test;
using juce::Rectangle;

using O = OverdriveProcessor;
using B = BitCrusherProcessor;
using Ch = ChilteraProcessor;

/** The named part of an editor and where it must sit. */
struct Placed
{
    const char* what;
    juce::Component* component;
    Rectangle<int> bounds;
};

// EXPECT rather than ASSERT, so one part out of place does not hide the others in the list. Bounds
// are relative to the part's own parent, and the pointers are used unchecked, so they must not be
// null.
void expectPlaced (const std::vector<Placed>& parts)
{
    for (const auto& p : parts)
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.what;
}

class DriveEditorsTest : public EditorTest
{
};

//==============================================================================
TEST_F (DriveEditorsTest, EditorsAtTheirSizesPlaceTheirPartsAsListed)
{
    OverdriveProcessor overdrive;
    OverdriveUI od (overdrive);
    // The size is asserted before the parts, since their places depend on it. A wrong size ends
    // the whole test, including the editors further down.
    ASSERT_EQ (od.getBounds(), Rectangle<int> (700, 220));
    // The columns close up by arithmetic: the Dist knobs step by 54 from 88 (88, 142, 196, 250),
    // and Ratio starts at y 200, just where the curve ends (12 + 188). Moving one part therefore
    // means moving its neighbours' numbers too.
    expectPlaced ({{"scope", &od.getScope(), {24, 12, 280, 120}},
                   {"Fatten", &od.getSlider (O::fattenParam), {24, 136, 53, 84}},
                   {"Dist B", &od.getSlider (O::distBParam), {88, 136, 53, 84}},
                   {"Dist C", &od.getSlider (O::distCParam), {142, 136, 53, 84}},
                   {"Dist D", &od.getSlider (O::distDParam), {196, 136, 53, 84}},
                   {"Dist E", &od.getSlider (O::distEParam), {250, 136, 53, 84}},
                   {"equaliser", &od.getEqualiserEditor(), {308, 12, 140, 203}},
                   {"curve", &od.getCurveGraph(), {472, 12, 188, 188}},
                   {"Threshold", &od.getSlider (O::thresholdParam), {455, 12, 15, 188}},
                   {"Ratio", &od.getSlider (O::ratioParam), {472, 200, 188, 15}},
                   {"Gain", &od.getSlider (O::gainParam), {665, 12, 15, 188}},
                   {"mix", &od.getSlider (O::mixParam), {682, 12, 15, 188}},
                   {"Pre Gain", &od.getSlider (O::preGainParam), {0, 0, 20, 220}}});
    for (auto hidden : {O::enabledParam, O::loParam, O::midParam, O::midHiParam, O::hiParam})
        EXPECT_FALSE (od.getSlider (hidden).isVisible()) << hidden << ": no place, no knob in the corner";
    // Only the two ends of the knob row are asked. Both stand in cells taller than wide, 53 by 84,
    // and must still be rotary.
    for (auto knob : {O::fattenParam, O::distEParam})
        EXPECT_TRUE (od.getSlider (knob).isForceRotary());

    ChilteraProcessor chiltera;
    ChilteraProcessorUI ch (chiltera);
    ASSERT_EQ (ch.getBounds(), Rectangle<int> (670, 280));
    // The right-hand column stacks downwards: Limit ends at 4 + 22 = 26, where Filter begins; Q
    // runs from 52 to 162, and after a gap of 4 mix runs from 166 to 276.
    expectPlaced ({{"equaliser", &ch.getEqualiserEditor(), {0, 4, 612, 276}},
                   {"Limit", &ch.getLimitButton(), {616, 4, 50, 22}},
                   {"Filter", &ch.getFilterButton(), {616, 26, 50, 22}},
                   {"Q", &ch.getSlider (Ch::qParam), {616, 52, 50, 110}},
                   {"mix", &ch.getSlider (Ch::mixParam), {616, 166, 50, 110}}});
    // The slider exists for these parameters as well, so getSlider may be called for them; it just
    // must not show. The number printed on a failure is the parameter's index.
    for (auto hidden : {Ch::enabledParam, Ch::limitParam, Ch::filterParam, Ch::firstBandParam})
        EXPECT_FALSE (ch.getSlider (hidden).isVisible()) << hidden;

    GaterProcessor gater;
    GaterMachineUI gate (gater);
    ASSERT_EQ (gate.getBounds(), Rectangle<int> (250, 200));
    expectPlaced ({{"steps", &gate.getSequenceEditor(), {0, 0, 250, 100}},
                   {"Attack", &gate.getSlider (GaterProcessor::attackParam), {0, 105, 100, 100}},
                   {"Release", &gate.getSlider (GaterProcessor::releaseParam), {100, 105, 100, 100}}});
    // Only the heading line is pinned, so the text after the line break can change freely.
    EXPECT_TRUE (gate.getTooltip().startsWith ("Gater Machine\n"));

    GainProcessor gainEffect;
    GainUI gain (gainEffect);
    ASSERT_EQ (gain.getBounds(), Rectangle<int> (150, 150));
    // The knob is centred: (150 - 60) / 2 = 45 on both axes.
    expectPlaced ({{"Gain", &gain.getSlider(), {45, 45, 60, 60}}});

    BitCrusherProcessor crusher;
    BitCrusherUI bc (crusher);
    ASSERT_EQ (bc.getBounds(), Rectangle<int> (450, 250));
    // Spread ends at 78 + 15 = 93, the scope's left edge, and Noise lies right under the scope,
    // ending at 235 + 15 = 250, the bottom of the editor. The mix slider closes the right side at
    // 430 + 20 = 450.
    expectPlaced ({{"Bits", &bc.getSlider (B::bitsParam), {0, 20, 83, 83}},
                   {"Rate Redux", &bc.getSlider (B::rateReduxParam), {0, 145, 83, 83}},
                   {"scope", &bc.getScope(), {93, 0, 235, 235}},
                   {"Spread", &bc.getSlider (B::spreadParam), {78, 0, 15, 235}},
                   {"Noise", &bc.getSlider (B::noiseParam), {93, 235, 235, 15}},
                   {"noise switch", &bc.getNoiseSwitch(), {380, 0, 40, 25}},
                   {"chart", &bc.getChart(), {353, 27, 67, 135}},
                   {"mix", &bc.getSlider (B::mixParam), {430, 0, 20, 235}}});
    for (auto hidden : {B::enabledParam, B::noiseModeParam, B::firstFilterParam})
        EXPECT_FALSE (bc.getSlider (hidden).isVisible()) << hidden;
    // The index after the first filter parameter is tried too, so hiding just the first of them is
    // not enough.
    EXPECT_FALSE (bc.getSlider (B::firstFilterParam + 1).isVisible());
}

//==============================================================================
TEST_F (DriveEditorsTest, AmpScopeReadsItsRingAsARingAndKeepsItsTrailBelowFiftyPixels)
{
    OverdriveProcessor overdrive;
    AmpOscScope scope (&overdrive, 11);
    scope.setSize (280, 120);
    ASSERT_EQ (scope.getTrail().getBounds(), Rectangle<int> (280, 120));

    // 250 samples stay short of the 300 the trace holds, so this first read ends at 250 without
    // wrapping.
    for (int i = 0; i < 250; ++i)
        overdrive.scopeRing.push (0.1f);
    render (scope);
    EXPECT_EQ (scope.getTracePosition(), 250);

    // More than the trace holds: the newest 300 wrap round it and the oldest are dropped.
    for (int i = 0; i < 420; ++i)
        overdrive.scopeRing.push (0.2f);
    render (scope);
    // 250 + 300 = 550, and 550 % 300 is 250 again: a full lap ends where it began. The position
    // alone cannot tell that from no movement, so the next check, that the ring is empty, shows
    // that all 420 samples were taken.
    EXPECT_EQ (scope.getTracePosition(), (250 + 300) % 300);
    EXPECT_EQ (overdrive.scopeRing.getNumReady(), 0);

    // 200 is high enough, so it is the width of 40 that holds the trail back; it keeps the size it
    // had before. The next size, wide enough again, must replace it.
    scope.setSize (40, 200);
    EXPECT_EQ (scope.getTrail().getBounds(), Rectangle<int> (280, 120)) << "too narrow: the trail stays";
    scope.setSize (300, 150);
    EXPECT_EQ (scope.getTrail().getBounds(), Rectangle<int> (300, 150));

    AmpOscScope orphan (nullptr, 11);
    orphan.setSize (100, 60);
    EXPECT_EQ (countColours (render (orphan), 4), 1) << "no processor: only the background";
}

TEST_F (DriveEditorsTest, AmpScopeDriftWandersButStaysBoundedHoweverLongItRuns)
{
    // An hour of frames at 20 a second: an unbounded walk would shift the trail by tens of pixels
    // a frame and smear it into streaks.
    for (juce::int64 seed : {1, 2, 3, 99})
    {
        // The drift needs no processor. Calling wander directly instead of waiting for a timer
        // lets an hour, 20 * 3600 = 72000 frames, pass at once.
        AmpOscScope scope (nullptr, seed);
        // Both extremes start at 0, so the final difference is above 0 as soon as the drift has
        // left 0 once, to either side.
        float leastAcross = 0.0f, mostAcross = 0.0f;
        for (int frame = 0; frame < 72000; ++frame)
        {
            scope.wander();
            // ASSERT stops at the first frame out of bounds; EXPECT could report the same fault
            // for thousands of frames.
            ASSERT_LE (std::abs (scope.getDriftAcross()), AmpOscScope::maximumDriftAcross) << seed;
            ASSERT_LE (std::abs (scope.getDriftDown()), AmpOscScope::maximumDriftDown) << seed;
            ASSERT_GE (scope.getPersistence(), 0.0f);
            ASSERT_LE (scope.getPersistence(), 1.0f);
            leastAcross = juce::jmin (leastAcross, scope.getDriftAcross());
            mostAcross = juce::jmax (mostAcross, scope.getDriftAcross());
        }
        EXPECT_GT (mostAcross - leastAcross, 0.0f) << seed << ": it still wanders";
    }
}

//==============================================================================
TEST_F (DriveEditorsTest, NoiseSwitchFollowsNoiseModeAfterAStateLoadAndAClickSetsIt)
{
    // This processor serves only to make a state with the noise mode at 0. A new one has it at 1,
    // as asserted below, so loading the state must really change something.
    BitCrusherProcessor stored;
    stored.getParam (B::noiseModeParam).setPlainValue (0.0f);
    settle (stored);
    const auto tree = stored.createStateTree (false);

    BitCrusherProcessor crusher;
    ASSERT_EQ (crusher.getParam (B::noiseModeParam).getPlainValue(), 1.0f);
    BitCrusherUI editor (crusher);
    auto& noiseSwitch = editor.getNoiseSwitch();
    ASSERT_TRUE (noiseSwitch.getToggleState());

    // A ValueTree is a handle to shared data, so the processor gets a copy and the test's tree
    // stays its own. The wait asks for both steps, the state applied and the switch turned, since
    // the second may come later than the first.
    crusher.applyStateTree (tree.createCopy(), false);
    EXPECT_TRUE (pumpUntil ([&] { return crusher.isGivenStateApplied() && !noiseSwitch.getToggleState(); }))
        << "the loaded state turned the noise mode off";
    // The parameter is read as well, so a switch that flipped without it would not pass.
    EXPECT_EQ (crusher.getParam (B::noiseModeParam).getPlainValue(), 0.0f);

    // triggerClick only posts a message, so the click takes effect while pumpUntil runs the
    // message loop.
    noiseSwitch.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return crusher.getParam (B::noiseModeParam).getPlainValue() == 1.0f; }));
    EXPECT_TRUE (noiseSwitch.getToggleState());

    // The host moves it: the switch follows.
    crusher.getParam (B::noiseModeParam).setPlainValue (0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return !noiseSwitch.getToggleState(); }));
}

//==============================================================================
TEST_F (DriveEditorsTest, BandMetersShowThresholdsInsideTheViewAndDragsMoveTheRowsBand)
{
    using M = BandedAudioLevelIndicators;
    // The same width serves the static calculations and the assertion on the real view below, so
    // the cases worked out here hold for the view that is dragged.
    constexpr int width = 260;

    struct BoxCase
    {
        float thresholdDb, left, boxWidth;
    };
    // The cases fit 6 pixels per dB with 0 dB at x 250: -20 dB gives 250 - 120 = 130. The box
    // reaches from there to the right edge, so left and width add up to 260. At -60 dB the sum
    // would be -110, and at 12 dB 322; these are held at 0 and 260, the latter leaving a box of no
    // width.
    for (const auto& c : {BoxCase{-40.0f, 10.0f, 250.0f}, BoxCase{0.0f, 250.0f, 10.0f}, BoxCase{-20.0f, 130.0f, 130.0f},
                          BoxCase{-60.0f, 0.0f, 260.0f}, BoxCase{12.0f, 260.0f, 0.0f}})
    {
        const auto box = M::thresholdBox (c.thresholdDb, width, 40.0f);
        EXPECT_FLOAT_EQ (box.getX(), c.left) << c.thresholdDb;
        EXPECT_FLOAT_EQ (box.getWidth(), c.boxWidth) << c.thresholdDb;
        EXPECT_EQ (box.getY(), 45.0f);
    }

    struct RowCase
    {
        float y;
        int band;
    };
    // A height of 120 makes three rows of 40, the high band on top: y 45 falls in the second row,
    // 119 is still in the last. The lower edge is outside, so 120 gives -1, as does a negative y.
    for (const auto& c : {RowCase{5.0f, BandSplitter::high}, RowCase{45.0f, BandSplitter::mid},
                          RowCase{119.0f, BandSplitter::low}, RowCase{120.0f, -1}, RowCase{-1.0f, -1}})
        EXPECT_EQ (M::bandAtY (c.y, 120), c.band) << c.y;

    MBandCompressorProcessor multiband;
    MBandCompressorUI editor (multiband);
    auto& meters = editor.getMeters();
    ASSERT_EQ (meters.getBounds(), Rectangle<int> (50, 20, width, 120));

    auto thresholdOf = [&] (int band)
    { return multiband.getBand (band).getParam (CompressorProcessor::thresholdParam).getPlainValue(); };
    // Taken before any drag, so that the checks below can ask for exact equality.
    const auto lowBefore = thresholdOf (BandSplitter::low), midBefore = thresholdOf (BandSplitter::mid);

    // xForDb turns -20 dB into a place in the view and the drag must turn it back, within 0.1 dB.
    // With y at 10 the pointer is in the top row, so the high band moves and the mid band must
    // not.
    meters.mouseDrag (mouseAt (meters, {M::xForDb (-20.0f, width), 10.0f}, {100.0f, 10.0f}));
    EXPECT_NEAR (thresholdOf (BandSplitter::high), -20.0f, 0.1f);
    EXPECT_EQ (thresholdOf (BandSplitter::mid), midBefore);

    // y 130 lies below the 120 pixels of rows. Holding it at the last row instead of ignoring it
    // would set the low band to -10 dB.
    meters.mouseDrag (mouseAt (meters, {M::xForDb (-10.0f, width), 130.0f}, {100.0f, 10.0f}));
    EXPECT_EQ (thresholdOf (BandSplitter::low), lowBefore) << "below the rows nothing moves";
}

//==============================================================================
TEST_F (DriveEditorsTest, EachEditorRendersInItsWindowWhileABeatPlaysThroughItsEffect)
{
    // The picture's name also labels failures. The effect is built by a function, so it comes into
    // being only when its turn comes.
    struct Case
    {
        const char* picture;
        std::function<std::unique_ptr<InternalPlugin>()> make;
    };

    const std::vector<Case> cases{
        {"overdrive editor",
         []
         {
             auto p = std::make_unique<OverdriveProcessor>();
             p->getParam (O::enabledParam).setPlainValue (1.0f); // a new overdrive starts switched off
             p->getParam (O::preGainParam).setPlainValue (12.0f);
             p->getParam (O::fattenParam).setValueNotifying (0.6f, true, 0.0);
             p->getParam (O::distCParam).setValueNotifying (0.4f, true, 0.0);
             p->getParam (O::thresholdParam).setPlainValue (-24.0f);
             return p;
         }},
        {"bit crusher editor",
         []
         {
             auto p = std::make_unique<BitCrusherProcessor>();
             p->getParam (B::bitsParam).setPlainValue (6.0f);
             p->getParam (B::rateReduxParam).setPlainValue (8.0f);
             p->getParam (B::noiseParam).setPlainValue (-30.0f);
             return p;
         }},
        {"chiltera editor",
         []
         {
             auto p = std::make_unique<ChilteraProcessor>();
             p->getParam (Ch::enabledParam).setPlainValue (1.0f);
             p->getParam (Ch::limitParam).setPlainValue (1.0f);
             // A sine gives the bands a visible wave: band 0 stands at 0, and band 4 near the top,
             // 6 * sin (1.6), about 6.
             for (int band = 0; band < GraphicEQProcessor::bandCount; ++band)
                 p->getBandParam (band).setPlainValue (6.0f * std::sin ((float) band * 0.4f));
             return p;
         }},
        {"chance gate editor",
         []
         {
             auto p = std::make_unique<GaterProcessor>();
             // The chances repeat every four steps as 1, 0.25, 0.5, 0.75, so the steps are drawn
             // at different heights.
             for (int step = 0; step < ChanceSequence::numSteps; ++step)
                 p->getChances().setProbability (step, step % 4 == 0 ? 1.0f : 0.25f * (float) (step % 4));
             return p;
         }},
        {"gain editor",
         []
         {
             auto p = std::make_unique<GainProcessor>();
             p->getGainParam().setPlainValue (-6.0f);
             return p;
         }},
        {"multiband compressor editor",
         []
         {
             auto p = std::make_unique<MBandCompressorProcessor>();
             // Three different thresholds keep the boxes apart: by the scale tested above, their
             // left edges fall at 70, 130 and 190 in a view 260 wide.
             p->getBand (BandSplitter::high).getParam (CompressorProcessor::thresholdParam).setPlainValue (-30.0f);
             p->getBand (BandSplitter::mid).getParam (CompressorProcessor::thresholdParam).setPlainValue (-20.0f);
             p->getBand (BandSplitter::low).getParam (CompressorProcessor::thresholdParam).setPlainValue (-10.0f);
             return p;
         }},
    };

    ignoreXErrors();
    for (const auto& c : cases)
    {
        auto processor = c.make();
        prepare (*processor, rate, blockSize);
        // createEditor hands over ownership. The window is declared after the processor and so
        // destroyed before it, as an editor must not outlive its processor.
        const std::unique_ptr<juce::AudioProcessorEditor> window (processor->createEditor());
        ASSERT_NE (window, nullptr) << c.picture;

        // On screen, so the views' timers run and take what the audio thread left, while the
        // transport moves on with the music (the gate steps on it).
        window->addToDesktop (0);
        window->setVisible (true);
        // A piece is 40 ms of audio and is followed by 40 ms of messages, so the views' timers
        // keep pace with the sound. At 120 beats a minute that is 0.04 * 2 = 0.08 beats per piece.
        const auto piece = (int) (rate * 0.04);
        double beats = 0.0;
        playInPieces (*processor, clubBeat (rate, 2.0), piece,
                      [&]
                      {
                          beats += 0.04 * 2.0;
                          setTransport (true, 120.0, beats);
                          pumpMessages (40);
                      });
        pumpMessages (1200); // the knobs' value labels go back to their names
        const auto picture = renderToPng (*window, c.picture);
        window->removeFromDesktop();
        // A window that painted nothing but its background would fall short of this.
        EXPECT_GT (countColours (picture, 64), 16) << c.picture;
    }
}

} // namespace DriveEditorsTests
