#pragma once

#include "filter_design/Filter.h"
#include "filter_design/ParameterGlide.h"

#include <array>

namespace Dsp
{
/** A design (DesignClass: its parameter kinds, its section count and its formulas) run as a cascade of
    second-order sections over Channels channels, with StateType (DirectFormI or DirectFormII) as the history
    of each section. New parameter values glide over transitionSamples (0: they apply at the next block);
    during a glide the sections are redesigned every ParameterGlide::stepSamples samples.

    FilterDesign and SmoothedFilterDesign are the two forms the effects use.
*/
template <class DesignClass, int Channels, class StateType>
class CascadeFilter : public Filter
{
public:
    static_assert (Channels >= 1, "a filter needs a channel");
    static constexpr int maxStages = DesignClass::maxStages;

    explicit CascadeFilter (int transitionSamples) : glide (DesignClass::kinds, transitionSamples)
    {
        // Designing once here also builds any tables the family needs, on the constructing thread.
        const auto defaults = CascadeFilter::getDefaultParams();
        initialiseParams (defaults);
        glide.setImmediately (defaults);
        redesign();
    }

    const char* getName() const override { return DesignClass::name; }
    int getNumParams() const override { return DesignClass::kinds.size; }
    int getNumChannels() const override { return Channels; }

    ParamInfo getParamInfo (int index) const override
    {
        if (index < 0 || index >= DesignClass::kinds.size)
            index = 0;
        return ParamInfo::forKind (DesignClass::kinds[index], DesignClass::maxOrder);
    }

    /** Number of samples a change of values glides over. */
    int getTransitionSamples() const { return glide.getTransitionSamples(); }

    /** Clears the history. Until the next block, the design counts as new: that block runs at the values
        last set, without a glide. */
    void reset() override
    {
        for (auto& channel : history)
            channel.fill (StateType{});
        fresh = true;
    }

    void process (int numSamples, float* const* channels) override { run (numSamples, channels); }
    void process (int numSamples, double* const* channels) override { run (numSamples, channels); }

protected:
    int designStages (const Params& params, Biquad* out) const override
    {
        return DesignClass::design (DesignValues::from (DesignClass::kinds, params, DesignClass::maxOrder), out);
    }

    int getMaxStages() const override { return maxStages; }

private:
    using History = std::array<StateType, (std::size_t) maxStages>;

    void redesign()
    {
        const int n = designStages (glide.getCurrent(), stages.data());

        // Sections that come into use (a higher order) start from silence.
        for (int s = numStages; s < n; ++s)
            for (auto& channel : history)
                channel[(std::size_t) s] = {};

        numStages = n;
    }

    template <typename Sample>
    void run (int numSamples, Sample* const* channels)
    {
        takeNewValues();

        for (int done = 0; done < numSamples;)
        {
            const int n = glide.samplesUntilNextStep (numSamples - done);

            for (int c = 0; c < Channels; ++c)
                if (channels[c] != nullptr)
                    filter (history[(std::size_t) c], channels[c] + done, n);

            done += n;

            if (glide.advance (n))
                redesign();
        }

        for (auto& channel : history)
            for (int s = 0; s < numStages; ++s)
                channel[(std::size_t) s].sanitise();

        if (numSamples > 0)
            fresh = false;
    }

    /** Values set while nothing has been filtered since the design was made or reset, or together with a new
        sample rate or order, apply at once: there is no sound to glide from, and a glide from the old values
        would be heard at the start. Later values glide. */
    void takeNewValues()
    {
        const auto update = fetchParams();

        if (update.changed && (fresh || glide.changesFixedValues (update.latest)))
            glide.setImmediately (update.latest);
        else if (update.changed)
            glide.setTarget (update.latest);
        else if (fresh && glide.isGliding())
            glide.finish();
        else
            return;

        redesign();
    }

    template <typename Sample>
    void filter (History& h, Sample* data, int n) const
    {
        const int count = numStages;

        if (count == 1)
        {
            // The common case (every cookbook design) with state and coefficients held in registers.
            auto state = h[0];
            const auto section = stages[0];
            for (int i = 0; i < n; ++i)
                data[i] = (Sample) state.process ((double) data[i], section);
            h[0] = state;
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            double v = data[i];
            for (int s = 0; s < count; ++s)
                v = h[(std::size_t) s].process (v, stages[(std::size_t) s]);
            data[i] = (Sample) v;
        }
    }

    ParameterGlide glide;
    std::array<Biquad, (std::size_t) maxStages> stages{};
    int numStages = 0;
    std::array<History, (std::size_t) Channels> history{};
    // Nothing filtered since the design was made or reset (audio thread).
    bool fresh = true;
};
} // namespace Dsp
