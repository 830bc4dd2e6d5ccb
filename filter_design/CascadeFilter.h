#pragma once

#include "filter_design/Filter.h"
#include "filter_design/ParameterGlide.h"

#include <array>
#include <type_traits>

namespace Dsp
{
namespace detail
{
/** How a cascade designs its sections: a design with a Cache type keeps one per filter from one design to the
    next (the pole designs keep their analogue prototype); the others design from the values alone. */
template <class DesignClass, class = void>
struct Designer
{
    struct Cache
    {
    };

    static int design (const DesignValues& v, Biquad* out, Cache&) { return DesignClass::design (v, out); }
};

template <class DesignClass>
struct Designer<DesignClass, std::void_t<typename DesignClass::Cache>>
{
    using Cache = typename DesignClass::Cache;

    static int design (const DesignValues& v, Biquad* out, Cache& cache) { return DesignClass::design (v, out, cache); }
};
} // namespace detail

/** A design (DesignClass: its parameter kinds, its section count and its formulas) run as a cascade of
    second-order sections over Channels channels, with StateType (DirectFormI or DirectFormII) as the history
    of each section. New parameter values glide over transitionSamples (0: they apply at the next block).
    During a glide the sections are designed exactly every ParameterGlide::stepSamples samples and their
    coefficients move linearly from one design to the next at every sample, so the output shows no steps.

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
        jumpTo (defaults);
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
    using Sections = std::array<Biquad, (std::size_t) maxStages>;

    using Designer = detail::Designer<DesignClass>;

    /** The filtering thread's designs (and the constructor's), through the filter's own cache. */
    int design (const Params& values, Sections& out)
    {
        return Designer::design (DesignValues::from (DesignClass::kinds, values, DesignClass::maxOrder), out.data(),
                                 cache);
    }

    /** Sections that come into use (a higher order) start from silence. */
    void useSections (int n)
    {
        for (int s = numStages; s < n; ++s)
            for (auto& channel : history)
                channel[(std::size_t) s] = {};

        numStages = n;
    }

    void jumpTo (const Params& values)
    {
        glide.setImmediately (values);
        useSections (design (values, sections));
        ramping = false;
    }

    void glideTo (const Params& values)
    {
        const int positionInStep = glide.getPositionInStep();

        if (!glide.setTarget (values))
            return;

        if (!glide.isGliding())
        {
            jumpTo (glide.getTarget());
            return;
        }

        // The new glide starts from the coefficients in use, wherever the old one was between two designs.
        if (ramping)
            for (int s = 0; s < numStages; ++s)
                sections[(std::size_t) s] = at (sections[(std::size_t) s], slope[(std::size_t) s], positionInStep);

        aimAtStepEnd();
    }

    /** Sets the coefficients moving towards the design at the end of the present step. */
    void aimAtStepEnd()
    {
        const int n = design (glide.getStepEnd(), stepEnd);

        if (n != numStages)
        {
            // Cascades of different lengths cannot blend: take the new one at once.
            sections = stepEnd;
            useSections (n);
            ramping = false;
            return;
        }

        const double length = glide.getStepLength();
        for (int s = 0; s < n; ++s)
        {
            const auto& a = sections[(std::size_t) s];
            const auto& b = stepEnd[(std::size_t) s];
            slope[(std::size_t) s] = {(b.b0 - a.b0) / length, (b.b1 - a.b1) / length, (b.b2 - a.b2) / length,
                                      (b.a1 - a.a1) / length, (b.a2 - a.a2) / length};
        }
        ramping = true;
    }

    void endStep()
    {
        if (ramping)
            sections = stepEnd;
        else
            useSections (design (glide.getCurrent(), sections));

        if (glide.isGliding())
            aimAtStepEnd();
        else
            ramping = false;
    }

    /** The coefficients k samples into a step that starts at from and moves by slope per sample. */
    static Biquad at (const Biquad& from, const Biquad& slope, double k) noexcept
    {
        return {from.b0 + slope.b0 * k, from.b1 + slope.b1 * k, from.b2 + slope.b2 * k, from.a1 + slope.a1 * k,
                from.a2 + slope.a2 * k};
    }

    /** Values set while nothing has been filtered since the design was made or reset, or together with a new
        sample rate or order, apply at once: there is no sound to glide from, and a glide from the old values
        would be heard at the start. Later values glide. */
    void takeNewValues()
    {
        const auto update = fetchParams();

        if (update.changed && (fresh || glide.changesFixedValues (update.latest)))
            jumpTo (update.latest);
        else if (update.changed)
            glideTo (update.latest);
        else if (fresh && glide.isGliding())
            jumpTo (glide.getTarget());
    }

    template <typename Sample>
    void run (int numSamples, Sample* const* channels)
    {
        takeNewValues();

        for (int done = 0; done < numSamples;)
        {
            const int n = glide.samplesUntilNextStep (numSamples - done);
            const int positionInStep = glide.getPositionInStep();

            for (int c = 0; c < Channels; ++c)
            {
                if (channels[c] == nullptr)
                    continue;

                if (ramping)
                    filterRamped (history[(std::size_t) c], channels[c] + done, n, positionInStep);
                else
                    filter (history[(std::size_t) c], channels[c] + done, n);
            }

            done += n;

            if (glide.advance (n))
                endStep();
        }

        for (auto& channel : history)
            for (int s = 0; s < numStages; ++s)
                channel[(std::size_t) s].sanitise();

        if (numSamples > 0)
            fresh = false;
    }

    template <typename Sample>
    void filter (History& h, Sample* data, int n) const
    {
        const int count = numStages;

        if (count == 1)
        {
            // The common case (every cookbook design) with state and coefficients held in registers.
            auto state = h[0];
            const auto section = sections[0];
            for (int i = 0; i < n; ++i)
                data[i] = (Sample) state.process ((double) data[i], section);
            h[0] = state;
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            double v = data[i];
            for (int s = 0; s < count; ++s)
                v = h[(std::size_t) s].process (v, sections[(std::size_t) s]);
            data[i] = (Sample) v;
        }
    }

    /** Filters n samples that start positionInStep samples into a step, moving the coefficients every sample. */
    template <typename Sample>
    void filterRamped (History& h, Sample* data, int n, int positionInStep) const
    {
        const int count = numStages;

        if (count == 1)
        {
            auto state = h[0];
            const auto from = sections[0], perSample = slope[0];
            for (int i = 0; i < n; ++i)
                data[i] = (Sample) state.process ((double) data[i], at (from, perSample, positionInStep + i));
            h[0] = state;
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            double v = data[i];
            for (int s = 0; s < count; ++s)
                v = h[(std::size_t) s].process (
                    v, at (sections[(std::size_t) s], slope[(std::size_t) s], positionInStep + i));
            data[i] = (Sample) v;
        }
    }

    // Everything below belongs to the filtering thread (and to the constructor before it runs).
    ParameterGlide glide;
    typename Designer::Cache cache;
    // The coefficients at the start of the present step (at rest: in use), the design at its end, and the
    // change per sample between them while ramping.
    Sections sections{}, stepEnd{}, slope{};
    int numStages = 0;
    bool ramping = false;
    std::array<History, (std::size_t) Channels> history{};
    // Nothing filtered since the design was made or reset.
    bool fresh = true;
};
} // namespace Dsp
