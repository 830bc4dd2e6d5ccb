#include "widgets/WaveGeneratorGraph.h"

#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <vector>

namespace WaveGeneratorGraphTests
{

using namespace juce;
using namespace gravik::test;

/** A graph of 200 x 40 on its own generator, with two parameters for its pad. */
class WaveGeneratorGraphTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        generator.prepare (44100.0, 512);
        graph.setSize (200, 40);
    }

    void push (int count, float value)
    {
        const std::vector<float> values ((size_t) count, value);
        ASSERT_EQ (generator.displayFifo.push (values.data(), count), count);
    }

    /** The columns in which two pictures differ. */
    static std::vector<int> changedColumns (const Image& a, const Image& b)
    {
        std::vector<int> columns;
        for (int x = 0; x < a.getWidth(); ++x)
            for (int y = 0; y < a.getHeight(); ++y)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    columns.push_back (x);
                    break;
                }
        return columns;
    }

    WaveGenerator generator;
    WaveGeneratorGraph graph{&generator};
    std::unique_ptr<MidiParam> across = makeParam ("Rate"), up = makeParam ("Amount");
};

TEST_F (WaveGeneratorGraphTest, PadBoundOnOneAxisMovesAndDrawsThatAxisOnly)
{
    struct Case
    {
        bool bindX, bindY;
    };
    for (const auto& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}})
    {
        SCOPED_TRACE (String (c.bindX ? "x" : "-") + (c.bindY ? "y" : "-"));
        across->setValueNotifying (0.5f, false, 0.0);
        up->setValueNotifying (0.5f, false, 0.0);
        graph.setParameters (c.bindX ? across.get() : nullptr, c.bindY ? up.get() : nullptr);

        graph.mouseDown (mouseAt (graph, {50.0f, 30.0f}, {50.0f, 30.0f}));
        graph.mouseDrag (mouseAt (graph, {150.0f, 10.0f}, {50.0f, 30.0f}));
        graph.mouseUp (mouseAt (graph, {150.0f, 10.0f}, {50.0f, 30.0f}));

        EXPECT_FLOAT_EQ (across->getNormalisedValue(), c.bindX ? 0.75f : 0.5f);
        EXPECT_FLOAT_EQ (up->getNormalisedValue(), c.bindY ? 0.75f : 0.5f);

        const auto marker = WaveGeneratorGraph::markerPosition (c.bindX ? across.get() : nullptr,
                                                                c.bindY ? up.get() : nullptr, 200, 40);
        EXPECT_EQ (marker.has_value(), c.bindX || c.bindY);
        if (marker)
            EXPECT_EQ (*marker, Point<float> (c.bindX ? 150.0f : 100.0f, c.bindY ? 10.0f : 20.0f));

        // Painting with one axis unbound must not touch the other.
        render (graph);
    }
}

TEST_F (WaveGeneratorGraphTest, NewValuesScrollThePictureByTheirShareOfTheHistory)
{
    const auto blank = render (graph);

    push (10, 1.0f);
    EXPECT_TRUE (changedColumns (blank, render (graph)).empty()) << "ten values or fewer do not move it";

    // 256 of 512: the new wave takes the right half (with the joint at its left edge).
    push (246, 1.0f);
    const auto half = render (graph);
    const auto columns = changedColumns (blank, half);
    ASSERT_FALSE (columns.empty());
    EXPECT_GE (columns.front(), 98);
    EXPECT_GE (columns.back(), 190);

    // 512 more: the whole width scrolls.
    push (511, -1.0f);
    const auto whole = changedColumns (half, render (graph));
    ASSERT_FALSE (whole.empty());
    EXPECT_LE (whole.front(), 5);

    // A view smaller than 11 pixels keeps its picture (and paints without failing).
    graph.setSize (10, 40);
    render (graph);
    graph.setSize (200, 40);
}

TEST_F (WaveGeneratorGraphTest, AmountAtZeroDrawsAFlatLineAndTheViewRenders)
{
    graph.setParameters (across.get(), up.get());
    up->setValueNotifying (0.0f, false, 0.0);
    const auto blank = render (graph);
    push (256, 1.0f);
    const auto flat = render (graph);

    // The only new pixels of the right half lie on the centre line (the marker sits at the bottom left).
    for (int x = 110; x < 190; ++x)
        for (int y = 0; y < 40; ++y)
            if (flat.getPixelAt (x, y) != blank.getPixelAt (x, y))
                EXPECT_NEAR (y, 20, 2) << x;

    up->setValueNotifying (0.8f, false, 0.0);
    across->setValueNotifying (0.3f, false, 0.0);
    for (int i = 0; i < 6; ++i)
    {
        std::vector<float> wave (60);
        for (size_t k = 0; k < wave.size(); ++k)
            wave[k] = std::sin ((float) (i * 60 + (int) k) * 0.08f);
        generator.displayFifo.push (wave.data(), (int) wave.size());
        render (graph);
    }
    renderToPng (graph, "wave_generator_graph");
}

} // namespace WaveGeneratorGraphTests
