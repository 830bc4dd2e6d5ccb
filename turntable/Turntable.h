#pragma once

#include "dsp/GainRamp.h"
#include "plugin_base/InternalPlugin.h"
#include "sampler/LinkedDeck.h"
#include "turntable/DeckSpeedHistory.h"
#include "turntable/TimecodeBiquad.h"
#include "turntable/TurntableMidiAdaptor.h"
#include "turntable/VinylAdaptor.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class SamplePlayer;
class TurntableManager;
class EffectsReferencer;

/** A deck: a virtual turntable. It plays no file itself. It owns the transport and scratch
    parameters, turns its motor, touch, friction, slip mode, slicer and inputs into one playback
    speed per sample each block, and the sample players linked to it read their clips at that speed
    and add their output into the deck's own stereo buffer, which the deck runs through its effect
    chain, pan and mute before the deck manager mixes it through the crossfader.

    Per block (audio thread), in the main processor's order: `processInputs` (the timecode and MIDI
    platter inputs; their hooks are `setDecodedSpeeds` and `setPlatterSpeeds`), `advance` (the speed
    pass, by the manager), the linked players render and mix into `getMixBuffer`, then the manager
    runs the deck's `processBlock` (the chain, pan and mute) and its mix gains.

    Its MIDI learn and automation run in the input stage, so a press learnt to a cue, slice or
    transport control acts on the block's own speeds and players.

    Threads: parameter reactions run at once on the audio thread for changes made there (MIDI,
    automation, the deck's own writes) and are safe there, else on the message thread; the speed
    pass and the audio path run on the audio thread and never allocate once prepared; every field
    both sides touch is atomic, and the arrays the views read are fixed-size rings.
*/
class Turntable : public InternalPlugin, public LinkedDeck
{
public:
    /** Index of each parameter in the deck's array: its identity for MIDI maps and the views. */
    enum ParameterIndex
    {
        playIndex = 0,
        stopIndex = 1,
        syncTriggerIndex = 2,
        slipModeIndex = 3,
        ffIndex = 4,
        rewIndex = 5,
        playSpeedIndex = 6,
        touchIndex = 7,
        scratchIndex = 8, // "freqTarget", shown "Scratch"
        useTicksIndex = 9,
        tickForwardIndex = 10,
        tickBackIndex = 11,
        tempoShiftIndex = 12,
        pitchShiftIndex = 13,
        firstCueIndex = 14,      // "Cue1" .. "Cue8"
        firstClearCueIndex = 22, // "Clear Cue1" .. "Clear Cue8"
        sliceTriggerIndex = 30,
        sliceLengthIndex = 31,
        sliceOffsetIndex = 32,
        firstSliceIndex = 33, // "Slice 1" .. "Slice 8"
        sensitivityIndex = 41,
        frictionIndex = 42,
        numParameters = 43
    };

    static constexpr int numCues = 8;
    static constexpr int numSlices = 8;
    static constexpr int maxPlayers = 16;

    explicit Turntable (TurntableManager* owner);
    ~Turntable() override;

    //==============================================================================
    // Set-up (message thread).

    const juce::String getName() const override { return "Turntable"; }
    bool runsEffectsHostItself() const override { return true; }
    bool runsMidiAndAutomationItself() const override { return true; }
    void prepare (double sampleRate, int maximumBlockSize) override;
    void setPlayHead (juce::AudioPlayHead* playHead) override;
    /** Whether the host (or the processor above) has given the deck a play head. Any thread. */
    bool hasPlayHead() const noexcept { return deckPlayHead.load() != nullptr; }
    juce::Component* createEffectUI() override { return nullptr; }

    /** The players this deck may drive (each still tested for its link); the first becomes the
        main player. */
    void setPlayers (const juce::Array<SamplePlayer*>& newPlayers);
    juce::Array<SamplePlayer*> getPlayers() const;
    SamplePlayer* getMainPlayer() const noexcept { return mainPlayer.load(); }

    /** The deck's place in its manager's list; -1 without a manager or when absent. */
    int getIndex() const;
    TurntableManager* getManager() const noexcept { return manager; }

    /** The timecode input. */
    VinylAdaptor& getVinylAdaptor() noexcept { return *vinylAdaptor; }
    /** The MIDI platter input. */
    TurntableMidiAdaptor& getMidiAdaptor() noexcept { return *midiAdaptor; }

    /** The deck takes a counted reference to the manager's "focused item" referencer. */
    void setFocusedItemReference (EffectsReferencer* reference);

    //==============================================================================
    // Operations for views (message thread).

    /** Hands an audio file to the first linked player without a clip, which plays it once loaded.
        False, with "No Empty Players" for the user when no linked player is free; false silently
        for an empty path, a folder, a missing or unreadable file. */
    bool loadTrack (const juce::String& path);

    /** What the deck hands the content library, which lives above this floor: whoever builds the
        deck fills it in (the main processor, from the shared state). Either may be left empty. */
    struct Library
    {
        std::function<void (const juce::URL&)> downloadFile;    // fetches into the library's folders
        std::function<void (const juce::String&)> addDirectory; // adds a folder and scans it
    };
    void setLibrary (Library newLibrary) { library = std::move (newLibrary); }

    /** Hands a web address dropped on the deck to the content library for download. Only an https
        address on the configured web service goes; anything else is refused (false), with a message
        for the user. */
    bool downloadTrack (const juce::URL& address);

    /** Adds a folder dropped on the deck to the content library's scan folders. False, with a
        message for the user, for a path that is not an existing folder or when there is no library. */
    bool addLibraryFolder (const juce::String& path);

    /** Points the manager's two referencers at the deck's chain. */
    void focusEffects();

    /** The mouse holds (or lets go of) the record; holding begins a gesture on "Scratch". Any thread. */
    void setMouseTouch (bool touched);
    /** The MIDI platter holds or lets go; a change begins or ends the gesture on "Scratch". Any thread. */
    void setMidiTouch (bool touched);
    bool isMouseTouched() const noexcept { return mouseTouch.load(); }
    bool isMidiTouched() const noexcept { return midiTouch.load(); }
    void setUseAutomation (bool follow) noexcept { useAuto.store (follow); }

    /** A loudness strip centred on the linked players' play position over the given bars, count
        cells of 0..1. Message thread. */
    const std::vector<float>& getWaveformStrip (int count, float bars);

    //==============================================================================
    // Queries (any thread).

    float getMotorSpeed() const noexcept;
    bool isAtMotorSpeed() const noexcept;
    bool isTouched() const noexcept override;
    /** True when a resync would change nothing: every speed modifier neutral and the platter at the
        master's bar phase. Sets "syncTrigger" to 1 then. */
    bool canResync();

    float getCurrentSpeed() const noexcept { return speedValue.load(); }
    /** Where the platter stands in the bar, or where a slice press or resync has just asked it to
        stand (the audio thread takes that up at its next block). */
    float getPlatterPhase() const noexcept
    {
        const auto requested = requestedPhase.load();
        return requested >= 0.0f ? requested : platterPhase.load();
    }
    double getLoopLength() const noexcept { return loopLength.load(); }
    /** The position in the slicer loop, or where a slice press has just asked it to start. */
    double getLoopPosition() const noexcept
    {
        const auto requested = requestedLoopPosition.load();
        return requested >= 0.0 ? requested : loopPosition.load();
    }
    const DeckSpeedHistory& getSpeedHistory() const noexcept { return speedHistory; }
    MidiParam& getFreqShift() noexcept { return *freqShift; }
    MidiParam& getParameter (int index) const noexcept { return *parameters[(size_t) index]; }

    /** Samples per bar at the shared rate and tempo (44100 without either). */
    double getSamplesPerBar() const noexcept;
    /** The shared play head's phase within its bar, 0 <= phase < 1. */
    float getMasterBarPhase() const noexcept;

    //==============================================================================
    // LinkedDeck: what linked players read.
    const float* getBlockSpeeds (int numSamples) const noexcept override;
    juce::AudioBuffer<float>* getMixBuffer() noexcept override { return &deckBuffer; }
    float getPlaySpeedSemitones() const noexcept override;
    float getFriction() const noexcept override;
    void setFocusedPlayer (SamplePlayer* player) override;

    //==============================================================================
    // Audio thread.

    /** The input stage: the deck's MIDI learn and automation, the timecode and MIDI platter inputs,
        then the deck buffer sized to the block and cleared. The main processor runs it before the
        manager advances the decks. */
    void processInputs (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);

    /** Hooks of the inputs, for the current block only (`advance` forgets them): the timecode
        speeds that were decoded for it, and the MIDI platter's output. Null or another length than
        the block's leaves the deck's own speed alone. */
    void setDecodedSpeeds (const float* speeds, int numSamples) noexcept;
    void setPlatterSpeeds (const float* speeds, int numSamples) noexcept;

    /** The speed pass: sets the block's target and computes the per-sample speeds. A block of 0
        samples changes nothing. */
    void advance (int numSamples);

    /** The deck's own processing (run by the base's frame): chain, pan and mute on the deck buffer. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Fills the per-sample mix gains from the crossfader's values (law and 5 ms ramp) and the
        strip Volume's values, and applies them to the deck buffer. */
    void computeMixGains (const float* crossfade, int numSamples, float offset, float curve);
    void applyMixGains (int numSamples) noexcept;
    const std::vector<float>& getMixGains() const noexcept { return mixGains; }
    float getCrossfadeGain() const noexcept { return crossfadeGain.getCurrent(); }

    /** Clears the deck buffer unless it is clear already. */
    void clearDeckBuffer() noexcept;

    /** Pan and mute gains now (after the last block). */
    float getLeftGain() const noexcept { return leftGain.getCurrent(); }
    float getRightGain() const noexcept { return rightGain.getCurrent(); }

    //==============================================================================
    // Any thread (the reactions run them where the parameter changed).
    void releaseLinkedPlayers();
    void jumpToSlice (float fraction);
    void resync();

    //==============================================================================
    // State (message thread).
    void saveExtraState (juce::ValueTree parent) override;
    void loadExtraState (juce::ValueTree parent) override;
    void saveLiveState (juce::ValueTree parent);
    void loadLiveState (juce::ValueTree parent);

    //==============================================================================
    /** The reactions to the deck's parameters, at once where the audio thread changed them. */
    void parameterChangedNow (int parameterIndex, float newValue, double timeInSamples) override;
    /** The reaction to "syncTrigger", which belongs on the message thread. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The pan law of the deck: the side away from the pan loses up to 12 dB (cubic), as the
        strip's own pan turns the sound. p is the normalised "Pan", 0.5 the centre. */
    static std::pair<float, float> panGains (float p) noexcept;

private:
    static BusesProperties deckBuses();
    void buildParameters();
    void applyTransportLook();
    void computeSpeeds (int numSamples);
    void advanceLoopAndPhase (const float* speeds, int numSamples);
    void queueLoopJump (SamplePlayer& player, double travelled, double loopSamples, int blockOffset) noexcept;
    bool isLinked (const SamplePlayer& player) const noexcept;
    juce::AudioPlayHead::PositionInfo sharedPosition() const noexcept;
    void setQuietly (int index, float plainValue);
    void setNotifying (int index, float plainValue);
    float plain (int index) const noexcept;

    //==============================================================================
    std::shared_ptr<ProcessorServices> services;
    TurntableManager* manager = nullptr;
    std::array<MidiParam*, numParameters> parameters{}; // owned by the base once registered
    std::unique_ptr<MidiParam> freqShift;               // shows the current speed; not a host parameter
    std::unique_ptr<VinylAdaptor> vinylAdaptor;
    std::unique_ptr<TurntableMidiAdaptor> midiAdaptor;
    juce::ReferenceCountedObjectPtr<EffectsReferencer> focusedItemRef; // message thread
    Library library;                                                   // message thread

    // Players: the message thread publishes, the audio thread reads.
    std::array<std::atomic<SamplePlayer*>, maxPlayers> players{};
    std::atomic<int> numPlayers{0};
    std::atomic<SamplePlayer*> mainPlayer{nullptr};

    // Written by views and inputs on any thread; read by the audio thread at the next block.
    std::atomic<bool> mouseTouch{false}, midiTouch{false}, useAuto{false};
    std::atomic<float> platterPhase{0.0f};           // audio thread writes; views read
    std::atomic<float> requestedPhase{-1.0f};        // slice and resync reactions write; the audio thread takes it
    std::atomic<double> loopLength{0.0};             // slicer reactions write; audio thread reads
    std::atomic<double> loopPosition{0.0};           // audio thread writes; views read
    std::atomic<double> requestedLoopPosition{-1.0}; // slice press writes; the audio thread takes it
    std::atomic<float> speedValue{1.0f};             // audio thread writes; views and resync
    std::atomic<juce::AudioPlayHead*> deckPlayHead{nullptr};
    DeckSpeedHistory speedHistory; // audio thread writes; views read

    // Audio thread only.
    TimecodeBiquad speedFilter; // double precision, so a steady speed comes out exactly
    bool speedFilterActive = false;
    double startSpeed = 0.0, lastRawSpeed = 0.0, targetSpeed = 0.0;
    std::vector<float> speeds, loopSpeeds;
    int speedsLength = -1; // values of the current block in speeds; -1 before the first
    const float* decodedSpeeds = nullptr;
    int decodedLength = 0;
    const float* platterSpeeds = nullptr;
    int platterLength = 0;
    double lastBeat = 0.0;
    double stillSamples = 0.0;
    std::vector<float> mixGains;
    GainRamp crossfadeGain, leftGain, rightGain;
    juce::AudioBuffer<float> deckBuffer;
    juce::MidiBuffer chainMidi, learnOutput;
    int preparedBlockSize = 0;
    bool mixStarted = false; // the Volume's per-sample values have been started at its value

    std::vector<float> waveformStrip; // message thread
    float stripBars = 0.0f;           // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Turntable)
};
