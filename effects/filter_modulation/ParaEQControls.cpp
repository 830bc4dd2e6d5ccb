/*
 * Shows the parametric EQ's response with a draggable handle per band, next to a band selector and
 * the knobs of one fixed band. Handles and mouse positions share one coordinate system, 0..1 with
 * up as positive, which is also the parameters' normalised range, so a drag writes straight to the
 * parameters. The graph's timer rebuilds the response path and paint only strokes it. Selection
 * travels between graph and selector through change messages that the enclosing control receives.
 * Both components ask their processor reference before use and keep working when it is empty.
 */
#include "effects/filter_modulation/ParaEQControls.h"

#include "effects/filter_modulation/FilterDesignMenus.h"
#include "filter_design/ParamInfo.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

namespace
{
constexpr int controlsMargin = 4;
// Hit distances are fractions of the graph, not pixels: in a 400 x 200 graph both come to 20
// pixels either side of the handle.
constexpr float hitAcross = 0.05f;
constexpr float hitUp = 0.1f;
constexpr double topDb = 20.0, rangeDb = 40.0, floorDb = -100.0;
constexpr double responseOffsetHz = 10.0, responseScaleHz = 22040.0;
constexpr int sliderBand = 1; // the knobs control the second band

Dsp::ParamInfo frequencyKind() { return Dsp::ParamInfo::forKind (Dsp::idFrequency); }
} // namespace

//==============================================================================
ParaFreqGraph::ParaFreqGraph (ParametricEQProcessor& p) : processor (&p), spectrumView (&p.getSpectrum())
{
    setMouseCursor (draggingHandCursor());
    addAndMakeVisible (spectrumView);
}

// Stopped first, so that no callback can reach a graph whose members are being destroyed.
ParaFreqGraph::~ParaFreqGraph() { stopTimer(); }

void ParaFreqGraph::setSelectedBand (int band) noexcept
{
    // Any index outside the bands means no selection, stored as -1.
    selectedBand = band >= 0 && band < ParametricEQProcessor::numBands ? band : -1;
}

// The bands' parameters lie one after another, paramsPerBand for each. Null once the processor has
// gone, so callers must check.
MidiParam* ParaFreqGraph::bandParam (int band, int k) const
{
    auto* p = processor.get();
    return p != nullptr ? p->getParamAt (band * ParametricEQProcessor::paramsPerBand + k) : nullptr;
}

// Where handles overlap the highest band wins, which is also the one paint draws on top. Returns
// -1 for a miss.
int ParaFreqGraph::bandAt (Point<float> press, const std::vector<Point<float>>& handles) noexcept
{
    int hit = -1;
    for (int band = 0; band < (int) handles.size(); ++band)
        if (std::abs (handles[(size_t) band].x - press.x) < hitAcross
            && std::abs (handles[(size_t) band].y - press.y) < hitUp)
            hit = band;
    return hit;
}

// The top edge is +20 dB and the bottom -20 dB: magnitude 1 falls at half the height, 10 at the
// top, 0.1 at the bottom. Zero, negative and non-finite magnitudes take the -100 dB floor, three
// heights down and out of view.
float ParaFreqGraph::levelToY (double magnitude, int height) noexcept
{
    auto level = floorDb;
    if (std::isfinite (magnitude) && magnitude > 0.0)
        level = jmax (floorDb, 20.0 * std::log10 (magnitude));
    return (float) ((topDb - level) / rangeDb * height);
}

std::vector<double> ParaFreqGraph::gridFrequencies()
{
    std::vector<double> lines;
    double step = 10.0;
    for (double f = 10.0; f <= 20000.0; f += step)
    {
        // The step grows as f reaches a new decade, giving 10, 20 .. 90, 100, 200 .. 900 and so
        // on. At 10000 the step becomes 10000, so the last line is 20000.
        if (f >= 10.0 * step)
            step *= 10.0;
        lines.push_back (f);
    }
    return lines;
}

// x is the first parameter of a band and y the second. The position in the list serves as the band
// number; without a processor the list is empty.
std::vector<Point<float>> ParaFreqGraph::handlePositions() const
{
    std::vector<Point<float>> handles;
    for (int band = 0; band < ParametricEQProcessor::numBands; ++band)
        if (auto* freq = bandParam (band, 0); freq != nullptr)
            handles.push_back ({freq->getNormalisedValue(), bandParam (band, 1)->getNormalisedValue()});
    return handles;
}

void ParaFreqGraph::updateResponsePath()
{
    path.clear();
    auto* p = processor.get();
    if (p == nullptr)
        return;

    // One point per pixel of the width less both margins: 350 pixels give 342 points at x =
    // 0..341. A graph of 8 pixels or less gets none.
    const auto n = getWidth() > 2 * controlsMargin ? getWidth() - 2 * controlsMargin : 0;
    // A NaN here means the first band's design has no frequency value to offer; the loop then
    // evaluates every point at 0 Hz and the curve comes out level.
    const auto hasFrequency = !std::isnan (p->getBand (0).getDesignValue (Dsp::idFrequency));
    const auto kind = frequencyKind();

    for (int i = 0; i < n; ++i)
    {
        const auto t = (double) i / n;
        const auto f = hasFrequency ? kind.toNativeValue (t) : 0.0;
        const auto m = std::abs (p->getResponse ((f + responseOffsetHz) / responseScaleHz * 0.5));
        const auto y = levelToY (m, getHeight());

        if (i == 0)
            path.startNewSubPath ((float) i, y);
        else
            path.lineTo ((float) i, y);
    }
    path.startNewSubPath (0.0f, 0.0f);
}

// Handles are read afresh in paint but the curve only changes here, so during a drag the handle
// moves first and the curve follows on the next tick.
void ParaFreqGraph::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;
    updateResponsePath();
    repaint();
}

void ParaFreqGraph::resized() { spectrumView.setBounds (getLocalBounds()); }

void ParaFreqGraph::mouseDown (const MouseEvent& e)
{
    // Cleared before the early return, so a drag that follows a rejected press has no band to
    // move.
    selectedBand = -1;
    if (getWidth() <= 0 || getHeight() <= 0 || !processor)
        return;

    // y is flipped so that up is positive, as in handlePositions.
    const Point<float> press{jlimit (0.0f, 1.0f, e.position.x / (float) getWidth()),
                             jlimit (0.0f, 1.0f, ((float) getHeight() - e.position.y) / (float) getHeight())};
    selectedBand = bandAt (press, handlePositions());
    // Sent for a miss as well, so the selector loses its selection too. The message is delivered
    // later, not within this call.
    sendChangeMessage();
    repaint();
}

void ParaFreqGraph::mouseDrag (const MouseEvent& e)
{
    // A drag that began on empty ground moves nothing.
    if (selectedBand < 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    auto* freq = bandParam (selectedBand, 0);
    auto* gain = bandParam (selectedBand, 1);
    if (freq == nullptr || gain == nullptr)
        return;

    // The limits hold the handle at the edge when the mouse leaves the graph.
    freq->setValueNotifying (jlimit (0.0f, 1.0f, e.position.x / (float) getWidth()), true, 0.0);
    gain->setValueNotifying (jlimit (0.0f, 1.0f, ((float) getHeight() - e.position.y) / (float) getHeight()), true,
                             0.0);
    repaint();
}

void ParaFreqGraph::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    auto* p = processor.get();
    const auto enabled = p != nullptr && p->getEnabledParam().getPlainValue() != 0.0f;
    const auto text = findColour (Palette::textColourId);

    g.fillAll (findColour (Palette::backgroundColourId));

    const auto grid = text.withBrightness (jmin (1.0f, text.getBrightness() * 0.3f));
    const auto hasFrequency = p != nullptr && !std::isnan (p->getBand (0).getDesignValue (Dsp::idFrequency));
    const auto kind = frequencyKind();
    g.setFont (10.0f);
    for (const auto f : gridFrequencies())
    {
        // Without a frequency value all the grid lines collapse onto the left edge.
        const auto x = (int) (w * (hasFrequency ? kind.toControlValue (f) : 0.0));
        g.setColour (grid);
        g.fillRect (x, 0, 1, h);

        // Exact comparison works because the grid is built from whole numbers, which a double
        // holds exactly.
        const char* label = f == 100.0 ? "100" : (f == 1000.0 ? "1k" : (f == 10000.0 ? "10k" : nullptr));
        if (label != nullptr)
        {
            g.setColour (text);
            g.drawText (label, x + 2, h - 12, 20, 10, Justification::centredLeft, false);
        }
    }

    // Each colour channel drops to 5/7, so 210 becomes 150; alpha is kept.
    const auto dimmed = Colour::fromRGBA ((uint8) (text.getRed() * 5 / 7), (uint8) (text.getGreen() * 5 / 7),
                                          (uint8) (text.getBlue() * 5 / 7), text.getAlpha());
    g.setColour (enabled ? Colour (0xFFDAA520) : dimmed);
    g.strokePath (path, PathStrokeType (1.0f, PathStrokeType::mitered, PathStrokeType::butt));

    g.setColour (enabled ? text : dimmed);
    g.drawRect (getLocalBounds(), 1);

    const auto handles = handlePositions();
    for (int band = 0; band < (int) handles.size(); ++band)
    {
        const auto x = (float) w * handles[(size_t) band].x;
        // Turns the upward 0..1 value back into pixels: 0.75 in a graph 200 high is drawn at y =
        // 50.
        const auto y = (float) h * (1.0f - handles[(size_t) band].y);
        g.setColour (band == selectedBand ? Colour (0xFFFF4500)
                                          : (enabled ? Colour (0xFFFF8C00) : findColour (Palette::controlColourId)));
        g.fillEllipse (x - 6.0f, y - 6.0f, 12.0f, 12.0f);
        g.setColour (Colours::black); // the number must stand out from its handle
        g.drawText (String (band + 1), (int) (x - 3.0f), (int) (y - 5.0f), 10, 10, Justification::centredLeft, false);
    }
}

//==============================================================================
ParaEQControls::ParaEQControls (ParametricEQProcessor& p) : processor (&p), graph (p)
{
    for (const auto* item : {"1", "2", "3", "4"})
        selector.addItem (item);

    setName ("tt filter control");
    // A change message from the processor matches neither source in changeListenerCallback and
    // simply repaints.
    p.addChangeListener (this);

    // Kept filled for the shared menu routines; they are not laid out and install no design.
    FilterDesignMenus::fillFilterFamilyMenu (familyBox);
    familyBox.setSelectedId (1, dontSendNotification);
    FilterDesignMenus::fillFilterTypeMenu (typeBox, 1);
    typeBox.setSelectedId (1, dontSendNotification);
    // Listening starts after the boxes have their first entries, and those were selected without
    // notification, so comboBoxChanged does not run during construction.
    familyBox.addListener (this);
    typeBox.addListener (this);

    for (int k = 0; k < ParametricEQProcessor::paramsPerBand; ++k)
    {
        // The knobs are bound to this band for good; choosing another in the selector only moves
        // the highlight in the graph.
        auto slider =
            std::make_unique<KW_Slider> (p.getParamAt (sliderBand * ParametricEQProcessor::paramsPerBand + k));
        slider->setSliderStyle (KW_Slider::automaticStyle);
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }

    selector.addChangeListener (this);
    graph.addChangeListener (this);
    addAndMakeVisible (graph);
    addAndMakeVisible (selector);

    setSize (initialWidth, initialHeight);
    resized();
}

ParaEQControls::~ParaEQControls()
{
    // The processor can be gone before its editor, and then there is no listener list to leave.
    if (auto* p = processor.get())
        p->removeChangeListener (this);
    selector.removeChangeListener (this);
    graph.removeChangeListener (this);
    familyBox.removeListener (this);
    typeBox.removeListener (this);
}

ParaEQControls::Layout ParaEQControls::layoutFor (int w, int h) noexcept
{
    // For 400 x 200 the sliders start at y = 20, 78 and 136, each 51 high, which leaves 7 pixels
    // between them; the graph gets 300 x 185. The jmax calls keep sizes from going negative in a
    // tiny window.
    Layout layout;
    layout.selector = {0, 10, 25, jmax (0, h - 20)};
    for (int i = 0; i < 3; ++i)
        layout.sliders[(size_t) i] = {35, i * ((h - 25) / 3) + 20, 35, jmax (0, h / 3 - 15)};
    layout.graph = {100, 10, jmax (0, w - 100), jmax (0, h - 15)};
    return layout;
}

void ParaEQControls::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    selector.setBounds (layout.selector);
    graph.setBounds (layout.graph);
    // Sliders take places by index. layoutFor fills three, so a larger paramsPerBand needs more
    // places there.
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (layout.sliders[i]);
}

void ParaEQControls::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void ParaEQControls::changeListenerCallback (ChangeBroadcaster* source)
{
    if (source == &selector)
    {
        // An empty selection in the selector leaves the graph's band as it is, whereas the graph's
        // -1 is copied to the selector below.
        if (selector.selectedIndex != -1)
            graph.setSelectedBand (selector.selectedIndex);
        graph.repaint();
    }
    else if (source == &graph)
    {
        // Set directly and repainted; setSelectedBand sends no message either, so the two do not
        // keep triggering each other.
        selector.selectedIndex = graph.getSelectedBand();
        selector.repaint();
    }
    repaint();
}

void ParaEQControls::comboBoxChanged (ComboBox* box)
{
    if (box == &familyBox)
    {
        const auto family = familyBox.getSelectedId();
        FilterDesignMenus::fillFilterTypeMenu (typeBox, family);
        // Selected without notification, so the branch below does not run and rememberedType keeps
        // the last type chosen in the type box rather than the one filled in here.
        typeBox.setSelectedId (FilterDesignMenus::typeAfterFamilyChange (family, rememberedType), dontSendNotification);
    }
    else if (box == &typeBox)
    {
        rememberedType = typeBox.getSelectedId();
    }
    resized();
}
