#pragma once

#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/FilterHandOff.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "widgets/FilterChartSource.h"

#include <atomic>

/** The auto filter ("AutoFilter", type id 2): one resonant cookbook biquad of nine kinds whose cutoff an
    embedded LFO sweeps once per block, and the filter building block of the compressor's detector,
    the bit crusher, the ring modulator, the modulated filter, the glitch effect, the delay taps and
    the reverb.

    Kinds (`setFilterType`): 1 low pass, 2 high pass, 3 band pass (peak gain Q), 4 band pass (0 dB
    peak), 5 band stop, 6 low shelf, 7 high shelf, 8 band shelf, 9 all pass. The kind pickers hold
    seven icons: position p gives type p for p <= 2 and p + 1 above (types 3 and 9 come only from code
    or a stored state). A change of kind builds a new smoothed design (1024-sample glides) that takes
    over the values the old one shares, "Freq" as its cutoff and "Res" (limited to 0.05..15) as its Q,
    and hands it to the audio thread; a later "Res" change reaches the design through the design's own
    control mapping (Q = 2^(8v - 4)).

    Each block, while the LFO's own "Enabled" is on, the cutoff is "Freq" (normalised on the mel
    scale) plus 0.3 x the LFO value x "LFO Amp" plus half the owner's external sweep, re-sent when it
    moved by more than 0.01 Hz (with the LFO off, "Freq" itself). A "Res" that moved reaches the design
    in its block too, so automation sounds without a message thread between blocks. The filtered block also feeds the
   FFT block that the chart draws. Channels 0 and 1 are filtered (a mono block on channel 0 only); further channels
   pass.

    Parameters, in this order: "Enabled" and "Mix" (the base's, not applied by the effect), "Freq",
    "Res", "LFO Freq", "LFO Amp" (shown "LFO %"), "LFO Warp" (shown "Warp"), "LFO Phase" (shown
    "Phase"). The state adds "filterType" and the LFO's state.

    The response chart reads the design and moves "Freq", "Res" and the kind through FilterChartSource.

    Threads: process on the audio thread; kind changes on the message thread (pickers) or the
    load-save thread (state); parameter listeners on the message thread (for the chart while no
    block runs). Designs and their values
    cross through a FilterHandOff, so nothing is replaced or written unguarded while a block runs;
    the chart's reads take only the hand-off's writer lock, which the audio thread never takes.
*/
class AutoFilterProcessor : public InternalPlugin, public FilterChartSource
{
public:
    enum ParamIndex
    {
        enabledParam = 0,
        mixParam,
        freqParam,
        resParam,
        lfoFreqParam,
        lfoAmpParam,
        lfoWarpParam,
        lfoPhaseParam,
        numParams
    };

    AutoFilterProcessor();
    ~AutoFilterProcessor() override;

    static constexpr int autoFilterTypeId = 2;
    static constexpr int transitionSamples = 1024;
    static constexpr int firstType = 1;
    static constexpr int lastType = 9;

    const juce::String getName() const override { return "AutoFilter"; }
    void releaseResources() override {}

    /** Clears the design's history, sets its sample rate, sizes the work buffer and prepares the
        spectrum block and the LFO. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Sweeps, filters channels 0 and 1 and feeds the spectrum block. A block with a non-finite sample
        becomes silence and clears the design's history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Clears the design's history before the next block. Any thread. */
    void reset() override { filter.requestReset(); }

    /** Stores the play head and hands it to the LFO and the spectrum block. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    //==============================================================================
    /** Selects a kind (the family is ignored; callers pass 0). A type outside 1..9 keeps the present
        design and only re-applies "Freq" and "Res". Broadcasts a change. Message or load-save thread. */
    void setFilterType (int family, int type);
    int getFilterType() const noexcept override { return filterType.load(); }

    //==============================================================================
    // The response chart's view of the filter. Not the audio thread.
    InternalPlugin& getFilterProcessor() override { return *this; }
    /** The chart's kind picker: the same as setFilterType (0, type). */
    void setFilterType (int type) override { setFilterType (0, type); }
    /** |H| of the design at its present values (the sweep included), at a frequency given as a
        fraction of the design's sample rate; nothing before the first design. */
    std::optional<double> getMagnitude (double normalisedFrequency) const override;
    /** A live view of the spectrum block. */
    std::unique_ptr<juce::Component> createSpectrumView() override;

    /** The type a picker position (1-based) selects, and the position that shows a type. */
    static int typeForPickerPosition (int position) noexcept { return position > 2 ? position + 1 : position; }
    static int pickerPositionForType (int type) noexcept { return type > 2 ? type - 1 : type; }

    /** The sweep an owner adds, in normalised cutoff units (half of it reaches the cutoff); written on
        the audio thread before each block. */
    void setExternalSweep (float sweep) noexcept { externalSweep.store (sweep, std::memory_order_relaxed); }
    float getExternalSweep() const noexcept { return externalSweep.load (std::memory_order_relaxed); }

    /** The values the current design was last set to (its glide target), by parameter index. Not the
        audio thread. */
    Dsp::Params getDesignParams() const;
    /** The design's name ("RBJ Low Pass"...). Not the audio thread. */
    juce::String getDesignName() const;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    WaveGenProcessor& getLfo() noexcept { return lfo; }
    FFTProcessor& getSpectrum() noexcept { return spectrum; }

private:
    void filterChunk (Dsp::Filter& design, juce::AudioBuffer<float>& block, int start, int numSamples,
                      juce::MidiBuffer& midi) noexcept;
    /** Maps a "Res" that moved since the last block onto the block's design. Audio thread. */
    void followResonance (Dsp::Filter& design, bool isNewDesign) noexcept;
    double designRate() const noexcept;

    std::atomic<int> filterType{firstType}; // message/load-save thread writes; any thread reads
    std::atomic<float> externalSweep{0.0f}; // the owner's audio thread
    FilterHandOff filter;
    juce::CriticalSection typeLock; // serialises kind changes; never the audio thread
    FFTProcessor spectrum;
    WaveGenProcessor lfo;

    // Audio thread only.
    juce::AudioBuffer<float> workBuffer{2, 512}; // sized in prepare
    float lastCutoff = 0.0f;
    float followedResonance = -1.0f; // the normalised "Res" last mapped
    SubBlockMidi subBlockMidi;       // the inner processors' MIDI; audio thread, reserved in prepare
};
