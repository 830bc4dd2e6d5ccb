/*
 * Builds the effect's editor from views bound to the processor's parts and one slider per
 * parameter, then places them by fractions of the window size. The slider list, the caption map
 * and the layout's rectangles share the processor's parameter index, so position i means the same
 * parameter in all of them. layoutFor works out the geometry from width and height alone; resized
 * applies it and paint draws the caption boxes from the same result. A parameter whose rectangle
 * stays empty keeps its slider hidden.
 */
#include "effects/time_pitch/GlitchMachineUI.h"

#include "effects/filter_modulation/EffectPaintHelpers.h"
#include "effects/time_pitch/GlitchMachineProcessor.h"
#include "look/Palette.h"

#include <map>

using namespace juce;

namespace
{
using G = GlitchMachineProcessor;
// The effect lists the filter's parameters as one run in their inner order, so an inner index plus
// firstFilterParam, which is 15, gives the effect's index.
constexpr int filterFreq = G::firstFilterParam + AutoFilterProcessor::freqParam;
constexpr int filterRes = G::firstFilterParam + AutoFilterProcessor::resParam;
constexpr int lfoRate = G::firstFilterParam + AutoFilterProcessor::lfoFreqParam;
constexpr int lfoAmount = G::firstFilterParam + AutoFilterProcessor::lfoAmpParam;
constexpr int lfoWarp = G::firstFilterParam + AutoFilterProcessor::lfoWarpParam;

/** The envelope's times as the effect's own (learnable, automatable) parameters; its slopes, which
    the effect does not re-expose, from the envelope itself. */
ADSR_Controls envelopeControls (G& p)
{
    auto controls = ADSR_Controls::of (p.getEnvelopeParameters());
    controls.attack = &p.getParam (G::attackParam);
    controls.decay = &p.getParam (G::envelopeDecayParam);
    controls.sustain = &p.getParam (G::sustainParam);
    controls.release = &p.getParam (G::releaseParam);
    return controls;
}
} // namespace

//==============================================================================
GlitchMachineUI::GlitchMachineUI (GlitchMachineProcessor& p)
    : inputView (p), stepEditor (p.getChances()), inputMeter (p.getInputLevelSource (0), p.getInputLevelSource (1)),
      wetMeter (&p.getWetStrip(), {}, true), chart (&p.getFilter()), lfoView (p.getFilter().getLfo().createWaveGraph()),
      envelopeEditor (&p.getEnvelope(), envelopeControls (p))
{
    setTooltip ("Glitch Machine\nA simple glitch effect, used to stutter short portions of the audio");

    addAndMakeVisible (inputView);
    addAndMakeVisible (stepEditor);
    stepEditor.setMouseCursor (MouseCursor::UpDownResizeCursor);

    // The dry level is edited on the input meter as "Thru"; the name stays with the processor (its
    // state key stays that of "Dry").
    auto& dry = p.getParam (G::dryParam);
    dry.setName ("Thru");
    inputMeter.setName ("Thru");
    inputMeter.attachSlider (&dry, false);
    auto& wet = p.getParam (G::wetParam);
    wet.setName ("Wet");
    wetMeter.setName ("Glitches");
    wetMeter.attachSlider (&wet, false);
    // The meter is 40 wide: the caption squeezes rather than shortening to "Glitc...".
    for (auto* meter : {&inputMeter, &wetMeter})
        if (auto* slider = meter->getSlider(); slider != nullptr && slider->getNameLabel() != nullptr)
            slider->getNameLabel()->setMinimumHorizontalScale (0.5f);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (wetMeter);

    addAndMakeVisible (chart);
    chart.showFilterType();

    // The wave graph may be missing; resized makes the same test.
    if (lfoView != nullptr)
    {
        addAndMakeVisible (*lfoView);
        lfoView->refreshWaveSelector();
    }

    // Short captions for the sliders; a parameter not listed here keeps the slider's own caption.
    const std::map<int, const char*> captions{{G::dryParam, "Thru"},
                                              {G::wetParam, "Wet"},
                                              {G::pitchChanceParam, "Chance"},
                                              {G::pitchShiftParam, "Amount"},
                                              {G::pitchRampParam, "Ramp"},
                                              {G::reverseChanceParam, "Reverse"},
                                              {lfoAmount, "%"},
                                              {filterFreq, "Freq"},
                                              {filterRes, "Res"},
                                              {lfoRate, "Freq"},
                                              {lfoWarp, "Skew"}};
    // A slider is made even for parameters that get no place in the layout, since leaving one out
    // would break the match between list position and parameter index.
    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto slider = std::make_unique<KW_Slider> (p.getParamAt (i));
        if (const auto caption = captions.find (i); caption != captions.end())
            slider->setCaption (caption->second);
        // Added without being shown: resized makes a slider visible once it has a rectangle.
        addChildComponent (*slider);
        sliders.push_back (std::move (slider));
    }
    // Needs the complete slider list, as it picks the sliders by parameter index.
    for (auto index : knobRow())
        sliders[(size_t) index]->setForceRotary (true);

    // The parameters carry the "ADSR" prefix for the host's list; in the envelope's own box it is noise.
    const char* envelopeCaptions[] = {"Attack", "Decay", "Sustain", "Release"};
    for (int i = 0; i < 4; ++i)
        envelopeEditor.getSlider (i).setCaption (envelopeCaptions[i]);
    addAndMakeVisible (envelopeEditor);
    // Comes last because setting the size calls resized, which places the views and sliders
    // created above.
    setSize (initialWidth, initialHeight);
}

GlitchMachineUI::~GlitchMachineUI() = default;

// The one source for the order of the knob row: the constructor makes these sliders rotary and
// layoutFor places them. layoutFor expects exactly eight entries, the first four for the grain.
const std::vector<int>& GlitchMachineUI::knobRow()
{
    static const std::vector<int> row{G::lengthParam,    G::repeatsParam,      G::decayParam,
                                      G::panParam,       G::pitchChanceParam,  G::pitchShiftParam,
                                      G::pitchRampParam, G::reverseChanceParam};
    return row;
}

GlitchMachineUI::Layout GlitchMachineUI::layoutFor (int width, int height)
{
    Layout l;
    // One empty rectangle per parameter; those not filled in below tell resized to hide the
    // slider.
    l.sliders.resize (G::numParams);
    // Too small for the fixed margins and strips. The early return comes before laidOut is set,
    // and both callers then do nothing with the rectangles.
    if (width < 50 || height < 50)
        return l;
    l.laidOut = true;

    const auto W = (double) width, H = (double) height;
    const auto c = (int) (H * 0.67);
    l.inputMeter = {0, 0, 40, c};
    l.wetMeter = {width - 40, 0, 40, c};

    const auto d = 44;
    // Two thirds of the width left between the 44-pixel margins: a width of 688 gives 400.
    const auto f = (W - 2 * d) * 2.0 / 3.0;
    l.inputView = {44, 0, (int) f, (int) (H * 2.0 / 9.0 - 4.0)};
    l.stepEditor = {44, l.inputView.getBottom() + 4, (int) f, (int) (H * 0.5)};

    // The knob row: four grain knobs, then four pitch knobs.
    const auto o = l.stepEditor.getBottom() + 4 + 12;
    // Eight equal knobs share the width less the 4-pixel gap between the two groups. For 400 that
    // is 49.5 each, and the second group starts at 44 + 198 + 4 = 246.
    const auto k = (f - 4.0) / 8.0;
    const auto d2 = d + 4.0 * k + 4.0;
    const auto& row = knobRow();
    for (int i = 0; i < 8; ++i)
    {
        const auto x = i < 4 ? (i == 0 ? 44.0 : i * k + d) : (i - 4) * k + d2;
        l.sliders[(size_t) row[(size_t) i]] = {(int) x, o, (int) k, height - o};
    }
    l.grainCaption = {l.sliders[G::lengthParam].getX(), o - 10,
                      l.sliders[G::panParam].getRight() - l.sliders[G::lengthParam].getX(), 10};
    // The box ends at the ramp knob; the reverse knob, eighth in the row, stands outside it.
    l.pitchCaption = {l.sliders[G::pitchChanceParam].getX(), o - 10,
                      l.sliders[G::pitchRampParam].getRight() - l.sliders[G::pitchChanceParam].getX(), 10};

    // The right column: the LFO's view with its strips, the filter's chart with its strips, the envelope.
    const auto x0 = l.stepEditor.getRight() + 4;
    // The full width of the right column and, 10 less, the width of its views, which leaves room
    // on their left for a vertical strip. At a width of 688 these are 196 and 186.
    const auto A = width - x0 - 44, B = A - 10;
    l.lfoView = {x0 + 10, 0, B, l.inputView.getHeight() - 10};
    // Two strips with a 4-pixel gap fill the view's width: 186 gives 91 + 4 + 91.
    const auto halfWidth = l.lfoView.getWidth() / 2 - 2;
    l.sliders[lfoRate] = {l.lfoView.getX(), l.lfoView.getBottom(), halfWidth, 10};
    l.sliders[lfoWarp] = {l.lfoView.getX() + halfWidth + 4, l.lfoView.getBottom(), halfWidth, 10};
    l.sliders[lfoAmount] = {l.lfoView.getX() - 10, 0, 10, l.lfoView.getHeight()};

    // Ten pixels shorter than the step editor, so that the frequency strip below it ends level
    // with the editor.
    l.chart = {l.lfoView.getX() + 2, l.stepEditor.getY(), B, l.stepEditor.getHeight() - 10};
    l.sliders[filterFreq] = {l.chart.getX(), l.chart.getBottom(), l.chart.getWidth(), 10};
    l.sliders[filterRes] = {l.chart.getX() - 10, l.chart.getY(), 10, l.chart.getHeight()};

    const auto u = l.chart.getBottom() + 14;
    l.envelope = {l.chart.getX() - 10, u, A, height - u};
    return l;
}

void GlitchMachineUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    if (!l.laidOut)
        return;

    inputMeter.setBounds (l.inputMeter);
    wetMeter.setBounds (l.wetMeter);
    inputView.setBounds (l.inputView);
    stepEditor.setBounds (l.stepEditor);
    if (lfoView != nullptr)
        lfoView->setBounds (l.lfoView);
    chart.setBounds (l.chart);
    chart.showFilterType();
    envelopeEditor.setBounds (l.envelope);

    // Bounded by both lists, as the number of sliders comes from the processor and the number of
    // rectangles from numParams.
    for (size_t i = 0; i < sliders.size() && i < l.sliders.size(); ++i)
    {
        const auto bounds = l.sliders[i];
        sliders[i]->setBounds (bounds);
        sliders[i]->setVisible (!bounds.isEmpty());
        // The 10-pixel strips beside the views are too thin for a name label; just the larger
        // sliders get one.
        if (!bounds.isEmpty() && bounds.getWidth() > 10 && bounds.getHeight() > 10)
            sliders[i]->showNameLabel();
    }
}

void GlitchMachineUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
    // Worked out afresh instead of being stored by resized, so the boxes match the sliders as long
    // as both use layoutFor.
    const auto l = layoutFor (getWidth(), getHeight());
    if (!l.laidOut)
        return;
    drawCaptionBox (g, *this, "Grain", l.grainCaption.toFloat());
    drawCaptionBox (g, *this, "Pitch Shift", l.pitchCaption.toFloat());
}
