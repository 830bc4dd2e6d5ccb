/*
 * Stores the roots of an analogue filter and transforms them in place. Each entry is a real root
 * or the upper member of a conjugate pair, and add establishes that form for poles and zeros
 * alike. The transforms work on entries and must keep pairs in the upper half plane, while the
 * counts and monicValueAt expand each pair to two roots.
 */
#include "filter_design/AnalogPrototype.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
namespace
{
// The tolerance is absolute up to magnitude 1 and relative above it, so rounding noise does not
// turn a real root into a pair.
bool isReal (std::complex<double> c) { return std::abs (c.imag()) <= 1.0e-12 * std::max (1.0, std::abs (c)); }
} // namespace

void AnalogPrototype::clear()
{
    numPoleEntries = 0;
    numZeroEntries = 0;
    gainAtZero = 1.0;
}

void AnalogPrototype::add (std::array<Root, capacity>& roots, int& entries, Complex value)
{
    // A root beyond the capacity is dropped silently.
    if (entries >= capacity)
        return;

    if (isReal (value))
        roots[(std::size_t) entries++] = {Complex (value.real(), 0.0), false};
    else
        roots[(std::size_t) entries++] = {value.imag() > 0.0 ? value : std::conj (value), true};
}

void AnalogPrototype::addPole (Complex pole) { add (poles, numPoleEntries, pole); }

void AnalogPrototype::addZero (Complex zero) { add (zeros, numZeroEntries, zero); }

int AnalogPrototype::countRoots (const std::array<Root, capacity>& roots, int entries)
{
    int n = 0;

    for (int i = 0; i < entries; ++i)
        n += roots[(std::size_t) i].isPair ? 2 : 1;

    return n;
}

std::complex<double> AnalogPrototype::monicValueAt (Complex s) const
{
    Complex value (1.0, 0.0);

    for (int i = 0; i < numZeroEntries; ++i)
    {
        const auto& z = zeros[(std::size_t) i];
        value *= (s - z.value);
        if (z.isPair)
            value *= (s - std::conj (z.value));
    }

    for (int i = 0; i < numPoleEntries; ++i)
    {
        const auto& p = poles[(std::size_t) i];
        // s must not coincide with a pole, or this divides by zero.
        value /= (s - p.value);
        if (p.isPair)
            value /= (s - std::conj (p.value));
    }

    return value;
}

void AnalogPrototype::scaleFrequency (double factor)
{
    // A positive factor keeps pairs in the upper half plane, and H(0) is unaffected.
    for (int i = 0; i < numPoleEntries; ++i)
        poles[(std::size_t) i].value *= factor;

    for (int i = 0; i < numZeroEntries; ++i)
        zeros[(std::size_t) i].value *= factor;
}

void AnalogPrototype::invert()
{
    // Counted before any zero is added: two poles without finite zeros give two zeros at 0. No
    // root may be 0 on entry, since each is divided into 1.
    const int infiniteZeros = getNumPoles() - getNumZeros();

    // 1 / r of the upper root of a pair is the lower one; store its conjugate.
    for (int i = 0; i < numPoleEntries; ++i)
        poles[(std::size_t) i].value = std::conj (1.0 / poles[(std::size_t) i].value);

    for (int i = 0; i < numZeroEntries; ++i)
        zeros[(std::size_t) i].value = std::conj (1.0 / zeros[(std::size_t) i].value);

    for (int i = 0; i < infiniteZeros; ++i)
        addZero (0.0);
}

void AnalogPrototype::swapPolesAndZeros()
{
    std::swap (poles, zeros);
    std::swap (numPoleEntries, numZeroEntries);
    // A gain of 4 becomes 0.25; 0 stays 0 instead of dividing by zero.
    gainAtZero = gainAtZero != 0.0 ? 1.0 / gainAtZero : 0.0;
}
} // namespace Dsp
