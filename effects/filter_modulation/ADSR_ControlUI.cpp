/*
 * Lays out and wires the envelope editor. The constructor builds the curve and the four sliders
 * from one set of controls, and resized places them by layoutFor. The generator's change messages
 * lead through changeListenerCallback to updateFromGenerator, which decides what is greyed.
 */
#include "effects/filter_modulation/ADSR_ControlUI.h"

using namespace juce;

ADSR_ControlUI::Layout ADSR_ControlUI::layoutFor (int w, int h) noexcept
{
    Layout layout;
    layout.graph = {0, 0, w, (int) (h <= 110 ? 0.8 * h : 0.6 * h)};
    const auto y = layout.graph.getBottom() + 4;
    // The 12 px are the three gaps of 4 px between four columns. At 150 x 200, g is 34.5, so the
    // sliders are 34 px wide and start at 0, 38, 77 and 115.
    const auto g = (float) (w - 12) / 4.0f;
    for (int i = 0; i < 4; ++i)
        layout.sliders[(size_t) i] = {(int) ((float) i * (g + 4.0f)), y, (int) g, h - y - 4};
    return layout;
}

ADSR_ControlUI::ADSR_ControlUI (ADSR_Generator* g, ADSR_Controls controls) : generator (g), graph (g, controls)
{
    setName ("Envelope");
    addAndMakeVisible (graph);

    const std::array<MidiParam*, 4> bound{controls.attack, controls.decay, controls.sustain, controls.release};
    for (size_t i = 0; i < bound.size(); ++i)
    {
        sliders[i] = std::make_unique<KW_Slider> (bound[i]);
        addAndMakeVisible (*sliders[i]);
        sliders[i]->showNameLabel();
    }

    if (generator != nullptr)
        generator->addChangeListener (this);
    updateFromGenerator();
    // This comes last because it leads to resized, which dereferences all four sliders.
    setSize (150, 200);
}

ADSR_ControlUI::~ADSR_ControlUI()
{
    if (generator != nullptr)
        generator->removeChangeListener (this);
}

void ADSR_ControlUI::updateFromGenerator()
{
    // Without a generator both sliders stay enabled.
    const auto decayRuns = generator == nullptr || generator->getTriggerMode();
    sliders[1]->setEnabled (decayRuns);
    sliders[2]->setEnabled (decayRuns);
    repaint();
}

void ADSR_ControlUI::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    graph.setBounds (layout.graph);
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (layout.sliders[i]);
}
