#include "widgets/BrickWallChart.h"

#include "look/IconSet.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/ProcessorServices.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

namespace
{
constexpr int firstFilterIcon = (int) IconPosition::resonantFall; // the seven filter shapes in picker order
constexpr int numFilterIcons = 7;
} // namespace

BrickWallChart::BrickWallChart (FilterChartSource* chartSource) : source (chartSource)
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
#if JUCE_LINUX
    // On Linux the framework builds its dragging hand from a GIF that its own decoder reads out of
    // bounds; the X server's pointing hand says the same.
    setMouseCursor (MouseCursor::PointingHandCursor);
#else
    setMouseCursor (draggingHandCursor());
#endif

    if (source != nullptr)
    {
        processor = &source->getFilterProcessor();
        const int numParams = processor->getNumParams();
        freqParam = numParams >= 3 ? processor->getParamAt (2) : nullptr;
        resParam = numParams >= 4 ? processor->getParamAt (3) : nullptr;

        spectrumView = source->createSpectrumView();
        if (spectrumView != nullptr)
            addAndMakeVisible (*spectrumView);
    }

    addChildComponent (typePicker);
    if (auto* icons = dynamic_cast<IconSet*> (&LookAndFeel::getDefaultLookAndFeel()))
        for (int i = 0; i < numFilterIcons; ++i)
            if (auto* icon = icons->getIcon (firstFilterIcon + i))
                typePicker.addIcon (*icon);

    selectCurrentFilterType();
    typePicker.addChangeListener (this);

    if (processor != nullptr)
        processor->addChangeListener (this);
}

BrickWallChart::~BrickWallChart()
{
    if (processor != nullptr)
        processor->removeChangeListener (this);

    typePicker.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    stopTimer();
}

int BrickWallChart::pickerIndexForType (int type) noexcept
{
    const int k = type - (type > 2 ? 1 : 0);
    return k > 0 ? k - 1 : -1;
}

int BrickWallChart::typeForPickerIndex (int index) noexcept { return index + 1 + (index + 1 > 2 ? 1 : 0); }

void BrickWallChart::showFilterType()
{
    typePicker.setVisible (true);
    typePicker.toFront (false);
    filterTypeShown = true;
    selectCurrentFilterType();
}

void BrickWallChart::selectCurrentFilterType()
{
    if (source == nullptr)
        return;

    const int index = pickerIndexForType (source->getFilterType());
    if (index >= 0)
        typePicker.setSelectedIndex (index);
}

void BrickWallChart::resized()
{
    const int w = getWidth(), h = getHeight();

    if (spectrumView != nullptr)
        spectrumView->setBounds (4, 4, w - 8, h - 8);

    typePicker.setBounds (w - 42, 2, 40, 20);
}

void BrickWallChart::timerCallback()
{
    if (showingTimer.stillShowing() && processor != nullptr && processor->getEnabledParam().getPlainValue() != 0.0f)
        repaint();
}

void BrickWallChart::changeListenerCallback (ChangeBroadcaster* from)
{
    if (source == nullptr)
        return;

    if (from == &typePicker)
    {
        // Selecting the entry that already shows the filter's kind (also when the chart itself just
        // selected it for a kind with no entry of its own, such as 3) must not change the kind.
        const int index = typePicker.getSelectedIndex();
        if (index >= 0 && pickerIndexForType (source->getFilterType()) != index)
            source->setFilterType (typeForPickerIndex (index));
    }
    else if (from == processor)
    {
        selectCurrentFilterType();
    }
}

void BrickWallChart::computeCurve()
{
    if (source == nullptr)
        return;

    curve.clear();
    const int w = getWidth(), h = getHeight();
    const int n = w - 6;
    if (freqParam == nullptr || n <= 0 || !source->getMagnitude (0.0).has_value())
        return;

    // A filter not yet prepared designs at the program's rate, so the curve reads it at that rate too.
    const double ownRate = processor->getSampleRate();
    const double rate = ownRate > 0.0 ? ownRate : processor->getProcessorServices().getSampleRate();
    if (rate <= 0.0)
        return;
    const auto& range = freqParam->getNormalisableRange();

    for (int i = 0; i < n; ++i)
    {
        const float p = (float) i / (float) n;
        const double f = range.snapToLegalValue (range.convertFrom0to1 (p));
        const auto magnitude = source->getMagnitude (f / rate);

        if (!magnitude.has_value() || !std::isfinite (*magnitude))
        {
            curve.clear();
            break;
        }

        if (i == 0)
            curve.startNewSubPath (p, (float) *magnitude);
        else
            curve.lineTo (p, (float) *magnitude);
    }

    // The bounds always reach the right edge and take in the magnitudes 0.5 to 1.5, so that a flat
    // response stays a flat line in the middle.
    curve.startNewSubPath (1.0f, 0.5f);
    curve.startNewSubPath (1.0f, 1.5f);

    const auto bounds = curve.getBounds();
    const float fw = (float) w, fh = (float) h;
    const float a = (1.0f - 8.0f / fw) * fw / jmax (0.001f, bounds.getWidth());
    const float c = -(1.0f - 8.0f / fh) * fh / jmax (0.001f, bounds.getHeight());
    curveTransform = AffineTransform (a, 0.0f, 4.0f - a * bounds.getX(), 0.0f, c,
                                      4.0f + (1.0f - 8.0f / fh) * fh - c * bounds.getY());
    curve.applyTransform (curveTransform);
}

void BrickWallChart::paint (Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 20 || h < 20)
        return;

    computeCurve();
    updateShiftedColours();

    const auto background = findColour (Palette::deepBackgroundColourId);
    g.fillAll (background);

    auto drawn = curve;
    if (!drawn.isEmpty())
        drawn.applyTransform (drawn.getTransformToScaleToFit (
            Rectangle<float> (8.0f, 8.0f, (float) w - 16.0f, (float) h - 16.0f), false));

    const auto base = background.withBrightness (std::fmod (background.getBrightness() + 0.5f, 1.0f));
    ColourGradient gradient (base, (float) w / 2.0f, (float) h / 2.0f,
                             base.withRotatedHue (0.2f).withAlpha ((uint8) 51), 0.0f, 0.0f, true);
    gradient.addColour (0.7, base.withAlpha ((uint8) 204));
    g.setGradientFill (gradient);
    g.strokePath (drawn, PathStrokeType (1.3f, PathStrokeType::mitered, PathStrokeType::butt));
    drawScreenGlare (g, *this);

    if (freqParam != nullptr && resParam != nullptr)
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (1, 1, w - 2, h - 2);
        const auto handle =
            Rectangle<float> (10.0f, 10.0f)
                .withCentre ({(float) w * freqParam->getValue(), (float) h - (float) h * resParam->getValue()});
        const auto accent = findColour (Palette::accentColourId);
        g.setColour (accent.withAlpha ((uint8) 153));
        g.fillEllipse (handle);
        g.setColour (accent);
        g.drawEllipse (handle, 1.3f);
    }

    drawInnerShadow (g, *this);
}

void BrickWallChart::fadePickerIn (int milliseconds)
{
    typePicker.toFront (false);
    animator.fadeIn (&typePicker, milliseconds);
}

void BrickWallChart::fadePickerOut (int milliseconds)
{
    if (typePicker.isVisible())
        animator.fadeOut (&typePicker, milliseconds);
}

void BrickWallChart::mouseEnter (const MouseEvent& e)
{
    ColorShiftingComponent::mouseEnter (e);
    fadePickerIn (250);
}

void BrickWallChart::mouseExit (const MouseEvent& e)
{
    ColorShiftingComponent::mouseExit (e);
    if (!isMouseOver (true))
        fadePickerOut (1000);
}

void BrickWallChart::mouseDown (const MouseEvent& e)
{
    const float w = (float) jmax (1, getWidth()), h = (float) jmax (1, getHeight());

    if (freqParam != nullptr)
    {
        freqParam->beginGesture();
        freqParam->setValueNotifying (jlimit (0.0f, 1.0f, e.position.x / w), true, 0.0);
    }

    if (resParam != nullptr)
    {
        resParam->beginGesture();
        resParam->setValueNotifying (1.0f - e.position.y / h, true, 0.0);
    }

    gesturesOpen = true;

    if (filterTypeShown)
        fadePickerOut (500);
}

void BrickWallChart::mouseDrag (const MouseEvent& e)
{
    const float w = (float) jmax (1, getWidth()), h = (float) jmax (1, getHeight());

    if (freqParam != nullptr)
        freqParam->setValueNotifying (jlimit (0.0f, 1.0f, e.position.x / w), true, 0.0);

    if (resParam != nullptr)
        resParam->setValueNotifying (1.0f - jlimit (0.0f, 1.0f, e.position.y / h), true, 0.0);
}

void BrickWallChart::mouseUp (const MouseEvent&)
{
    if (filterTypeShown)
        fadePickerIn (500);

    endGestures();
}

void BrickWallChart::focusLost (FocusChangeType) { endGestures(); }

void BrickWallChart::endGestures()
{
    if (!gesturesOpen)
        return;

    gesturesOpen = false;

    if (freqParam != nullptr)
        freqParam->endGesture();

    if (resParam != nullptr)
        resParam->endGesture();
}
