#pragma once

#include "filter_design/ParamInfo.h"

#include <array>
#include <complex>

namespace Dsp
{
/** A normalised analogue prototype H(s) = gain-scaled product of (s - zero) over product of (s - pole), with
    its characteristic frequency at 1 rad/s. Conjugate pairs are stored once (the root with positive imaginary
    part); zeros not listed lie at infinity. The pole-placement families build one of these, and
    BilinearTransform turns it into digital sections.
*/
class AnalogPrototype
{
public:
    using Complex = std::complex<double>;

    struct Root
    {
        Complex value;
        bool isPair = false; // stands for value and its conjugate
    };

    static constexpr int capacity = maxOrderAnyDesign;

    void clear();

    /** Adds a real pole or a conjugate pair (either member of the pair may be given). */
    void addPole (Complex pole);
    void addZero (Complex zero);

    /** Number of poles and of finite zeros, conjugates counted. */
    int getNumPoles() const { return countRoots (poles, numPoleEntries); }
    int getNumZeros() const { return countRoots (zeros, numZeroEntries); }

    int getNumPoleEntries() const { return numPoleEntries; }
    int getNumZeroEntries() const { return numZeroEntries; }
    const Root& getPole (int entry) const { return poles[(std::size_t) entry]; }
    const Root& getZero (int entry) const { return zeros[(std::size_t) entry]; }

    /** H(0): the value the digital design is normalised to at the matching frequency. */
    double getGainAtZero() const { return gainAtZero; }
    void setGainAtZero (double g) { gainAtZero = g; }

    /** Product of (s - zero) over product of (s - pole), conjugates included, without the gain. */
    Complex monicValueAt (Complex s) const;

    /** H(s) becomes H(s / factor): every root moves to factor times itself. */
    void scaleFrequency (double factor);

    /** H(s) becomes H(1 / s); zeros at infinity become zeros at 0. H(0) is left for the caller to set. */
    void invert();

    /** H(s) becomes 1 / H(s). */
    void swapPolesAndZeros();

private:
    static int countRoots (const std::array<Root, capacity>& roots, int entries);
    static void add (std::array<Root, capacity>& roots, int& entries, Complex value);

    std::array<Root, capacity> poles{};
    std::array<Root, capacity> zeros{};
    int numPoleEntries = 0;
    int numZeroEntries = 0;
    double gainAtZero = 1.0;
};
} // namespace Dsp
