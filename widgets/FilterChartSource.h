#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class InternalPlugin;

/** What a filter chart shows and moves: a filter processor with its parameters, its kind of filter,
    the magnitude response of its current design and its live spectrum view.

    The auto-filter building block provides it, so that the widget kit can draw the block without
    knowing the effects built on it. The processor's change messages tell the chart of a new kind.
    Message thread.
*/
class FilterChartSource
{
public:
    virtual ~FilterChartSource() = default;

    /** The processor: parameter 2 is the frequency and 3 the resonance; its "Enabled", sample rate
        and change messages are read too. */
    virtual InternalPlugin& getFilterProcessor() = 0;

    /** The kind of filter: 1 low pass, 2 high pass, 3 band pass (peak gain Q), 4 band pass, 5 band
        stop, 6 low shelf, 7 high shelf, 8 band shelf, 9 all pass. */
    virtual int getFilterType() const = 0;
    virtual void setFilterType (int type) = 0;

    /** The magnitude of the current design's response at a frequency given as a fraction of the
        sample rate; nothing when there is no design yet. */
    virtual std::optional<double> getMagnitude (double normalisedFrequency) const = 0;

    /** A new view of the live spectrum laid over the curve, or null when there is none. */
    virtual std::unique_ptr<juce::Component> createSpectrumView() = 0;
};
