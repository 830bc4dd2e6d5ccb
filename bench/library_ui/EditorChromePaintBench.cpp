#include "library_ui/AP_Layout.h"
#include "library_ui/LibraryServices.h"

#include "core/SharedConstants.h"
#include "look/StyleSheet.h"
#include "online/ApiSettings.h"
#include "plugin_base/InternalPlugin.h"

#include "bench/support/FrameCost.h"

#include <benchmark/benchmark.h>

// The message-thread cost of one frame of the editor's chrome: the whole top bar (background and
// glare gradients, preset controls, load meter, menu button) around a main-editor-sized view that
// draws nothing itself, and the load meter alone, which repaints ten times a second whatever the
// processor does. Drawn into an image at the size the frame shows them. "core_pct_at_60fps" is the
// share of one core (in per cent) that 60 such frames a second would take; the whole editor's
// budget is 15 % at 60 frames a second, of which the chrome is one part.

namespace
{
using gravik::bench::FrameClock;

class IdleProcessor : public InternalPlugin
{
public:
    IdleProcessor() { finishConstruction(); }
    ~IdleProcessor() override { stopBackgroundWork(); }

    const juce::String getName() const override { return "Bench Gain"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
};

/** The look, data folders of its own and a service address that answers nothing. */
struct ChromeWorld
{
    ChromeWorld()
    {
        root.createDirectory();
        SharedConstants::setDataRootsForTesting ({root.getChildFile ("user"), root.getChildFile ("common")});
        ApiSettings::setBaseAddress ("http://127.0.0.1:9/");
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        services = LibraryServices::getShared();
    }

    ~ChromeWorld()
    {
        services.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        SharedConstants::setDataRootsForTesting ({});
        root.deleteRecursively();
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("gravik-bench-" + juce::Uuid().toDashedString());
    StyleSheet sheet;
    std::shared_ptr<LibraryServices> services;
};

void TopBarFrame (benchmark::State& state)
{
    ChromeWorld world;
    IdleProcessor processor;
    auto* view = new juce::Component();
    view->setSize (900, 300);
    AP_Layout bar (view, &processor);

    juce::Image frame (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    FrameClock clock;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        bar.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (100, 10));
    }
    clock.report (state);
}
BENCHMARK (TopBarFrame)->Unit (benchmark::kMicrosecond);

void LoadMeterFrame (benchmark::State& state)
{
    ChromeWorld world;
    CPU_Monitor meter (nullptr);
    float load = 0.6f;
    meter.setLoadSourceForTesting ([&] { return load; });

    juce::Image frame (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    FrameClock clock;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        meter.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (10, 10));
    }
    clock.report (state);
}
BENCHMARK (LoadMeterFrame)->Unit (benchmark::kMicrosecond);
} // namespace
