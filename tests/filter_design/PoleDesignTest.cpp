/*
 * Checks the frequency responses of the pole-based designs against closed formulas, published
 * polynomials and the limits their parameters promise. No audio is processed: makeDesign sets up a
 * filter, and the tests read its response at chosen frequencies. Where a band edge has to be found
 * rather than computed, firstCrossing scans for it and crossing narrows it down. The formulas hold
 * for analogue prototypes, so frequencies pass through the tangent warping of the bilinear
 * transform before they are compared. The two broad sweeps, over parameter ranges and over orders,
 * also check that every stage is stable.
 */
#include "tests/filter_design/FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace PoleDesignTests
{

using namespace Dsp;
using gravik::test::pi;
using gravik::test::responseDb;
using gravik::test::toDb;
using gravik::test::warpedRatio;

constexpr double fs = 44100.0;

// Family numbers as the factory takes them. The enum is unscoped so that the values convert to int
// in the calls and loops below.
enum MenuFamily
{
    butterworth = 2,
    chebyshevI = 3,
    chebyshevII = 4,
    elliptic = 5,
    bessel = 6,
    legendre = 7
};

// Type numbers as the factory takes them. The gap at 3 is deliberate to keep: in the menu table of
// the stability test only family 1 lists that type.
enum MenuType
{
    lowPass = 1,
    highPass = 2,
    bandPass = 4,
    bandStop = 5,
    lowShelf = 6,
    highShelf = 7,
    bandShelf = 8
};

// Builds a design from its defaults, the common sample rate and the given values. An id the design
// lacks is skipped without notice, so one list can serve several families, but a wrong id also
// goes unreported. The tests read the response straight after this, so it must reflect the new
// values before any sample is processed.
std::unique_ptr<Filter> makeDesign (int family, int type, std::initializer_list<std::pair<ParamID, double>> values)
{
    auto f = FilterFactory::createSmoothed (family, type, 1024);
    auto p = f->getDefaultParams();
    p[0] = fs;
    for (const auto& [kind, value] : values)
        if (f->findParamId (kind) >= 0)
            p[f->findParamId (kind)] = value;
    f->setParams (p);
    return f;
}

// Chebyshev polynomial of degree n. The cosine form holds up to |x| = 1 and the hyperbolic one
// beyond it. acosh needs a positive argument, so the sign is put back for odd degrees: T3(-2) =
// -26, while T2(-2) = 7.
double chebyshevT (int n, double x)
{
    return std::abs (x) <= 1.0 ? std::cos (n * std::acos (x))
                               : std::cosh (n * std::acosh (std::abs (x))) * (x < 0 && n % 2 ? -1.0 : 1.0);
}

/** Frequency where level(f) crosses threshold between a and b (level(a) and level(b) on either side). */
double crossing (const std::function<double (double)>& level, double threshold, double a, double b)
{
    const bool aAbove = level (a) > threshold;
    // Each pass moves the end that lies on the same side as mid, so the crossing stays between a
    // and b. A hundred halvings exhaust the precision of a double for the brackets used here, so
    // no tolerance is needed.
    for (int i = 0; i < 100; ++i)
    {
        const double mid = 0.5 * (a + b);
        ((level (mid) > threshold) == aAbove ? a : b) = mid;
    }
    return 0.5 * (a + b);
}

/** Scans outwards from start in steps of step (sign gives the direction) for the first frequency past which the
    level is on the other side of threshold, and refines it. */
double firstCrossing (const std::function<double (double)>& level, double threshold, double start, double step)
{
    const bool startAbove = level (start) > threshold;
    // Probes stay above 1 Hz and below Nyquist in either direction. Two crossings inside one step
    // cancel out and go unseen, so the step has to be finer than the features searched for.
    for (double f = start; f + step > 1.0 && f + step < fs / 2.0; f += step)
        if ((level (f + step) > threshold) != startAbove)
            return crossing (level, threshold, f, f + step);
    // No crossing in range. A negative value cannot be mistaken for a frequency that was found.
    return -1.0;
}

TEST (PoleDesigns, ButterworthIsMaximallyFlatWithHalfPowerAtTheCutoff)
{
    for (int order : {1, 2, 3, 4, 8, 20})
        for (int type : {lowPass, highPass})
            for (double cutoff : {100.0, 1000.0, 12000.0})
            {
                const auto f = makeDesign (butterworth, type, {{idOrder, order}, {idFrequency, cutoff}});
                // Half power is 10 log10(0.5) = -3.0103 dB. At the cutoff the warped ratio is 1,
                // and 1 to any power is 1, so the level is the same for every order.
                EXPECT_NEAR (responseDb (*f, cutoff, fs), -3.0103, 1.0e-4) << order << " " << cutoff;

                // |H|^2 = 1 / (1 + W^2N) on the warped axis: every derivative up to 2N - 1 vanishes at DC.
                for (double probe = 20.0; probe < 20000.0; probe *= 1.37)
                {
                    // A high pass is the low pass mirrored about the cutoff, so its ratio is
                    // inverted and the same formula serves both.
                    const double w =
                        type == lowPass ? warpedRatio (probe, cutoff, fs) : 1.0 / warpedRatio (probe, cutoff, fs);
                    // With order 2 and w = 2 this gives 1 + 16 = 17, or about -12.3 dB.
                    const double expected = -10.0 * std::log10 (1.0 + std::pow (w, 2.0 * order));
                    // Below this the amplitude is under 1e-10, where rounding in the response
                    // could outweigh the tight tolerance.
                    if (expected > -200.0)
                    {
                        EXPECT_NEAR (responseDb (*f, probe, fs), expected, 1.0e-6 + 1.0e-8 * std::abs (expected))
                            << "order " << order << " probe " << probe;
                    }
                }
            }
}

TEST (PoleDesigns, ChebyshevIPassBandRippleEqualsItsParameter)
{
    for (int order : {2, 3, 5})
        for (double ripple : {0.01, 0.5, 1.0, 3.0})
        {
            const double cutoff = 2000.0;
            const auto f =
                makeDesign (chebyshevI, lowPass, {{idOrder, order}, {idFrequency, cutoff}, {idRippleDb, ripple}});

            double highest = -1.0e9, lowest = 1.0e9;
            // The step is exactly 1 Hz, so the last probe falls on the cutoff itself, where the
            // ripple reaches its lower bound.
            for (double probe = 0.0; probe <= cutoff; probe += cutoff / 2000.0)
            {
                highest = std::max (highest, responseDb (*f, probe, fs));
                lowest = std::min (lowest, responseDb (*f, probe, fs));
            }

            // The pass band is scaled so that its peaks are at 0 dB. Even orders therefore start
            // at -ripple at DC, and only odd orders start at 0 dB.
            EXPECT_NEAR (highest, 0.0, 1.0e-6) << order << " " << ripple;
            EXPECT_NEAR (highest - lowest, ripple, 1.0e-4 * std::max (1.0, ripple)) << order << " " << ripple;
            EXPECT_NEAR (responseDb (*f, cutoff, fs), -ripple, 1.0e-6);

            // Beyond the edge: the Chebyshev polynomial's growth.
            const double epsilon2 = std::pow (10.0, ripple / 10.0) - 1.0;
            // Warping stretches the distance: 6000 Hz is three times the cutoff, but about 3.18
            // times on the analogue axis, and the polynomial has to be evaluated there.
            const double w = warpedRatio (3.0 * cutoff, cutoff, fs);
            EXPECT_NEAR (responseDb (*f, 3.0 * cutoff, fs),
                         -10.0 * std::log10 (1.0 + epsilon2 * std::pow (chebyshevT (order, w), 2.0)), 1.0e-6);
        }
}

TEST (PoleDesigns, ChebyshevIIStopBandIsAtLeastItsAttenuation)
{
    for (int order : {2, 3, 4})
        for (double stop : {20.0, 48.0, 60.0})
            for (int type : {lowPass, highPass})
            {
                // For this family the frequency parameter marks the start of the stop band, not a
                // half-power point.
                const double edge = 3000.0;
                const auto f =
                    makeDesign (chebyshevII, type, {{idOrder, order}, {idFrequency, edge}, {idStopDb, stop}});

                double worst = -1.0e9;
                // The stop band runs from the edge up to Nyquist for a low pass, and from 1 Hz up
                // to the edge for a high pass.
                const double from = type == lowPass ? edge : 1.0, to = type == lowPass ? fs / 2.0 : edge;
                for (double probe = from; probe <= to; probe += (to - from) / 4000.0)
                    worst = std::max (worst, responseDb (*f, probe, fs));

                // The bound is checked strictly from above. The looser check that follows makes
                // sure the design also uses the attenuation it is allowed, rather than exceeding
                // it.
                EXPECT_LE (worst, -stop + 1.0e-6) << order << " " << stop;
                EXPECT_NEAR (worst, -stop, 0.05) << "the stop band is equiripple and touches its bound";

                // Frequencies are given in cycles per sample here, so 0.5 is Nyquist, the far end
                // of a high pass's pass band.
                const double passEnd = type == lowPass ? 0.0 : 0.5;
                EXPECT_NEAR (toDb (std::abs (f->response (passEnd))), 0.0, 1.0e-9) << order << " " << stop;
            }
}

TEST (PoleDesigns, EllipticMeetsRippleAndStopBandItsDegreeEquationGives)
{
    for (int order : {2, 3, 4, 6})
        for (double ripple : {0.01, 0.5, 2.0})
            for (double width : {-1.0, 0.0, 1.5})
            {
                const double cutoff = 1000.0;
                const auto f = makeDesign (
                    elliptic, lowPass,
                    {{idOrder, order}, {idFrequency, cutoff}, {idRippleDb, ripple}, {idTransitionWidth, width}});
                // Attenuation is not set for this family. It follows from order, ripple and
                // transition width, so the expected value depends on all three loops.
                const double attenuation = Elliptic::stopBandAttenuation (order, ripple, width);

                double passLow = 1.0e9, passHigh = -1.0e9;
                for (double probe = 0.0; probe <= cutoff; probe += cutoff / 1000.0)
                {
                    passLow = std::min (passLow, responseDb (*f, probe, fs));
                    passHigh = std::max (passHigh, responseDb (*f, probe, fs));
                }
                EXPECT_NEAR (passHigh, 0.0, 1.0e-4); // the grid may step over the exact ripple peaks
                EXPECT_NEAR (passLow, -ripple, 1.0e-4 * std::max (1.0, ripple))
                    << order << " " << ripple << " " << width;

                // The stop band starts where the bilinear transform puts the prototype's edge.
                const double edgeRatio = Elliptic::stopBandEdge (width);
                // Solves the warping for the digital frequency. An edge ratio of 2 with the cutoff
                // at 1000 Hz lands near 1990 Hz, not 2000, and probing from the wrong place would
                // include part of the transition or skip the edge.
                const double stopEdge = std::atan (edgeRatio * std::tan (pi * cutoff / fs)) * fs / pi;
                double worst = -1.0e9;
                for (double probe = stopEdge; probe < fs / 2.0; probe += (fs / 2.0 - stopEdge) / 4000.0)
                    worst = std::max (worst, responseDb (*f, probe, fs));

                // As with Chebyshev II, no probe may rise above the bound, yet the highest one has
                // to come close to it.
                EXPECT_LE (worst, -attenuation + 1.0e-6) << order << " " << ripple << " " << width;
                EXPECT_NEAR (worst, -attenuation, 0.05) << order << " " << ripple << " " << width;
            }

    // More order buys attenuation.
    EXPECT_GT (Elliptic::stopBandAttenuation (4, 0.5, 0.0), Elliptic::stopBandAttenuation (2, 0.5, 0.0) + 20.0);
}

TEST (PoleDesigns, BesselHasTheFlattestGroupDelay)
{
    const double cutoff = 1000.0;

    // Largest relative change of the delay from its DC value over the lower half of each design's own
    // pass band (up to half its half-power frequency), so designs of different sharpness compare fairly.
    const auto delaySpread = [&] (const Filter& f)
    {
        const auto level = [&] (double hz) { return responseDb (f, hz, fs); };
        // The cutoff parameter means half power for some families and the ripple edge for others,
        // so the half-power point is measured for each design.
        const double halfPower = firstCrossing (level, -3.0103, 1.0, 1.0);
        // The delay comes from a phase difference around the probe, and 1 Hz is close enough to
        // stand for DC.
        const double atDc = gravik::test::groupDelay (f, 1.0, fs);
        double spread = 0.0;
        for (double probe = 1.0; probe <= 0.5 * halfPower; probe += halfPower / 200.0)
            spread = std::max (spread, std::abs (gravik::test::groupDelay (f, probe, fs) - atDc) / atDc);
        return spread;
    };

    const auto besselFilter = makeDesign (bessel, lowPass, {{idFrequency, cutoff}});
    const double besselSpread = delaySpread (*besselFilter);
    EXPECT_LT (besselSpread, 0.02);

    const std::pair<int, double> others[] = {{butterworth, 0.0}, {chebyshevI, 0.01}, {chebyshevI, 1.0},
                                             {chebyshevII, 0.0}, {elliptic, 1.0},    {legendre, 0.0}};
    for (const auto& [family, ripple] : others)
    {
        const auto other = makeDesign (family, lowPass, {{idFrequency, cutoff}, {idRippleDb, ripple}});
        // The factor of 2 asks for a clear margin: the Bessel spread has to be less than half that
        // of each other design.
        EXPECT_LT (2.0 * besselSpread, delaySpread (*other)) << other->getName() << " " << ripple;
    }

    // And its magnitude is still half power at the cutoff.
    EXPECT_NEAR (responseDb (*besselFilter, cutoff, fs), -3.0103, 1.0e-4);
}

TEST (PoleDesigns, BandDesignsAreCentredOnTheFrequencyWithTheGivenBandwidth)
{
    // What a family promises at the edges and the centre of a band. The edge level is half power,
    // the ripple or the stop-band attenuation, depending on the family.
    struct BandCase
    {
        int family;
        double edgeLevelDb; // level at the band edges
        double ripple;
        double stopLevelDb; // deepest level a band stop is guaranteed to reach at its centre
    };
    // Order and transition width are not passed to makeDesign below, so the 2 and 0.0 here must
    // agree with the design's defaults. The same goes for the -48 dB of Chebyshev II.
    const double ellipticStop = -Elliptic::stopBandAttenuation (2, 0.5, 0.0);
    const BandCase families[] = {{butterworth, -3.0103, 0.01, -100.0}, {bessel, -3.0103, 0.01, -100.0},
                                 {legendre, -3.0103, 0.01, -100.0},    {chebyshevI, -1.0, 1.0, -100.0},
                                 {chebyshevII, -48.0, 0.01, -48.0},    {elliptic, -0.5, 0.5, ellipticStop}};
    // The second band is much wider than its centre frequency. Its edges are therefore far from
    // evenly spaced in Hz, at about 22 and 1742 Hz around 196.2 Hz.
    const std::pair<double, double> bands[] = {{1000.0, 500.0}, {196.2, 1720.0}, {8000.0, 2000.0}};

    for (const auto& family : families)
        for (int type : {bandPass, bandStop})
            for (const auto& [centre, width] : bands)
            {
                const auto f = makeDesign (
                    family.family, type, {{idFrequency, centre}, {idBandwidthHz, width}, {idRippleDb, family.ripple}});
                const auto level = [&] (double hz) { return responseDb (*f, hz, fs); };
                const auto name = std::string (f->getName()) + " at " + std::to_string (centre);

                double lower = 0.0, upper = 0.0;
                if (type == bandPass)
                {
                    // Outside the band the level stays below the edge level (Chebyshev II's stop band touches it,
                    // hence the small margin); scan inwards from both ends.
                    const double threshold = family.edgeLevelDb + (family.family == chebyshevII ? 0.01 : 0.0);
                    // Starting at 1.5 Hz from either end keeps the first probes inside the range
                    // that firstCrossing accepts.
                    lower = firstCrossing (level, threshold, 1.5, 0.5);
                    upper = firstCrossing (level, threshold, fs / 2.0 - 1.5, -0.5);
                }
                else
                {
                    // The scan starts in the stop band and stops at the first crossing. Chebyshev
                    // II ripples up to its edge level in there, so its threshold sits slightly
                    // higher, or an inner peak could be taken for the edge. For the others it sits
                    // just below the edge level, which the rising response passes right before the
                    // edge.
                    const double threshold = family.edgeLevelDb + (family.family == chebyshevII ? 0.01 : -0.001);
                    lower = firstCrossing (level, threshold, centre, -0.25);
                    upper = firstCrossing (level, threshold, centre, 0.25);
                }

                // The tolerance grows with the width and adds 1 Hz: 3.5 Hz for a 500 Hz band, 11
                // Hz for 2000 Hz.
                EXPECT_NEAR (upper - lower, width, 0.005 * width + 1.0) << name;

                // The band is symmetric about the centre on the pre-warped axis.
                EXPECT_NEAR (std::tan (pi * lower / fs) * std::tan (pi * upper / fs),
                             std::pow (std::tan (pi * centre / fs), 2.0),
                             1.0e-3 * std::pow (std::tan (pi * centre / fs), 2.0))
                    << name;

                // The centre of a band pass corresponds to DC of the low-pass prototype. At an
                // even order the equal-ripple families are at the bottom of their ripple there, so
                // the expected level is -ripple instead of 0 dB.
                if (type == bandPass)
                    EXPECT_NEAR (level (centre),
                                 family.family == chebyshevI || family.family == elliptic ? -family.ripple : 0.0,
                                 1.0e-3)
                        << name;
                else
                    EXPECT_LE (level (centre), family.stopLevelDb + 1.0e-6) << name;
            }
}

TEST (PoleDesigns, ShelvesReachTheirGainWithHalfOfItAtTheCorner)
{
    for (int family : {butterworth, chebyshevI, chebyshevII})
        for (int type : {lowShelf, highShelf, bandShelf})
            for (double gain : {12.0, -12.0, 24.0, 0.01})
                for (int order : {2, 3})
                {
                    // The width matters only to designs with a bandwidth parameter; makeDesign
                    // drops it for the rest.
                    const double corner = 1000.0, width = 1500.0;
                    const auto f =
                        makeDesign (family, type,
                                    {{idOrder, order}, {idFrequency, corner}, {idBandwidthHz, width}, {idGain, gain}});
                    const auto name = std::string (f->getName()) + " " + std::to_string (gain) + " dB order "
                                      + std::to_string (order);
                    const double tolerance = 0.011; // the default ripple of 0.01 dB at most

                    const double dc = toDb (std::abs (f->response (0.0)));
                    const double nyquist = toDb (std::abs (f->response (0.5)));

                    if (type == lowShelf)
                    {
                        EXPECT_NEAR (dc, gain, tolerance) << name;
                        EXPECT_NEAR (nyquist, 0.0, tolerance) << name;
                        // Half is meant in dB: a gain of 12 dB gives 6 dB at the corner, and -12
                        // dB gives -6 dB.
                        EXPECT_NEAR (responseDb (*f, corner, fs), gain / 2.0, 1.0e-6) << name;
                    }
                    else if (type == highShelf)
                    {
                        EXPECT_NEAR (dc, 0.0, tolerance) << name;
                        EXPECT_NEAR (nyquist, gain, tolerance) << name;
                        EXPECT_NEAR (responseDb (*f, corner, fs), gain / 2.0, 1.0e-6) << name;
                    }
                    else
                    {
                        EXPECT_NEAR (dc, 0.0, tolerance) << name;
                        EXPECT_NEAR (nyquist, 0.0, tolerance) << name;
                        // Here the frequency is the middle of the shelf, so the full gain is
                        // expected instead of half.
                        EXPECT_NEAR (responseDb (*f, corner, fs), gain, tolerance) << name;

                        // Half the gain at the band edges, the bandwidth apart.
                        if (std::abs (gain) > 1.0)
                        {
                            // Flips the sign for cuts, so that the band is above the threshold in
                            // both cases: at -12 dB the centre reads +12 and the edges are where
                            // it falls to 6. The 0.01 dB shelf is left out, as half its gain is
                            // less than the tolerance.
                            const auto level = [&] (double hz)
                            { return responseDb (*f, hz, fs) * (gain > 0 ? 1.0 : -1.0); };
                            const double lower = firstCrossing (level, std::abs (gain) / 2.0, corner, -0.25);
                            const double upper = firstCrossing (level, std::abs (gain) / 2.0, corner, 0.25);
                            EXPECT_NEAR (upper - lower, width, 0.005 * width) << name;
                        }
                    }
                }

    // Only the gain is set and the rest stays at the defaults, so just the two ends of the
    // spectrum are checked.
    const auto besselShelf = makeDesign (bessel, lowShelf, {{idGain, 9.0}});
    EXPECT_NEAR (toDb (std::abs (besselShelf->response (0.0))), 9.0, 1.0e-9);
    EXPECT_NEAR (toDb (std::abs (besselShelf->response (0.5))), 0.0, 0.01);
}

TEST (PoleDesigns, LegendreFollowsTheOptimumLPolynomials)
{
    // L_N(w^2) from the literature, highest power first.
    const std::vector<std::vector<double>> published = {
        {3, -3, 1, 0},                 // N = 3: 3w^6 - 3w^4 + w^2
        {6, -8, 3, 0, 0},              // N = 4
        {20, -40, 28, -8, 1, 0},       // N = 5
        {50, -120, 105, -40, 6, 0, 0}, // N = 6
    };

    for (int order = 3; order <= 6; ++order)
    {
        // The first row belongs to order 3, so the order less 3 is the index.
        const auto& poly = published[(size_t) order - 3];
        const double cutoff = 2000.0;
        const auto f = makeDesign (legendre, lowPass, {{idOrder, order}, {idFrequency, cutoff}});

        for (double probe = 50.0; probe < 20000.0; probe *= 1.31)
        {
            // The polynomials are in the square of the warped frequency, so each row steps by one
            // power of w^2.
            const double w2 = std::pow (warpedRatio (probe, cutoff, fs), 2.0);
            // Horner's scheme, highest power first. At the cutoff w^2 = 1 and the order 3 row runs
            // 3, 0, 1, 1, giving 10 log10(2), half power. The coefficients of each row add up to 1
            // for this reason, which is a quick check for a new row.
            double l = 0.0;
            for (double c : poly)
                l = l * w2 + c;
            const double expected = -10.0 * std::log10 (1.0 + l);
            EXPECT_NEAR (responseDb (*f, probe, fs), expected, 1.0e-6 + 1.0e-8 * std::abs (expected))
                << order << " " << probe;
        }
    }

    // Up to the highest order the magnitude falls monotonically through half power at the cutoff.
    for (int order : {10, 17, 25})
    {
        const auto f = makeDesign (legendre, lowPass, {{idOrder, order}, {idFrequency, 2000.0}});
        EXPECT_NEAR (responseDb (*f, 2000.0, fs), -3.0103, 1.0e-3) << order;
        // Above any level the low pass should reach, so the first comparison passes.
        double previous = 1.0;
        for (double probe = 10.0; probe < 3000.0; probe += 10.0)
        {
            const double now = responseDb (*f, probe, fs);
            // The small allowance covers rounding where the curve is almost flat.
            EXPECT_LE (now, previous + 1.0e-5) << order << " " << probe;
            previous = now;
        }
    }
}

TEST (PoleDesigns, EveryDesignStaysStableAcrossItsParameterRanges)
{
    // Each family with the types to build for it. A design added to the factory is covered only
    // once it is listed here.
    const std::pair<int, std::vector<int>> menu[] = {
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2, {1, 2, 4, 5, 6, 7, 8}},
        {3, {1, 2, 4, 5, 6, 7, 8}},
        {4, {1, 2, 4, 5, 6, 7, 8}},
        {5, {1, 2, 4, 5}},
        {6, {1, 2, 4, 5, 6}},
        {7, {1, 2, 4, 5}},
        {8, {1, 2}},
    };
    // Normalised control positions, which toNativeValue turns into each parameter's own units:
    // both ends and the middle.
    const double controls[] = {0.0, 0.5, 1.0};
    std::vector<std::string> failures;

    for (const auto& [family, types] : menu)
        for (int type : types)
        {
            const auto f = FilterFactory::createPlain (family, type);
            const int n = f->getNumParams();
            // Three positions for each parameter except the sample rate at index 0, which has its
            // own loop. A design with five parameters therefore gives 3^4 = 81 combinations per
            // rate.
            int combinations = 1;
            for (int i = 1; i < n; ++i)
                combinations *= 3;

            for (double sampleRate : {22050.0, 44100.0, 192000.0})
                for (int combination = 0; combination < combinations; ++combination)
                {
                    auto p = f->getDefaultParams();
                    p[0] = sampleRate;
                    std::string values;
                    // Reads the combination number in base 3, one digit per parameter. Number 5
                    // gives the digits 2, 1, 0 and so on: parameter 1 at its maximum, parameter 2
                    // in the middle and the rest at their minimum.
                    for (int i = 1, rest = combination; i < n; ++i, rest /= 3)
                    {
                        p[i] = f->getParamInfo (i).toNativeValue (controls[rest % 3]);
                        values += std::string (" ") + f->getParamInfo (i).getLabel() + "=" + std::to_string (p[i]);
                    }
                    f->setParams (p);

                    bool good = true;
                    for (const auto& stage : f->getStages())
                        good = good && stage.isStable();
                    // Stable poles do not rule out an infinite or undefined gain, so the response
                    // is also sampled from DC to just below Nyquist.
                    for (double probe : {0.0, 0.01, 0.2, 0.49})
                        good = good && std::isfinite (std::abs (f->response (probe)));

                    if (!good)
                        failures.push_back (std::string (f->getName()) + " at " + std::to_string (sampleRate) + values);
                }
        }

    // Failures are collected and reported after the sweep, with the total first and then at most
    // ten in detail, so a broken design does not flood the log.
    EXPECT_TRUE (failures.empty()) << failures.size() << " failing, first: " << (failures.empty() ? "" : failures[0]);
    for (size_t i = 0; i < std::min<size_t> (failures.size(), 10); ++i)
        ADD_FAILURE() << failures[i];
}

TEST (PoleDesigns, EveryOrderKeepsItsDefiningLevelAtTheEdge)
{
    // The level a family must hold at its frequency parameter, whatever the order, and the highest
    // order to try.
    struct EdgeCase
    {
        int family;
        double ripple, stop;
        double edgeLevelDb;
        int maxOrder;
    };
    const EdgeCase cases[] = {{butterworth, 0.01, 48.0, -3.0103, 50}, {bessel, 0.01, 48.0, -3.0103, 25},
                              {legendre, 0.01, 48.0, -3.0103, 25},    {chebyshevI, 0.5, 48.0, -0.5, 50},
                              {chebyshevII, 0.01, 40.0, -40.0, 50},   {elliptic, 0.5, 48.0, -0.5, 50}};

    for (const auto& c : cases)
        for (int order = 1; order <= c.maxOrder; ++order)
        {
            const double edge = 2500.0;
            const auto f = makeDesign (
                c.family, lowPass, {{idOrder, order}, {idFrequency, edge}, {idRippleDb, c.ripple}, {idStopDb, c.stop}});
            const auto stages = f->getStages();
            // Each stage holds up to two poles, and an odd order needs one more for its single
            // real pole: order 5 takes 3 stages.
            EXPECT_EQ ((int) stages.size(), (order + 1) / 2) << f->getName() << " order " << order;
            for (const auto& s : stages)
                EXPECT_TRUE (s.isStable()) << f->getName() << " order " << order;

            // Orders change only the steepness around this point. The level stays at half power,
            // -ripple or -stop, for odd and even orders alike.
            EXPECT_NEAR (responseDb (*f, edge, fs), c.edgeLevelDb, 1.0e-3) << f->getName() << " order " << order;
        }
}

} // namespace PoleDesignTests
