#pragma once

#include "dsp/GainRamp.h"
#include "filter_design/Biquad.h"

#include <complex>
#include <vector>

/** The band splitter of the multiband and graphic EQs: band k is cut out of the signal by a
    second-order low-pass at the crossover above it and a second-order high-pass at the crossover
    below it (the first band has no high-pass, the last no low-pass), weighted by its own linearly
    ramped gain and added into a sum.

    Crossover sections are the cookbook's (the framework's makeLowPass/makeHighPass), computed in
    double precision. Changing a crossover keeps the history, so a new Q or rate takes effect
    without a click. The history of a section drops values below the denormal range after every
    block.

    Threads: one owner thread at a time. `setNumBands` allocates (construction or prepare); all
    other calls neither allocate nor lock, so the owner's audio thread may make them.
*/
class CrossoverBandBank
{
public:
    /** Makes numBands bands (at least one) without sections, gains at 0. Allocates. */
    void setNumBands (int numBands);
    int getNumBands() const noexcept { return (int) bands.size(); }

    /** Crossover c (0 .. bands - 2) at a frequency and Q: band c's low-pass and band c + 1's
        high-pass. The frequency is kept just inside Nyquist. */
    void setCrossover (int crossover, double frequency, double q, double sampleRate) noexcept;

    static Dsp::Biquad lowPass (double frequency, double q, double sampleRate) noexcept;
    static Dsp::Biquad highPass (double frequency, double q, double sampleRate) noexcept;

    /** The band gain a level in dB asks for: 10^(dB/20), 0 at or below -100 dB. */
    static float gainForDecibels (float decibels) noexcept;

    /** Complex response of a bank with these crossovers (ascending, in Hz) and Q whose bands have the
        given gains (numCrossovers + 1 of them), at a frequency in Hz: what the bank settles to. */
    static std::complex<double> designResponse (const double* crossoverFrequencies, int numCrossovers, double q,
                                                const float* gains, double frequency, double sampleRate);

    /** Clears every section's history. */
    void clearHistory() noexcept;

    /** Ramp length of the band gains, in samples, for the next target changes. */
    void setRampLength (int numSamples) noexcept;
    /** Starts a ramp of band k towards a linear gain (no change when the target is the same). */
    void setGainTarget (int band, float gain) noexcept;
    /** Every band's gain jumps to its target; ramps in progress end. */
    void jumpGainsToTargets() noexcept;
    float getCurrentGain (int band) const noexcept { return bands[(size_t) band].gain.getCurrent(); }
    float getTargetGain (int band) const noexcept { return bands[(size_t) band].gain.getTarget(); }

    /** Adds every band of numChannels input channels (at most two) over numSamples samples into the
        sum channels, each weighted by its gain ramp sample by sample (so the result does not depend
        on how the signal is cut into blocks). With skipSilentBands, a band whose gain is 0 all
        through the block is not filtered (its history stays as it was). */
    void process (const float* const* input, float* const* sum, int numChannels, int numSamples,
                  bool skipSilentBands) noexcept;

    /** The sections of band k; null when the band has none of that kind. */
    const Dsp::Biquad* getLowPass (int band) const noexcept;
    const Dsp::Biquad* getHighPass (int band) const noexcept;

    /** Complex response of band k's sections (without its gain) at a fraction of the sample rate. */
    std::complex<double> bandResponse (int band, double normalisedFrequency) const;

    static constexpr int maxChannels = 2;

private:
    struct Section
    {
        Dsp::Biquad coefficients;
        bool present = false;
        Dsp::DirectFormI history[maxChannels];
    };

    struct Band
    {
        Section lowPass, highPass;
        GainRamp gain;
    };

    /** A band's gain over one block: start + step x i for the first length samples, then end. */
    struct Ramp
    {
        float start, step;
        int length;
        float end;
    };

    static void filterBand (Band& band, const float* input, float* sum, int channel, int numSamples,
                            const Ramp& ramp) noexcept;

    std::vector<Band> bands;
};
