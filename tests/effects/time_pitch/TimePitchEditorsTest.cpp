/*
 * Opens the editors of the time and pitch effects on real processors and checks their layout,
 * their drawing and what mouse gestures write back. Layout is tested mostly through static
 * functions that turn a width and height into rectangles, so those checks need no window.
 * Behaviour is tested by calling the mouse handlers directly with built events, then pumping
 * messages where a change arrives later, and playing audio where the processor must act on it. Two
 * tests walk one shared list of effects; the others each cover the rules of one or two editors.
 */
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/CavernixUI.h"
#include "effects/time_pitch/ConvolutionProcessor.h"
#include "effects/time_pitch/DelayProcessor.h"
#include "effects/time_pitch/DelayUI.h"
#include "effects/time_pitch/FIRImpulseFilterUI.h"
#include "effects/time_pitch/GlitchMachineProcessor.h"
#include "effects/time_pitch/GlitchMachineUI.h"
#include "effects/time_pitch/ReverbProcessor.h"
#include "effects/time_pitch/Reverb_Editor.h"
#include "effects/time_pitch/StutterProcessor.h"
#include "effects/time_pitch/StutterUI.h"
#include "effects/time_pitch/StutterViewer.h"
#include "effects/time_pitch/Vocoder.h"
#include "effects/time_pitch/VocoderUI.h"
#include "tests/effects/filter_modulation/EditorTestSupport.h"
#include "tests/support/IgnoreXErrors.h"

namespace TimePitchEditorsTests
{
using namespace gravik::test;
using juce::Rectangle;

// Pairs each processor with the editor class it must open and that editor's expected width and
// height. An effect added here is covered by both the size test and the drawing test.
std::vector<EffectKind> allKinds()
{
    return {kind<DelayProcessor, DelayUI> ("Delay", 550, 250),
            kind<StutterProcessor, StutterUI> ("Stutter", 700, 250),
            kind<GlitchMachineProcessor, GlitchMachineUI> ("Glitch Machine", 720, 300),
            kind<Vocoder, VocoderUI> ("Vocoder", 400, 200),
            kind<ReverbProcessor, Reverb_Editor> ("Reverb", 400, 200),
            kind<ConvolutionProcessor, FIRImpulseFilterUI> ("Impulse Tester", 300, 120),
            kind<CavernixProcessor, CavernixUI> ("Cavernix", 920, 460)};
}

/** Every value a user could have set, and the stored state; display names are left out (the Glitch
    Machine's editor names its dry level "Thru" on purpose). */
juce::String everyValueStored (InternalPlugin& processor)
{
    // One line per parameter, so a failed comparison shows which value moved. Values are written
    // to six decimals, and null parameters are skipped while the index still counts on.
    juce::StringArray lines;
    for (int i = 0; i < processor.getNumParams(); ++i)
        if (auto* p = processor.getParamAt (i))
            lines.add (juce::String (i) + " " + p->getIdentifier().toString() + " = "
                       + juce::String (p->getPlainValue(), 6) + " default "
                       + juce::String (p->getDefaultPlainValue(), 6) + " active "
                       + juce::String ((int) p->isFlagSet()));
    return lines.joinIntoString ("\n") + "\n" + processor.createStateTree (false).toXmlString();
}

// Builds a single left click whose press position equals its current position. A handler that
// measures the distance from the press therefore sees no movement, even when this event is passed
// to a drag handler.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
}

class TimePitchEditorsTest : public EditorTest
{
protected:
    static constexpr int bar = 96000; // 120 bpm in 4/4 at 48 kHz
};

TEST_F (TimePitchEditorsTest, EachEffectOpensItsOwnEditorAtItsSize)
{
    for (const auto& k : allKinds())
        expectOwnEditorAtItsSize (k);
}

// Compares full snapshots of the processor around an editor's life: before opening, while it is
// open and after it has closed.
TEST_F (TimePitchEditorsTest, EditorsDrawWhileASignalRunsAndChangeNoValue)
{
    for (const auto& k : allKinds())
    {
        auto processor = k.make();
        prepare (*processor, rate, blockSize);
        // Sets the chances before the first snapshot, so they belong to the state that must stay
        // the same.
        if (auto* glitch = dynamic_cast<GlitchMachineProcessor*> (processor.get()))
            for (int step = 0; step < GlitchMachineProcessor::stepsPerMeasure; ++step)
                glitch->getChances().setProbability (step, step % 4 == 0 ? 0.9f : 0.3f); // grains to show
        playWithTransport (*processor, clubBeat (rate, 1.0));
        // Lets changes caused by playing arrive before the snapshot; otherwise a late one would be
        // blamed on the editor.
        settle (*processor);
        const auto before = everyValueStored (*processor);

        {
            // The inner scope destroys the editor while the processor is still alive, so that
            // closing can be checked on its own.
            const std::unique_ptr<juce::Component> editor (processor->createEffectUI());
            ASSERT_NE (editor, nullptr) << k.name;
            // On screen, so the graphs' timers run while the signal plays.
            ignoreXErrors();
            editor->addToDesktop (0);
            editor->setVisible (true);
            const auto signal = clubBeat (rate, 2.0);
            // Alternates an eighth of the signal with a spell of message handling, so the timers
            // fire between pieces and draw changing data rather than just the final state.
            for (int piece = 0; piece < 8; ++piece)
            {
                juce::AudioBuffer<float> part (2, signal.getNumSamples() / 8);
                for (int c = 0; c < 2; ++c)
                    part.copyFrom (c, 0, signal, c, piece * part.getNumSamples(), part.getNumSamples());
                playWithTransport (*processor, part);
                pumpMessages (60);
            }
            pumpMessages (1100); // the knobs' captions show their names again after a second
            renderToPng (*editor, juce::String ("time_pitch ") + k.name);
            EXPECT_EQ (everyValueStored (*processor), before) << k.name << ": opening changed the effect";
        }

        // Handles messages left over from closing, so that a write posted by the editor's
        // destruction would show in the last comparison.
        pumpMessages (60);
        EXPECT_EQ (everyValueStored (*processor), before) << k.name << ": closing changed the effect";
    }
}

TEST_F (TimePitchEditorsTest, DelayPanelsAndFadersFollowTheirTable)
{
    using D = DelayProcessor;
    // Tap parameters lie in consecutive groups of equal size, so an index is the first group's
    // start, plus whole groups for the tap, plus the place within the group.
    auto slot = [] (int tap, D::TapParam which) { return (size_t) (D::firstTapParam + D::paramsPerTap * tap + which); };

    // 550 x 250: columns of 125, rows of 20; each tap panel 250 wide, the faders at 505 and 525.
    const auto full = DelayUI::layoutFor (550, 250);
    // Two rows of 20 above and two below leave 250 - 80 = 170 for the charts, which start at 40.
    EXPECT_EQ (full.charts[0], Rectangle<int> (0, 40, 250, 170));
    EXPECT_EQ (full.charts[1], Rectangle<int> (250, 40, 250, 170));
    EXPECT_EQ (full.sliders[slot (0, D::tapGain)], Rectangle<int> (0, 0, 125, 20));
    EXPECT_EQ (full.sliders[slot (0, D::tapFeedback)], Rectangle<int> (125, 0, 125, 20));
    EXPECT_EQ (full.sliders[slot (0, D::tapPan)], Rectangle<int> (0, 20, 125, 20));
    EXPECT_EQ (full.sliders[slot (0, D::tapTime)], Rectangle<int> (125, 20, 125, 20));
    EXPECT_EQ (full.sliders[slot (1, D::tapFreq)], Rectangle<int> (250, 210, 125, 20));
    EXPECT_EQ (full.sliders[slot (1, D::tapRes)], Rectangle<int> (375, 210, 125, 20));
    EXPECT_EQ (full.sliders[slot (1, D::tapLfoFreq)], Rectangle<int> (250, 230, 125, 20));
    EXPECT_EQ (full.sliders[slot (1, D::tapLfoAmount)], Rectangle<int> (375, 230, 125, 20));
    // The faders' top and height, 31 and 187, match an eighth and three quarters of 250 rounded
    // down.
    EXPECT_EQ (full.sliders[D::dryParam], Rectangle<int> (505, 31, 20, 187));
    EXPECT_EQ (full.sliders[D::wetParam], Rectangle<int> (525, 31, 20, 187));
    // A parameter without a control keeps an empty rectangle, so the array can still be indexed by
    // parameter.
    for (auto hidden : {(size_t) D::enabledParam, slot (0, D::tapOffset), slot (1, D::tapOffset)})
        EXPECT_TRUE (full.sliders[hidden].isEmpty()) << hidden;

    // Below 160 high the rows shrink to an eighth of the height.
    const auto low = DelayUI::layoutFor (550, 120);
    EXPECT_EQ (low.sliders[slot (0, D::tapGain)].getHeight(), 15);
    EXPECT_EQ (low.charts[0], Rectangle<int> (0, 30, 250, 60));
}

TEST_F (TimePitchEditorsTest, StutterEditorFollowsItsTableAndItsSwitchesStartOff)
{
    using S = StutterProcessor;
    const auto l = StutterUI::layoutFor (700, 250);
    EXPECT_EQ (l.measureView, Rectangle<int> (4, 4, 692, 117));
    EXPECT_EQ (l.gate, Rectangle<int> (4, 129, 100, 25));
    EXPECT_EQ (l.dynamics, Rectangle<int> (4, 159, 100, 25));
    // The knobs follow parameter order from the length on, each 80 wide with no gap: the third
    // starts at 150 + 160 = 310.
    for (int i = S::lengthParam; i < S::numParams; ++i)
        EXPECT_EQ (l.sliders[(size_t) i], Rectangle<int> (150 + 80 * (i - S::lengthParam), 129, 80, 80)) << i;
    EXPECT_TRUE (l.sliders[S::engageParam].isEmpty());
    EXPECT_TRUE (l.sliders[S::mixParam].isEmpty());

    // A new editor shows both switches off whatever the processor holds; a click writes them.
    S stutter;
    // Both switches are on in the processor before the editor exists, so a button that copied the
    // processor's state would show on and fail below.
    stutter.setGate (true);
    stutter.setDynamics (true);
    StutterUI editor (stutter);
    EXPECT_FALSE (editor.getGateButton().getToggleState());
    EXPECT_FALSE (editor.getDynamicsButton().getToggleState());
    EXPECT_TRUE (stutter.getGate());

    // triggerClick posts a message instead of clicking at once, hence the wait. Dynamics is
    // clicked first, so by the time the gate button shows on, its click has been handled too. Both
    // processor switches must still be on, which shows that a click writes the button's new state
    // rather than flipping the processor's.
    editor.getDynamicsButton().triggerClick();
    editor.getGateButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return editor.getGateButton().getToggleState(); }));
    EXPECT_TRUE (stutter.getGate());
    EXPECT_TRUE (stutter.getDynamics());
    editor.getGateButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return !stutter.getGate(); }));
}

// Follows a whole gesture of press, drag and release, once with live off, where the effect stays
// engaged, and once with live on, where letting go releases it.
TEST_F (TimePitchEditorsTest, PressingTheMeasureViewEngagesAtThePressedPlace)
{
    using S = StutterProcessor;
    struct Case
    {
        bool live;
        bool engagedAfterRelease;
    };
    for (const auto c : {Case{false, true}, Case{true, false}})
    {
        SCOPED_TRACE (c.live ? "live" : "latching");
        S stutter;
        prepare (stutter, rate, blockSize);
        stutter.getLiveParam().setPlainValue (c.live ? 1.0f : 0.0f);
        // Starts disengaged, so an engaged state after the press can be credited to the press.
        stutter.getParam (S::engageParam).setPlainValue (0.0f);
        // Fills the capture first, since the grain's place is a share of the recorded bar.
        playWithTransport (stutter, clubBeat (rate, 2.0));
        settle (stutter);
        ASSERT_EQ (stutter.getCaptureLength(), bar);

        StutterUI editor (stutter);
        auto& view = editor.getMeasureView();
        const auto w = (float) view.getWidth(), h = (float) view.getHeight();

        // 60 % across with the window at 1/8 bar starts a short grain (pressed low) at exactly half
        // the bar.
        view.mouseDown (mouseOn (view, {0.6f * w, 0.75f * h}));
        pumpMessages (40);
        // The new grain is taken while a block is processed, so a little audio has to run before
        // its start can be read.
        playWithTransport (stutter, clubBeat (rate, 0.05));
        EXPECT_EQ (stutter.getParam (S::engageParam).getPlainValue(), 1.0f);
        EXPECT_EQ (stutter.getGrainStart(), bar / 2);
        const auto shortGrain = stutter.getParam (S::lengthParam).getNormalisedValue();
        EXPECT_NEAR (shortGrain, 0.25f, 0.02f);

        // Dragging above the view makes the grain as long as it goes.
        view.mouseDrag (mouseOn (view, {0.6f * w, -h}));
        EXPECT_EQ (stutter.getParam (S::lengthParam).getNormalisedValue(), 1.0f);

        view.mouseUp (mouseOn (view, {0.6f * w, -h}));
        pumpMessages (40);
        EXPECT_EQ (stutter.getParam (S::engageParam).getPlainValue() != 0.0f, c.engagedAfterRelease);
    }
}

// Compares the view's last drawn position with the processor's write position, first while the
// transport runs and then after it stops.
TEST_F (TimePitchEditorsTest, MeasureViewDrawsTheCaptureAsItAdvancesAndStopsWithTheTransport)
{
    StutterProcessor stutter;
    prepare (stutter, rate, blockSize);
    StutterUI editor (stutter);
    auto& view = editor.getMeasureView();

    playWithTransport (stutter, clubBeat (rate, 0.5));
    view.updateLevels();
    const auto drawn = view.getLastDrawnPosition();
    EXPECT_EQ (drawn, stutter.getCaptureWritePosition());
    // More than two colours shows that something beyond a plain two-tone background was painted.
    EXPECT_GT (countColours (view.getLevelImage()), 2);

    // Stopped transport: the write position holds, so the picture does too.
    setTransport (false);
    playWithTransport (stutter, clubBeat (rate, 0.5));
    view.updateLevels();
    EXPECT_EQ (view.getLastDrawnPosition(), drawn);
}

TEST_F (TimePitchEditorsTest, GlitchEditorLaysOutItsTableAndLeavesTinySizesAlone)
{
    using G = GlitchMachineProcessor;
    const auto l = GlitchMachineUI::layoutFor (720, 300);
    ASSERT_TRUE (l.laidOut);
    EXPECT_EQ (l.inputMeter, Rectangle<int> (0, 0, 40, 201));
    EXPECT_EQ (l.wetMeter, Rectangle<int> (680, 0, 40, 201));
    EXPECT_EQ (l.inputView, Rectangle<int> (44, 0, 421, 62));
    EXPECT_EQ (l.stepEditor, Rectangle<int> (44, 66, 421, 150));
    EXPECT_EQ (l.lfoView, Rectangle<int> (479, 0, 197, 52));
    EXPECT_EQ (l.chart, Rectangle<int> (481, 66, 197, 140));
    EXPECT_EQ (l.envelope, Rectangle<int> (471, 220, 207, 80));
    EXPECT_EQ (l.sliders[G::lengthParam], Rectangle<int> (44, 232, 52, 68));
    // The first knob starts at 44 and is 52 wide, so the second begins at 96 without a gap.
    EXPECT_EQ (l.sliders[G::repeatsParam].getX(), 96);
    EXPECT_EQ (l.sliders[G::pitchChanceParam].getX(), 256);
    EXPECT_EQ (l.sliders[G::reverseChanceParam].getX(), 413);
    EXPECT_EQ (l.grainCaption, Rectangle<int> (44, 222, 208, 10));
    // These parameters get no knob of their own in this table, so their rectangles must stay
    // empty.
    for (auto hidden : {0, 1, 2, 7, 8, 9, 10, 15, 16, 22})
        EXPECT_TRUE (l.sliders[(size_t) hidden].isEmpty()) << hidden;

    G glitch;
    GlitchMachineUI editor (glitch);
    const auto before = editor.getStepEditor().getBounds();
    // 40 is too narrow to lay out, and the children must keep their last good bounds instead of
    // collapsing. The check on 720 x 49 shows that too little height is refused as well, even at
    // full width.
    editor.setSize (40, 300);
    EXPECT_EQ (editor.getStepEditor().getBounds(), before);
    EXPECT_FALSE (GlitchMachineUI::layoutFor (720, 49).laidOut);
}

TEST_F (TimePitchEditorsTest, GlitchEditorNamesTheDryLevelThruForGoodAndKeepsItsKey)
{
    GlitchMachineProcessor glitch;
    auto& dry = glitch.getParam (GlitchMachineProcessor::dryParam);
    // Taken before an editor exists, because opening one renames the parameter. Stored states find
    // the value by this key, so the key must survive the new name.
    const auto key = dry.getIdentifier();
    ASSERT_EQ (dry.getName (64), "Dry");

    {
        GlitchMachineUI editor (glitch);
        EXPECT_EQ (editor.getInputMeter().getSlider()->getMidiParam(), &dry);
        EXPECT_EQ (editor.getWetMeter().getSlider()->getMidiParam(),
                   &glitch.getParam (GlitchMachineProcessor::wetParam));
        EXPECT_EQ (editor.getSlider (GlitchMachineProcessor::pitchShiftParam).getName(), "Amount");
    }

    // The editor is gone by now, so the name must have been changed on the parameter itself and
    // not just on a label.
    EXPECT_EQ (dry.getName (64), "Thru");
    EXPECT_EQ (dry.getIdentifier(), key);
    EXPECT_TRUE (glitch.createStateTree (false).toXmlString().contains (key.toString()));
}

TEST_F (TimePitchEditorsTest, DrawingOnTheStepEditorSetsTheChances)
{
    GlitchMachineProcessor glitch;
    GlitchMachineUI editor (glitch);
    auto& steps = editor.getStepEditor();
    const auto w = (float) steps.getWidth(), h = (float) steps.getHeight();
    auto& chances = glitch.getChances();

    struct Stroke
    {
        float x, y;
        int step;
        float probability;
    };
    // Above the panel is 100 %, below it 0 %; the last column starts at 15/16 of the width.
    for (const auto s : {Stroke{0.0f, -5.0f, 0, 1.0f}, Stroke{0.5f * w, 0.75f * h, 8, 0.25f},
                         Stroke{0.9375f * w, 2.0f * h, 15, 0.0f}, Stroke{w, 0.0f, 15, 1.0f}})
    {
        steps.mouseDown (mouseOn (steps, {s.x, s.y}));
        EXPECT_NEAR (chances.getProbability (s.step), s.probability, 1.0e-5f) << s.x << ", " << s.y;
    }

    // A drag to the right of the panel changes nothing.
    chances.setProbability (15, 0.5f);
    steps.mouseDrag (mouseOn (steps, {w + 5.0f, 0.0f}));
    EXPECT_EQ (chances.getProbability (15), 0.5f);
}

TEST_F (TimePitchEditorsTest, InputViewShadesOutsideTheGrainAndDrawsSilenceFlat)
{
    using R = Rectangle<float>;
    // A span whose end wrapped before its start shades only the gap between them.
    EXPECT_EQ (StutterViewer::shadedStrips (300.0f, 100.0f, 400.0f, 60.0f), juce::Array<R> ({R (100, 0, 200, 60)}));
    EXPECT_EQ (StutterViewer::shadedStrips (100.0f, 300.0f, 400.0f, 60.0f),
               juce::Array<R> ({R (0, 0, 100, 60), R (300, 0, 100, 60)}));

    // Silence and anything below 2^-9 collapse onto the centre line; full scale reaches 0.6.
    EXPECT_EQ (StutterViewer::levelOf (0.0f), 0.0f);
    // 1/1024 is 2^-10, half the threshold, so it must give exactly zero.
    EXPECT_EQ (StutterViewer::levelOf (1.0f / 1024.0f), 0.0f);
    EXPECT_NEAR (StutterViewer::levelOf (1.0f), 0.6f, 1.0e-6f);
}

TEST_F (TimePitchEditorsTest, SmallEditorsPlaceTheirControlsAsTabled)
{
    using RP = ReverbProcessor;
    const auto reverb = Reverb_Editor::layoutFor (400, 200);
    // The four knobs fill a 2 x 2 block of 100-pixel squares; the filter editor and the mix fader
    // follow, each after a gap of 4 pixels.
    EXPECT_EQ (reverb.sliders[RP::sizeParam], Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (reverb.sliders[RP::widthParam], Rectangle<int> (0, 100, 100, 100));
    EXPECT_EQ (reverb.sliders[RP::dampingParam], Rectangle<int> (100, 0, 100, 100));
    EXPECT_EQ (reverb.sliders[RP::preDelayParam], Rectangle<int> (100, 100, 100, 100));
    EXPECT_EQ (reverb.filterEditor, Rectangle<int> (204, 0, 168, 200));
    EXPECT_EQ (reverb.sliders[RP::mixParam], Rectangle<int> (376, 0, 20, 200));

    const auto block = FIRImpulseFilterUI::layoutFor (300, 120);
    EXPECT_EQ (block.loadButton, Rectangle<int> (258, 2, 40, 40));
    EXPECT_EQ (block.firstSlider, Rectangle<int> (10, 10, 20, 100));
    EXPECT_EQ (block.histogram, Rectangle<int> (10, 48, 280, 70));

    // Only "Pitch Shift" shows on the pitch shifter; the reverb shows no "Freeze".
    Vocoder vocoder;
    VocoderUI pitch (vocoder);
    EXPECT_FALSE (pitch.getSlider (Vocoder::mixParam).isVisible());
    EXPECT_EQ (pitch.getSlider (Vocoder::pitchShiftParam).getBounds(), VocoderUI::pitchKnobBounds());
    ReverbProcessor room;
    Reverb_Editor roomEditor (room);
    // Compares parameters rather than captions, so a knob for this parameter would be caught
    // whatever name it showed.
    for (int i = 0; i < roomEditor.getNumChildComponents(); ++i)
        if (auto* slider = dynamic_cast<KW_Slider*> (roomEditor.getChildComponent (i)))
            EXPECT_NE (slider->getMidiParam(), &room.getParam (RP::freezeParam));
}

TEST_F (TimePitchEditorsTest, GlitchEnvelopeIsTheEnvelopeEditorOnTheEffectsOwnParameters)
{
    using G = GlitchMachineProcessor;
    G glitch;
    auto& attack = glitch.getParam (G::attackParam);
    attack.setPlainValue (0.5f * (attack.getRangeStart() + attack.getRangeEnd())); // wide enough to grab
    GlitchMachineUI editor (glitch);
    auto& envelope = editor.getEnvelopeEditor();
    EXPECT_EQ (envelope.getBounds(), GlitchMachineUI::layoutFor (720, 300).envelope);

    // The times on the learnable parameters the host sees.
    const int times[] = {G::attackParam, G::envelopeDecayParam, G::sustainParam, G::releaseParam};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (envelope.getSlider (i).getMidiParam(), &glitch.getParam ((G::ParamIndex) times[i])) << i;

    // The curve bends the envelope's own slopes: 50 px down over the attack raises its slope by half.
    auto& graph = envelope.getGraph();
    // The slope lives in the envelope's own parameter set, apart from the four times above, so it
    // is fetched separately.
    auto& slope = glitch.getEnvelopeParameters().getAttackSlope();
    const auto start = slope.getValue();
    const auto attackEnd = graph.currentFractions()[0] * (float) graph.getWidth();
    // Half way along the attack, and at least one pixel in, so the point stays on that segment
    // even if it is narrow.
    const juce::Point<float> at (juce::jmax (1.0f, attackEnd / 2.0f), 10.0f);
    // The move comes before the press so that the graph has a hovered segment; the assertion stops
    // the test if the point missed the attack.
    graph.mouseMove (mouseOn (graph, at));
    ASSERT_EQ (graph.getHoveredSegment(), ADSR_GenGraph::attackSegment);
    graph.mouseDown (mouseOn (graph, at));
    const auto now = juce::Time::getCurrentTime();
    // Built by hand because a drag needs its press position to stay at the starting point while
    // the current position moves 50 pixels down; the last argument marks the mouse as dragged.
    graph.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                       at + juce::Point<float> (0.0f, 50.0f),
                                       juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &graph, &graph, now, at, now, 1, true));
    // Fifty pixels add 0.5, with a ceiling of 1.0: a slope of 0.3 would become 0.8, and one of 0.7
    // would stop at 1.0.
    EXPECT_NEAR (slope.getValue(), juce::jmin (1.0f, start + 0.5f), 1.0e-4f);
}

TEST_F (TimePitchEditorsTest, ReverbShowsItsFilterInTheCompactLayout)
{
    ReverbProcessor room;
    Reverb_Editor editor (room);
    auto& filter = editor.getFilterEditor();
    EXPECT_TRUE (filter.isCompact());
    const auto area = Reverb_Editor::layoutFor (400, 200).filterEditor;
    EXPECT_EQ (filter.getBounds(), area);
    // The expected chart comes from the filter's own layout function with its compact flag set and
    // the embedded size of 168 x 200, so this test follows any change to that layout.
    EXPECT_EQ (filter.getChart().getBounds(), AutoFilterUI::layoutFor (area.getWidth(), area.getHeight(), true).chart);
    EXPECT_EQ (filter.getSlider (AutoFilterProcessor::lfoFreqParam).getName(), "Freq");
    EXPECT_EQ (filter.getSlider (AutoFilterProcessor::lfoAmpParam).getName(), "%");
    EXPECT_FALSE (filter.getSlider (AutoFilterProcessor::mixParam).isVisible());
}

} // namespace TimePitchEditorsTests
