#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/FFTGraphView.h"
#include "look/StyleSheet.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/effects/filter_modulation/SineResponse.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/BrickWallChart.h"

#include <atomic>
#include <set>
#include <thread>

namespace FilterChartTests
{

using namespace juce;
using namespace gravik::test;

/** What the chart drew, read back from its curve: the response line's points as (frequency in Hz,
    magnitude). The two fixed bound points at the right edge (magnitudes 0.5 and 1.5) give the
    vertical scale, and the line spans the frequency parameter's range from x = 4 to x = w - 4. */
struct DrawnResponse
{
    std::vector<std::pair<double, double>> points;

    DrawnResponse (const BrickWallChart& chart, const MidiParam& freq)
    {
        std::vector<std::vector<Point<float>>> subPaths;
        for (Path::Iterator it (chart.getCurve()); it.next();)
        {
            if (it.elementType == Path::Iterator::startNewSubPath)
                subPaths.emplace_back();
            if (it.elementType == Path::Iterator::startNewSubPath || it.elementType == Path::Iterator::lineTo)
                subPaths.back().push_back ({it.x1, it.y1});
        }

        if (subPaths.size() != 3)
            return;

        const auto yHalf = subPaths[1].front().y, yOneAndHalf = subPaths[2].front().y;
        const auto width = (float) chart.getWidth();
        const auto& range = freq.getNormalisableRange();

        for (const auto& p : subPaths[0])
            points.push_back ({(double) range.convertFrom0to1 ((p.x - 4.0f) / (width - 8.0f)),
                               0.5 + (double) (p.y - yHalf) / (double) (yOneAndHalf - yHalf)});
    }

    /** The drawn point nearest a frequency. */
    std::pair<double, double> nearest (double hz) const
    {
        return *std::min_element (points.begin(), points.end(),
                                  [hz] (auto a, auto b)
                                  { return std::abs (std::log (a.first / hz)) < std::abs (std::log (b.first / hz)); });
    }
};

class FilterChartTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        LookAndFeel::setDefaultLookAndFeel (&sheet);

        // A still sweep: the design sits where "Freq" puts it.
        filter.getLfo().getEnabledParam().setPlainValue (0.0f);
    }

    void TearDown() override { LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** A Butterworth-like design (Q 0.7071) of a kind at a cutoff. */
    void design (int type, float cutoff)
    {
        filter.getParam (AutoFilterProcessor::freqParam).setPlainValue (cutoff);
        filter.getParam (AutoFilterProcessor::resParam).setPlainValue (0.7071f);
        filter.setFilterType (0, type);
    }

    MidiParam& freq() { return filter.getParam (AutoFilterProcessor::freqParam); }

    StyleSheet sheet;
    AutoFilterProcessor filter;
};

/** Records what a host hears of a processor's parameters. */
struct HostListener : AudioProcessorListener
{
    void audioProcessorParameterChanged (AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (AudioProcessor*, int index) override { begun.insert (index); }
    void audioProcessorParameterChangeGestureEnd (AudioProcessor*, int index) override { ended.insert (index); }

    std::set<int> changed, begun, ended;
};

TEST_F (FilterChartTest, TheChartDrawsTheResponseTheFilterPlays)
{
    prepare (filter, 48000.0);
    BrickWallChart chart (&filter);
    chart.setSize (406, 200);

    struct Case
    {
        const char* kind;
        int type;
        float cutoff;
    };
    const Case cases[] = {
        {"low pass", 1, 1000.0f}, {"high pass", 2, 1000.0f}, {"band stop", 5, 2000.0f}, {"high shelf", 7, 3000.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        design (c.type, c.cutoff);
        chart.computeCurve();
        const DrawnResponse drawn (chart, freq());
        ASSERT_EQ (drawn.points.size(), 400u);

        // What the chart shows at a spread of its points is what a sine at that frequency hears.
        for (const double hz : {60.0, 400.0, (double) c.cutoff, 2.5 * c.cutoff, 12000.0})
        {
            const auto [at, shown] = drawn.nearest (hz);
            const auto heard = std::pow (10.0, measuredGainDb (filter, at, 48000.0) / 20.0);
            EXPECT_NEAR (shown, heard, 0.02) << at << " Hz";
        }
    }

    // The low pass: a flat passband and -3 dB at the cutoff.
    design (1, 1000.0f);
    chart.computeCurve();
    const DrawnResponse lowPass (chart, freq());
    for (const auto& [hz, magnitude] : lowPass.points)
        if (hz < 150.0)
            EXPECT_NEAR (magnitude, 1.0, 0.005) << hz << " Hz";
    EXPECT_NEAR (lowPass.nearest (1000.0).second, std::sqrt (0.5), 0.02);
}

TEST_F (FilterChartTest, AFilterNotYetPreparedIsReadAtTheProgramsRate)
{
    // Opened before any audio ran: the design is made at the program's rate, and the chart must read
    // it at that rate too, or the cutoff shows off by the ratio of the rates.
    shared->setSampleRateAndBlockSize (48000.0, 512);
    ASSERT_EQ (filter.getSampleRate(), 0.0);
    design (1, 1000.0f);

    BrickWallChart chart (&filter);
    chart.setSize (406, 200);
    chart.computeCurve();
    EXPECT_NEAR (DrawnResponse (chart, freq()).nearest (1000.0).second, std::sqrt (0.5), 0.02);
}

TEST_F (FilterChartTest, PickerAndDragMoveTheFilterAndTellTheHost)
{
    prepare (filter, 48000.0);
    BrickWallChart chart (&filter);
    chart.setSize (200, 100);
    HostListener host;
    filter.addListener (&host);

    // The picker sets the kind, and a kind set elsewhere shows in the picker.
    chart.getTypePicker().setSelectedIndex (2);
    pumpMessages (30);
    EXPECT_EQ (filter.getFilterType(), 4);
    EXPECT_EQ (filter.getDesignName(), "RBJ Band Pass 2");

    filter.setFilterType (0, 7);
    pumpMessages (30);
    EXPECT_EQ (chart.getTypePicker().getSelectedIndex(), 5);

    // A drag moves "Freq" (x) and "Res" (y) as one gesture each, and the design follows "Freq".
    filter.setFilterType (0, 1);
    chart.mouseDown (mouseAt (chart, {50.0f, 25.0f}, {50.0f, 25.0f}));
    chart.mouseDrag (mouseAt (chart, {150.0f, 75.0f}, {50.0f, 25.0f}));
    chart.mouseUp (mouseAt (chart, {150.0f, 75.0f}, {50.0f, 25.0f}));
    settle (filter);

    EXPECT_NEAR (freq().getNormalisedValue(), 0.75f, 1.0e-4f);
    EXPECT_NEAR (filter.getParam (AutoFilterProcessor::resParam).getNormalisedValue(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (filter.getDesignParams()[1], freq().getPlainValue(), 0.01);

    for (int index : {(int) AutoFilterProcessor::freqParam, (int) AutoFilterProcessor::resParam})
    {
        EXPECT_TRUE (host.changed.count (index)) << index;
        EXPECT_TRUE (host.begun.count (index)) << index;
        EXPECT_TRUE (host.ended.count (index)) << index;
    }

    filter.removeListener (&host);
}

TEST_F (FilterChartTest, TheCurveAndTheLiveSpectrumShowTogether)
{
    prepare (filter, 48000.0);
    design (1, 1000.0f);

    Component window;
    window.setSize (300, 160);
    BrickWallChart chart (&filter);
    window.addAndMakeVisible (chart);
    chart.setBounds (window.getLocalBounds());
    ignoreXErrors();
    window.addToDesktop (0);
    window.setVisible (true);

    auto* spectrum = dynamic_cast<FFTGraphView*> (chart.getSpectrumView());
    ASSERT_NE (spectrum, nullptr) << "the chart lays the filter's own spectrum view over the curve";
    ASSERT_EQ (spectrum->getBounds(), Rectangle<int> (4, 4, 292, 152));

    const auto quiet = render (chart);

    // Noise through the filter lights the spectrum outline.
    const auto noise = signals::noise (48000, 2, 0.5f, 4);
    for (int tick = 0; tick < 10; ++tick)
    {
        run (filter, noise);
        spectrum->timerCallback();
    }
    ASSERT_TRUE (spectrum->isActive());
    const auto playing = render (chart);

    // The low pass is high on the left and low on the right: the brightest row of the curve in a
    // column of the passband sits above the one far in the stop band.
    auto curveRow = [&quiet] (int x)
    {
        int best = 0;
        for (int y = 8; y < quiet.getHeight() - 8; ++y)
            if (quiet.getPixelAt (x, y).getBrightness() > quiet.getPixelAt (x, best).getBrightness())
                best = y;
        return best;
    };
    EXPECT_LT (curveRow (30), curveRow (270) - 60);

    // The spectrum changes the picture, yet the curve still shows through it.
    int changed = 0;
    for (int y = 0; y < quiet.getHeight(); ++y)
        for (int x = 0; x < quiet.getWidth(); ++x)
            changed += quiet.getPixelAt (x, y) != playing.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 200);
    const auto row = curveRow (30);
    EXPECT_GT (playing.getPixelAt (30, row).getBrightness(), playing.getPixelAt (30, row + 12).getBrightness() + 0.2f);

    window.removeFromDesktop();
}

TEST_F (FilterChartTest, ChartKeepsReadingWhileBlocksRunAndKindsChange)
{
    prepare (filter, 48000.0);
    filter.getLfo().getEnabledParam().setPlainValue (1.0f); // the sweep moves the design every block
    filter.getParam (AutoFilterProcessor::lfoAmpParam).setValueNotifying (1.0f, true, 0.0);
    BrickWallChart chart (&filter);
    chart.setSize (206, 120);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, kinds{0};

    std::thread audio (
        [&]
        {
            const auto source = signals::noise (256, 2, 0.5f, 8);
            AudioBuffer<float> block (2, 256);
            MidiBuffer midi;
            while (!stop.load())
            {
                block.makeCopyOf (source, true);
                midi.clear();
                filter.processBlock (block, midi);
                ++blocks;
            }
        });

    // Kinds change off the message thread too, as a state load does.
    std::thread loader (
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                filter.setFilterType (0, 1 + i % 9);
                ++kinds;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    for (int round = 0; round < 200; ++round)
    {
        // Every read gives a whole line of finite magnitudes, whatever kind it catches.
        chart.computeCurve();
        const DrawnResponse drawn (chart, freq());
        ASSERT_EQ (drawn.points.size(), 200u) << round;
        for (const auto& point : drawn.points)
            ASSERT_TRUE (std::isfinite (point.second) && point.second >= 0.0) << round;

        if (round % 20 == 0)
            render (chart);
        pumpMessages (1);
    }

    stop = true;
    audio.join();
    loader.join();
    EXPECT_GT (blocks.load(), 50);
    EXPECT_GT (kinds.load(), 20);
}

} // namespace FilterChartTests
