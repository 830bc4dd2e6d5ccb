/*
 * Builds and lays out the ring modulator's editor and keeps it in step with the effect. The
 * constructor makes one slider per parameter, registers as a listener and calls update, which
 * copies the section switches into the buttons and into the enabled state of their columns. A
 * click travels the other way, through sectionClicked into the switch parameter. The processor
 * reference is tested before update, sectionClicked and the destructor use it, as the effect may
 * be deleted first.
 */
#include "effects/filter_modulation/RingModUI.h"

#include "effects/filter_modulation/RingModProcessor.h"
#include "look/Palette.h"

using namespace juce;

namespace
{
using R = RingModProcessor;
}

// Callers add 1 to 3 to the result to reach a section's controls, so the parameter order matters:
// the chorus switch is 11 and its controls are 12 to 14. A section number outside the enum falls
// through to the filter.
int RingModUI::switchParamOf (int section) noexcept
{
    switch (section)
    {
        case flangerSection:
            return R::flangerEnableParam;
        case chorusSection:
            return R::chorusEnableParam;
        default:
            return R::filterEnableParam;
    }
}

// Depends on the size alone. At 620 x 400 the scope is 413 wide and ends at r = 426, which leaves
// 194 for the wave view and q = 97 for each shape control.
RingModUI::Layout RingModUI::layoutFor (int w, int h) noexcept
{
    Layout l;
    l.mix = {0, 0, 13, h - 13};
    l.scope = {13, 0, (int) (2.0 * w / 3.0), h - 13};
    const auto r = l.scope.getRight();
    l.freq = {13, h - 13, l.scope.getWidth(), 13};
    l.wave = {r, 0, w - r, h / 4};
    const auto b = l.wave.getBottom(), q = (w - r) / 2;
    l.skew = {r, b, q, 20};
    l.phase = {r + q, b, q, 20};
    l.tone = {r, b + 24, q, 20};
    l.toneDepth = {r + q, b + 24, q, 20};

    // At 620 x 400, x0 is 430 and y0 is 152, so a column is 63.3 wide and a row 76 high. Positions
    // stay in float until the last step, so rounding does not add up: the columns start at 430,
    // 493 and 556.
    const auto x0 = (float) r + 4.0f, y0 = (float) l.toneDepth.getBottom() + 8.0f;
    const auto cw = ((float) w - x0) / 3.0f;
    const auto y1 = y0 + 20.0f, rh = ((float) h - y1) / 3.0f;
    for (int s = 0; s < numSections; ++s)
    {
        const auto x = x0 + (float) s * cw;
        l.buttons[(size_t) s] = {(int) x, (int) y0, (int) cw, 20};
        for (int row = 0; row < 3; ++row)
            l.columns[(size_t) s][(size_t) row] = {(int) x, (int) (y1 + (float) row * rh), (int) cw, (int) rh};
    }
    return l;
}

RingModUI::RingModUI (RingModProcessor& p) : processor (&p), scope (&p)
{
    waveGraph = p.getCarrier().createWaveGraph();
    waveGraph->setParameters (&p.getParam (R::freqParam), &p.getParam (R::mixParam));
    addAndMakeVisible (*waveGraph);

    scope.setXYParams (&p.getParam (R::freqParam), &p.getParam (R::mixParam));
    addAndMakeVisible (scope);

    const std::array<std::pair<const char*, uint32>, numSections> looks{
        {{"Flanger", 0xff8b0000}, {"Chorus", 0xff006400}, {"Filter", 0xff00008b}}};
    for (int s = 0; s < numSections; ++s)
    {
        auto& button = buttons[(size_t) s];
        button.setButtonText (looks[(size_t) s].first);
        button.setConnectedEdges (Button::ConnectedOnLeft | Button::ConnectedOnRight);
        // The button flips its own toggle state before onClick runs, so sectionClicked reads the
        // new state from it.
        button.setClickingTogglesState (true);
        button.setColour (TextButton::buttonColourId, Colour (looks[(size_t) s].second));
        button.setColour (Palette::controlColourId, Colour (looks[(size_t) s].second));
        button.onClick = [this, s] { sectionClicked (s); };
        addAndMakeVisible (button);
    }

    // Parameters without a visible control get a slider too, so that the vector index equals the
    // parameter index. All start hidden; "Enabled" and the three switches stay so, as resized does
    // not place them.
    for (int i = 0; i < R::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((R::ParamIndex) i)));
        sliders.back()->setSliderStyle (KW_Slider::automaticStyle);
        addChildComponent (*sliders.back());
    }
    const std::array<std::pair<int, const char*>, 9> captions{{{R::flangerMixParam, "Mix"},
                                                               {R::flangerFreqParam, "Freq"},
                                                               {R::flangerFeedbackParam, "Feedback"},
                                                               {R::chorusMixParam, "Mix"},
                                                               {R::chorusFreqParam, "Freq"},
                                                               {R::chorusDepthParam, "Depth"},
                                                               {R::filterMixParam, "Mix"},
                                                               {R::filterFreqParam, "Freq"},
                                                               {R::filterResParam, "Res"}}};
    for (auto [index, caption] : captions)
        sliders[(size_t) index]->setCaption (caption);

    p.addChangeListener (this);
    p.getCarrier().addChangeListener (this);
    waveGraph->getWaveSelector().addChangeListener (this);
    for (int s = 0; s < numSections; ++s)
    {
        auto& sectionSwitch = p.getParam ((R::ParamIndex) switchParamOf (s));
        // Held weakly so that the destructor can unregister from a switch without going through
        // the processor, and skips one that is gone.
        switches[(size_t) s] = &sectionSwitch;
        sectionSwitch.addChangeListener (this);
    }

    // The first update is called by hand to show the current state. setSize comes last because it
    // triggers resized, which needs the sliders and the wave view.
    update();
    setSize (initialWidth, initialHeight);
}

RingModUI::~RingModUI()
{
    waveGraph->getWaveSelector().removeChangeListener (this);
    for (auto& sectionSwitch : switches)
        if (auto* param = dynamic_cast<MidiParam*> (sectionSwitch.get()))
            param->removeChangeListener (this);
    if (auto* p = processor.get())
    {
        p->getCarrier().removeChangeListener (this);
        p->removeChangeListener (this);
    }
}

void RingModUI::enableSection (int section, bool on)
{
    const auto first = switchParamOf (section) + 1;
    for (int i = first; i < first + 3; ++i)
        sliders[(size_t) i]->setEnabled (on);
}

void RingModUI::update()
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    // A negative wave type leaves the shape chooser as it is.
    if (p->getCarrier().getGenerator().getWaveType() >= 0)
        waveGraph->refreshWaveSelector();
    for (int s = 0; s < numSections; ++s)
    {
        const auto on = p->getParam ((R::ParamIndex) switchParamOf (s)).getPlainValue() != 0.0f;
        // Sends no notification, so mirroring the parameter does not run onClick and write the
        // value back.
        buttons[(size_t) s].setToggleState (on, dontSendNotification);
        enableSection (s, on);
    }
}

void RingModUI::sectionClicked (int section)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    const auto on = buttons[(size_t) section].getToggleState();
    auto& sectionSwitch = p->getParam ((R::ParamIndex) switchParamOf (section));
    // The gesture brackets the change, so a host can record the click as one complete edit.
    sectionSwitch.beginGesture();
    sectionSwitch.setValueNotifying (sectionSwitch.getNormalisableRange().convertTo0to1 (on ? 1.0f : 0.0f), true, 0.0);
    sectionSwitch.endGesture();
    // Updates the column at once rather than waiting for the switch's change callback to reach
    // update.
    enableSection (section, on);
}

void RingModUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void RingModUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    scope.setBounds (l.scope);
    waveGraph->setBounds (l.wave);
    for (int s = 0; s < numSections; ++s)
        buttons[(size_t) s].setBounds (l.buttons[(size_t) s]);

    std::vector<std::pair<int, Rectangle<int>>> placed{{R::mixParam, l.mix},   {R::freqParam, l.freq},
                                                       {R::skewParam, l.skew}, {R::phaseParam, l.phase},
                                                       {R::toneParam, l.tone}, {R::toneDepthParam, l.toneDepth}};
    for (int s = 0; s < numSections; ++s)
        for (int row = 0; row < 3; ++row)
            placed.emplace_back (switchParamOf (s) + 1 + row, l.columns[(size_t) s][(size_t) row]);

    for (const auto& [index, bounds] : placed)
    {
        sliders[(size_t) index]->setBounds (bounds);
        sliders[(size_t) index]->setVisible (true);
    }
}
