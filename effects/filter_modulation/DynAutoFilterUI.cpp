/*
 * Shows the dynamic filter's response and lets the user edit it. On timer ticks the display
 * samples the processor's response into a path kept in unit and magnitude coordinates, and
 * painting only maps that path to pixels. The mouse goes the other way: a position becomes two
 * normalised values, which are sent to the dot's parameters. The editor around it installs a
 * design when a menu changes, then derives bars, names and the dot's parameters from the processor
 * in one refresh. The processor's change messages lead to that same refresh.
 */
#include "effects/filter_modulation/DynAutoFilterUI.h"

#include "effects/filter_modulation/FilterDesignMenus.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

namespace
{
constexpr int filterMargin = 4;
constexpr float flatScale = 50.0f;
constexpr float smallestSpan = 0.02f;
constexpr float responseFrequencyScale = 20000.0f; // the display's frequency of normalised 1
constexpr int nameLength = 10;
} // namespace

//==============================================================================
DynFilterDisplay::DynFilterDisplay (DynFilterProcessor& p)
    : processor (&p), xParam (p.getParamAt (0)), yParam (p.getParamAt (1)), spectrumView (&p.getSpectrum())
{
    setMouseCursor (draggingHandCursor());
    addAndMakeVisible (spectrumView);
}

DynFilterDisplay::~DynFilterDisplay() { stopTimer(); }

// Either pointer may be null: the dot is then not drawn and the mouse changes nothing.
void DynFilterDisplay::setParams (MidiParam* x, MidiParam* y) noexcept
{
    xParam = x;
    yParam = y;
}

// Three decades in equal ratios: of 200 columns, column 100 has t = 0.5 and gives 10^2.5, about
// 316 Hz. A column count of 0 is taken as t = 0, which avoids the division.
double DynFilterDisplay::columnFrequency (int column, int columns) noexcept
{
    const auto t = columns > 0 ? (double) column / columns : 0.0;
    return std::pow (10.0, 3.0 * t + 1.0);
}

// A span of 2 gives 0.5. Spans up to 0.02 take the fixed 50, which is 1 / 0.02, so the scale does
// not jump at the limit and a span of 0 is never divided by.
float DynFilterDisplay::scaleForSpan (float magnitudeSpan) noexcept
{
    return magnitudeSpan > smallestSpan ? 1.0f / magnitudeSpan : flatScale;
}

// At height 200 the usable height is 192. With a scale of 0.5, magnitude 0 lands on y = 196,
// magnitude 1 on 100 and magnitude 2 on 4.
Point<float> DynFilterDisplay::toPixels (Point<float> curvePoint, float scale, int width, int height) noexcept
{
    const auto w = (float) jmax (0, width - 2 * filterMargin);
    const auto h = (float) jmax (0, height - 2 * filterMargin);
    return {filterMargin + curvePoint.x * w, (h + filterMargin) - curvePoint.y * scale * h};
}

// Uses the full size without the margin, as the dot in paintOverChildren does, so the two are
// inverses: in 200 by 100 a press at (50, 25) gives 0.25 and 0.75, which the dot maps back to (50,
// 25). Drags beyond the edges are held at 0 or 1.
Point<float> DynFilterDisplay::valuesAt (Point<float> position, int width, int height) noexcept
{
    if (width <= 0 || height <= 0)
        return {};
    return {jlimit (0.0f, 1.0f, position.x / (float) width),
            jlimit (0.0f, 1.0f, ((float) height - position.y) / (float) height)};
}

void DynFilterDisplay::updateResponsePath()
{
    path.clear();
    const auto n = getWidth() > 2 * filterMargin ? getWidth() - 2 * filterMargin : 0;

    // Once the processor has gone the path stays empty and the scale keeps its last value.
    auto* filter = processor.get();
    if (filter == nullptr)
        return;

    bool complete = true;
    for (int i = 0; i < n; ++i)
    {
        const auto t = (float) i / (float) n;
        const auto m = (float) std::abs (filter->getResponse (columnFrequency (i, n) / responseFrequencyScale));
        // One NaN or infinity drops the whole curve, as it would spoil the bounds the scale is
        // taken from. The empty path then gets the flat scale and is not stroked.
        if (!std::isfinite (m))
        {
            path.clear();
            complete = false;
            break;
        }

        if (i == 0)
            path.startNewSubPath (t, m);
        else
            path.lineTo (t, m);
    }

    // Magnitude 0 always lies inside the box, so the curve stands on the bottom line.
    if (complete)
        path.startNewSubPath (0.0f, 0.0f);

    verticalScale = scaleForSpan (path.getBounds().getHeight());
}

// The curve is rebuilt here and not while painting, so the repaint of a drag shows the previous
// curve until the next tick.
void DynFilterDisplay::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;
    updateResponsePath();
    repaint();
}

void DynFilterDisplay::resized() { spectrumView.setBounds (getLocalBounds()); }

// Painted over the children because the spectrum view fills the whole component and would lie on
// top of anything drawn in paint.
void DynFilterDisplay::paintOverChildren (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto scale = verticalScale;
    const auto mapping = [scale, w, h] (Point<float> p) { return toPixels (p, scale, w, h); };

    g.setColour (Colour (0xFF006400));
    g.fillRect (1, (int) mapping ({0.0f, 1.0f}).y, w - 2, 1);

    if (!path.isEmpty())
    {
        // Points are mapped first and stroked afterwards, so the line stays one pixel thick
        // whatever the vertical scale.
        Path pixels;
        for (Path::Iterator it (path); it.next();)
        {
            const auto p = mapping ({it.x1, it.y1});
            if (it.elementType == Path::Iterator::startNewSubPath)
                pixels.startNewSubPath (p);
            else if (it.elementType == Path::Iterator::lineTo)
                pixels.lineTo (p);
        }
        g.setColour (Colour (0xFFDAA520));
        g.strokePath (pixels, PathStrokeType (1.0f, PathStrokeType::mitered, PathStrokeType::butt));
    }

    g.setColour (findColour (Palette::textColourId));
    g.drawRect (getLocalBounds(), 1);

    if (processor && xParam != nullptr && yParam != nullptr)
    {
        g.setColour (Colour (0xFFFF4500));
        g.fillEllipse (xParam->getNormalisedValue() * (float) w - 5.0f,
                       (1.0f - yParam->getNormalisedValue()) * (float) h - 5.0f, 10.0f, 10.0f);
    }
}

void DynFilterDisplay::setFromMouse (Point<float> position)
{
    if (!processor || xParam == nullptr || yParam == nullptr)
        return;

    const auto values = valuesAt (position, getWidth(), getHeight());
    xParam->setValueNotifying (values.x, true, 0.0);
    yParam->setValueNotifying (values.y, true, 0.0);
}

void DynFilterDisplay::mouseDown (const MouseEvent& e) { setFromMouse (e.position); }

void DynFilterDisplay::mouseDrag (const MouseEvent& e)
{
    setFromMouse (e.position);
    repaint();
}

//==============================================================================
DynAutoFilterUI::DynAutoFilterUI (DynFilterProcessor& p) : processor (&p)
{
    setName ("tt filter control");
    p.addChangeListener (this);

    // The menus show the design the processor has: opening the editor must not change the sound.
    FilterDesignMenus::fillFilterFamilyMenu (familyBox);
    familyBox.setSelectedId (p.getFamily(), dontSendNotification);
    // The type menu is filled before its id is selected, since a combo box can only show an id it
    // holds. Nothing is notified and the listeners are added later, so comboBoxChanged does not
    // run during construction.
    FilterDesignMenus::fillFilterTypeMenu (typeBox, p.getFamily());
    typeBox.setSelectedId (p.getType(), dontSendNotification);
    rememberedType = p.getType();

    familyBox.addListener (this);
    typeBox.addListener (this);
    addAndMakeVisible (familyBox);
    addAndMakeVisible (typeBox);

    // Has to exist before refreshControls, which may hand it the dot's parameters.
    display = std::make_unique<DynFilterDisplay> (p);
    addAndMakeVisible (*display);

    setSize (initialWidth, initialHeight);
    refreshControls();
}

DynAutoFilterUI::~DynAutoFilterUI()
{
    if (auto* p = processor.get())
        p->removeChangeListener (this);
    familyBox.removeListener (this);
    typeBox.removeListener (this);
}

// Later matches overwrite earlier ones: "Fc" at 1, "Gain" at 2 and "BW" at 3 give {1, 3}. With
// "Stop" at 2 and "none" at 3 the result is {1, -1}.
std::pair<int, int> DynAutoFilterUI::dotParameters (const StringArray& names)
{
    int x = -1, y = -1;
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i] == "Fc")
            x = i;
        if (names[i] == "BW" || names[i] == "Gain" || names[i] == "Q")
            y = i;
    }
    return {x, y};
}

// Bar 3 spans x = 80 to 105, which is where resized starts the display.
Rectangle<int> DynAutoFilterUI::sliderBounds (int index, int height) noexcept
{
    return {5 + 25 * index, 60, 25, jmax (0, height - 60)};
}

void DynAutoFilterUI::applyFilterChoice()
{
    if (auto* p = processor.get())
        p->setFilterType (familyBox.getSelectedId(), typeBox.getSelectedId());
    refreshControls();
}

void DynAutoFilterUI::refreshControls()
{
    auto* p = processor.get();
    // With the processor gone the count is 0: every bar is hidden and no names are found, so p is
    // not dereferenced further down.
    const auto count = p != nullptr ? p->getNumParams() : 0;

    StringArray names;
    for (int i = 0; i < count; ++i)
    {
        auto* parameter = p->getParamAt (i);
        // Bars are only added, each bound to the parameter of its index. Later refreshes reuse
        // them and change their names.
        if (i >= (int) sliders.size())
        {
            auto slider = std::make_unique<KW_Slider> (parameter);
            slider->setSliderStyle (KW_Slider::automaticStyle);
            addAndMakeVisible (*slider);
            sliders.push_back (std::move (slider));
        }

        auto& slider = *sliders[(size_t) i];
        slider.setVisible (true);
        slider.setName (parameter->getName (nameLength));
        slider.showNameLabel();
        names.add (parameter->getName (nameLength));
    }

    for (auto i = (size_t) count; i < sliders.size(); ++i)
        sliders[i]->setVisible (false);

    // A design without a width or gain keeps the dot on the pair it had.
    if (const auto [x, y] = dotParameters (names); x >= 0 && y >= 0)
        display->setParams (p->getParamAt (x), p->getParamAt (y));

    rememberedType = typeBox.getSelectedId();
    resized();
}

void DynAutoFilterUI::comboBoxChanged (ComboBox* box)
{
    if (box == &familyBox)
    {
        const auto family = familyBox.getSelectedId();
        FilterDesignMenus::fillFilterTypeMenu (typeBox, family);
        // Set silently: a notification would come back here as a type change and install the
        // design a second time.
        typeBox.setSelectedId (FilterDesignMenus::typeAfterFamilyChange (family, rememberedType), dontSendNotification);
    }
    else if (box == &typeBox)
    {
        rememberedType = typeBox.getSelectedId();
    }
    else
    {
        return;
    }

    applyFilterChoice();
}

void DynAutoFilterUI::changeListenerCallback (ChangeBroadcaster*) { refreshControls(); }

void DynAutoFilterUI::resized()
{
    familyBox.setBounds (5, 0, 100, 20);
    typeBox.setBounds (5, 35, 100, 20);
    for (int i = 0; i < (int) sliders.size(); ++i)
        sliders[(size_t) i]->setBounds (sliderBounds (i, getHeight()));
    // Null until the constructor has made it. At the initial width of 400 the display gets 290,
    // from 105 to 395.
    if (display != nullptr)
        display->setBounds (105, 0, jmax (0, getWidth() - 110), getHeight());
}

void DynAutoFilterUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
