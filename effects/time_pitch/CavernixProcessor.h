#pragma once

#include "dsp/DryWetRamp.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/filter_modulation/MultiBandEQProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "effects/time_pitch/ConvolutionProcessor.h"
#include "effects/time_pitch/PreDelayRing.h"

#include <atomic>

/** The convolution reverb ("Cavernix", type id 36): places a recorded room on the signal. The wet path
    runs the convolution block with the current impulse response, a pre-delay, an inner multiband
    equaliser and an inner compressor; dry and wet are crossfaded by "Mix", scaled by "Out" and
    soft-clipped.

    Impulses travel with presets and states: a loaded state takes its impulse from the current preset's
    downloaded asset, else from the stored "convFile" (read back with the convolution block's checks:
    an absolute path only when it is an audio file, otherwise the bare name in the pack's media
    folder, else the clip from the web service). An impulse is uploaded to the service only when the
    user explicitly asks for it while logged in (`uploadImpulseAsset`); a failed upload stops the
    preset upload with a message.

    Parameters, in this order: "Mix" (the base's; applied here, default 85 %), "Push" (the compressor's
    pre-gain, 0..20 dB), "PreDelay" (0..200 ms), "Hi", "Mid Hi", "Mid", "Lo" (the equaliser's band
    gains) and "Out" (the strip's "Volume", -80..6 dB, applied here as the output gain). Changes of
    "Mix" and "Out" ramp across the block. The borrowed parameters share the inner ones' values and
    keep their state keys; the equaliser's whole state also travels as a child of the extra state.

    Threads: process on the audio thread (allocation-free); prepare under the callback lock; state,
    uploads and impulse loads on the message and load-save threads.
*/
class CavernixProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        pushParam,
        preDelayParam,
        hiParam,
        midHiParam,
        midParam,
        loParam,
        outParam,
        numParams
    };

    CavernixProcessor();
    ~CavernixProcessor() override;

    static constexpr int cavernixTypeId = 36;
    static constexpr double ringSeconds = 0.5;
    static constexpr float maximumPreDelayMs = 200.0f;
    static constexpr const char* startPresetName = "Elm Underpass";

    const juce::String getName() const override { return "Cavernix"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. Silence while the feedback flag is up; a block with a non-finite sample comes out
        silent and clears the tails. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the convolution block, the compressor and the equaliser. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** A new CavernixUI on this processor (message thread). */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    /** Saving a preset uploads nothing by itself: the impulse goes out only through uploadImpulseAsset. */
    void uploadAssets() override {}

    /** Uploads the impulse as a clip of the pack "Cavernix" and records the answer on the preset. Only
        with the user's explicit choice and while logged in, and only a file that reads as audio.
        Returns false, with a message for the user, when the preset upload must not go on (refused or
        failed); true when there was nothing to upload or the upload succeeded. Message thread; the
        request is performed on it. */
    bool uploadImpulseAsset (bool userChoseToShare);

    /** The full path of this effect's preset file saved under the name (loose in its presets folder
        or in one of its packs; the newest when there are several), or empty when there is none. The
        editor finds a preset it has just saved by it. Message thread. */
    juce::String findPresetFile (const juce::String& name);

    /** The gain of "Out": 10^(dB / 20), 0 at or below -100 dB. */
    float getOutGain() const noexcept;

    /** The pre-delay in samples at the prepared rate. */
    int getPreDelaySamples() const noexcept;

    /** While set the output is silent (the editor shows it and clears it). Any thread. */
    void setFeedbackFlag (bool on) noexcept { feedbackFlag.store (on); }
    bool getFeedbackFlag() const noexcept { return feedbackFlag.load(); }

    /** Output level followers of channels 0 and 1, for the editor's meter. Any thread. */
    float getLevel (int channel) const noexcept
    {
        return levels[channel == 0 ? 0 : 1].load (std::memory_order_relaxed);
    }
    /** The follower of a channel (0 or 1) as the atomic a meter reads. */
    const std::atomic<float>* getLevelSource (int channel) const noexcept { return &levels[channel == 0 ? 0 : 1]; }

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    ConvolutionProcessor& getConvolution() noexcept { return convolution; }
    MultiBandEQProcessor& getEqualiser() noexcept { return equaliser; }
    CompressorProcessor& getCompressor() noexcept { return compressor; }

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;
    void followLevels (const juce::AudioBuffer<float>& block) noexcept;
    void clearTails() noexcept;

    // The wet path's stages; their parameters also move from the message thread.
    MultiBandEQProcessor equaliser;
    CompressorProcessor compressor;
    ConvolutionProcessor convolution;

    // Audio thread; sized in prepare.
    juce::AudioBuffer<float> wet{2, 0};
    PreDelayRing preDelay;
    DryWetRamp mixRamp;
    float lastOutGain = 1.0f;
    int chunkLength = 0;
    double rate = 44100.0;

    std::atomic<bool> feedbackFlag{false}; // the editor writes; the audio thread reads
    std::atomic<float> levels[2]{};        // the audio thread writes; the editor reads
    SubBlockMidi subBlockMidi;             // the inner processors' MIDI; audio thread, reserved in prepare
};
