#pragma once

#include "filter_design/AnalogPrototype.h"
#include "filter_design/Biquad.h"

namespace Dsp
{
/** The response shapes the pole-placement families offer. Shelves are made from a low-shelf prototype:
    the low shelf by the low-pass mapping, the high shelf by the high-pass one, the band shelf by the band-pass one.
*/
enum class PassType
{
    lowPass,
    highPass,
    bandPass,
    bandStop,
    lowShelf,
    highShelf,
    bandShelf
};

/** Turns a normalised analogue prototype into digital second-order sections with the bilinear transform,
    pre-warped so that the prototype's 1 rad/s lands exactly on the requested frequency (or band edges).

    Band designs are centred on the frequency: the pre-warped edges are placed so that their geometric centre
    maps to the frequency and they lie the bandwidth apart in Hz. Frequencies are kept just inside 0 .. Nyquist.
*/
class BilinearTransform
{
public:
    struct BandEdges
    {
        double lower = 0.0; // Hz
        double upper = 0.0; // Hz
    };

    /** Writes the sections of the design into out (room for capacity sections); returns how many it wrote. */
    static int toStages (const AnalogPrototype& prototype, PassType pass, double sampleRate, double frequency,
                         double bandwidthHz, Biquad* out, int capacity);

    /** The digital band edges a band design with this centre and bandwidth uses. */
    static BandEdges bandEdges (double sampleRate, double frequency, double bandwidthHz);

    /** The frequency actually designed for, as a fraction of the sample rate. */
    static double limitNormalisedFrequency (double normalisedFrequency);
};
} // namespace Dsp
