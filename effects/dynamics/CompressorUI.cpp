/*
 * Builds and runs the compressor's editor: the controls are made once, placed from a pure
 * size-to-rectangles function, and given section headers on each paint. Clicks on the mode,
 * routing and mid/side buttons write to the compressor and then call updateFromProcessor, which
 * reads the state back and sets the buttons from it, so the compressor and not the button decides
 * what is lit. Change messages end in the same refresh. The nested light and read-outs poll their
 * sources on timers instead. Sliders are found by parameter number, so their vector must be filled
 * in that order before the first resize.
 */
#include "effects/dynamics/CompressorUI.h"

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsMaths.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

#include <cmath>

using namespace juce;

namespace
{
using C = CompressorProcessor;
using R = Rectangle<int>;

// The sliders that have no place of their own: the meters, buttons and the input selector stand for them.
constexpr std::array<int, 12> unplacedSliders{C::preGainParam,      C::postGainParam,       C::autoMakeupParam,
                                              C::sidechainParam,    C::midSideModeParam,    C::autoReleaseParam,
                                              C::feedbackModeParam, C::usePeakParam,        C::softClipParam,
                                              C::saturationParam,   C::tanhSaturationParam, C::filterEnabledParam};

using DynamicsMaths::isOn;

// Built with fromUTF8 because juce::String's plain char constructor expects ASCII, which these
// bytes are not.
const String stereoBullet = String::fromUTF8 ("\xe2\x80\xa2");
} // namespace

//==============================================================================
CompressorUI::Layout CompressorUI::layoutFor (int w, int h)
{
    // Rectangles not set below stay empty, and resized() applies them as they are, which is how a
    // smaller layout hides the controls it has no room for.
    Layout l;
    if (w < 150 || h < 100)
        return l;

    if (w < 300 || h < 300)
    {
        // Only reached with a height under 300, as a width under 300 cannot exceed 2.5 times a
        // height of 300 or more. At 800 x 200 the answer is a width of 500, which no longer passes
        // this test, so the next call gives the compact layout.
        if ((float) w > 2.5f * (float) h)
        {
            l.kind = Layout::Kind::narrow;
            l.narrowedWidth = (int) (2.5f * (float) h);
            return l;
        }

        l.kind = Layout::Kind::compact;
        // Fixed widths run from the left and the history takes what remains. At a width of 250 the
        // knobs fill 24 to 114, the history 118 to 226 and the output meter 230 to 250. At the
        // least width, 150, the history is 8 pixels wide.
        l.inputMeter = {0, 0, 20, h};
        l.threshold = {l.inputMeter.getRight() + 4, 0, 45, h / 2};
        l.ratio = l.threshold.withX (l.threshold.getRight());
        l.attack = l.threshold.withY (h / 2);
        l.release = l.ratio.withY (h / 2);
        const auto x = l.release.getRight() + 4;
        l.history = {x, 4, w - x - 24, h - 4};
        l.outputMeter = {l.history.getRight() + 4, 0, 20, h};
        return l;
    }

    l.kind = Layout::Kind::full;
    // The numbers in the comments below are for the initial 600 x 500. The meter ends at 170 and
    // the mode buttons start at 224; the gap leaves room for the "Mode" header, which paint()
    // draws in the 12 pixels above them.
    l.inputMeter = {10, 4, 40, h / 3};
    const auto c = l.inputMeter.getBottom() + 54;
    l.compress = {0, c, 56, 15};
    l.expand = {0, c + 15, 56, 15};
    l.down = {0, c + 34, 28, 15};
    l.up = {28, c + 34, 28, 15};
    l.outputMeter = {w - 46, 4, 40, h / 3};
    l.autoMakeup = {w - 56, l.outputMeter.getBottom() + 4, 56, 25};
    l.mix = {l.autoMakeup.getX(), l.autoMakeup.getBottom() + 4, 60, 50};
    l.history = {60, 0, w - 120, (int) (0.67f * (float) h - 4.0f)};

    // The four knobs sit over the lower part of the history, centred on it. With the middle at
    // 300, threshold starts at 121.5 and attack at 308.5; each pair is 170 wide, which leaves 17
    // between the pairs and ends at 478.5, as far from the middle as the start. Positions are kept
    // as floats and cut to whole pixels in at().
    const auto historyMiddle = (float) l.history.getWidth() / 2.0f + (float) l.history.getX();
    const auto u = historyMiddle - 178.5f, f = historyMiddle + 8.5f;
    // The 110 pixels hold a 90-pixel knob and the 15- or 17-pixel control beneath it, with a few
    // pixels to spare above the history's lower edge.
    const auto v = l.history.getBottom() - 110;
    auto at = [] (float x, int y, int width, int height) { return R ((int) x, y, width, height); };
    l.threshold = at (u, v, 85, 90);
    l.knee = at (u + 4.0f, v + 90, 77, 15);
    l.ratio = at (u + 85.0f, v, 85, 90);
    l.window = at (u + 89.0f, v + 90, 77, 15);
    l.attack = at (f, v, 85, 90);
    l.lookahead = at (f + 4.0f, v + 90, 77, 15);
    l.release = at (f + 85.0f, v, 85, 90);
    l.autoRelease = at (f + 93.0f, v + 90, 69, 17);

    // The lower strip starts at g = 350, 19 pixels below the history's end at 331, which leaves
    // room for the row of headers. Its left column is a sixth of the width, 100 pixels.
    const auto sixth = w / 6;
    const auto g = (int) (0.67f * (float) h + 15.0f);
    l.inputSelector = {0, g, sixth, 15};
    l.audition = {0, l.inputSelector.getBottom(), sixth, 15};
    // The 23 pixels above this button, and the 16 above usePeak further down, make room for the
    // 12-pixel headers that paint() places there.
    l.stereoMode = {0, l.audition.getBottom() + 23, sixth, 15};
    const auto m = l.stereoMode.getBottom() + 4;
    // The stereo link and the upper routing buttons share this row. They may overlap because
    // updateFromProcessor shows the link only in left/right mode and the routing buttons only in
    // mid/side mode.
    l.stereoLink = {0, m, sixth, 15};
    // The buttons take the middle and right thirds of the column, x = 33 and 66; paint() writes
    // the row's label in the empty left third.
    l.midM = {sixth / 3, m, sixth / 3, 15};
    l.midS = {sixth * 2 / 3, m, sixth / 3, 15};
    l.sideM = l.midM.withY (m + 15);
    l.sideS = l.midS.withY (m + 15);
    const auto p = l.sideS.getBottom() + 16;
    l.usePeak = {0, p, sixth / 2, 15};
    l.feedback = {sixth / 2, p, sixth / 2, 15};

    // The chart leaves 15 pixels free at its left and below it for the two 14-pixel bars,
    // resonance upright and frequency lying. The response curve has the same arrangement with
    // threshold and ratio.
    l.eqChart = {sixth + 19, g, w / 3 - 23, h - g - 15};
    l.eqButton = {l.eqChart.getX() + 5, l.eqChart.getY() + 5, 15, 15};
    l.res = {l.eqChart.getX() - 15, l.eqChart.getY(), 14, l.eqChart.getHeight()};
    l.freq = {l.eqChart.getX(), l.eqChart.getBottom() + 1, l.eqChart.getWidth(), 14};

    l.curve = {w * 2 / 4 + 17, g, w / 3 - 23, h - g - 15};
    l.curveThreshold = {l.curve.getX() - 15, l.curve.getY(), 14, l.curve.getHeight()};
    l.curveRatio = {l.curve.getX(), l.curve.getBottom() + 1, l.curve.getWidth(), 14};

    // The last column takes what is left to the right of the curve: z = 498, so 102 pixels, or 34
    // for each of the three shaper buttons. The read-outs are measured from the bottom edge
    // instead, so they keep their place there as the height changes.
    const auto z = l.curve.getRight() + 4;
    const auto shaperWidth = (w - z) / 3;
    l.soft = {z, g, shaperWidth, 20};
    l.trad = l.soft.withX (z + shaperWidth);
    l.tape = l.soft.withX (z + 2 * shaperWidth);
    // This puts the light at the right end of the "Limiter" header's band. As a child component it
    // is drawn after paint(), so it shows on top of the header.
    l.shaperLed = {w - 12, l.soft.getY() - 13, 9, 9};
    l.readIn = {z, h - 80, w - z, 15};
    l.readOut = {z, h - 60, w - z, 15};
    l.readGr = {z, h - 40, w - z, 15};
    return l;
}

//==============================================================================
CompressorUI::ShaperLED::ShaperLED (CompressorProcessor& c) : compressor (&c) {}

// Stops the callbacks while the members that timerCallback uses still exist; the Timer base is
// destroyed only after them.
CompressorUI::ShaperLED::~ShaperLED() { stopTimer(); }

void CompressorUI::ShaperLED::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void CompressorUI::ShaperLED::paint (Graphics& g)
{
    // A compressor that is gone counts as no loss, so the light goes black.
    auto* c = compressor.get();
    const auto loss = c != nullptr ? jlimit (0.0f, 1.0f, c->getShaperLoss()) : 0.0f;
    const auto base = findColour (Palette::accentColourId).interpolatedWith (Colour (0xFF90EE90), 0.33f);

    // The loss replaces the colour's brightness and leaves hue and saturation alone: 0 is black,
    // 0.5 half bright, 1 full. The clamp above keeps it in the range a brightness may have.
    g.setColour (base.withBrightness (loss));
    g.fillEllipse (getLocalBounds().toFloat());
    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) 128));
    g.drawEllipse (getLocalBounds().toFloat().reduced (1.0f), 1.2f);
}

//==============================================================================
CompressorUI::RMSLabel::RMSLabel (std::function<std::array<float, 2>()> source) : levels (std::move (source)) {}

CompressorUI::RMSLabel::~RMSLabel() { stopTimer(); }

void CompressorUI::RMSLabel::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

String CompressorUI::RMSLabel::levelText (float level)
{
    // A level of 0.5 reads -6.0 and 1.0 reads 0.0. The test on level keeps zero, negative values
    // and NaN away from the logarithm; an infinite level passes it and is caught by isfinite
    // below, which also gives -100.0.
    const auto db = level > 0.0f ? jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    return String (std::isfinite (db) ? db : -100.0f, 1);
}

void CompressorUI::RMSLabel::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // Quarters of the width: the caption has the first, the two numbers the middle two and "dB"
    // the last. The darker field reaches 4 pixels beyond the numbers on both sides.
    const auto q = w / 4;

    g.fillAll (findColour (Palette::panelColourId));
    g.setColour (findColour (Palette::backgroundColourId));
    g.fillRect (q - 4, 0, 2 * q + 8, h);

    g.setFont (Font (8.0f));
    g.setColour (findColour (Palette::controlColourId));
    g.drawText (getName(), 4, 0, q, h, Justification::centredLeft, false);
    // The divider is inset by 4 pixels at both ends, so it needs a height above 8 to have any
    // length.
    if (h - 4 > 4)
        g.fillRect (w / 2, 4, 1, h - 8);
    g.drawText ("dB", 3 * q, 0, q - 4, h, Justification::centredRight, false);

    // Calling an empty std::function would throw, so a label without a source shows two zero
    // levels, read as -100.0.
    const auto now = levels ? levels() : std::array<float, 2>{};
    g.setColour (findColour (Palette::textColourId));
    g.drawText (levelText (now[0]), q, 0, q, h, Justification::centredLeft, false);
    g.drawText (levelText (now[1]), 2 * q, 0, q, h, Justification::centredRight, false);
}

//==============================================================================
CompressorUI::CompressorUI (CompressorProcessor& c)
    : processor (&c), historyView (c), curveView (c), inputMeter (&c.getAudioNode(), "In", false),
      outputMeter (&c.getAudioNode(), "Out", true), autoReleaseButton (&c.getParam (C::autoReleaseParam)),
      feedbackButton (&c.getParam (C::feedbackModeParam)), usePeakButton (&c.getParam (C::usePeakParam)),
      eqButton (&c.getParam (C::filterEnabledParam)), autoMakeupButton (&c.getParam (C::autoMakeupParam)),
      shaperLed (c), readIn ([this] { return stripLevels (false); }), readOut ([this] { return stripLevels (true); }),
      // The gain the detector applies: 0 dB at rest, below while it turns the signal down.
      readGr (
          [this]
          {
              auto* p = processor.get();
              // Unity gain reads as 0.0 dB, the resting value, whereas stripLevels answers zeros
              // and so reads -100.0.
              if (p == nullptr)
                  return std::array<float, 2>{1.0f, 1.0f};
              // The reduction in dB becomes a linear gain because RMSLabel expects linear levels
              // and turns them back into dB. A reduction of 6 gives about 0.501, shown as -6.0.
              auto gain = [p] (int channel) { return std::pow (10.0f, -p->getGainReductionDb (channel) / 20.0f); };
              return std::array<float, 2>{gain (0), gain (1)};
          }),
      curveRatio (&c.getParam (C::ratioParam)), curveThreshold (&c.getParam (C::thresholdParam)),
      eqChart (&c.getDetectorFilter())
{
    // One slider per parameter, pushed in enum order, so that sliders[C::someParam] is that
    // parameter's slider. Code throughout the editor indexes the vector this way.
    for (int i = 0; i < C::numParams; ++i)
    {
        auto slider = std::make_unique<KW_Slider> (&c.getParam ((C::ParamIndex) i));
        slider->setSliderStyle (KW_Slider::automaticStyle);
        sliders.push_back (std::move (slider));
    }

    // "Release" greys out under the automatic release, the equaliser's controls with the equaliser off.
    const std::array<int, 3> heldSliders{C::releaseParam, C::filterFreqParam, C::filterResParam};
    // The order of heldSliders fixes which holder is which: 0 release, 1 frequency, 2 resonance.
    // updateFromProcessor enables them by those numbers. Disabling a JUCE component also disables
    // its children, so the slider's own flag stays untouched.
    for (size_t k = 0; k < heldSliders.size(); ++k)
    {
        holders[k].addAndMakeVisible (*sliders[(size_t) heldSliders[k]]);
        addAndMakeVisible (holders[k]);
    }
    // Sliders that already sit in a holder have a parent and are skipped; adding them here would
    // take them out of the holder again.
    for (int i = 0; i < C::numParams; ++i)
        if (sliders[(size_t) i]->getParentComponent() == nullptr)
            addAndMakeVisible (*sliders[(size_t) i]);

    // Second sliders on the ratio and threshold parameters, laid along the edges of the transfer
    // curve. The knobs for the same two parameters are in the vector.
    for (auto* slider : {&curveRatio, &curveThreshold})
    {
        slider->setSliderStyle (KW_Slider::automaticStyle);
        addAndMakeVisible (*slider);
    }
    addAndMakeVisible (shaperLed);

    setUpModeButton (compressButton, 0xFF008000);
    setUpModeButton (expandButton, 0xFF008080);
    setUpModeButton (upButton, 0xFFFFA500);
    setUpModeButton (downButton, 0xFFA52A2A);
    // The first flag names the pair (true for compress/expand), the second whether this is the
    // pair's first button, Compress or Down.
    compressButton.onClick = [this] { modeClicked (true, true); };
    expandButton.onClick = [this] { modeClicked (true, false); };
    downButton.onClick = [this] { modeClicked (false, true); };
    upButton.onClick = [this] { modeClicked (false, false); };

    readIn.setName ("in");
    readOut.setName ("out");
    readGr.setName ("GR");
    for (auto* label : {&readIn, &readOut, &readGr})
        addAndMakeVisible (*label);

    const std::array<const char*, 4> routingTips{"Use Mid to compress Mid", "Use Mid to compress Side",
                                                 "Use Side to compress Mid", "Use Side to compress Side"};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
        {
            auto& button = getRoutingButton (row, column);
            button.setClickingTogglesState (true);
            button.setConnectedEdges (row == 0 ? Button::ConnectedOnBottom : Button::ConnectedOnTop);
            button.setTooltip (routingTips[(size_t) (row * 2 + column)]);
            button.onClick = [this, row, column] { routingClicked (row, column); };
            // Added hidden, since these buttons belong to mid/side mode only; updateFromProcessor
            // shows them when that mode is on.
            addChildComponent (button);
        }

    stereoModeButton.setClickingTogglesState (true);
    stereoModeButton.getProperties().set ("square", true);
    stereoModeButton.getProperties().set ("alwaysOn", true);
    stereoModeButton.onClick = [this]
    {
        // JUCE flips the toggle before it calls onClick, so the state read here is already the new
        // one. The refresh that follows changes the button's text and swaps the stereo link for
        // the routing buttons.
        if (auto* p = processor.get())
            p->setMidSideMode (stereoModeButton.getToggleState());
        updateFromProcessor();
    };
    addAndMakeVisible (stereoModeButton);

    inputMeter.attachSlider (&c.getParam (C::preGainParam), false);
    outputMeter.attachSlider (&c.getParam (C::postGainParam), false);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    // JUCE item ids must not be 0, which stands for no selection, so they start at 1. The code
    // below works with the item index instead: 0 is main, 1 is sidechain.
    inputSelector.addItem ("Main (1 & 2)", 1);
    inputSelector.addItem ("Sidechain (3 & 4)", 2);
    // Set without notification, so that showing the current choice does not count as making one.
    inputSelector.setSelectedItemIndex (c.getParam (C::sidechainParam).getNormalisedValue() != 0.0f ? 1 : 0,
                                        dontSendNotification);
    inputSelector.onChange = [this]
    {
        if (auto* p = processor.get())
            p->getParam (C::sidechainParam)
                .setValueNotifying (inputSelector.getSelectedItemIndex() != 0 ? 1.0f : 0.0f, true, 0.0);
    };
    addAndMakeVisible (inputSelector);

    addAndMakeVisible (eqChart);
    for (auto index : {C::attackParam, C::releaseParam, C::mixParam})
        sliders[(size_t) index]->setForceRotary (true);

    eqButton.setTooltip ("Enable EQ in the detector");
    eqButton.setColour (Palette::controlColourId, Colour (0xFF9ACD32));
    eqButton.setColour (TextButton::buttonColourId, Colour (0xFF556B2F));
    setUpOptionButton (autoReleaseButton, 0xFF0000FF,
                       "Auto Release Mode\nAutomatically scale release time (avoids pumping)");
    setUpOptionButton (autoMakeupButton, 0xFF800080, "Auto Makeup \nAutomatically adjust output gain");
    setUpOptionButton (feedbackButton, 0xFF008000, "Enable Feedback Mode\nUse detection feedback");

    setUpShaperButton (softButton, C::softClipParam, "Soft Clip\nClip the output to avoid distortion");
    setUpShaperButton (tradButton, C::saturationParam, "Saturate\nEnable Traditional saturation");
    setUpShaperButton (tapeButton, C::tanhSaturationParam, "Saturate\nEnable tape saturation");
    softButton.setConnectedEdges (Button::ConnectedOnRight);
    tradButton.setConnectedEdges (Button::ConnectedOnLeft | Button::ConnectedOnRight);
    tapeButton.setConnectedEdges (Button::ConnectedOnLeft);

    usePeakButton.setSquare (1);
    usePeakButton.setTooltip ("Peak Mode\nChoose to use Peak or RMS as the trigger");
    usePeakButton.setColour (TextButton::buttonColourId, Colour (0xFF8B0000).withSaturation (0.1f));
    usePeakButton.setColour (Palette::controlColourId, Colour (0xFF808080));

    // setUpOptionButton only styles a button, so these are added here, together with
    // usePeakButton, which has its own colours. eqButton is added separately below.
    for (auto* button : {&autoReleaseButton, &feedbackButton, &usePeakButton, &autoMakeupButton})
        addAndMakeVisible (*button);

    addAndMakeVisible (curveView);
    c.addChangeListener (this);

    // The history lies behind everything, dimmed.
    addAndMakeVisible (historyView);
    historyView.setAlpha (0.5f);
    historyView.toBack();

    auditionButton.setClickingTogglesState (true);
    auditionButton.onClick = [this]
    {
        if (auto* p = processor.get())
            p->setListen (auditionButton.getToggleState());
    };
    addAndMakeVisible (auditionButton);

    addAndMakeVisible (eqButton);
    updateFromProcessor();
    // Must come after the sliders are made: setSize calls resized() at once, and that indexes the
    // slider vector.
    setSize (initialWidth, initialHeight);
}

CompressorUI::~CompressorUI()
{
    // If the compressor went first there is nothing left to unregister from. If it is still alive,
    // skipping this would leave it calling a deleted editor.
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

std::array<float, 2> CompressorUI::stripLevels (bool output) const
{
    // Without a compressor both levels are zero, which the read-outs show as -100.0.
    auto* p = processor.get();
    if (p == nullptr)
        return {};
    const auto& meters = output ? p->getAudioNode().getOutputMeters() : p->getAudioNode().getInputMeters();
    return {meters.getRms (0), meters.getRms (1)};
}

juce::TextButton& CompressorUI::getRoutingButton (int row, int column) noexcept
{
    // Any row but 0 is taken as side and any column but 0 as "S"; nothing checks the range.
    if (row == 0)
        return column == 0 ? midMButton : midSButton;
    return column == 0 ? sideMButton : sideSButton;
}

juce::TextButton& CompressorUI::getShaperButton (int index) noexcept
{
    return index == 0 ? softButton : (index == 1 ? tradButton : tapeButton);
}

// No radio group is set, so JUCE alone would let both buttons of a pair be lit or dark.
// updateFromProcessor makes them exclusive after each click.
void CompressorUI::setUpModeButton (TextButton& button, uint32 colour)
{
    button.getProperties().set ("square", true);
    button.setColour (TextButton::buttonColourId, Colour (colour));
    button.setColour (TextButton::buttonOnColourId, Colour (colour));
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
}

void CompressorUI::setUpShaperButton (TextButton& button, int parameterIndex, const String& tooltip)
{
    button.setColour (TextButton::buttonColourId, Colour (0xFFFFD700));
    button.setColour (TextButton::buttonOnColourId, Colour (0xFFFFD700));
    button.setColour (Palette::controlColourId, Colour (0xFFFFD700));
    button.setClickingTogglesState (true);
    button.setTooltip (tooltip);
    button.onClick = [this, &button, parameterIndex]
    {
        // On or off is kept in the parameter's flag, apart from its value; updateFromProcessor
        // reads the same flag back to light the button.
        auto* p = processor.get();
        if (p == nullptr)
            return;

        // Switching a shaper on puts it in at its full amount; off leaves the amount for next time.
        auto& parameter = p->getParam ((C::ParamIndex) parameterIndex);
        parameter.setFlagAsync (button.getToggleState());
        parameter.setValueNotifying (1.0f, true, 0.0);
    };
    addAndMakeVisible (button);
}

void CompressorUI::setUpOptionButton (KW_Button& button, uint32 colour, const String& tooltip)
{
    button.setSquare (1);
    button.setTooltip (tooltip);
    button.setColour (TextButton::buttonColourId, Colour (colour));
    button.setColour (Palette::controlColourId, Colour (colour));
}

// The clicked button is known from the arguments, not from its toggle, which the click has already
// flipped. Clicking a lit Compress therefore turns it off for a moment, the mode stays compress,
// and the refresh lights it again. With Compress and Down lit, a click on Up gives compress =
// true, downward = false, so compressUpward, and the refresh puts Down out.
void CompressorUI::modeClicked (bool compressPair, bool firstOfPair)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    // One pair chooses compress or expand, the other the direction; a click keeps the other's choice.
    const bool compress = compressPair ? firstOfPair : compressButton.getToggleState();
    const bool downward = compressPair ? downButton.getToggleState() : firstOfPair;
    const int mode = compress ? (downward ? GainComputer::compressDownward : GainComputer::compressUpward)
                              : (downward ? GainComputer::expandDownward : GainComputer::expandUpward);
    p->setCompressorMode (mode);
    updateFromProcessor();
}

void CompressorUI::routingClicked (int row, int column)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    // The toggle has already flipped when this runs. Turning a button on stores its column, 0 for
    // "M" or 1 for "S", and the refresh puts out the other button in the row; turning a lit one
    // off stores C::unchanged.
    const auto routing = getRoutingButton (row, column).getToggleState() ? column : (int) C::unchanged;
    if (row == 0)
        p->setMidRouting (routing);
    else
        p->setSideRouting (routing);
    updateFromProcessor();
}

void CompressorUI::changeListenerCallback (ChangeBroadcaster*) { updateFromProcessor(); }

// Copies state from the compressor to the controls and never the other way. The toggles are set
// with dontSendNotification because a notification would run onClick, which would write back to
// the compressor and call this method again.
void CompressorUI::updateFromProcessor()
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    holders[0].setEnabled (!isOn (p->getParam (C::autoReleaseParam)));
    const bool eqOn = isOn (p->getParam (C::filterEnabledParam));
    holders[1].setEnabled (eqOn);
    holders[2].setEnabled (eqOn);

    const auto mode = p->getCompressorMode();
    // The four modes are split into two independent answers, so exactly one button of each pair
    // ends up lit. A mode that matches none of the tests would show as Expand and Down.
    const bool compress = mode == GainComputer::compressDownward || mode == GainComputer::compressUpward;
    const bool upward = mode == GainComputer::compressUpward || mode == GainComputer::expandUpward;
    compressButton.setToggleState (compress, dontSendNotification);
    expandButton.setToggleState (!compress, dontSendNotification);
    upButton.setToggleState (upward, dontSendNotification);
    downButton.setToggleState (!upward, dontSendNotification);

    const bool midSide = p->isMidSideMode();
    stereoModeButton.setToggleState (midSide, dontSendNotification);
    for (int row = 0; row < 2; ++row)
    {
        const auto routing = row == 0 ? p->getMidRouting() : p->getSideRouting();
        for (int column = 0; column < 2; ++column)
        {
            auto& button = getRoutingButton (row, column);
            button.setVisible (midSide);
            button.setToggleState (routing == column, dontSendNotification);
        }
    }

    sliders[(size_t) C::stereoLinkParam]->setVisible (!midSide);
    stereoModeButton.setButtonText ((midSide ? "Mid " : "Left ") + stereoBullet + (midSide ? " Side" : " Right"));

    softButton.setToggleState (p->getParam (C::softClipParam).isFlagSet(), dontSendNotification);
    tradButton.setToggleState (p->getParam (C::saturationParam).isFlagSet(), dontSendNotification);
    tapeButton.setToggleState (p->getParam (C::tanhSaturationParam).isFlagSet(), dontSendNotification);
    auditionButton.setToggleState (p->isListening(), dontSendNotification);

    // The labels beside the routing buttons are drawn by paint() and not by child components, so a
    // switch of the stereo mode needs the editor itself redrawn.
    repaint();
}

//==============================================================================
void CompressorUI::placeSlider (int parameterIndex, Rectangle<int> bounds)
{
    auto& slider = *sliders[(size_t) parameterIndex];
    // A held slider is placed through its holder, whose resized() stretches the slider to fill it.
    // Bounds set on the slider itself would be relative to the holder, which would keep its old
    // size and clip it.
    if (auto* holder = dynamic_cast<SliderHolder*> (slider.getParentComponent()))
        holder->setBounds (bounds);
    else
        slider.setBounds (bounds);
}

void CompressorUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());

    // Too small to lay out: the children keep the bounds they had.
    if (l.kind == Layout::Kind::none)
        return;

    if (l.kind == Layout::Kind::narrow)
    {
        // setSize calls resized() again before it returns, and that inner call places the controls
        // at the new width. Returning here keeps the outer call from placing them with the empty
        // rectangles of the narrow layout.
        setSize (l.narrowedWidth, getHeight());
        return;
    }

    inputMeter.setBounds (l.inputMeter);
    outputMeter.setBounds (l.outputMeter);
    historyView.setBounds (l.history);
    placeSlider (C::thresholdParam, l.threshold);
    placeSlider (C::ratioParam, l.ratio);
    placeSlider (C::attackParam, l.attack);
    placeSlider (C::releaseParam, l.release);
    placeSlider (C::kneeParam, l.knee);
    placeSlider (C::windowParam, l.window);
    placeSlider (C::lookaheadParam, l.lookahead);
    placeSlider (C::mixParam, l.mix);
    placeSlider (C::stereoLinkParam, l.stereoLink);
    placeSlider (C::filterResParam, l.res);
    placeSlider (C::filterFreqParam, l.freq);
    // An empty rectangle gives these sliders no area, so they exist for their parameters but are
    // not seen.
    for (auto index : unplacedSliders)
        placeSlider (index, {});

    compressButton.setBounds (l.compress);
    expandButton.setBounds (l.expand);
    downButton.setBounds (l.down);
    upButton.setBounds (l.up);
    autoMakeupButton.setBounds (l.autoMakeup);
    autoReleaseButton.setBounds (l.autoRelease);
    inputSelector.setBounds (l.inputSelector);
    auditionButton.setBounds (l.audition);
    stereoModeButton.setBounds (l.stereoMode);
    midMButton.setBounds (l.midM);
    midSButton.setBounds (l.midS);
    sideMButton.setBounds (l.sideM);
    sideSButton.setBounds (l.sideS);
    usePeakButton.setBounds (l.usePeak);
    feedbackButton.setBounds (l.feedback);
    eqChart.setBounds (l.eqChart);
    eqButton.setBounds (l.eqButton);
    // The button lies inside the chart's top left corner and must stay above it to be seen and
    // clicked. The argument false keeps it from taking the keyboard focus.
    eqButton.toFront (false);
    curveView.setBounds (l.curve);
    curveThreshold.setBounds (l.curveThreshold);
    curveRatio.setBounds (l.curveRatio);
    softButton.setBounds (l.soft);
    tradButton.setBounds (l.trad);
    tapeButton.setBounds (l.tape);
    shaperLed.setBounds (l.shaperLed);
    readIn.setBounds (l.readIn);
    readOut.setBounds (l.readOut);
    readGr.setBounds (l.readGr);
}

void CompressorUI::drawSectionHeader (Graphics& g, const String& title, Rectangle<int> area)
{
    // An empty area means that the layout has no such section.
    if (area.isEmpty())
        return;

    const auto a = area.toFloat();
    // A radial gradient centred on the middle of the top edge with its rim at the left corner: the
    // control colour in the middle fades to the panel colour at both ends.
    g.setGradientFill (ColourGradient (findColour (Palette::controlColourId), a.getCentreX(), a.getY(),
                                       findColour (Palette::panelColourId), a.getX(), a.getY(), true));
    g.fillRect (a);

    g.setFont (Font (10.0f, Font::italic));
    g.setColour (findColour (Palette::translucentTextColourId));
    g.drawText (title, area, Justification::centred, true);

    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) 128));
    g.drawLine (a.getX(), a.getBottom() - 0.5f, a.getRight(), a.getBottom() - 0.5f, 1.0f);
}

void CompressorUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));

    const auto w = getWidth(), h = getHeight();
    // The headers belong to the full layout only. This repeats the 300-pixel limits of layoutFor,
    // so the two must change together.
    if (w < 300 || h < 300)
        return;

    const auto l = layoutFor (w, h);
    // Headers are 12 high and start 14 above the lower strip, which leaves 2 pixels between them
    // and the controls: 336 to 348 over a strip that begins at 350.
    const auto headerY = l.eqChart.getY() - 14;
    drawSectionHeader (g, "Mode", l.compress.withY (l.compress.getY() - 12).withHeight (12));
    drawSectionHeader (g, "Input", {0, headerY, l.stereoMode.getWidth(), 12});
    drawSectionHeader (g, "Filter", {l.eqChart.getX() - 15, headerY, l.eqChart.getWidth() + 15, 12});
    drawSectionHeader (g, "Response", {l.curve.getX() - 15, headerY, l.curve.getWidth() + 15, 12});
    drawSectionHeader (g, "Limiter", {l.curve.getRight() + 4, headerY, w - l.curve.getRight() - 4, 12});
    drawSectionHeader (g, "Stereo", l.stereoMode.withY (l.stereoMode.getY() - 12).withHeight (12));
    // usePeak is only half the column wide, so the width comes from the stereo-mode button, which
    // spans the whole column.
    drawSectionHeader (g, "Options", {l.usePeak.getX(), l.usePeak.getY() - 12, l.stereoMode.getWidth(), 12});

    // The visibility set by updateFromProcessor serves as the sign of mid/side mode. Each label is
    // drawn one button width to the left of its row's first button.
    if (midMButton.isVisible())
    {
        g.setColour (findColour (Palette::textColourId));
        g.setFont (Font (10.0f));
        g.drawText ("M -> ", midMButton.getBounds().translated (-midMButton.getWidth(), 0), Justification::centred,
                    false);
        g.drawText ("S  -> ", sideMButton.getBounds().translated (-sideMButton.getWidth(), 0), Justification::centred,
                    false);
    }
}
