/*
 * Feeds known signals through two sample rings into a Goniometer and judges the picture it draws.
 * A test pushes samples into the left and right ring, calls updateTrail to consume them and draw
 * one frame, then reads the trail image, the level or the rendered pixels. Shapes are measured by
 * comparing the render with one from a scope that got no samples, and by the statistics of the
 * pixels that differ. Mouse handling is tested separately through two parameters.
 */
#include "widgets/Goniometer.h"

#include "dsp/SampleFifo.h"
#include "parameters/MidiParam.h"
#include "tests/support/SignalGenerators.h"
#include "tests/support/TempDataRoot.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GoniometerTests
{

using namespace juce;
using namespace gravik::test;

/** Where the trace lies in a picture: the lit pixels (those that differ clearly from a reference
    picture of the scope that drew nothing), their count, spread and the correlation of their x and
    y positions (+1 a line from the upper left to the lower right, -1 the other diagonal, near 0 a
    round cloud). */
struct TraceShape
{
    int lit = 0;
    double spreadX = 0, spreadY = 0, correlation = 0;
};

TraceShape shapeOf (const Image& picture, const Image& reference)
{
    std::vector<Point<double>> points;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto a = picture.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            // The channel differences are summed, up to 765 per pixel, and the threshold of 60
            // leaves out faint traces that would blur the measured shape.
            const int difference = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                   + std::abs (a.getBlue() - b.getBlue());
            if (difference > 60)
                points.push_back ({(double) x, (double) y});
        }

    TraceShape shape;
    shape.lit = (int) points.size();
    // No points would mean dividing by zero for the mean, and a single one has no spread, so only
    // the count is reported.
    if (points.size() < 2)
        return shape;

    Point<double> mean;
    for (auto p : points)
        mean += p;
    mean /= (double) points.size();

    double sxx = 0, syy = 0, sxy = 0;
    for (auto p : points)
    {
        sxx += (p.x - mean.x) * (p.x - mean.x);
        syy += (p.y - mean.y) * (p.y - mean.y);
        sxy += (p.x - mean.x) * (p.y - mean.y);
    }
    shape.spreadX = std::sqrt (sxx / (double) points.size());
    shape.spreadY = std::sqrt (syy / (double) points.size());
    // This is the Pearson correlation. A perfectly horizontal or vertical line has no variance on
    // one axis, and the guard returns 0 for it instead of dividing by zero.
    shape.correlation = sxx > 0 && syy > 0 ? sxy / std::sqrt (sxx * syy) : 0.0;
    return shape;
}

void push (SampleFifo& ring, const AudioBuffer<float>& signal, int channel)
{
    ring.push (signal.getReadPointer (channel), signal.getNumSamples());
}

class GoniometerTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // 4096 leaves room for the largest push, 2000 samples. The same two rings serve every
        // scope in a test, so samples one scope leaves behind would reach the next.
        left.setSize (4096);
        right.setSize (4096);
    }

    TempDataRoot dataRoot;
    SampleFifo left, right;
};

TEST_F (GoniometerTest, MonoOutOfPhaseAndNoiseDrawTheirShapes)
{
    Component parent;
    parent.setSize (200, 200);
    Goniometer reference (&left, &right);
    parent.addAndMakeVisible (reference);
    reference.setBounds (parent.getLocalBounds());
    // Rendered before anything is pushed and without updateTrail, so it holds whatever the view
    // paints without a trace.
    const auto empty = render (reference);
    parent.removeChildComponent (&reference);

    const int n = 2000;
    const auto sine = signals::sine (331.0, 44100.0, n, 1, 0.9f);
    AudioBuffer<float> inverted (1, n);
    // A negated copy of the sine makes right = -left at every sample, which turns the mono line
    // onto the other diagonal.
    inverted.copyFrom (0, 0, sine, 0, 0, n);
    inverted.applyGain (-1.0f);
    const auto noise = signals::noise (n, 2, 0.9f, 7);

    struct Case
    {
        const char* name;
        const AudioBuffer<float>& l;
        int lChannel;
        const AudioBuffer<float>& r;
        int rChannel;
    };
    for (const auto& c : {Case{"mono", sine, 0, sine, 0}, Case{"out of phase", sine, 0, inverted, 0},
                          Case{"stereo noise", noise, 0, noise, 1}})
    {
        // Each case gets a new scope, because the trail keeps fading remains of earlier frames
        // that would mix the shapes.
        Goniometer scope (&left, &right);
        parent.addAndMakeVisible (scope);
        scope.setBounds (parent.getLocalBounds());
        push (left, c.l, c.lChannel);
        push (right, c.r, c.rChannel);
        ASSERT_TRUE (scope.updateTrail()) << c.name;
        EXPECT_EQ (left.getNumReady(), 0) << c.name;

        const auto shape = shapeOf (render (scope), empty);
        ASSERT_GT (shape.lit, 100) << c.name;

        // Full-scale left and right span half the picture around its centre (a little more as the
        // trace swells by the zoom).
        EXPECT_GT (shape.spreadX, 15.0) << c.name;
        EXPECT_GT (shape.spreadY, 15.0) << c.name;

        // Image y grows downwards, so a line falling from the upper left has a positive
        // correlation.
        if (String (c.name) == "mono")
            EXPECT_GT (shape.correlation, 0.95) << "a line from the upper left to the lower right";
        else if (String (c.name) == "out of phase")
            EXPECT_LT (shape.correlation, -0.95) << "a line from the lower left to the upper right";
        else
            EXPECT_LT (std::abs (shape.correlation), 0.3) << "a cloud";

        parent.removeChildComponent (&scope);
    }
}

TEST_F (GoniometerTest, TooFewSamplesLeaveTheTrailAloneAndSilenceDimsTheTrace)
{
    Goniometer scope (&left, &right);
    scope.setSize (400, 400);

    // 19 samples are too few for a frame. updateTrail then returns false without reading the rings
    // or moving the drift, so zoom and fade still have their starting values.
    const auto sine = signals::sine (331.0, 44100.0, 19, 1, 0.9f);
    push (left, sine, 0);
    push (right, sine, 0);
    EXPECT_FALSE (scope.updateTrail());
    EXPECT_EQ (left.getNumReady(), 19) << "the samples wait for the next frame";
    EXPECT_FLOAT_EQ (scope.getZoom(), 1.05f);
    EXPECT_FLOAT_EQ (scope.getFade(), 0.75f);

    // A loud frame raises the level that colours the trace; silence sets the centre pixel and lets
    // the level fall.
    const auto loud = signals::sine (331.0, 44100.0, 400, 1, 1.0f);
    // The 19 samples from before are still queued, so this frame starts with 419 in each ring.
    push (left, loud, 0);
    push (right, loud, 0);
    ASSERT_TRUE (scope.updateTrail());
    const float afterLoud = scope.getSmoothedLevel();
    EXPECT_GT (afterLoud, 0.5f);

    AudioBuffer<float> silence (1, 400);
    silence.clear();
    push (left, silence, 0);
    push (right, silence, 0);
    ASSERT_TRUE (scope.updateTrail());
    // One silent frame is enough to bring the level below a quarter of its loud value.
    EXPECT_LT (scope.getSmoothedLevel(), afterLoud * 0.25f);
    // (200, 200) is the middle of the 400 x 400 picture, where samples of zero land.
    EXPECT_EQ (scope.getTrail().getPixelAt (200, 200).getAlpha(), 255);

    // The drift stays inside its bounds however many frames run.
    for (int frame = 0; frame < 200; ++frame)
    {
        // Both rings need new samples each time, since updateTrail skips a frame when too few are
        // waiting and the drift would not be exercised.
        push (left, silence, 0);
        push (right, silence, 0);
        scope.updateTrail();
        ASSERT_TRUE (std::abs (scope.getRotation()) <= 0.05f);
        ASSERT_TRUE (scope.getZoom() >= 0.95f && scope.getZoom() <= 1.5f);
        ASSERT_TRUE (scope.getFade() >= 0.5f && scope.getFade() <= 0.99f);
    }
}

TEST_F (GoniometerTest, TheTrailFollowsTheSizeFromOneHundredPixelsAndThePadClamps)
{
    Goniometer scope (&left, &right);
    scope.setSize (80, 80);
    EXPECT_EQ (scope.getTrail().getWidth(), 400) << "a small view keeps the picture (drawn clipped)";
    scope.setSize (100, 120);
    EXPECT_EQ (scope.getTrail().getBounds(), Rectangle<int> (0, 0, 100, 120));

    auto x = makeParam ("X"), y = makeParam ("Y");
    scope.setXYParams (x.get(), y.get());
    // The pad is 100 x 120 and y is counted from the bottom: 25 / 100 = 0.25 and 1 - 30 / 120 =
    // 0.75.
    scope.mouseDown (mouseAt (scope, {25.0f, 30.0f}, {25.0f, 30.0f}));
    EXPECT_NEAR (x->getNormalisedValue(), 0.25f, 1.0e-5f);
    EXPECT_NEAR (y->getNormalisedValue(), 0.75f, 1.0e-5f);

    // Positions outside the view are limited to its edges: left and below gives 0 and 0, right and
    // above gives 1 and 1.
    scope.mouseDrag (mouseAt (scope, {-50.0f, 500.0f}, {25.0f, 30.0f}));
    EXPECT_EQ (x->getNormalisedValue(), 0.0f);
    EXPECT_EQ (y->getNormalisedValue(), 0.0f);
    scope.mouseDrag (mouseAt (scope, {150.0f, -5.0f}, {25.0f, 30.0f}));
    EXPECT_EQ (x->getNormalisedValue(), 1.0f);
    EXPECT_EQ (y->getNormalisedValue(), 1.0f);
    scope.mouseUp (mouseAt (scope, {150.0f, -5.0f}, {25.0f, 30.0f}));
}

// Samples far beyond full scale (a broken plug-in's output) lie off the picture; their pixel positions
// must still be numbers, not integers they do not fit.
TEST_F (GoniometerTest, SamplesFarBeyondFullScaleLieOffThePicture)
{
    Goniometer scope (&left, &right);
    scope.setSize (200, 200);

    // -3.0e38 is close to the limit of a float, so scaling it up can overflow to infinity, and
    // 1.0e30 stays finite but fits no int. 5.0 covers the ordinary case of a position that fits an
    // int and is merely outside the picture.
    for (const auto huge : {1.0e30f, -3.0e38f, 5.0f})
    {
        SCOPED_TRACE (huge);
        AudioBuffer<float> loud (1, 400);
        loud.clear();
        for (int i = 0; i < 400; ++i)
            loud.setSample (0, i, huge);
        push (left, loud, 0);
        push (right, loud, 0);
        // The frame still counts as drawn and uses up its samples, though none of them leaves a
        // pixel.
        ASSERT_TRUE (scope.updateTrail());

        int lit = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                lit += scope.getTrail().getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (lit, 0);
    }
}
} // namespace GoniometerTests
