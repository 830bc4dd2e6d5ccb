/*
 * Checks the bar's geometry first as plain numbers from a static function, then as pixels of a
 * rendered view whose parameter is moved between pictures.
 */
#include "effects/filter_modulation/FreqBarDisplay.h"

#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <cmath>

namespace FreqBarDisplayTests
{

using namespace juce;
using namespace gravik::test;

TEST (FreqBarDisplayGeometry, BarGrowsFromTheCentreBySquareRootBeyondTheRest)
{
    // w / 6 is a whole-number division: 100 for 600, 50 for 301.
    struct Case
    {
        float value;
        int width;
        float end;
    };
    // Above the rest value 1 the offset from the centre is width / 6 * sqrt (value - 1) / 2: at
    // width 600, 5 gives 300 + 100 * 2 / 2 = 400.
    for (const auto& c :
         {Case{1.0f, 600, 300.0f}, Case{0.0f, 600, 200.0f}, Case{5.0f, 600, 400.0f}, Case{-4.0f, 600, 100.0f},
          Case{0.5f, 600, 250.0f}, Case{17.0f, 600, 500.0f}, Case{0.0f, 301, 100.5f}})
        EXPECT_FLOAT_EQ (FreqBarDisplay::barEnd (c.value, c.width), c.end) << c.value << " " << c.width;

    // NaN comes back as NaN, not as a position that looks valid.
    EXPECT_TRUE (std::isnan (FreqBarDisplay::barEnd (std::nanf (""), 600)));
}

using FreqBarDisplayTest = WidgetTest;

TEST_F (FreqBarDisplayTest, DrawsTheBarFromTheCentreOnly)
{
    auto parameter = makeParam ("Pitch", -10.0f, 10.0f);
    FreqBarDisplay view (parameter.get());
    view.setSize (300, 30);

    // At rest nothing shows; at 5 a bar runs from the centre to the right.
    parameter->setPlainValue (1.0f);
    const auto rest = render (view);
    EXPECT_EQ (rest.getPixelAt (200, 15).getAlpha(), 0);

    parameter->setPlainValue (5.0f);
    const auto right = renderToPng (view, "parameter_bar_view");
    // At width 300 the bar for 5 runs from 150 to 200, so x = 190 is inside it and x = 110 is on
    // the empty side.
    EXPECT_GT (right.getPixelAt (190, 15).getAlpha(), 200);
    EXPECT_EQ (right.getPixelAt (110, 15).getAlpha(), 0);
    EXPECT_EQ (right.getPixelAt (190, 2).getAlpha(), 0);
}

} // namespace FreqBarDisplayTests
