/*
 * Draws the recorded bar and the playing grain, and turns mouse and button actions into parameter
 * changes and switches on the processor. The bar view keeps its level picture in an image: a timer
 * callback adds the columns recorded since the last update, and paint shows that image mirrored
 * about the centre line with the grain, the read position and the grids on top. The drawing
 * position and the last outline point carry over between updates, so each pass continues the
 * previous one. The processor pointer is tested before use, as the processor may be gone while the
 * view exists. The outer component creates a slider per parameter and shows those for which the
 * layout has room.
 */
#include "effects/time_pitch/StutterUI.h"

#include "effects/time_pitch/StutterProcessor.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

#include <cmath>

using namespace juce;

//==============================================================================
StutterUI::MeasureViewer::MeasureViewer (StutterProcessor& p) : processor (&p), levelImage (Image::RGB, 300, 50, true)
{
    Graphics (levelImage).fillAll (findColour (Palette::deepBackgroundColourId));
    p.addChangeListener (this);
}

StutterUI::MeasureViewer::~MeasureViewer()
{
    // The timer stops first, so no callback can reach a half-destroyed view. The listener is
    // removed only while the processor still exists.
    stopTimer();
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

// Maps a point to two values from 0 to 1, with the vertical one inverted so that the top gives 1.
// In a 200 x 100 view the point (50, 25) gives (0.25, 0.75). Points outside, as in a drag past the
// edge, are clamped, and an empty view gives (0, 0) instead of dividing by zero.
Point<float> StutterUI::MeasureViewer::valuesAt (Point<float> position, int width, int height) noexcept
{
    if (width <= 0 || height <= 0)
        return {};
    return {jlimit (0.0f, 1.0f, position.x / (float) width), jlimit (0.0f, 1.0f, 1.0f - position.y / (float) height)};
}

void StutterUI::MeasureViewer::resized()
{
    // The image holds only one half of the mirrored picture, at 1.5 times the view's resolution: a
    // 400 x 100 view gets 600 x 75 pixels. The minimum of 1 keeps the image valid while the view
    // has no size.
    const auto w = jmax (1, roundToInt (1.5 * getWidth())), h = jmax (1, roundToInt (1.5 * getHeight() * 0.5));
    levelImage = levelImage.rescaled (w, h);
}

void StutterUI::MeasureViewer::timerCallback()
{
    if (showingTimer.stillShowing())
        updateLevels();
}

void StutterUI::MeasureViewer::updateLevels()
{
    if (auto* p = processor.get())
        drawNewColumns (*p);
}

void StutterUI::MeasureViewer::drawNewColumns (StutterProcessor& p)
{
    const auto& levels = p.getCaptureLevels();
    const auto length = p.getCaptureLength();
    const auto position = p.getCaptureWritePosition();
    if (length <= 0 || position == lastDrawnPosition)
        return;

    const auto imageWidth = levelImage.getWidth(), imageHeight = levelImage.getHeight();
    // Rounded down, so the columns may not cover the bar exactly: 96000 samples over 450 pixels
    // give 213 per column, and 450 columns end at sample 95850.
    const auto samplesPerColumn = jmax (1, length / imageWidth);
    // A capture that wrapped is drawn up to the ring's end first.
    const auto end = position < lastDrawnPosition ? length : jmin (position, length);
    // The column where the last pass ended is drawn again, as it may have been only partly
    // recorded then. With 213 samples per column, a pass ending at sample 10000 stops inside
    // column 46, and the next one starts at 46.
    const auto x0 = lastDrawnPosition / samplesPerColumn, x1 = jmin (imageWidth, end / samplesPerColumn);

    if (x1 > x0)
    {
        Graphics g (levelImage);
        g.setColour (Colours::black);
        g.fillRect (x0, 0, x1 - x0 + 1, imageHeight);

        const auto text = findColour (Palette::textColourId);
        ColourGradient fill;
        fill.point1 = {(float) x0, 0.0f};
        fill.point2 = {(float) x1, 0.0f};
        Path outline;
        // Starting at the previous pass's last point joins the two outlines without a gap.
        outline.startNewSubPath (lastPoint);

        for (int x = x0; x <= x1; ++x)
        {
            const auto start = x * samplesPerColumn;
            // The last column can be short or lie wholly past the bar's end; it then reads just
            // the samples left, or counts as silent, so the ring is never read beyond the bar.
            const auto n = jmin (samplesPerColumn, length - start);
            const auto level = n > 0 ? 0.5f * levels.rms (0, start, n) + 0.5f * levels.rms (1, start, n) : 0.0f;
            // Silence lies at y = 0 and louder levels reach further down, because paint places
            // this image below the centre line.
            lastPoint = {(float) x, level * (float) imageHeight};
            outline.lineTo (lastPoint);
            // A colour stop at every second column halves the gradient's size; both end columns
            // always get one, so the gradient spans 0 to 1.
            if (x == x0 || x == x1 || x % 2 == 0)
                fill.addColour (x1 == x0 ? 0.0 : (double) (x - x0) / (double) (x1 - x0),
                                text.withBrightness (jmin (1.0f, text.getBrightness() * level)));
        }

        // Back along the silence line, which makes the outline a closed area that can be filled.
        outline.lineTo ((float) x1, 0.0f);
        outline.lineTo ((float) x0, 0.0f);
        outline.closeSubPath();
        g.setGradientFill (fill);
        g.fillPath (outline);
        g.setColour (Colours::white);
        g.strokePath (outline, PathStrokeType (1.2f, PathStrokeType::curved, PathStrokeType::rounded));
        lastDrawnPosition = end;
    }

    // At the ring's end (or with nothing new to draw) the next update starts again from the left.
    if (end == length || x1 <= x0)
    {
        lastDrawnPosition = 0;
        // Only x is reset: the new sweep's outline starts at the height where the old one ended.
        lastPoint.x = 0.0f;
    }
    repaint();
}

void StutterUI::MeasureViewer::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The levels grow outwards from the centre line.
    const auto half = h * 0.5f;
    g.drawImage (levelImage, Rectangle<float> (0.0f, half, w, half), RectanglePlacement::stretchToFit);
    {
        Graphics::ScopedSaveState state (g);
        // The flip maps y to h - y, so the lower half lands on the upper one and both meet at the
        // centre line.
        g.addTransform (AffineTransform::verticalFlip (h));
        g.drawImage (levelImage, Rectangle<float> (0.0f, half, w, half), RectanglePlacement::stretchToFit);
    }

    auto* p = processor.get();
    const auto length = p != nullptr ? p->getCaptureLength() : 0;
    if (length > 0)
    {
        const auto scale = w / (float) length;
        g.setColour (Colour (0xFFFFD700));
        // Marks how far the levels have been drawn, which can trail the actual write position.
        g.fillRect ((float) lastDrawnPosition * scale, 0.0f, 1.0f, h);

        const auto engaged = p->getParam (StutterProcessor::engageParam).getPlainValue() != 0.0f;
        const auto grainStart = (float) p->getGrainStart();
        g.setColour (Colour (0xFFE0FFFF).withAlpha ((uint8) (engaged ? 178 : 76)));
        g.fillRect (grainStart * scale, 0.0f, (float) p->getGrainLength() * scale, h);
        // The read position counts from the grain's start, so the start is added to place it
        // within the bar.
        g.fillRect ((std::trunc (p->getReadPosition()) + grainStart) * scale, 0.0f, 1.0f, h);

        const auto window = w * (float) p->samplesForDisplay (StutterProcessor::windowParam) / (float) length;
        // Steps of 4 pixels or less are not drawn: the marks would merge, and a step of zero would
        // never end the loop. A window of 6000 samples in a bar of 96000 on a 400 pixel view gives
        // 25 pixel steps, each a 23 pixel mark and a 2 pixel gap.
        if (window > 4.0f)
        {
            g.setColour (Colour (0xFF808080));
            for (auto x = 1.0f; x < w; x += window)
                g.fillRect (x, 2.0f, window - 2.0f, 10.0f);
        }
        const auto grain = w * (float) p->samplesForDisplay (StutterProcessor::lengthParam) / (float) length;
        if (grain > 4.0f)
        {
            g.setColour (Colour (0xFF87CEEB));
            for (auto x = 1.0f; x < w; x += grain)
                g.fillRect (x, 14.0f, grain - 2.0f, 5.0f);
        }
    }

    drawScreenGlare (g, *this);
    drawInnerShadow (g, *this);
}

void StutterUI::MeasureViewer::setFromMouse (const MouseEvent& e)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;
    const auto values = valuesAt (e.position, getWidth(), getHeight());
    p->getParam (StutterProcessor::positionParam).setValueNotifying (values.x, true, 0.0);
    p->getParam (StutterProcessor::lengthParam).setValueNotifying (values.y, true, 0.0);
}

void StutterUI::MeasureViewer::mouseDown (const MouseEvent& e)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;
    // The press engages the stutter, then opens both gestures before the first value is set, so
    // that the press and the following drag belong to one gesture per parameter.
    p->getParam (StutterProcessor::engageParam).setValueNotifying (1.0f, true, 0.0);
    p->getParam (StutterProcessor::positionParam).beginGesture();
    p->getParam (StutterProcessor::lengthParam).beginGesture();
    gesturesOpen = true;
    setFromMouse (e);
}

void StutterUI::MeasureViewer::mouseDrag (const MouseEvent& e) { setFromMouse (e); }

void StutterUI::MeasureViewer::mouseUp (const MouseEvent&)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;
    // With "Live" on the stutter plays only while held; otherwise a press latches it.
    if (p->getLiveParam().getPlainValue() != 0.0f)
        p->getParam (StutterProcessor::engageParam).setValueNotifying (0.0f, true, 0.0);
    // The flag keeps each endGesture paired with a beginGesture, should a release arrive without a
    // press that opened them.
    if (gesturesOpen)
    {
        p->getParam (StutterProcessor::positionParam).endGesture();
        p->getParam (StutterProcessor::lengthParam).endGesture();
        gesturesOpen = false;
    }
}

//==============================================================================
StutterUI::StutterUI (StutterProcessor& p) : processor (&p), measureView (p)
{
    addAndMakeVisible (measureView);

    for (auto* button : {&gateButton, &dynamicsButton})
    {
        // The button flips its state before onClick runs, so the handlers below read the new
        // state.
        button->setClickingTogglesState (true);
        button->setToggleState (false, dontSendNotification);
        addAndMakeVisible (*button);
    }
    gateButton.onClick = [this]
    {
        if (auto* stutter = processor.get())
            stutter->setGate (gateButton.getToggleState());
    };
    dynamicsButton.onClick = [this]
    {
        if (auto* stutter = processor.get())
            stutter->setDynamics (dynamicsButton.getToggleState());
    };

    // Every parameter gets a slider, even those never shown, so that a slider's index equals its
    // parameter's index in the layout. They start hidden; resized decides which appear.
    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto slider = std::make_unique<KW_Slider> (p.getParamAt (i));
        slider->setSliderStyle (KW_Slider::automaticStyle);
        addChildComponent (*slider);
        sliders.push_back (std::move (slider));
    }
    // Comes last because setting the size calls resized, which needs the sliders to exist.
    setSize (initialWidth, initialHeight);
}

StutterUI::~StutterUI() = default;

StutterUI::Layout StutterUI::layoutFor (int width, int height)
{
    Layout layout;
    const auto w = jmax (0, width), h = jmax (0, height);
    const auto a = (int) (h / 2.0 + 4.0);
    layout.measureView = {4, 4, jmax (0, w - 8), jmax (0, (int) (h / 2.0 - 8.0))};
    layout.gate = {4, a, 100, 25};
    layout.dynamics = {4, (int) (h / 2.0 + 34.0), 100, 25};
    // Entries start as empty rectangles, and those before "Grain Length" stay empty, which is how
    // resized knows to hide them. The others stand in a row 80 pixels apart: "Grain Freq", two
    // places after "Grain Length", starts at x = 310.
    layout.sliders.resize (StutterProcessor::numParams);
    for (int i = StutterProcessor::lengthParam; i < StutterProcessor::numParams; ++i)
        layout.sliders[(size_t) i] = {150 + 80 * (i - StutterProcessor::lengthParam), a, 80, 80};
    return layout;
}

void StutterUI::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    measureView.setBounds (layout.measureView);
    gateButton.setBounds (layout.gate);
    dynamicsButton.setBounds (layout.dynamics);
    for (size_t i = 0; i < sliders.size() && i < layout.sliders.size(); ++i)
    {
        const auto bounds = layout.sliders[i];
        sliders[i]->setBounds (bounds);
        sliders[i]->setVisible (!bounds.isEmpty());
        if (!bounds.isEmpty())
            sliders[i]->showNameLabel();
    }
}

void StutterUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
