#pragma once

#include "dsp/BPMShifter.h"
#include "dsp/GainRamp.h"
#include "parameters/ADSR_Parameters.h"
#include "plugin_base/InternalPlugin.h"
#include "sampler/AudioClip.h"
#include "sampler/BPMShifterParameters.h"
#include "sampler/LinkedDeck.h"
#include "sampler/LoopRecordHelper.h"
#include "sampler/RecordingBuffer.h"
#include "sampler/SamplePlayerLoadCommands.h"
#include "sampler/StackWriter.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class EffectsHost;
class EffectsReferencer;
class SamplePlayerMidiAdaptor;

/** The clip player: a processor that holds one clip (a one-shot, a drum hit, a loop or a whole
    track), plays it through the tempo shifter, records and stacks loops into it, jumps to cue
    points, loops slices, follows the shared tempo and, when linked to a deck, reads its audio at the
    deck's per-sample speed. The main processor builds five of them.

    Play modes: 0 Loop (presses toggle the loop, which starts and stops on the synced points of the
    shared play head), 1 Sample (presses restart the clip from cue 1 at the press velocity), 2 Drum
    (as Sample; releases release the envelope), 3 Track (clips over a minute: a press starts it, the
    next releases it).

    Triggers (pads, MIDI notes, automation) arrive as timed values of "Launch", "Play" and the eight
    cue parameters and are consumed once per block on the audio thread; every other action is a
    parameter change that the parameter adaptor (`SamplePlayerMidiAdaptor`) carries out at once on
    the audio thread for a change made there (MIDI), with the emptying and play-mode work on the
    message thread.

    The block's buffer is the input to record; the player renders into its strip's buffer (its
    output, `mixInto`) and leaves a copy of that output in the block, so the processor frame meters
    and passes on what the player plays. The main processor gives each player its own copy of the
    live input (`processLiveInput`).

    Threads: the functions marked "audio thread" run there and never allocate, lock or wait; work
    that the audio thread cannot do (emptying the player, starting the record helper, focusing,
    broadcasting) is raised as a request that the message thread carries out once. Commands marked
    "any thread" may run on the audio thread too (triggers) or on the message thread (the adaptor,
    views). The fields both sides touch are atomics.
*/
class SamplePlayer : public InternalPlugin, private SamplePlayerLoadCommands::Player
{
public:
    enum PlayMode
    {
        loopMode = 0,
        sampleMode = 1,
        drumMode = 2,
        trackMode = 3
    };

    /** Index of each parameter in the player's array: its identity for the adaptor, MIDI maps and
        the views. */
    enum ParameterIndex
    {
        launchIndex = 0,
        recordIndex = 1,
        playIndex = 2,
        stopIndex = 3,
        stackIndex = 4,
        clearIndex = 5,
        firstCueIndex = 6,       // "Cue1" .. "Cue8"
        firstClearCueIndex = 14, // "Clear Cue1" .. "Clear Cue8"
        volumeIndex = 22,
        panIndex = 23,
        muteIndex = 24,
        soloIndex = 25,
        stackDecayIndex = 26,
        attackIndex = 27,
        decayIndex = 28,
        sustainIndex = 29,
        releaseIndex = 30,
        tempoIndex = 31,
        pitchIndex = 32,
        speedIndex = 33,
        freqIndex = 34,
        syncedLengthIndex = 35,
        sliceTriggerIndex = 36,
        sliceLengthIndex = 37,
        sliceOffsetIndex = 38,
        resyncIndex = 39,
        syncPositionIndex = 40,
        syncLockIndex = 41,
        numParameters = 42
    };

    static constexpr int numCues = 8;
    /** Two presses closer than this make a double press. */
    static constexpr juce::uint32 doublePressMs = 300;
    /** A Launch held in Loop mode for longer than the first and shorter than the second empties
        the player. */
    static constexpr juce::uint32 launchHoldFromMs = 2000, launchHoldToMs = 2500;
    /** Clips longer than this many seconds are tracks. */
    static constexpr double trackSeconds = 60.0;

    /** The display state: 0 no clip, 1 loaded and silent, 2 playing a one-shot, 3 playing a loop,
        4 playing a track, 5 recording while the shared play head runs, 6 stacking, 7 changing (the
        toggle differs from what plays, or the envelope is releasing), 8 recording while the play
        head is stopped, or waiting for the bar end to finish a recording. */
    enum StateCode
    {
        noClipState = 0,
        silentState = 1,
        oneShotState = 2,
        loopState = 3,
        trackState = 4,
        recordingState = 5,
        stackingState = 6,
        changingState = 7,
        waitingState = 8
    };

    SamplePlayer();
    ~SamplePlayer() override;

    //==============================================================================
    // Wiring by the main processor (message thread).

    /** Stores the player index and labels the chain "Sampler " + (index + 1). */
    void setIndex (int index);
    int getIndex() const noexcept { return playerIndex.load(); }

    /** The main processor's decks: linkToFirstDeck links to the first, the state stores the link by
        its place here. */
    void setDeckList (const juce::Array<LinkedDeck*>* decks) noexcept { deckList = decks; }
    const juce::Array<LinkedDeck*>* getDeckList() const noexcept { return deckList; }
    /** Links the player to a deck; null unlinks. The deck must outlive the link. */
    void setLinkedDeck (LinkedDeck* deck) noexcept { linkedDeck.store (deck); }
    LinkedDeck* getLinkedDeck() const noexcept { return linkedDeck.load(); }
    /** Links to the first deck of the list, or unlinks when there is none. */
    void linkToFirstDeck();
    /** 1 + the linked deck's place in the deck list; 0 unlinked or not in the list ("linkedTT"). */
    int getLinkedDeckNumber() const;

    /** The referencer of the focused item that `focus` points at this player's chain. */
    void setFocusedItemReference (EffectsReferencer* reference) noexcept { focusedItem = reference; }

    //==============================================================================
    // The processor.

    const juce::String getName() const override { return "Sample Player"; }
    /** The load-save thread works or the clip loads. Lock-free. */
    bool isBusyLoading() const override;
    bool runsEffectsHostItself() const override { return true; }
    void prepare (double sampleRate, int maximumBlockSize) override;
    /** The block's steps; see the class comment. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;
    /** The player's views come with its rack modules; the frame shows none. */
    juce::Component* createEffectUI() override { return nullptr; }
    void loadFile (const juce::String& path) override { loadFile (juce::File (path)); }

    /** Runs a block with the player's own copy of the live input, so that every player can record
        what the others also receive. Audio thread. */
    void processLiveInput (const juce::AudioBuffer<float>& liveInput, juce::MidiBuffer& midi);

    /** Adds the last block's output to the buffer, or to the linked deck's buffer; nothing while
        the strip's output meters read 0. Audio thread, after the block. */
    void mixInto (juce::AudioBuffer<float>& buffer) noexcept;

    //==============================================================================
    // Loading (message thread).

    /** The one way a file reaches the player (file drops, dialogs, menus, finished downloads, the
        state, the prepare step after a rate change): an empty file does nothing; the state is
        marked dirty; the clip's own file does nothing more; a file whose name differs from the
        "filename" of the current metadata (or the preset's download link) empties the player
        first; a preview copy whose name ends "_p" gives way to a full-quality file of the same
        name beside it (".wav", ".aif", ".aiff", ".flac"; the last that exists); then the clip
        loads the file and the player takes it up when the load has finished. */
    void loadFile (const juce::File& file);

    /** Loads the audio of a clip record (content library or web answer): "audioFile", else "path",
        else the local copy of "download_link" or "preview_link", else that link is downloaded and
        nothing is loaded now. */
    void loadClipRecord (const juce::ValueTree& record);

    /** Writes the clip file's name, tags, length, sampler loop and tempo guess into the metadata. */
    void readClipMetadata();

    /** Asks the web service for the clip's record by its online id, else by its file's name (never
        a path) and the current pack; the answer comes back through the processor's web client. */
    void requestClipInfo (bool refresh);

    //==============================================================================
    // State.

    /** The "samplePlayer" child: chain, envelope, play mode, clip, deck link, cues, loop points and
        entry settings. A recorded clip without a file is first written as a WAV file into the media
        folder (user id / pack / a unique name made of the title, the player number and the time).
        Host, message or load-save thread. */
    void saveExtraState (juce::ValueTree tree) override;
    /** Reads it back; missing keys keep the current values. A stored deck link ("linkedTT") is taken
        up from the deck list; without one the player is linked to the first deck. */
    void loadExtraState (juce::ValueTree tree) override;
    /** "samplePlayer" + index in the main processor's per-instance settings: the chain's slots and
        every parameter's short state. */
    void saveLiveState (juce::ValueTree settings);
    void loadLiveState (juce::ValueTree settings);

    /** Where a recorded clip of this player is written when its state is saved: inside the media
        folder, below the user id and the preset's pack, never outside it; an empty file when no legal
        name can be made. */
    juce::File recordedClipFile (juce::Time when) const;

    //==============================================================================
    // Queries (any thread unless said otherwise).

    /** Recording, or a loaded clip; while the clip loads, false. On the message thread a clip that
        names an existing file counts too. */
    bool hasClip() const;
    /** Holds a clip or is loading one: a player a new file must not be given to. */
    bool isOccupied() const { return hasClip() || clip->isLoading(); }
    /** The clip's samples (while recording: the measures made so far); 0 while it loads. */
    int getClipLengthInSamples() const noexcept;
    /** The clip's file; empty when it has none or it is a folder. Not the audio thread. */
    juce::File getClipFile() const override;
    bool isLooping() const noexcept;
    /** The clip is longer than a minute at the shared rate. */
    bool isTrack() const noexcept;
    /** Cue i as a fraction of the clip, -1 unset, 0 outside the cues. */
    float getCuePosition (int cue) const noexcept;
    /** The render position over the clip length, at most 1; 0 when not playing. */
    float getPlayProgress() const noexcept;
    /** Whether the clip sounds (or is about to, with jumps pending). No side effects. */
    bool isPlaying() const noexcept;
    /** The clip's level envelope averaged around a position, for the waveform views. Message thread. */
    float getAveragedLevel (int position, int window, int row);
    /** A tempo guess from the clip length; 0 for a track. */
    float estimateClipBpm() const noexcept;
    /** The current preset's "title", else "Sample Player". Message thread. */
    juce::String getTitle() const;
    /** The linked deck's platter is held or the waveform is being scrubbed. */
    bool isHeld() const noexcept;
    /** The focused-item reference points at this player's chain. Message thread. */
    bool isFocused() const;
    int getStateCode() const noexcept { return stateCode.load(); }
    /** The speed target of the last block, for the waveform views. */
    float getTargetSpeed() const noexcept { return targetSpeedOut.load(); }
    int getPlayMode() const noexcept { return playMode.load(); }
    bool isRecording() const noexcept { return recordPhase.load() == recordingPhase; }
    bool isStacking() const noexcept { return stacking.load(); }
    bool isWaitingForBarEnd() const noexcept { return waitingForBarEnd.load(); }
    bool isStarted() const noexcept { return started.load(); }
    bool getPlayToggle() const noexcept { return playToggle.load(); }
    /** The record helper is closing or discarding a recording; the player is silent meanwhile. */
    bool isFinishingRecording() const noexcept;
    float getVelocityGain() const noexcept { return velocityGain.load(); }
    int getRecordStart() const noexcept { return recordStart.load(); }
    double getRenderPosition() const noexcept { return shifter.getPosition(); }
    /** Where a recording or stacking pass writes next, in samples (the views' play head while
        recording). */
    double getRecordPosition() const noexcept { return writePosition.load(); }
    double getSyncedRestartPosition() const noexcept { return syncedRestartPosition.load(); }

    /** The pad colours of the look that the pad colour starts from. */
    struct PadColours
    {
        juce::Colour background;       // palette 10000
        juce::Colour panel;            // palette 10001
        juce::Colour parameterDefault; // the look's default parameter colour
    };
    /** The pad's colour for the player's state. Message thread. */
    juce::Colour getPadColour (const PadColours& look) const;

    /** Which of the look's pad fills shows the player's state (the view maps it to the fill). */
    enum class StateFill
    {
        noClipArmed,
        noClip,
        recording,       // also stacking while a loop plays
        stackingOneShot, // dark red
        silentOneShot,
        playingTrack,
        playingOneShot,
        playingLoop,
        silentLoop
    };
    StateFill getStateFill() const;

    //==============================================================================
    // Commands.

    /** Makes this player the focused item: the linked deck's focused player, the focused-item
        reference's chain; the chain and the player broadcast. Off the message thread it is raised
        for the message thread. Any thread. */
    void focus();
    /** Replaces the "trackData" tree by an empty one. Message thread. */
    void clearTrackData();
    juce::ValueTree getTrackData() const;
    /** Set by the waveform viewer while the user drags the clip. Any thread. */
    void setScrubbing (bool isScrubbing) noexcept { scrubbing.store (isScrubbing); }
    /** Set by a deck that hands a track over: once loaded it plays from cue 1. Message thread. */
    void setPlayAfterLoad (bool shouldPlay) noexcept { playAfterLoad.store (shouldPlay); }
    void setEntranceType (int type) noexcept { entranceType.store (type); }
    int getEntranceType() const noexcept { return entranceType.load(); }
    void setCuePosition (int cue, float fraction) noexcept;

    //==============================================================================
    // Triggers and play modes.

    /** Turns the block's timed values of "Play", "Launch" and the cues into jumps, toggles, releases
        and double-press and hold gestures. Audio thread, once per block. */
    void handleTriggers (int numSamples) noexcept;
    /** Started and the toggle off, stacking off, the envelope into its release from its level. Any
        thread (off the audio thread the release starts at the next block). */
    void releaseEnvelope() noexcept;
    /** Starts playback at a sample position (-1: cue 1) at the velocity's gain. Any thread. */
    void playFrom (double position, float velocity) noexcept;
    /** Stops and empties the player. Message thread; the audio thread raises it as a request. */
    void stopAll() override;
    /** Loop mode on or off (Sample mode when off). Message thread. */
    void setLooping (bool shouldLoop);
    /** The play-mode button's step: Loop, Sample, Drum, then Loop again when the clip is at least
        0.8 measure long (else Sample); Track stays Track. Message thread. */
    void cyclePlayMode();
    /** Brings the play mode, looping and envelope settings in line with the clip. Message thread. */
    void updatePlayMode();
    /** Takes a stored play mode (the state). Message thread. */
    void setPlayMode (int mode);

    //==============================================================================
    // Recording and stacking.

    /** Begins a new recording into capacity prepared ahead; nothing while a recording is still
        being closed. Any thread (a trigger on an armed empty player starts it on the audio thread). */
    void startRecording();
    /** A trigger press or a "Record" change while recording or stacking. Any thread. */
    void handleRecordPress();
    /** Ends the recording; the record helper makes the clip of it. Any thread. */
    void finishRecording();
    /** Starts or ends stacking; on an empty player one silent measure is made first. Any thread. */
    void setStacking (bool on);
    /** The helper has closed a loop: it plays from where the bar has reached. Message thread. */
    void onLoopFinished();

    //==============================================================================
    // Tempo and host sync.

    /** Loop length guess in measures for a length (0: the clip's); sets "syncedLength_Measures",
        "In" 0 and "Out" 1. Any thread. */
    void guessSyncedLength (int length);
    /** The tempo ratio that locks the clip to the shared tempo. Any thread. */
    float getSyncTempo() const noexcept;
    /** Starts and stops loops at their entry and exit points and finishes loop recordings at the
        bar end. Audio thread. */
    void syncToHost (const juce::AudioPlayHead::PositionInfo& position, int numSamples) noexcept;
    /** Resyncs the clip to the shared play head and restarts it in phase. Any thread; on the audio
        thread blockOffset places the restart inside the block. True when the clip was restarted. */
    bool launch (int blockOffset = 0) noexcept;
    /** The loop length from the tempo module or a parameter. Any thread. */
    void setSyncMeasures (float measures);
    /** Where a loop should be now (at blockOffset into the block) to be in phase. Any thread. */
    double computeSyncedPosition (int blockOffset = 0) const noexcept;
    /** Jumps to the synced position. Any thread. */
    bool restartAtSyncedPosition (int blockOffset = 0) noexcept;
    /** Sync drives "Tempo", "Pitch" and "Speed": their automation is switched off. Message thread. */
    void lockSyncedParameters();

    //==============================================================================
    // Parts the views, the state and the tests reach.

    MidiParam& getParameter (int index) const noexcept { return *parameters[(size_t) index]; }
    /** The loop points (fractions of the clip), not host parameters. */
    MidiParam& getLoopIn() noexcept { return *loopIn; }
    MidiParam& getLoopOut() noexcept { return *loopOut; }
    AudioClip& getClip() noexcept { return *clip; }
    /** Drops, dialogs, the browse menu, web answers and downloads that load audio. Message thread. */
    SamplePlayerLoadCommands& getLoadCommands() noexcept { return *loadCommands; }
    BPMShifter& getShifter() noexcept { return shifter; }
    BPMShifterParameters& getShifterParameters() noexcept { return *shifterParameters; }
    ADSR_Parameters& getEnvelopeParameters() noexcept { return *envelopeParameters; }
    EffectsHost& getChain();
    LoopRecordHelper& getLoopRecorder() noexcept { return *loopRecorder; }
    /** The envelope's retrigger setting of the play mode (on in Sample and Drum mode). */
    bool isEnvelopeRetriggered() const noexcept { return retrigger.load(); }

    /** The millisecond clock of presses and holds (the framework's counter unless a test sets its
        own). Set before audio runs. */
    using Clock = juce::uint32 (*)();
    static void setClockForTesting (Clock clock) noexcept;

    //==============================================================================
    /** Hands each change to the adaptor's reactions: at once on the audio thread for changes made
        there, else on the message thread. */
    void parameterChangedNow (int parameterIndex, float newValue, double timeInSamples) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    // The load commands' view of the player.
    void setClipFile (const juce::File& file) override { clip->setFile (file); }

    void onWebResult (const ApiResult& result) override { loadCommands->handleWebResult (result); }
    void onDownloadFinished (const ApiResult& result) override { loadCommands->handleDownloadedFile (result); }

    struct Jump
    {
        double position = 0.0;
        double offset = 0.0;
        float gain = 0.0f;
    };

    enum RecordPhase
    {
        idlePhase = 0,      // no recording; the recording buffer is silent
        recordingPhase = 1, // the audio thread writes
        finishingPhase = 2, // stopped; the helper pass is asked for
        closingPhase = 3,   // the helper builds the clip
        discardingPhase = 4 // the helper silences an abandoned recording
    };

    /** Requests raised for the message thread. */
    enum Request : juce::uint32
    {
        broadcastRequest = 1u << 0,
        focusRequest = 1u << 1,
        stopAllRequest = 1u << 2,
        finishRequest = 1u << 3,
        stackOnEmptyRequest = 1u << 4,
        reserveRequest = 1u << 5,
        levelsRequest = 1u << 6,
        cueChangedRequest = 1u << 7,
        envelopeChangedRequest = 1u << 8
    };

    /** Carries the raised requests to the message thread. */
    class Requests : public MessageThreadRequests::Client
    {
    public:
        explicit Requests (SamplePlayer& owner) : player (owner) {}

    protected:
        void handleRaisedRequests() override;

    private:
        SamplePlayer& player;
    };

    /** Recording capacity kept ready ahead of the write position, in measures. */
    static constexpr int measuresAhead = 2;

    static BusesProperties playerBuses();
    void buildParameters();
    void raise (juce::uint32 bits) noexcept;
    void handleRequests();
    bool onAudioThread() const noexcept;
    static juce::uint32 now() noexcept;

    // The block's steps (audio thread).
    void applyRequestsFromOtherThreads() noexcept;
    bool updatePlayingState() noexcept;
    void sliceStep (int numSamples) noexcept;
    void applyVelocityOfJumps() noexcept;
    void renderClip (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                     AudioClip::AudioReader& reader) noexcept;
    void computeSpeeds (int numSamples) noexcept;
    void writeRecording (const juce::AudioBuffer<float>& input, int numSamples,
                         AudioClip::AudioReader& reader) noexcept;
    void followTempo() noexcept;
    int computeStateCode() noexcept;
    void addJump (double position, double offset, float gain) noexcept;
    /** The block's "Play" and "Launch" values; true when a release should follow the render. */
    bool handleLaunchTriggers (int count, int length, int mode, juce::uint32 blockTime) noexcept;
    void handleLaunchHold (juce::uint32 blockTime) noexcept;
    void handleCueTriggers (int length, int mode) noexcept;
    void jumpTo (double position, int blockOffset) noexcept;
    void startReleaseNow() noexcept;

    // Helpers any thread may use.
    bool clipHoldsSamples() const noexcept;
    int samplesPerMeasure() const noexcept;
    juce::AudioPlayHead::PositionInfo sharedPosition() const noexcept;
    static void setPlain (MidiParam& parameter, float value);
    void setQuietly (MidiParam& parameter, float plainValue);
    bool envelopeSounds() const noexcept;

    // Message-thread steps.
    void takeUpLoadedClip();
    void startHelperPass();
    void takeHelperResult();
    void makeSilentMeasure();
    void updateStackedLevels();

    //==============================================================================
    std::shared_ptr<ProcessorServices> services;
    Requests requests{*this};
    std::atomic<juce::uint32> pendingRequests{0}; // any thread raises; the message thread takes

    BPMShifter shifter;
    std::unique_ptr<BPMShifterParameters> shifterParameters;
    std::unique_ptr<ADSR_Parameters> envelopeParameters;
    std::unique_ptr<AudioClip> clip;
    std::unique_ptr<SamplePlayerLoadCommands> loadCommands; // message thread
    std::unique_ptr<MidiParam> loopIn, loopOut;
    std::array<MidiParam*, numParameters> parameters{}; // owned by the base once registered
    std::unique_ptr<SamplePlayerMidiAdaptor> adaptor;
    RecordingBuffer recordingBuffer;
    std::unique_ptr<LoopRecordHelper> loopRecorder;

    // Wiring: message thread writes; the audio thread reads the link.
    const juce::Array<LinkedDeck*>* deckList = nullptr;
    std::atomic<LinkedDeck*> linkedDeck{nullptr};
    EffectsReferencer* focusedItem = nullptr;
    juce::ValueTree trackData{"trackData"}; // message thread

    // Play state: the audio thread and the commands on other threads write; any thread reads.
    std::atomic<int> playMode{sampleMode};
    std::atomic<bool> started{false}, playToggle{false};
    std::atomic<bool> stacking{false}, stackPending{false}, waitingForBarEnd{false};
    std::atomic<int> recordPhase{idlePhase};
    std::atomic<bool> scrubbing{false}, playAfterLoad{false}, retrigger{true};
    std::atomic<int> stateCode{noClipState};
    std::atomic<int> playerIndex{0};
    std::atomic<int> entranceType{1};
    std::atomic<bool> soloEntranceType{false}; // stored and restored only
    std::atomic<int> tempoEntranceType{0};     // stored and restored only
    std::atomic<float> velocityGain{1.0f};
    std::atomic<float> trackTempo{120.0f};
    std::atomic<float> targetSpeedOut{1.0f};
    std::array<std::atomic<float>, numCues> cues{};
    std::atomic<double> syncedRestartPosition{0.0};
    std::atomic<int> recordStart{0};
    std::atomic<double> writePosition{0.0}; // audio thread writes (setStacking asks it to resync)
    std::atomic<int> recordedLength{0};     // whole measures a recording made room for; audio thread
    std::atomic<int> numJumps{0};           // the block's pending jumps; audio thread writes
    std::atomic<int> lastBlockSize{0};      // audio thread writes; mixInto reads
    std::atomic<bool> stopAllRaised{false}; // a held Launch asks once
    std::atomic<bool> releaseRequested{false}, resetRequested{false}, resyncWriteRequested{false};
    std::atomic<int> reserveWanted{0};
    std::atomic<int> finishKind{0}, finishMeasure{0};
    std::atomic<juce::uint32> cueChangedBits{0};
    std::atomic<int> levelStart{0}, levelLength{0};
    std::atomic<juce::uint32> audioGeneration{0}; // counts clip audio replacements
    juce::uint32 takenGeneration = 0;             // message thread: the last one taken up

    // Audio thread only.
    std::array<Jump, BPMShifter::maximumMarkers> jumps{};
    std::array<ParameterValueObject::TimedValue, 64> triggers{};
    std::vector<float> speeds;
    juce::AudioBuffer<float> liveInputCopy;
    juce::MidiBuffer learnScratch, chainMidi, keptMidi;
    StackWriter stackWriter;
    GainRamp velocityRamp;
    float previousSpeed = 1.0f, targetSpeed = 1.0f;
    juce::uint32 lastTriggerTime = 0;
    bool lastPressEndedStacking = false;
    bool releaseAfterRender = false;
    double sliceStart = -1.0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayer)
};
