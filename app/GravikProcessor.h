#pragma once

#include "plugin_base/AudioNode.h"
#include "plugin_base/InternalPlugin.h"

#include <array>
#include <atomic>
#include <memory>

class SamplePlayer;
class Turntable;
class TurntableManager;

/** The processor that the host or the standalone program runs: one deck (in its deck manager, with
    the crossfader), five sample players and the master chain, mixed to the stereo output every block.

    Buses: input "Vinyl In" (channels 0-1), input "Live In" (2-3) and output "Out" (0-1). The timecode
    pair (0-1 in the plug-in, the chosen pair in the standalone program) drives the deck while its
    timecode input is on; every other input channel is the live input, which each player receives
    as its own copy (to record from) and which a plug-in also passes to the output beside the decks.

    Per block, after the base frame has run MIDI learn and automation once: meter the timecode pair,
    gather the live input, the deck's input stage, the deck speeds, the players (linked ones mix into
    the deck), the deck with the crossfader, the unlinked players beside it, the output meter and
    the soft clipper on channels 0 and 1. The frame's guard keeps non-finite audio off the output.

    State: the players live in "gravik" > "Sampler0".."Sampler4", the deck in "turntableManager";
    per-instance settings hold "ttManager", "liveScratch" and "samplePlayer0".."samplePlayer4".

    Threads: construction, set-up, state and loadFile on the message thread (state also on the
    host's or the load-save thread); process on the audio thread, without allocation once prepared.
*/
class GravikProcessor : public InternalPlugin
{
public:
    static constexpr int numPlayers = 5;
    static constexpr int typeIdValue = 21;

    /** Host parameters in array order. */
    enum ParameterIndex
    {
        crossfadeIndex = 0,
        scratchIndex = 1,
        firstPlayIndex = 2 // "Play 1" .. "Play 5"
    };

    GravikProcessor();
    ~GravikProcessor() override;

    /** "KW Gravik": the product's full title (the shared state derives the product name from it). */
    static juce::String getProcessorName() { return "KW Gravik"; }

    //==============================================================================
    const juce::String getName() const override { return "Gravik"; }
    void releaseResources() override {}
    /** The editor frame around the main view, with the view's small controls in its top bar. */
    juce::AudioProcessorEditor* createEditor() override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;

    void prepare (double sampleRate, int maximumBlockSize) override;
    /** One block; see the class comment. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;
    /** The main view (`GravikEditor`), new; the caller owns it. */
    juce::Component* createMainView();
    juce::Component* createEffectUI() override { return createMainView(); }
    /** The staff debug view of the deck (a new view the caller owns). */
    juce::Component* createDebugComponent() override;

    /** Puts the file into the first player that holds no clip and focuses it; "No Empty Players" for
        the user when every player holds one. False when nothing was loaded. Message thread. */
    bool loadAudioFile (const juce::String& path);
    /** The same, answering the index of the player that took the file, or -1. */
    int loadAudioFileIntoPlayer (const juce::String& path);
    void loadFile (const juce::String& path) override { loadAudioFile (path); }

    void loadInstanceSettings() override;
    void saveInstanceSettings() override;
    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;
    /** The players apply their parts of a state on their own load-save threads. */
    bool areInnerStatesApplied() const override;

    //==============================================================================
    /** The host's "Scratch" drives the deck (the editor's "Use Auto"). Any thread. */
    void setUseAuto (bool follow) noexcept;
    bool getUseAuto() const noexcept { return useAuto.load(); }

    /** Record type 1..7 switches the deck's timecode input on with that record; 0 or less switches
        it off and forgets the type, so no stale decoded speed can reach the deck. Message thread. */
    void setVinylType (int type);
    int getVinylType() const;
    /** The deck's timecode input pair index (its first channel / 2). */
    int getVinylInputPair() const;

    bool getLiveScratch() const noexcept { return liveScratch.load(); }
    void setLiveScratch (bool on) noexcept { liveScratch.store (on); }

    /** RMS of the timecode pair over the last block. Any thread. */
    float getVinylLevel (int side) const noexcept { return vinylLevels[(size_t) (side & 1)].load(); }
    /** The same level as the atomic a meter reads. */
    const std::atomic<float>* getVinylLevelSource (int side) const noexcept
    {
        return &vinylLevels[(size_t) (side & 1)];
    }

    /** The clipper of the output, in place. */
    static void softClip (float* samples, int numSamples) noexcept;
    static void softClipStereo (juce::AudioBuffer<float>& buffer) noexcept;

    //==============================================================================
    TurntableManager& getDeckManager() noexcept { return *deckManager; }
    Turntable& getDeck() noexcept;
    SamplePlayer& getPlayer (int index) noexcept { return *players[(size_t) index]; }
    AudioNode& getOutputStrip() noexcept { return outputStrip; }
    const juce::AudioBuffer<float>& getLiveBuffer() const noexcept { return liveBuffer; }

private:
    static BusesProperties mainBuses();
    void buildPlayers();
    void buildParameters();
    /** The first channel of the timecode pair for a block with that many channels. */
    int timecodePairStart (int numChannels) const noexcept;
    bool isTimecodeOn() noexcept;

    AudioNode outputStrip; // meters the final mix; its gains are never applied
    std::unique_ptr<TurntableManager> deckManager;
    std::array<std::unique_ptr<SamplePlayer>, numPlayers> players;

    std::array<std::atomic<float>, 2> vinylLevels{}; // audio thread writes; meters read
    std::atomic<bool> useAuto{false};                // editor writes; audio thread reads
    std::atomic<bool> liveScratch{false};            // settings; nothing else reads it
    std::atomic<juce::AudioPlayHead*> storedPlayHead{nullptr};

    // Audio thread only (sized in prepare).
    juce::AudioBuffer<float> liveBuffer;
    juce::MidiBuffer workingMidi, playerMidi;
    std::array<bool, numPlayers> heardBeside{};
    bool scratchGestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravikProcessor)
};
