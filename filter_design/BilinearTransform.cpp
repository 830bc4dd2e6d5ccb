#include "filter_design/BilinearTransform.h"

#include "filter_design/Biquad.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
namespace
{
using Complex = std::complex<double>;

/** Digital roots: conjugate pairs stored once, reals one by one. */
struct RootList
{
    static constexpr int capacity = 2 * maxOrderAnyDesign + 2;
    std::array<Complex, capacity> pairs{};
    std::array<double, capacity> reals{};
    int numPairs = 0;
    int numReals = 0;

    void addPair (Complex c)
    {
        if (numPairs < capacity)
            pairs[(std::size_t) numPairs++] = c.imag() >= 0.0 ? c : std::conj (c);
    }

    void addReal (double r)
    {
        if (numReals < capacity)
            reals[(std::size_t) numReals++] = r;
    }

    int degree() const { return 2 * numPairs + numReals; }

    /** Coefficients (c1, c2) of 1 + c1 z^-1 + c2 z^-2 for the unit-th group of two roots (pairs first). */
    void section (int unit, double& c1, double& c2) const
    {
        if (unit < numPairs)
        {
            const auto p = pairs[(std::size_t) unit];
            c1 = -2.0 * p.real();
            c2 = std::norm (p);
            return;
        }

        const int r = 2 * (unit - numPairs);

        if (r + 1 < numReals)
        {
            c1 = -(reals[(std::size_t) r] + reals[(std::size_t) r + 1]);
            c2 = reals[(std::size_t) r] * reals[(std::size_t) r + 1];
        }
        else
        {
            c1 = r < numReals ? -reals[(std::size_t) r] : 0.0;
            c2 = 0.0;
        }
    }
};

/** z = (1 + s) / (1 - s), divided out by hand: the library's general complex division (with its guards for
    infinities) is the largest single cost of a design step in a glide. s = 1 maps to infinity either way. */
Complex bilinear (Complex s)
{
    const double dr = 1.0 - s.real(), di = -s.imag();
    const double nr = 1.0 + s.real(), ni = s.imag();
    const double d = dr * dr + di * di;
    return {(nr * dr + ni * di) / d, (ni * dr - nr * di) / d};
}

/** Adds the digital image of an analogue root, or of a pair given by one member. */
void addAnalogue (RootList& list, Complex s, bool pair)
{
    const auto z = bilinear (s);

    if (pair)
        list.addPair (z);
    else
        list.addReal (z.real());
}

/** Roots of s^2 - b s + c = 0 (c real) for a root of the low-pass prototype, added as digital roots.
    A pair of prototype roots gives two pairs; a real one gives a pair or two reals. */
void addQuadraticRoots (RootList& list, Complex b, double c, bool pair)
{
    const auto disc = std::sqrt (b * b - 4.0 * c);

    if (pair)
    {
        addAnalogue (list, 0.5 * (b + disc), true);
        addAnalogue (list, 0.5 * (b - disc), true);
        return;
    }

    const double br = b.real();
    const double d = br * br - 4.0 * c;

    if (d < 0.0)
    {
        addAnalogue (list, Complex (0.5 * br, 0.5 * std::sqrt (-d)), true);
    }
    else
    {
        addAnalogue (list, Complex (0.5 * (br + std::sqrt (d)), 0.0), false);
        addAnalogue (list, Complex (0.5 * (br - std::sqrt (d)), 0.0), false);
    }
}

struct Mapping
{
    PassType pass;
    double omegaC = 1.0;   // pre-warped cutoff (low and high pass)
    double omega0sq = 1.0; // pre-warped centre squared (band designs)
    double width = 1.0;    // pre-warped bandwidth (band designs)
};

void mapRoot (RootList& list, const AnalogPrototype::Root& root, const Mapping& m)
{
    switch (m.pass)
    {
        case PassType::lowPass:
            addAnalogue (list, m.omegaC * root.value, root.isPair);
            break;

        case PassType::highPass:
            addAnalogue (list, m.omegaC / root.value, root.isPair);
            break;

        case PassType::bandPass:
            addQuadraticRoots (list, root.value * m.width, m.omega0sq, root.isPair);
            break;

        case PassType::bandStop:
            addQuadraticRoots (list, m.width / root.value, m.omega0sq, root.isPair);
            break;

        default:
            break;
    }
}

void mapInfiniteZero (RootList& list, const Mapping& m)
{
    switch (m.pass)
    {
        case PassType::lowPass:
            list.addReal (-1.0);
            break;
        case PassType::highPass:
            list.addReal (1.0);
            break;
        case PassType::bandPass:
            list.addReal (1.0);
            list.addReal (-1.0);
            break;
        case PassType::bandStop:
            list.addPair (bilinear (Complex (0.0, std::sqrt (m.omega0sq))));
            break;
        default:
            break;
    }
}
} // namespace

double BilinearTransform::limitNormalisedFrequency (double f)
{
    return std::clamp (std::isfinite (f) ? f : 0.25, 1.0e-5, 0.499);
}

BilinearTransform::BandEdges BilinearTransform::bandEdges (double sampleRate, double frequency, double bandwidthHz)
{
    // Edge angles thetaL, thetaH (half the digital radian frequency) with tan thetaL tan thetaH = tan^2 thetaC
    // and thetaH - thetaL = delta: their sum S solves cos S = cos delta cos 2 thetaC.
    const double thetaC = pi * limitNormalisedFrequency (frequency / sampleRate);
    const double delta = pi * std::clamp (std::isfinite (bandwidthHz) ? bandwidthHz / sampleRate : 0.01, 1.0e-6, 0.49);
    const double sum = std::acos (std::clamp (std::cos (delta) * std::cos (2.0 * thetaC), -1.0, 1.0));
    double lower = 0.5 * (sum - delta);
    double upper = 0.5 * (sum + delta);

    // A very wide band around a frequency near either end would put an edge almost on DC or Nyquist, where
    // a section's poles crowd z = 1 or z = -1 closer than its coefficients can tell apart. Such edges are held
    // back, keeping the band centred (it narrows instead).
    const double lowest = pi * 2.0e-5, highest = pi * 0.4999;
    const double centreSquared = std::pow (std::tan (thetaC), 2.0);

    if (lower < lowest)
    {
        lower = lowest;
        upper = std::atan (centreSquared / std::tan (lower));
    }

    if (upper > highest)
    {
        upper = highest;
        lower = std::atan (centreSquared / std::tan (upper));
    }

    return {sampleRate * lower / pi, sampleRate * upper / pi};
}

int BilinearTransform::toStages (const AnalogPrototype& prototype, PassType pass, double sampleRate, double frequency,
                                 double bandwidthHz, Biquad* out, int capacity)
{
    if (pass == PassType::lowShelf)
        pass = PassType::lowPass;
    else if (pass == PassType::highShelf)
        pass = PassType::highPass;
    else if (pass == PassType::bandShelf)
        pass = PassType::bandPass;

    Mapping m{pass};
    const double thetaC = pi * limitNormalisedFrequency (frequency / sampleRate);
    m.omegaC = std::tan (thetaC);

    if (pass == PassType::bandPass || pass == PassType::bandStop)
    {
        const auto edges = bandEdges (sampleRate, frequency, bandwidthHz);
        const double lower = std::max (std::tan (pi * edges.lower / sampleRate), 1.0e-9);
        const double upper = std::tan (pi * edges.upper / sampleRate);
        m.omega0sq = lower * upper;
        m.width = std::max (upper - lower, 1.0e-12);
    }

    RootList poles, zeros;

    for (int i = 0; i < prototype.getNumPoleEntries(); ++i)
        mapRoot (poles, prototype.getPole (i), m);

    for (int i = 0; i < prototype.getNumZeroEntries(); ++i)
        mapRoot (zeros, prototype.getZero (i), m);

    for (int i = prototype.getNumZeros(); i < prototype.getNumPoles(); ++i)
        mapInfiniteZero (zeros, m);

    // The point where the digital filter must equal the prototype's H(0).
    Complex reference (1.0, 0.0);
    if (pass == PassType::highPass)
        reference = -1.0;
    else if (pass == PassType::bandPass)
        reference = std::polar (1.0, 2.0 * thetaC);

    const int numStages = std::min (capacity, (std::max (poles.degree(), zeros.degree()) + 1) / 2);
    Complex product (1.0, 0.0);

    for (int i = 0; i < numStages; ++i)
    {
        auto& s = out[i];
        double c1 = 0.0, c2 = 0.0;
        poles.section (i, c1, c2);
        s.a1 = c1;
        s.a2 = c2;
        zeros.section (i, c1, c2);
        s.b0 = 1.0;
        s.b1 = c1;
        s.b2 = c2;

        // Each section gets unity gain at the reference point, so no intermediate signal grows or shrinks
        // wildly in high orders; the remaining constant goes into the first section.
        const auto v = s.evaluate (reference);
        const double magnitude = std::abs (v);

        if (magnitude > 1.0e-300 && std::isfinite (magnitude))
        {
            s.b0 /= magnitude;
            s.b1 /= magnitude;
            s.b2 /= magnitude;
            product *= v / magnitude;
        }
        else
        {
            product *= v;
        }
    }

    if (numStages > 0)
    {
        const double correction = std::abs (product) > 0.0 ? (prototype.getGainAtZero() / product).real() : 1.0;
        out[0].b0 *= correction;
        out[0].b1 *= correction;
        out[0].b2 *= correction;
    }

    return numStages;
}
} // namespace Dsp
