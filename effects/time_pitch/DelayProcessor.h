#pragma once

#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/TempoLimits.h"
#include "effects/time_pitch/DelayTap.h"

#include <array>
#include <atomic>

/** The delay ("Delay", type id 4): two echo taps side by side on the same input, each with its own
    length and extra offset (in measures by default), feedback, a band-pass auto filter with its own
    LFO that colours the echoes, a level and a pan position. The dry input passes at "Dry"; the echoes
    are added at "Wet" (which enters their gain twice) times each tap's "Gain".

    A change of a tap's length crossfades from the old read position to the new one over one block, so
    tempo and time changes do not click. Tap times are derived again when a Time or Offset parameter
    changes, when the tempo moves and, once derived, at the first block after a prepare (a new
    sample rate keeps every echo's length in time); until the first derivation both taps repeat
    every 1000 samples.

    The rings are sized in prepare for the longest bar the effects hold (TempoLimits: 20 quarter
    notes at 30 bpm), and never less than ten seconds; any tempo or time signature then only moves
    read positions. Time and Offset together longer than the ring (only below 30 bpm with long bars)
    are shortened to fit it. Old echoes are dropped after a pause judged by the host's play
    position (a forward jump of more than half a second while the transport plays), so a slow offline
    render keeps them; only a host that gives no sample time falls back to the wall clock, and only
    in real time.

    Parameters, in this order: the base's "Enabled" (not applied by the effect), "Wet", "Dry", then
    per tap n (1, 2) "Gain n", "Feedback n", "Time n", "Offset n", "Pan n", "Freq n" (identifier
    "Sweep n"), "Res n", "LFO F n", "LFO Amt n"; the last four are the tap filter's own, shared.
    The state adds "filter0" and "filter1", each holding its tap filter's state.

    Threads: process on the audio thread; parameter listeners on any thread (they only raise a flag
    the audio thread takes up); state on the message and load-save threads.
*/
class DelayProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledParam = 0,
        wetParam,
        dryParam,
        firstTapParam
    };

    /** Positions of a tap's parameters after its first (index = firstTapParam + 9 x tap + position). */
    enum TapParam
    {
        tapGain = 0,
        tapFeedback,
        tapTime,
        tapOffset,
        tapPan,
        tapFreq,
        tapRes,
        tapLfoFreq,
        tapLfoAmount,
        paramsPerTap
    };

    static constexpr int numTaps = 2;
    static constexpr int delayTypeId = 4;
    static constexpr double minimumRingSeconds = 10.0;
    /** Longer than this between two blocks of a playing transport counts as a pause. */
    static constexpr double pauseSeconds = 0.5;

    DelayProcessor();
    ~DelayProcessor() override;

    const juce::String getName() const override { return "Delay"; }
    double getTailLengthSeconds() const override { return minimumRingSeconds; }
    void releaseResources() override {}

    /** Sizes the rings and work buffers, prepares the tap filters. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. Blocks longer than the prepared size are run in pieces. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to both tap filters. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** A new DelayUI on this processor (message thread). */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    MidiParam& getTapParam (int tap, TapParam which) const noexcept
    {
        return *getParamAt (firstTapParam + paramsPerTap * tap + (int) which);
    }
    DelayTap& getTap (int tap) noexcept { return taps[(size_t) juce::jlimit (0, numTaps - 1, tap)]; }

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, const juce::MidiBuffer& midi);
    /** Derives both taps' length and offset in samples from their Time and Offset values. */
    void updateTapTimes (const juce::AudioPlayHead::PositionInfo& position) noexcept;
    /** True when the host's position says the blocks paused since the last one (see the class). */
    bool pausedSinceLastBlock (const juce::AudioPlayHead::PositionInfo& position, int numSamples) noexcept;
    void clearAll() noexcept;
    double timeInSamples (const MidiParam& parameter, double tempo, int beatsPerBar) const noexcept;

    std::array<DelayTap, numTaps> taps;

    std::atomic<bool> prepared{false};         // prepare sets it; listeners read it
    std::atomic<bool> timesChanged{false};     // listeners (any thread) raise it; the audio thread takes it
    std::atomic<bool> resetOutputGains{false}; // a state load raises it; the audio thread takes it

    // Audio thread only.
    float lastDryGain = 0.0f;
    double lastTempo = TempoLimits::defaultTempo;
    int lastBeatsPerBar = 4;
    bool timesDerived = false; // the tap lengths follow the parameters (prepare reads it)
    int maximumBlock = 1;
    juce::int64 expectedHostSample = -1; // where the host's position should stand at the next block
    juce::int64 lastProcessMs = 0;       // wall clock, for hosts without a sample time
    juce::MidiBuffer tapMidi;            // reserved in prepare
};
