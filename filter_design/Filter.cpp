/*
 * Holds the parameter values shared between setter threads and the filtering thread, and evaluates
 * the design at them. Setters clamp and store into the atomics, then publish() raises the version;
 * fetchParams() compares that version with the one last seen and copies the values only when it
 * differs. The response and the stage list are designed afresh from a snapshot of the values, so
 * they don't depend on what the filtering thread has fetched.
 */
#include "filter_design/Filter.h"

namespace Dsp
{
Params Filter::getDefaultParams() const
{
    Params p;
    for (int i = 0; i < getNumParams(); ++i)
        p[i] = getParamInfo (i).getDefaultValue();
    return p;
}

Params Filter::getParams() const
{
    Params p;
    for (int i = 0; i < getNumParams(); ++i)
        p[i] = values[(std::size_t) i].load (std::memory_order_relaxed);
    return p;
}

double Filter::getParam (int index) const
{
    if (index < 0 || index >= getNumParams())
        return 0.0;
    return values[(std::size_t) index].load (std::memory_order_relaxed);
}

// The release pairs with the acquire in fetchParams(), so a reader that sees the new version also
// sees the values stored before it.
void Filter::publish() { version.fetch_add (1, std::memory_order_release); }

void Filter::setParam (int index, double nativeValue)
{
    if (index < 0 || index >= getNumParams())
        return;

    values[(std::size_t) index].store (getParamInfo (index).clamp (nativeValue), std::memory_order_relaxed);
    publish();
}

int Filter::findParamId (int paramId) const
{
    for (int i = getNumParams(); --i >= 0;)
        if ((int) getParamInfo (i).getId() == paramId)
            return i;
    return -1;
}

// A kind the design lacks gives index -1, which setParam() ignores.
void Filter::setParamById (int paramId, double nativeValue) { setParam (findParamId (paramId), nativeValue); }

void Filter::setParams (const Params& params)
{
    for (int i = 0; i < getNumParams(); ++i)
        values[(std::size_t) i].store (getParamInfo (i).clamp (params[i]), std::memory_order_relaxed);
    publish();
}

void Filter::copyParamsFrom (const Filter* other)
{
    auto p = getDefaultParams();

    if (other != nullptr)
    {
        for (int i = 0; i < getNumParams(); ++i)
        {
            // Parameters are matched by kind because the two designs may hold the same kind at
            // different indices.
            const int source = other->findParamId (getParamInfo (i).getId());
            if (source >= 0)
                p[i] = getParamInfo (i).clamp (other->getParam (source));
        }
    }

    setParams (p);
}

std::complex<double> Filter::response (double normalisedFrequency) const
{
    Biquad stages[maxSectionsAnyDesign];
    const int n = designStages (getParams(), stages);

    // Sections in series multiply, so the product starts at 1.
    std::complex<double> r (1.0, 0.0);
    for (int i = 0; i < n; ++i)
        r *= stages[i].response (normalisedFrequency);
    return r;
}

std::vector<Biquad> Filter::getStages() const
{
    // Sized for the largest design first, because designStages() writes through the raw pointer,
    // then cut to the count it returns.
    std::vector<Biquad> stages ((std::size_t) getMaxStages());
    stages.resize ((std::size_t) designStages (getParams(), stages.data()));
    return stages;
}

void Filter::initialiseParams (const Params& params)
{
    for (int i = 0; i < maxParameters; ++i)
        values[(std::size_t) i].store (params[i], std::memory_order_relaxed);
}

Filter::Update Filter::fetchParams()
{
    Update u;
    // The version is read before the values: a set that lands during the copy raises it again, and
    // the next call fetches once more.
    const auto v = version.load (std::memory_order_acquire);
    if (v == versionSeen)
        return u;

    versionSeen = v;
    u.changed = true;

    for (int i = 0; i < maxParameters; ++i)
        u.latest[i] = values[(std::size_t) i].load (std::memory_order_relaxed);

    return u;
}
} // namespace Dsp
