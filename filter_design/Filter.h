#pragma once

#include "filter_design/Biquad.h"
#include "filter_design/ParamInfo.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

namespace Dsp
{
/** Base of every filter design: an ordered list of parameters (kind, short name, range, default and
    control-to-native mapping of each), the values they are set to, the complex response of the design at
    those values, and the filtering itself.

    Threads: the parameter setters, getters and response() may be called from any thread while another thread
    filters; they never block and never allocate (values are stored per entry in atomics and picked up by the
    filtering thread at its next block). process() and reset() belong to one audio thread.
*/
class Filter
{
public:
    virtual ~Filter() = default;

    virtual const char* getName() const = 0;
    virtual int getNumParams() const = 0;
    /** Metadata of parameter index (0 .. getNumParams() - 1); index 0 is the sample rate. */
    virtual ParamInfo getParamInfo (int index) const = 0;
    virtual int getNumChannels() const = 0;

    /** Every parameter at its kind's default. */
    Params getDefaultParams() const;

    /** The values last set (the values a smoothed design is gliding towards). */
    Params getParams() const;
    double getParam (int index) const;

    /** Sets one value (clamped to its range); an index out of range is ignored. */
    void setParam (int index, double nativeValue);

    /** Index of the parameter of a kind, searching from the last parameter down; -1 when the design has none. */
    int findParamId (int paramId) const;

    /** Sets the last parameter of a kind; nothing happens when the design has none. */
    void setParamById (int paramId, double nativeValue);

    /** Sets every value at once (each clamped). */
    void setParams (const Params& params);

    /** Starts from the defaults, takes over (clamped) every value whose kind the other design also has, and
        sets the result as one change. */
    void copyParamsFrom (const Filter* other);

    /** Complex response of the design at its set values, at a frequency given as a fraction of the sample rate. */
    std::complex<double> response (double normalisedFrequency) const;

    /** The second-order sections of the design at its set values. Allocates: message thread. */
    std::vector<Biquad> getStages() const;

    /** Clears the filter's history; values set before the next block apply at once in it, without a glide.
        Audio thread (or while nothing filters). */
    virtual void reset() = 0;

    /** Filters getNumChannels() channels in place; null channel pointers are skipped. Audio thread; never
        allocates or blocks. */
    virtual void process (int numSamples, float* const* channels) = 0;
    virtual void process (int numSamples, double* const* channels) = 0;

protected:
    /** Writes the sections for a parameter array into out (room for getMaxStages()); returns how many. */
    virtual int designStages (const Params& params, Biquad* out) const = 0;
    virtual int getMaxStages() const = 0;

    /** Stores the starting values without counting as a set (derived constructors call it). */
    void initialiseParams (const Params& params);

    /** What the filtering thread learns from fetchParams(). */
    struct Update
    {
        bool changed = false; // values were set since the last fetch
        Params latest;        // the values now
    };

    /** Audio thread: the values set since the last call. */
    Update fetchParams();

private:
    void publish();

    // A band design of the highest order has one section per order.
    static constexpr int maxSectionsAnyDesign = maxOrderAnyDesign;

    // Written by any setter thread, read by the filtering thread and by response() / getParams().
    std::array<std::atomic<double>, maxParameters> values{};
    // Bumped after each set; the filtering thread compares it with the version it last read.
    std::atomic<std::uint32_t> version{0};
    // Filtering thread only.
    std::uint32_t versionSeen = 0;

    static_assert (std::atomic<double>::is_always_lock_free, "parameter values must be lock-free");
};
} // namespace Dsp
