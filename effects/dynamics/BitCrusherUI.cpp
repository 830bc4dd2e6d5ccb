/*
 * Builds the crusher's editor, keeps its noise switch in step with the parameter, and lays out and
 * paints the whole. The constructor makes one slider for every parameter, so a parameter index is
 * also a slider index, and those without a place stay hidden. A click on the switch writes the
 * parameter; change messages from the crusher or that parameter run synchronise, which brings the
 * widgets up to date. Every child must exist before the constructor's closing setSize, because
 * resized reads them without checks.
 */
#include "effects/dynamics/BitCrusherUI.h"

#include "effects/dynamics/BitCrusherProcessor.h"
#include "look/IconSet.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

using namespace juce;

namespace
{
using B = BitCrusherProcessor;

// The inner filter's parameters form one unbroken run in the crusher's list, so the filter's own
// index plus firstFilterParam (6) is the index into sliders.
constexpr int filterFreq = B::firstFilterParam + AutoFilterProcessor::freqParam;
constexpr int filterRes = B::firstFilterParam + AutoFilterProcessor::resParam;
constexpr int lfoFreq = B::firstFilterParam + AutoFilterProcessor::lfoFreqParam;
constexpr int lfoAmp = B::firstFilterParam + AutoFilterProcessor::lfoAmpParam;
constexpr int lfoWarp = B::firstFilterParam + AutoFilterProcessor::lfoWarpParam;
constexpr int lfoPhase = B::firstFilterParam + AutoFilterProcessor::lfoPhaseParam;

// Gives an outline without a fill. If the default look and feel is no IconSet, or has no icon at
// this position, the path stays empty but the result is still a valid drawable.
std::unique_ptr<Drawable> switchIcon (IconPosition position, Colour colour)
{
    auto icon = std::make_unique<DrawablePath>();
    if (auto* icons = dynamic_cast<IconSet*> (&LookAndFeel::getDefaultLookAndFeel()))
        if (auto* source = icons->getIcon (position))
            icon->setPath (source->getPath());
    icon->setFill (Colours::transparentBlack);
    icon->setStrokeFill (colour);
    icon->setStrokeThickness (2.0f);
    return icon;
}
} // namespace

BitCrusherUI::BitCrusherUI (BitCrusherProcessor& p)
    : processor (&p), chart (&p.getFilter()), scope (&p.leftScope, &p.rightScope)
{
    for (int i = 0; i < B::numParams; ++i)
    {
        auto slider = std::make_unique<KW_Slider> (&p.getParam ((B::ParamIndex) i));
        slider->setSliderStyle (KW_Slider::automaticStyle);
        // The enable, the noise mode (the switch stands for it) and the filter's enable, mix and
        // type get no place.
        addChildComponent (*slider);
        slider->setVisible (i != B::enabledParam && i != B::noiseModeParam && i != B::firstFilterParam
                            && i != B::firstFilterParam + 1);
        sliders.push_back (std::move (slider));
    }

    chart.showFilterType();
    addAndMakeVisible (chart);

    waveGraph = p.getFilter().getLfo().createWaveGraph();
    addAndMakeVisible (*waveGraph);
    addAndMakeVisible (scope);

    // Off: the noise hisses on its own; on: it follows the crushed signal.
    const auto hiss = switchIcon (IconPosition::noise, Colour (0xFFFFA500).withSaturation (0.4f));
    const auto follows = switchIcon (IconPosition::envelope, Colour (0xFF90EE90));
    // The button makes its own copies, so both icons may go when the constructor ends. The first
    // image stands for off, the last for on.
    noiseSwitch.setImages (hiss.get(), nullptr, nullptr, nullptr, follows.get());
    noiseSwitch.setColour (TextButton::buttonColourId, Colours::black);
    noiseSwitch.setColour (DrawableButton::backgroundColourId, Colours::black);
    noiseSwitch.setClickingTogglesState (true);
    noiseSwitch.setTooltip ("Noise Mode\nOff: the noise hisses on its own. On: it follows the signal");
    // The toggle state has already flipped when this runs, so the new state is written. The
    // crusher is looked up at each click because it may be gone by then.
    noiseSwitch.onClick = [this]
    {
        if (auto* crusher = processor.get())
            crusher->getParam (B::noiseModeParam)
                .setValueNotifying (noiseSwitch.getToggleState() ? 1.0f : 0.0f, true, 0.0);
    };
    addAndMakeVisible (noiseSwitch);

    const std::array<std::pair<int, const char*>, 7> captions{{{B::rateReduxParam, "Rate Redux"},
                                                               {filterRes, "Res"},
                                                               {filterFreq, "Freq"},
                                                               {lfoAmp, "%"},
                                                               {lfoFreq, "Freq"},
                                                               {lfoWarp, "Skew"},
                                                               {lfoPhase, "Phase"}}};
    for (auto [index, caption] : captions)
        sliders[(size_t) index]->setCaption (caption);

    p.addChangeListener (this);
    auto& noiseMode = p.getParam (B::noiseModeParam);
    // Held weakly, so the destructor can tell whether the parameter still exists before it
    // unregisters.
    noiseModeAlive = &noiseMode;
    noiseMode.addChangeListener (this);

    synchronise();
    setSize (initialWidth, initialHeight);
}

BitCrusherUI::~BitCrusherUI()
{
    if (auto* crusher = processor.get())
        crusher->removeChangeListener (this);
    if (auto* noiseMode = dynamic_cast<MidiParam*> (noiseModeAlive.get()))
        noiseMode->removeChangeListener (this);
}

void BitCrusherUI::synchronise()
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    if (p->getFilter().getLfo().getGenerator().getWaveType() >= 0)
        waveGraph->refreshWaveSelector();
    // With a notification this would fire onClick and write the parameter again from within its
    // own change message.
    noiseSwitch.setToggleState (p->getParam (B::noiseModeParam).getPlainValue() != 0.0f, dontSendNotification);
}

void BitCrusherUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Later bounds are read from earlier ones, so the order matters. At 450 by 250 the knobs are
    // 83 pixels square at y 20 and 145, and the scope is 235 pixels square from x 93 to 328.
    sliders[B::bitsParam]->setBounds (0, h / 12, h / 3, h / 3);
    sliders[B::rateReduxParam]->setBounds (0, h / 12 + h / 2, h / 3, h / 3);

    scope.setBounds (sliders[B::bitsParam]->getRight() + 10, 0, h - 15, h - 15);
    sliders[B::spreadParam]->setBounds (scope.getX() - 15, scope.getY(), 15, scope.getHeight());
    sliders[B::noiseParam]->setBounds (scope.getX(), scope.getBottom(), scope.getWidth(), 15);

    noiseSwitch.setBounds (w - 70, 0, 40, 25);

    const auto f = scope.getRight() + 25;
    const auto g = w - f - 30;
    chart.setBounds (f, noiseSwitch.getBottom() + 2, g, h / 2 + 10);
    sliders[filterRes]->setBounds (chart.getX() - 15, chart.getY(), 15, chart.getHeight());
    sliders[filterFreq]->setBounds (chart.getX(), chart.getBottom(), chart.getWidth(), 15);

    const auto graphTop = sliders[filterFreq]->getBottom() + 4;
    // The height leaves 15 pixels for the LFO row: at 450 by 250 filterFreq ends at 177, the graph
    // runs from 181 to 235 and the row from there to 250.
    waveGraph->setBounds (f, graphTop, g, h - sliders[filterFreq]->getBottom() - 15 - 4);
    const auto graph = waveGraph->getBounds();
    sliders[lfoAmp]->setBounds (graph.getX() - 15, graph.getY(), 15, graph.getHeight());
    sliders[lfoFreq]->setBounds (graph.getX(), graph.getBottom(), graph.getWidth() / 3, 15);
    sliders[lfoWarp]->setBounds (graph.getX() + graph.getWidth() / 3, graph.getBottom(), graph.getWidth() / 3, 15);
    sliders[lfoPhase]->setBounds (graph.getX() + 2 * graph.getWidth() / 3, graph.getBottom(), graph.getWidth() / 3, 15);

    sliders[B::mixParam]->setBounds (w - 20, 0, 20, h - 15);
}

void BitCrusherUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));

    if (getWidth() < 50 || getHeight() < 50 || chart.getWidth() < noiseSwitch.getWidth() + 50)
        return;

    // The check above leaves this strip at least 50 pixels wide. It ends at w - 70, exactly where
    // the switch begins.
    const Rectangle<int> strip (scope.getRight() + 25, noiseSwitch.getY(), chart.getWidth() - noiseSwitch.getWidth(),
                                noiseSwitch.getHeight());
    g.setColour (findColour (Palette::panelColourId));
    g.fillRect (strip);
    g.setColour (findColour (Palette::textColourId));
    g.drawText ("Noise Mode", strip, Justification::centred, true);
}
