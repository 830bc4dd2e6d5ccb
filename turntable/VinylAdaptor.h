#pragma once

#include "parameters/MidiParam.h"
#include "plugin_base/AudioNode.h"
#include "turntable/DeckSpeedHistory.h"
#include "turntable/TimecodeDecoder.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** A deck's timecode input: it owns the deck's `TimecodeDecoder`, the parameters that tune it, a
    small channel strip for the incoming control signal (its Volume shown as "Gain"), the choice of
    record type and input pair, and the level readouts of the set-up views.

    Once per block the deck's input stage hands it the processor's whole input buffer; it copies the
    chosen pair into its own work buffer, runs the strip and the decoder on it and reports whether the
    block was decoded. Only a decoded block's speeds reach the deck, so a timecode input switched off
    by any path (record type 0, disabled, no pair, not prepared) leaves the deck on its own speed.

    Threads: construction, prepare, the setters, the state and the parameter reactions on the message
    thread; `processInput` on the audio thread, without allocation once prepared. A record-type
    change and a decoded block exclude each other through a lock that the audio thread only tries:
    a block that finds it held is not decoded (the deck keeps its own speed for that block).
*/
class VinylAdaptor : public juce::ChangeBroadcaster, private juce::ChangeListener
{
public:
    VinylAdaptor();
    ~VinylAdaptor() override;

    /** A rate of 0 is taken as 44100; the decoder is prepared for the real rate and the largest block,
        and the work buffer sized for it. Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Decodes the block's chosen pair; true when the block was decoded (its speeds are then in
        `getSpeeds`). Audio thread. */
    bool processInput (const juce::AudioBuffer<float>& input, const juce::MidiBuffer& midi) noexcept;

    /** The speeds of the last decoded block. Audio thread. */
    const float* getSpeeds() const noexcept { return decoder.getSpeeds().data(); }
    int getNumSpeeds() const noexcept { return (int) decoder.getSpeeds().size(); }

    /** Record type 0 (off) to 7. Message thread. */
    void setVinylType (int type);
    int getVinylType() const noexcept { return decoder.getVinylType(); }

    void setEnabled (bool shouldDecode) noexcept { enabled.store (shouldDecode); }
    bool isEnabled() const noexcept { return enabled.load(); }

    /** First channel of the input pair, -1 for none. Kept as given in the standalone program; the
        plug-in builds always read the first pair (0). */
    void setChannel (int firstChannel) noexcept;
    int getChannel() const noexcept { return channel.load(); }

    /** Whether this process is the standalone program (it picks its own input pair). Set once at
        start-up; tests set it. */
    static void setStandaloneProgram (bool isStandalone) noexcept;
    static bool isStandaloneProgram() noexcept;

    void setUseNoiseFilter (bool on) noexcept { useNoiseF.store (on); }
    void setUseControlFilter (bool on) noexcept { useControlFilter.store (on); }
    bool getUseNoiseFilter() const noexcept { return useNoiseF.load(); }
    bool getUseControlFilter() const noexcept { return useControlFilter.load(); }

    float getLevelLeft() const noexcept { return levelLeft.load(); }
    float getLevelRight() const noexcept { return levelRight.load(); }
    /** The two level readouts themselves, for meters that poll them. */
    const std::atomic<float>* getLevelSource (int side) const noexcept { return side == 0 ? &levelLeft : &levelRight; }

    /** Every 32nd decoded speed of the recent decoded blocks, for the staff debug trace: what the
        record says, before the deck's motor, friction and filters. */
    const DeckSpeedHistory& getDecodedTrace() const noexcept { return decodedTrace; }

    TimecodeDecoder& getDecoder() noexcept { return decoder; }
    AudioNode& getStrip() noexcept { return strip; }

    MidiParam& getBend() noexcept { return *bend; }
    MidiParam& getCutoff() noexcept { return *cutoff; }
    MidiParam& getSharpness() noexcept { return *sharpness; }
    MidiParam& getRmsSize() noexcept { return *rmsSize; }
    MidiParam& getAvgSize() noexcept { return *avgSize; }
    MidiParam& getThreshold() noexcept { return *threshold; }
    MidiParam& getFreq() noexcept { return *freq; }
    MidiParam& getBandwidth() noexcept { return *bandwidth; }

    /** The "VinylAdaptor" child of the deck's tree, fetched or created. Message thread. */
    void writeState (juce::ValueTree deckTree);
    void readState (juce::ValueTree deckTree);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void applyControlFilter();

    TimecodeDecoder decoder;
    AudioNode strip;
    juce::CriticalSection lock; // the message thread holds it for a type change; the audio thread tries it

    std::unique_ptr<MidiParam> bend, cutoff, sharpness, rmsSize, avgSize, threshold, freq, bandwidth;

    std::atomic<int> sampleRate{0};    // message thread writes in prepare; audio thread reads
    std::atomic<int> channel{-1};      // message thread (state, panel) writes; audio thread reads and falls back
    std::atomic<bool> enabled{true};   // as channel
    std::atomic<bool> useNoiseF{true}; // as channel
    std::atomic<bool> useControlFilter{true};
    std::atomic<float> levelLeft{0.0f}, levelRight{0.0f}; // audio thread writes; meters read
    DeckSpeedHistory decodedTrace;                        // audio thread writes; the debug view reads

    // Audio thread only (sized in prepare).
    juce::AudioBuffer<float> work;
    juce::MidiBuffer learnOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VinylAdaptor)
};
