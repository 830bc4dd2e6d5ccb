#include "effects/filter_modulation/FFTGraphView.h"
#include "look/StyleSheet.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <cmath>
#include <thread>

namespace FFTGraphViewTests
{

using namespace juce;
using namespace gravik::test;

/** An FFT block at 44.1 kHz with a view of 300 x 300 on it, the view showing in a window. */
class FFTGraphViewTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        LookAndFeel::setDefaultLookAndFeel (&sheet);
        prepare (block, 44100.0, 8192);

        window.setSize (300, 300);
        window.addAndMakeVisible (view);
        view.setBounds (window.getLocalBounds());
        ignoreXErrors();
        window.addToDesktop (0);
        window.setVisible (true);
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** A frame of a tone reaches the block, then the view ticks. */
    void playAndTick (double hz = 1000.0)
    {
        run (block, signals::sine (hz, 44100.0, 8192, 2, 0.5f), {4096});
        view.timerCallback();
    }

    /** Mean saturation of the trail's visible pixels; -1 when none is visible. */
    float trailSaturation() const
    {
        const auto& trail = view.getTrail();
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < trail.getHeight(); ++y)
            for (int x = 0; x < trail.getWidth(); ++x)
                if (const auto pixel = trail.getPixelAt (x, y); pixel.getAlpha() > 40)
                {
                    sum += pixel.getSaturation();
                    ++count;
                }
        return count > 0 ? (float) (sum / count) : -1.0f;
    }

    StyleSheet sheet;
    FFTProcessor block;
    Component window;
    FFTGraphView view{&block};
};

TEST_F (FFTGraphViewTest, OutlinePeaksAtTheTonesPlaceOnTheMelAxis)
{
    // Narrow views read fewer bands.
    for (const auto [width, bands] : {std::pair{300, 128}, {301, 256}, {640, 256}, {641, 512}})
        EXPECT_EQ (FFTGraphView::bandsForWidth (width), bands) << width;

    // Nothing played: the outline is only its two fixed points.
    view.updatePath();
    EXPECT_EQ (view.getPath().getBounds().getWidth(), 0.0f);

    for (const double hz : {250.0, 1000.0, 5000.0})
    {
        SCOPED_TRACE (hz);
        run (block, signals::sine (hz, 44100.0, 8192, 2, 0.5f), {4096});
        view.updatePath();

        // The outline fills the trail image; its highest point is the tone's band.
        const auto bounds = view.getPath().getBounds();
        EXPECT_NEAR (bounds.getWidth(), 300.0f, 0.5f);
        EXPECT_NEAR (bounds.getHeight(), 300.0f, 0.5f);

        Point<float> top (0.0f, 1.0e9f);
        for (Path::Iterator it (view.getPath()); it.next();)
            if (it.elementType == Path::Iterator::lineTo && it.y1 < top.y)
                top = {it.x1, it.y1};

        auto mel = [] (double f) { return 2595.0 * std::log10 (1.0 + f / 700.0); };
        const auto expected = 300.0 * (mel (hz) - mel (20.0)) / (mel (20000.0) - mel (20.0));
        EXPECT_NEAR (top.x, expected, 300.0 / 128.0 * 1.5);
    }
}

TEST_F (FFTGraphViewTest, BrightensWhileAudioFlowsAndFadesOnceItStops)
{
    for (int tick = 1; tick <= 10; ++tick)
        playAndTick();
    EXPECT_TRUE (view.isActive());
    EXPECT_EQ (view.getLevel(), FFTGraphView::maxLevel) << "full brightness after half a second";

    // No block for longer than 100 ms: the outline dims over a second.
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    view.timerCallback();
    EXPECT_FALSE (view.isActive());
    EXPECT_LT (view.getLevel(), FFTGraphView::maxLevel);
    for (int tick = 0; tick < 19; ++tick)
        view.timerCallback();
    EXPECT_EQ (view.getLevel(), 0.0f);

    // A view that does not show neither reads nor counts.
    for (int tick = 0; tick < 5; ++tick)
        playAndTick();
    const auto level = view.getLevel();
    window.setVisible (false);
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    view.timerCallback();
    EXPECT_EQ (view.getLevel(), level);
    EXPECT_TRUE (view.isActive());
}

TEST_F (FFTGraphViewTest, TrailKeepsEarlierFramesUnlessFadeIsZeroAndGreysWhenAudioStops)
{
    for (int tick = 0; tick < 10; ++tick)
        playAndTick();

    // With no new samples the same outline comes back each frame; only the trail differs.
    view.fade = 0.0f;
    render (view);
    const auto first = view.getTrail().createCopy();
    render (view);
    const auto second = view.getTrail().createCopy();

    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "fade 0 shows the current outline only";

    view.fade = 0.85f;
    render (view);
    render (view);
    differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt (x, y) != view.getTrail().getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 500) << "earlier outlines drift on as a trail";

    EXPECT_GT (trailSaturation(), 0.3f) << "coloured while audio flows";
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    view.timerCallback();
    render (view);
    EXPECT_LT (trailSaturation(), 0.05f) << "grey once it stops";
}

TEST_F (FFTGraphViewTest, TrailDriftsTwoRightAndFourUpAndALowViewPaintsNothing)
{
    for (int tick = 0; tick < 10; ++tick)
    {
        playAndTick();
        render (view);
    }

    // Once the outline has faded out nothing new is drawn: a frame only moves the trail.
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    for (int tick = 0; tick < 20; ++tick)
        view.timerCallback();
    ASSERT_EQ (view.getLevel(), 0.0f);
    view.fade = 1.0f;
    const auto before = view.getTrail().createCopy();
    render (view);
    const auto& after = view.getTrail();

    int compared = 0;
    for (int y = 0; y + 4 < after.getHeight(); ++y)
        for (int x = 2; x < after.getWidth(); ++x)
            if (const auto alpha = before.getPixelAt (x - 2, y + 4).getAlpha(); alpha > 0)
            {
                EXPECT_EQ (after.getPixelAt (x, y).getAlpha(), alpha) << x << "," << y;
                if (++compared > 2000)
                    break;
            }
    EXPECT_GT (compared, 100);

    // 49 pixels high: the view leaves its trail alone and draws nothing.
    view.setSize (300, 49);
    const auto kept = view.getTrail().createCopy();
    const auto picture = render (view);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            ASSERT_EQ (picture.getPixelAt (x, y).getAlpha(), 0);
    EXPECT_EQ (view.getTrail().getPixelAt (150, 20), kept.getPixelAt (150, 20));
}

} // namespace FFTGraphViewTests
