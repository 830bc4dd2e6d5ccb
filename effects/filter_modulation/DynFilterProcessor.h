#pragma once

#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/FilterHandOff.h"
#include "effects/filter_modulation/SubBlockMidi.h"

#include <array>
#include <atomic>
#include <complex>

/** The dynamic filter ("Dynamic Filter", type id 14): one stereo design of our filter-design library,
    chosen by family and type (the editor's menus), whose frequency, gain and width follow three
    parameters. Also the band of the parametric EQ, which turns its spectrum feed off.

    Parameters, in this order (state keys "Mix", "Freq", "Gain", "Res"): "Mix" (the base's, not
    applied by the effect), "Freq" (10..22000 Hz, shown "Fc"), "Gain" and "Res". A parameter drives
    the design's value of a kind through the kind's own control mapping of the parameter's normalised
    position: "Freq" the frequency; "Gain" the gain, stop-band or ripple, whichever the design has
    first; "Res" the band width in octaves, in Hz, Q or shelf slope likewise. "Gain" and "Res" are
    renamed and re-ranged after each design ("none" when the design has no such kind: it then drives
    nothing). Value changes glide over the design's transition (1024 samples; the parametric EQ's
    bands 50).

    The state carries the design's "family" and "type" (a state without them means RBJ band pass 2);
    after a load the design follows the restored parameters.

    Threads: process on the audio thread, lock-free: designs are handed over whole through a
    FilterHandOff and their values are atomics. Each block maps the driving parameters that moved
    onto the design, so automation and MIDI sound in the block they are set in, without a message
    thread (an offline render). Design choice, labels and the same mapping for a design that no block
    runs yet on the message thread (state loads on the load-save thread).
*/
class DynFilterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        freqParam,
        gainParam,
        resParam,
        numParams
    };

    DynFilterProcessor();
    ~DynFilterProcessor() override;

    static constexpr int dynamicFilterTypeId = 14;
    static constexpr int defaultTransitionSamples = 1024;
    static constexpr int defaultFamily = 1; // RBJ
    static constexpr int defaultType = 4;   // band pass 2

    const juce::String getName() const override { return "Dynamic Filter"; }
    void releaseResources() override {}

    /** Gives the design the rate and prepares the spectrum block. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Filters channels 0 and 1 in place (nothing while the base's "Enabled" is 0) and feeds the
        spectrum block. A block with a non-finite sample, in or out, becomes silence and clears the
        design's history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Clears the design's history before the next block. Any thread. */
    void reset() override { filter.requestReset(); }

    /** Stores the play head and hands it to the spectrum block. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** Maps "Freq", "Gain" or "Res" onto the design (the blocks do it too). Message thread. */
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The effect's own editor. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    //==============================================================================
    /** Installs the design of a family and type (the editor's numbering), which takes over, clamped
        to its ranges, the values of every kind it shares with the present design; kinds the old
        design lacked start at their defaults. False (nothing changes) for a pair without a design.
        Message or load-save thread. */
    bool setFilterType (int family, int type);

    /** Installs a design as it is, recorded as the given family and type, then relabels the
        parameters and broadcasts a change. Message or load-save thread. */
    void setFilter (std::unique_ptr<Dsp::Filter> design, int family, int type);

    /** Renames and re-ranges "Gain" and "Res" after the present design. */
    void updateParameterLabels();

    /** Maps every driving parameter ("Freq", "Gain", "Res") onto the design now. */
    void applyParametersToDesign();

    /** Sets the design's value of a kind (nothing when it has none). Not the audio thread. */
    void setDesignValue (int kind, double nativeValue);

    int getFamily() const noexcept { return family.load(); }
    int getType() const noexcept { return type.load(); }

    /** The values the design was last set to (its glide target), in its own order. Not the audio thread. */
    Dsp::Params getDesignParams() const;
    /** The design's value of a kind, or NaN when it has none. Not the audio thread. */
    double getDesignValue (int kind) const;
    juce::String getDesignName() const;
    /** Complex response of the design at its set values, at a fraction of the sample rate. Not the
        audio thread. */
    std::complex<double> getResponse (double normalisedFrequency) const;
    /** The native value a parameter's position gives the design's kind (e.g. "Fc" of "Freq"). */
    static double toNative (int kind, double normalisedPosition);

    /** Glide length of designs installed from now on. */
    void setTransitionSamples (int samples) noexcept { transitionSamples = juce::jmax (0, samples); }
    /** Whether the processed block is passed to the spectrum block (the parametric EQ's bands: no). */
    void setFeedSpectrum (bool feed) noexcept { feedSpectrum.store (feed); }

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    FFTProcessor& getSpectrum() noexcept { return spectrum; }

private:
    /** Maps one parameter; true when the design has a kind for it. */
    bool mapParameter (int parameterIndex);
    /** Maps the driving parameters that moved since the last block onto the block's design; a new
        design keeps the values it was installed with. Audio thread. */
    void followParameters (Dsp::Filter& design, bool isNewDesign) noexcept;
    double designRate() const noexcept;

    FilterHandOff filter;
    FFTProcessor spectrum;
    std::atomic<int> family{defaultFamily};           // writers: message or load-save thread; any thread reads
    std::atomic<int> type{defaultType};               // as family
    std::atomic<bool> feedSpectrum{true};             // owner sets; the audio thread reads
    int transitionSamples = defaultTransitionSamples; // message thread
    juce::CriticalSection designLock;                 // serialises design choices and mapping; never the audio thread

    // Audio thread only: the driving parameters (set at construction) and the positions last mapped.
    std::array<MidiParam*, numParams> drivers{};
    std::array<float, numParams> mappedPositions{};
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
