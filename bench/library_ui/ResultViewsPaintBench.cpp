#include "library_ui/BrowserResults.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/SearchCols.h"
#include "library_ui/ValueTreeTable.h"

#include "core/SharedConstants.h"
#include "look/StyleSheet.h"
#include "online/ApiSettings.h"

#include "bench/support/FrameCost.h"

#include <benchmark/benchmark.h>

// The message-thread cost of one frame of the browser's result views with a pack of many records:
// the row column (each visible row looks on disk for its item's file on every paint) and the table
// (each visible cell does the same for its link). Drawn into an image at the browser's size as the
// window would. "core_pct_at_60fps" is the share of one core (in per cent) that 60 such frames a
// second would take, from the wall-clock time of the loop.

namespace
{
using gravik::bench::FrameClock;

/** The program's look, data folders of its own and a service address that answers nothing, for a
    benchmark's life. */
struct BrowserWorld
{
    BrowserWorld()
    {
        root.createDirectory();
        SharedConstants::setDataRootsForTesting ({root.getChildFile ("user"), root.getChildFile ("common")});
        ApiSettings::setBaseAddress ("http://127.0.0.1:9/");
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        services = LibraryServices::getShared();
    }

    ~BrowserWorld()
    {
        services.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        SharedConstants::setDataRootsForTesting ({});
        root.deleteRecursively();
    }

    /** Results with one pack of that many online records, a fifth of them on disk. */
    juce::ValueTree makeResults (int numRecords) const
    {
        juce::ValueTree results ("Results");
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        auto all = BrowserResults::getRows (BrowserResults::getOrCreateAllPack (results));

        for (int i = 0; i < numRecords; ++i)
        {
            const auto link = ApiSettings::getBaseAddress() + "clips/crate/clip" + juce::String (i) + ".wav";
            all.appendChild (juce::ValueTree ("preset", {{"name", "Clip " + juce::String (i)},
                                                         {"title", "Clip " + juce::String (i)},
                                                         {"user_name", "dj"},
                                                         {"pack_name", "Crate"},
                                                         {"download_link", link}}),
                             nullptr);
            if (i % 5 == 0)
            {
                const auto file =
                    SharedConstants::downloadsFolder().getChildFile ("clips/crate/clip" + juce::String (i) + ".wav");
                file.getParentDirectory().createDirectory();
                file.replaceWithText ("x");
            }
        }

        return results;
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("gravik-bench-" + juce::Uuid().toDashedString());
    StyleSheet sheet;
    std::shared_ptr<LibraryServices> services;
};

void ResultColumnsFrame (benchmark::State& state)
{
    BrowserWorld world;
    const auto results = world.makeResults ((int) state.range (0));
    SearchCols view (nullptr);
    view.setBounds (0, 0, 442, 642);
    view.setResultsTree (results);
    view.refreshColumns();

    juce::Image frame (juce::Image::ARGB, 442, 642, true);
    FrameClock clock;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (300, 300));
    }
    clock.report (state);
}
BENCHMARK (ResultColumnsFrame)->Arg (200)->Arg (500)->Unit (benchmark::kMicrosecond);

void ResultTableFrame (benchmark::State& state)
{
    BrowserWorld world;
    const auto results = world.makeResults ((int) state.range (0));
    ValueTreeTable table (
        BrowserResults::getRows (BrowserResults::findPack (results.getChildWithName ("packs"), "All")));
    table.setColumns ({"name", "user_name", "pack_name"});
    table.setBounds (0, 0, 470, 414);
    table.getTable().updateContent();

    juce::Image frame (juce::Image::ARGB, 470, 414, true);
    FrameClock clock;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        table.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (200, 200));
    }
    clock.report (state);
}
BENCHMARK (ResultTableFrame)->Arg (500)->Unit (benchmark::kMicrosecond);
} // namespace
