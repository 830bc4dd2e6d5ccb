/*
 * Builds the overdrive's editor and its animated scope. On each timer tick the scope nudges its
 * drift and asks for a repaint; paint then collects new samples from the processor's ring, fades
 * and shifts the stored picture, and strokes the current trace over it. The editor creates one
 * slider per parameter, and layoutFor alone decides which of them get a place. Sliders are found
 * by parameter index throughout, so their order must match the processor's.
 */
#include "effects/dynamics/OverdriveUI.h"

#include "effects/dynamics/OverdriveProcessor.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "look/SectionTitle.h"
#include "parameters/MidiParam.h"

#include <cmath>

using namespace juce;

using O = OverdriveProcessor;

//==============================================================================
AmpOscScope::AmpOscScope (OverdriveProcessor* p, juce::int64 seed) : processor (p), random (seed)
{
    // The starting drifts span exactly the limits that wander enforces, 1.5 across and 5 down
    // either way. driftRate stays fixed for the scope's life, and a given seed repeats the same
    // walk.
    driftAcross = (random.nextFloat() - 0.5f) * 3.0f;
    driftDown = (random.nextFloat() - 0.5f) * 10.0f;
    driftRate = random.nextFloat() * 10.0f;
}

// Stopped before showingTimer, which the callback uses, is destroyed.
AmpOscScope::~AmpOscScope() { stopTimer(); }

void AmpOscScope::wander()
{
    const auto r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
    // At the highest driftRate of 10, one step moves the drift across by at most 0.17 and the
    // other two values by at most 0.25.
    driftAcross = jlimit (-maximumDriftAcross, maximumDriftAcross, driftAcross + (r1 - 0.5f) * driftRate / 30.0f);
    driftDown = jlimit (-maximumDriftDown, maximumDriftDown, driftDown + (r2 - 0.5f) * driftRate / 20.0f);
    persistence = jlimit (0.0f, 1.0f, persistence + (r3 - 0.5f) * driftRate / 20.0f);
}

void AmpOscScope::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;
    wander();
    repaint();
}

void AmpOscScope::resized()
{
    // A smaller component keeps its previous picture, so a passing size of zero never replaces the
    // trail with an empty image.
    if (getWidth() >= 50 && getHeight() >= 50)
        trail = trail.rescaled (getWidth(), getHeight());
}

void AmpOscScope::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    auto* p = processor.get();
    if (p == nullptr)
        return;

    // The trace is circular and new samples overwrite the oldest: from position 290, a read of 30
    // moves on to 20.
    if (p->scopeRing.getNumReady() > 0)
        tracePosition =
            (tracePosition + p->scopeRing.readInto (trace.data(), traceLength, tracePosition)) % traceLength;

    Path path;
    // These two points draw no line but stretch the path's bounds to a height of at least 2.2,
    // which fixes the vertical scale; without them a quiet signal would be blown up to fill the
    // picture.
    path.startNewSubPath (0.0f, 1.1f);
    path.startNewSubPath (0.0f, -1.1f);
    path.startNewSubPath (0.0f, trace[0]);
    for (int i = 1; i < traceLength; ++i)
        path.lineTo ((float) i, trace[(size_t) i]);

    auto loudest = 0.0f;
    for (auto v : trace)
        loudest = jmax (loudest, v);
    const auto level = jlimit (0.0f, 2.0f, loudest);

    const auto bounds = path.getBounds();
    // Written as negations so that NaN bounds return as well; the scale below divides by both
    // sizes.
    if (!(bounds.getWidth() >= 0.01f) || !(bounds.getHeight() > 0.0f))
        return;

    const auto tw = (float) trail.getWidth(), th = (float) trail.getHeight();
    // The bounds fill 90 % of the height, and the shift below leaves 5 % free above and below.
    const auto sx = tw / bounds.getWidth(), sy = 0.9f * th / bounds.getHeight();
    path.applyTransform (
        AffineTransform::scale (sx, sy).translated (-bounds.getX() * sx, 0.05f * th - bounds.getY() * sy));

    // The factor lies between 0.3 and 0.9, so old traces fade with each paint, faster when the
    // signal is loud: persistence 0.8 gives 0.86 at level 0 and 0.66 at level 1.
    trail.multiplyAllAlphas (jmax (0.0f, 0.7f + 0.2f * persistence - 0.2f * level));
    // The casts drop the fraction, so a drift between -1 and 1 does not move the picture at all.
    trail.moveImageSection ((int) driftAcross, (int) driftDown, 0, 0, trail.getWidth(), trail.getHeight());

    // Level 0 gives a half-bright, nearly grey trace; level 1 reaches full brightness and
    // saturation.
    const auto a = findColour (Palette::textColourId)
                       .withRotatedHue (0.35f * level)
                       .withBrightness (jmin (1.0f, 0.5f + 0.5f * level))
                       .withSaturation (jmin (1.0f, 0.1f + 0.9f * level));
    const auto base = findColour (Palette::backgroundColourId);
    const auto b = base.withBrightness (jmin (1.0f, base.getBrightness() * (0.5f + 0.5f * level)))
                       .withSaturation (jmin (1.0f, 0.1f + 0.9f * level));
    {
        // Stroked after the fade and shift, so the newest trace is at full strength. The inner
        // block ends tg before the trail is drawn to the screen.
        Graphics tg (trail);
        tg.setGradientFill (ColourGradient (a, tw * 0.5f, th * 0.5f, b, 0.0f, th * 0.5f, true));
        tg.strokePath (path, PathStrokeType (1.5f));
    }

    if (!g.getClipBounds().isEmpty())
        g.drawImageAt (trail, 0, 0);

    drawScreenGlare (g, *this);
    drawInnerShadow (g, *this);
}

//==============================================================================
OverdriveUI::Layout OverdriveUI::layoutFor (int w, int h)
{
    Layout l;
    const auto fw = (float) w, fh = (float) h;
    auto box = [] (float x, float y, float width, float height)
    { return Rectangle<int> ((int) x, (int) y, (int) width, (int) height); };

    l.sliders[O::preGainParam] = {0, 0, 20, h};
    const auto a = (float) (l.sliders[O::preGainParam].getRight() + 4);
    l.scope = box (a, 12.0f, 0.4f * fw, 0.6f * fh - 12.0f);

    // Five knobs of width f plus a gap of 0.2 f after the first make 5.2 f, so the row is as wide
    // as the scope above it.
    const auto f = 0.4f * fw / 5.2f;
    const auto y0 = 0.6f * fh + 4.0f;
    const std::array<float, 5> knobX{a, a + 1.2f * f, a + 2.2f * f, a + 3.2f * f, a + 4.2f * f};
    for (int k = 0; k < 5; ++k)
        l.sliders[(size_t) (O::fattenParam + k)] = box (knobX[(size_t) k], y0, f, fh - y0);

    l.equaliser = box ((float) (l.scope.getRight() + 4), 12.0f, 0.2f * fw, fh - 12.0f - 5.0f);
    // At 700 x 220 the equaliser ends at 448 and the curve spans 472 to 660. The 24 pixels on its
    // left hold the threshold slider, and the 40 on its right hold gain and mix.
    const auto m = l.equaliser.getRight() + 24;
    l.curve = {m, 12, w - m - 40, h - 32};
    l.sliders[O::thresholdParam] = {l.curve.getX() - 17, l.curve.getY(), 15, l.curve.getHeight()};
    l.sliders[O::ratioParam] = {l.curve.getX(), l.curve.getBottom(), l.curve.getWidth(), 15};
    l.sliders[O::gainParam] = {l.sliders[O::ratioParam].getRight() + 5, l.curve.getY(), 15, l.curve.getHeight()};
    l.sliders[O::mixParam] = l.sliders[O::gainParam].withX (l.sliders[O::gainParam].getX() + 17);
    return l;
}

OverdriveUI::OverdriveUI (OverdriveProcessor& p) : scope (&p)
{
    // Layout::sliders has 15 places, equal to numParams; a new parameter needs a larger array,
    // since resized indexes it by slider.
    for (int i = 0; i < O::numParams; ++i)
    {
        auto slider = std::make_unique<KW_Slider> (&p.getParam ((O::ParamIndex) i));
        slider->setSliderStyle (KW_Slider::automaticStyle);
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }
    for (int i = O::fattenParam; i <= O::distEParam; ++i)
    {
        sliders[(size_t) i]->setForceRotary (true);
        sliders[(size_t) i]->showNameLabel();
    }

    curveGraph = std::make_unique<DynamicsCurveGraph> (p.getCompressor());
    equaliserEditor = std::make_unique<InnerEditorPanel> (
        p.getEqualiser(), std::vector<MidiParam*>{&p.getParam (O::loParam), &p.getParam (O::midParam),
                                                  &p.getParam (O::midHiParam), &p.getParam (O::hiParam)});
    addAndMakeVisible (scope);
    addAndMakeVisible (*curveGraph);
    addAndMakeVisible (*equaliserEditor);
    // Must come last: it calls resized, which dereferences curveGraph and equaliserEditor.
    setSize (initialWidth, initialHeight);
}

OverdriveUI::~OverdriveUI() = default;

void OverdriveUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    // The enable and the equaliser's own bands get no place: hidden, or they would sit as small
    // knobs in the corner over the input gain and catch its presses.
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        sliders[i]->setVisible (!l.sliders[i].isEmpty());
        if (!l.sliders[i].isEmpty())
            sliders[i]->setBounds (l.sliders[i]);
    }
    scope.setBounds (l.scope);
    equaliserEditor->setBounds (l.equaliser);
    curveGraph->setBounds (l.curve);
}

void OverdriveUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));

    // Each title takes the 10 pixels above its section, which fit because layoutFor starts the
    // sections at y = 12.
    auto titleOver = [] (Rectangle<int> section) { return section.withY (section.getY() - 10).withHeight (10); };
    drawSectionTitle (g, *this, "Distortion", titleOver (scope.getBounds()));
    drawSectionTitle (g, *this, "Equalizer", titleOver (equaliserEditor->getBounds()));
    drawSectionTitle (g, *this, "Compressor", titleOver (curveGraph->getBounds()));
}
