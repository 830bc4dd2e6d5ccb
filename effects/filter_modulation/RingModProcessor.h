#pragma once

#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "effects/filter_modulation/WaveGenProcessor.h"

#include <array>

/** The ring modulator ("RingMod", type id 32): the input is multiplied by a carrier oscillator (the
    right channel by the inverted carrier), then passes three switchable sections in a fixed order, a
    flanger, a chorus and a filter, each a whole effect with its own "Mix".

    Parameters, in this order: "Enabled" and "Mix" (the base's, not applied by the effect), the
    carrier's "Freq", "Skew", "Phase", "Tone" and "Tone Depth", then per section its switch and a few
    of its parameters: "Flanger Enable", "Flanger Mix", "Flanger F", "Flanger Feedback", "Chorus
    Feedback" (the chorus's on/off switch, named so in stored presets), "Chorus Mix", "Chorus F",
    "Chorus Depth", "Filter Enable", "Filter Mix", "Filter F", "Filter Res". The state holds the four
    inner processors' states as children.

    A section switched on starts from a silent history, so no audio from its last use returns. Its
    switch and its "Mix" fade the section in and out over a few milliseconds (sectionFadeMilliseconds),
    so switching never steps; a switched-off section keeps running until it has faded out.

    Blocks are processed in pieces of at most the prepared block size. Threads: process on the audio
    thread; parameters and state on the message and load-save threads; the scope view reads
    scopeFifo (single reader).
*/
class RingModProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledParam = 0,
        mixParam,
        freqParam,
        skewParam,
        phaseParam,
        toneParam,
        toneDepthParam,
        flangerEnableParam,
        flangerMixParam,
        flangerFreqParam,
        flangerFeedbackParam,
        chorusEnableParam, // shown as "Chorus Feedback"
        chorusMixParam,
        chorusFreqParam,
        chorusDepthParam,
        filterEnableParam,
        filterMixParam,
        filterFreqParam,
        filterResParam,
        numParams
    };

    RingModProcessor();
    ~RingModProcessor() override;

    static constexpr int ringModTypeId = 32;
    static constexpr double sectionFadeMilliseconds = 5.0;

    const juce::String getName() const override { return "RingMod"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. A block with a non-finite sample becomes silence and clears the sections. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the carrier and the sections. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    WaveGenProcessor& getCarrier() noexcept { return carrier; }
    FlangerProcessor& getFlanger() noexcept { return flanger; }
    ChorusProcessor& getChorus() noexcept { return chorus; }
    AutoFilterProcessor& getFilter() noexcept { return filter; }
    SampleFifo& getScopeFifo() noexcept { return scopeFifo; }
    int getScopePhase() const noexcept { return scopeFeed.getPhase(); }

private:
    enum Section
    {
        flangerSection = 0,
        chorusSection,
        filterSection,
        numSections
    };

    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;
    InternalPlugin& sectionProcessor (int section) noexcept;
    void clearSectionHistory (int section) noexcept;

    WaveGenProcessor carrier;
    AutoFilterProcessor filter;
    FlangerProcessor flanger;
    ChorusProcessor chorus;
    juce::AudioBuffer<float> carrierBuffer{2, 1000}; // audio thread; sized in prepare
    juce::AudioBuffer<float> workBuffer{2, 0};       // audio thread; sized in prepare
    SampleFifo scopeFifo;                            // audio thread writes, the scope view reads
    DecimatedScopeFeed scopeFeed{16};
    juce::AudioBuffer<float> sectionInput{2, 0}; // audio thread; sized in prepare

    // Audio thread only: per section the fade between its input and its output (target: its "Mix"
    // while switched on, else 0), and whether it ran in the last piece.
    std::array<DryWetRamp, numSections> sectionFades;
    std::array<bool, numSections> sectionRan{};
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
