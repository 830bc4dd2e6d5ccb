#pragma once

#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"

#include <array>
#include <complex>
#include <memory>

/** The parametric EQ ("Parametric EQ", type id 6): four dynamic filters run one after the other, each
    with a second-order Butterworth shelf (band 1 low shelf, bands 2 and 3 band shelves, band 4 high
    shelf) gliding over 50 samples, and an FFT block on the output for the editor.

    Parameters "p0" .. "p11" are the bands' own "Freq", "Gain" and "Res" (p(3b), p(3b+1), p(3b+2) for
    band b + 1), sharing their values: moving, automating or restoring one moves the band. The
    state also carries each band whole ("band0" .. "band3": its switch, design and values); a state
    without them restores the bands from the p values alone.

    A fresh instance is flat (every shelf at 0.01 dB) with the bands at about 21.6 Hz, 100.7 Hz,
    469.5 Hz and 4.73 kHz.

    Threads: process on the audio thread (each band lock-free, Part of DynFilterProcessor); parameters
    and state on the message and load-save threads.
*/
class ParametricEQProcessor : public InternalPlugin
{
public:
    ParametricEQProcessor();
    ~ParametricEQProcessor() override;

    static constexpr int parametricTypeId = 6;
    static constexpr int numBands = 4;
    static constexpr int paramsPerBand = 3;
    static constexpr int bandTransitionSamples = 50;

    const juce::String getName() const override { return "Parametric EQ"; }
    void releaseResources() override {}

    /** Prepares the spectrum block and every band at the same rate and size. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Runs the four bands' frames in place, in order, then the spectrum block's. A block with a
        non-finite sample becomes silence and clears every band's history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the bands and the spectrum block. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    /** Product of the complex responses of the bands whose "Enabled" is on, at a fraction of the
        sample rate; a product that is not a number counts as 0. Not the audio thread. */
    std::complex<double> getResponse (double normalisedFrequency) const;

    DynFilterProcessor& getBand (int index) const noexcept { return *bands[(size_t) index]; }
    FFTProcessor& getSpectrum() noexcept { return spectrum; }

private:
    FFTProcessor spectrum;
    std::array<std::unique_ptr<DynFilterProcessor>, numBands> bands;
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
