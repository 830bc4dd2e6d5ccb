#include "widgets/BrickWallChart.h"

#include "tests/support/MessageLoop.h"
#include "tests/support/TempDataRoot.h"
#include "tests/widgets/TestFilterSource.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace BrickWallChartTests
{

using namespace juce;
using namespace gravik::test;

/** The points of the response line (the first sub-path of the curve), left to right. */
std::vector<Point<float>> responsePoints (const Path& curve)
{
    std::vector<Point<float>> points;
    for (Path::Iterator it (curve); it.next();)
    {
        if (it.elementType == Path::Iterator::startNewSubPath && !points.empty())
            break;
        if (it.elementType == Path::Iterator::startNewSubPath || it.elementType == Path::Iterator::lineTo)
            points.push_back ({it.x1, it.y1});
    }
    return points;
}

class BrickWallChartTest : public WidgetTest
{
protected:
    TempDataRoot dataRoot;
    TestFilterSource filter;
};

TEST_F (BrickWallChartTest, PickerEntriesAndFilterKindsMapBothWays)
{
    BrickWallChart chart (&filter);
    ASSERT_EQ (chart.getTypePicker().getNumIcons(), 7);
    EXPECT_EQ (chart.getFreqParam(), filter.getParamAt (2));
    EXPECT_EQ (chart.getResParam(), filter.getParamAt (3));

    // The filter's kind, as the processor announces it, selects the entry that shows it.
    struct KindCase
    {
        int type, entry;
    };
    for (auto c : {KindCase{1, 0}, KindCase{2, 1}, KindCase{3, 1}, KindCase{4, 2}, KindCase{8, 6}, KindCase{9, 7}})
    {
        filter.setFilterType (c.type);
        pumpMessages (30);
        EXPECT_EQ (chart.getTypePicker().getSelectedIndex(), c.entry) << "kind " << c.type;
        EXPECT_EQ (filter.getFilterType(), c.type) << "showing the kind must not change it";
    }

    filter.setFilterType (2);
    pumpMessages (30);
    filter.type = 0; // a kind below 1 leaves the picker alone
    filter.sendChangeMessage();
    pumpMessages (30);
    EXPECT_EQ (chart.getTypePicker().getSelectedIndex(), 1);

    // Choosing an entry sets the kind it stands for.
    for (auto c : {KindCase{1, 0}, KindCase{2, 1}, KindCase{4, 2}, KindCase{5, 3}, KindCase{8, 6}})
    {
        chart.getTypePicker().setSelectedIndex (c.entry);
        pumpMessages (30);
        EXPECT_EQ (filter.getFilterType(), c.type) << "entry " << c.entry;
    }
}

TEST_F (BrickWallChartTest, TheCurveFollowsTheResponseAcrossTheFrequencyRange)
{
    BrickWallChart chart (&filter);
    chart.setSize (206, 120);

    // A low pass at 1 kHz: full height at the left of the range, near the bottom at the right.
    chart.computeCurve();
    auto points = responsePoints (chart.getCurve());
    ASSERT_EQ ((int) points.size(), 200) << "one point per pixel but six";
    EXPECT_NEAR (points.front().x, 4.0f, 0.01f);
    EXPECT_LT (points.front().y, points.back().y - 60.0f);

    // The x axis follows the parameter's skew: two octaves below the cutoff the response is still
    // flat, two octaves above it has fallen most of the way.
    const auto& range = filter.getParamAt (2)->getNormalisableRange();
    auto yAt = [&points, &range] (float hz)
    {
        const float x = 4.0f + 198.0f * range.convertTo0to1 (hz);
        return std::min_element (points.begin(), points.end(),
                                 [x] (auto a, auto b) { return std::abs (a.x - x) < std::abs (b.x - x); })
            ->y;
    };
    EXPECT_NEAR (yAt (250.0f), points.front().y, 3.0f);
    EXPECT_GT (yAt (4000.0f), points.front().y + 0.6f * (points.back().y - points.front().y));

    // A high pass mirrors it.
    filter.setFilterType (2);
    chart.computeCurve();
    points = responsePoints (chart.getCurve());
    EXPECT_GT (points.front().y, points.back().y + 60.0f);

    // A response that is not a number shows no line, only the fixed bounds.
    filter.brokenResponse = true;
    chart.computeCurve();
    EXPECT_LE (responsePoints (chart.getCurve()).size(), 1u);
}

TEST_F (BrickWallChartTest, DraggingMovesFrequencyAndResonanceWithinTheirRanges)
{
    BrickWallChart chart (&filter);
    chart.setSize (200, 100);
    auto* freq = filter.getParamAt (2);
    auto* res = filter.getParamAt (3);

    chart.mouseDown (mouseAt (chart, {50.0f, 25.0f}, {50.0f, 25.0f}));
    EXPECT_NEAR (freq->getNormalisedValue(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (res->getNormalisedValue(), 0.75f, 1.0e-4f);

    chart.mouseDrag (mouseAt (chart, {-40.0f, 300.0f}, {50.0f, 25.0f}));
    EXPECT_EQ (freq->getNormalisedValue(), 0.0f);
    EXPECT_EQ (res->getNormalisedValue(), 0.0f);

    chart.mouseDrag (mouseAt (chart, {260.0f, -30.0f}, {50.0f, 25.0f}));
    EXPECT_EQ (freq->getNormalisedValue(), 1.0f);
    EXPECT_EQ (res->getNormalisedValue(), 1.0f);
    chart.mouseUp (mouseAt (chart, {260.0f, -30.0f}, {50.0f, 25.0f}));
}

TEST_F (BrickWallChartTest, DrawsTheCurveAndHandleButNothingWhenTooSmall)
{
    Component parent;
    parent.setSize (300, 160);
    BrickWallChart chart (&filter);
    parent.addAndMakeVisible (chart);
    EXPECT_EQ (filter.spectrumViewsMade, 1);

    chart.setBounds (0, 0, 300, 19);
    const auto tiny = render (chart);
    for (int y = 0; y < tiny.getHeight(); ++y)
        for (int x = 0; x < tiny.getWidth(); ++x)
            ASSERT_EQ (tiny.getPixelAt (x, y), tiny.getPixelAt (0, 0))
                << "a chart 19 pixels high draws nothing of its own";

    chart.setBounds (0, 0, 300, 160);
    ASSERT_EQ (chart.getSpectrumView()->getBounds(), Rectangle<int> (4, 4, 292, 152));
    ASSERT_EQ (chart.getTypePicker().getBounds(), Rectangle<int> (258, 2, 40, 20));
    const auto image = render (chart);
    const auto background = image.getPixelAt (150, 150);

    // The curve crosses the middle column; the handle sits at the parameters' place.
    int curvePixels = 0;
    for (int y = 10; y < 150; ++y)
        curvePixels += image.getPixelAt (150, y) != background ? 1 : 0;
    EXPECT_GT (curvePixels, 0);

    // Moving the parameters moves the handle and nothing else (the curve does not depend on them
    // here): every pixel that changes lies at the old or the new handle.
    auto* freq = filter.getParamAt (2);
    auto* res = filter.getParamAt (3);
    auto handleAt = [&] { return Point<float> (300.0f * freq->getValue(), 160.0f - 160.0f * res->getValue()); };
    const auto before = handleAt();
    freq->setValueNotifying (0.3f, false, 0.0);
    res->setValueNotifying (0.6f, false, 0.0);
    const auto after = handleAt();
    const auto moved = render (chart);

    int changed = 0, strays = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 300; ++x)
            if (moved.getPixelAt (x, y) != image.getPixelAt (x, y))
            {
                ++changed;
                const Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
                strays += p.getDistanceFrom (before) > 8.0f && p.getDistanceFrom (after) > 8.0f ? 1 : 0;
            }
    EXPECT_GT (changed, 50);
    EXPECT_EQ (strays, 0);
}

} // namespace BrickWallChartTests
