#pragma once

#include "plugin_base/InternalPlugin.h"
#include "plugin_base/ProcessorStatus.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The busy overlay of a top bar: dims the whole editor and shows an animated message while its
    processor downloads, uploads, loads or runs a status job, with progress bars for downloads and
    status jobs. Clicks pass through it to the editor.

    It reads the processor through a weak reference and does nothing once the processor has gone.
    The status text comes from a `ProcessorStatus` (a locked copy: jobs write it on their threads),
    the other fields are single flags and numbers read once per tick or paint. Message thread only.
*/
class NotificationScreen : public ColorShiftingComponent, private juce::Timer
{
public:
    /** What the overlay shows, read once per tick and once per paint. */
    struct BusyState
    {
        bool downloading = false;
        int downloadPercent = 100; // a download of unknown length counts as complete
        bool uploading = false;
        bool loading = false;
        juce::String statusText;
        int statusProgress = 0;
    };

    /** status may be null (the processor reports no status jobs). */
    NotificationScreen (InternalPlugin* processor, const ProcessorStatus* status = nullptr);

    /** Tests: where the overlay reads its state in place of the processor. */
    void setSourceForTesting (std::function<BusyState()> source) { readState = std::move (source); }

    /** The centred message box for an overlay of w x h: at most 210 x 90, at most half each side. */
    static juce::Rectangle<int> boxFor (int w, int h);
    /** The message line: the first of download, upload, loading and status text that applies, with
        phase dots; empty when nothing applies. */
    static juce::String messageFor (const BusyState& state, int phase);
    /** The width of the download bar's fill: 18 pixels at 0 %, 116 at 100 %. */
    static int downloadFillWidth (int percent);

    /** The tick: shows the overlay while something is busy, hides it otherwise, and moves the dots
        on while it shows. */
    void update();
    int getPhase() const noexcept { return phase; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override { fitToParent(); }

private:
    void timerCallback() override { update(); }
    void fitToParent();

    juce::WeakReference<InternalPlugin> processor;
    std::function<BusyState()> readState;
    int phase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationScreen)
};
