#pragma once

#include "effect_chain/EffectsReferencer.h"
#include "parameters/MidiParam.h"
#include "plugin_base/ProcessorServices.h"
#include "turntable/Turntable.h"

#include <array>
#include <memory>
#include <vector>

class SamplePlayer;

/** The main processor's owner of the decks and the crossfader.

    It creates the decks, advances their speeds once per block (before the sample players run),
    runs each deck's own processing, applies the crossfader law and the deck volumes, sums the decks
    into the output, and saves and restores them. It holds the crossfader parameters, three
    momentary cut inputs ("crossPoint0".."crossPoint2") that throw the crossfader to 0, 0.5 or 1 at
    the exact sample of the press and back at the release, the list of the sample players, and the
    two referencers the rack views follow ("focused turntable" and "focused item").

    The main processor's entry points, per block on the audio thread: the first deck's
    `Turntable::processInputs`, then `advanceDecks`, then the players render and mix into the decks'
    buffers, then `processBlock`.

    Threads: construction, decks, players, state, `prepare` and `setPlayHead` on the message thread;
    `advanceDecks` and `processBlock` on the audio thread, without allocation once prepared. The
    crossfader's and the cut inputs' timed values are exchanged under their value objects' locks.
*/
class TurntableManager
{
public:
    TurntableManager();
    ~TurntableManager();

    //==============================================================================
    // Set-up (message thread).

    /** Creates a deck, names its chain "Turntable " + the new number of decks, hands it the focused
        item referencer and points that at the first deck's chain. */
    Turntable& addTurntable();
    void addPlayers (const juce::Array<SamplePlayer*>& newPlayers);
    juce::Array<SamplePlayer*> getPlayers() const { return players; }

    int getNumDecks() const noexcept { return decks.size(); }
    Turntable* getDeck (int index) const noexcept { return decks[index]; }
    int indexOf (const Turntable* deck) const noexcept { return decks.indexOf (deck); }
    /** The decks as the sample players see them (the list their "linkedTT" counts in). */
    const juce::Array<LinkedDeck*>& getLinkedDecks() const noexcept { return linkedDecks; }

    void setPlayHead (juce::AudioPlayHead* playHead);
    void prepare (double sampleRate, int blockSize);

    /** Points both referencers at the chain (a deck's focus). */
    void focusChain (EffectsHost* chain);
    EffectsReferencer& getFocusedTurntable() noexcept { return *focusedTurntable; }
    EffectsReferencer& getFocusedItem() noexcept { return *focusedItem; }

    //==============================================================================
    // Audio thread.

    /** The crossfader's and cut inputs' MIDI mappings read the block's MIDI (which stays for the
        decks and players); then every deck's buffer is cleared and its speed pass runs. */
    void advanceDecks (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Cut inputs, then every deck's processing and mix gains; the output becomes the sum of the
        decks, the MIDI the decks' chains' output. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    //==============================================================================
    // Parameters.
    MidiParam& getCrossfade() noexcept { return *crossfade; }
    MidiParam& getCrossfadeCurve() noexcept { return *crossfadeCurve; }
    MidiParam& getCrossfadeOffset() noexcept { return *crossfadeOffset; }
    MidiParam& getCutInput (int index) noexcept { return *cutInputs[(size_t) index]; }

    /** Per-sample crossfader values of the last processed block. Audio thread. */
    const float* getLastCrossfadeValues() const noexcept { return lastCrossfade; }

    static constexpr int numCutInputs = 3;
    static constexpr std::array<float, numCutInputs> cutPositions{0.0f, 0.5f, 1.0f};

    //==============================================================================
    // State (message thread).

    /** "turntableManager": each deck's extra state. */
    void saveState (juce::ValueTree parent);
    void loadState (juce::ValueTree parent);
    /** "ttManager": crossfader curve, offset and position, the decks' live states; loading always
        leaves the crossfader in the middle. */
    void saveLiveState (juce::ValueTree parent);
    void loadLiveState (juce::ValueTree parent);

private:
    using TimedValue = ParameterValueObject::TimedValue;
    static constexpr int maxTimedValues = 64;

    void applyCutInputs();
    void dropCrossfadeValuesBetween (double start, double end);
    void setCrossfade (float position, double time);

    std::shared_ptr<ProcessorServices> services;
    juce::OwnedArray<Turntable> decks;                    // message thread changes; audio thread walks
    juce::Array<LinkedDeck*> linkedDecks;                 // message thread; the same decks
    juce::Array<SamplePlayer*> players;                   // message thread
    EffectsReferencer::Ptr focusedTurntable, focusedItem; // message thread

    std::unique_ptr<MidiParam> crossfade, crossfadeCurve, crossfadeOffset;
    std::array<std::unique_ptr<MidiParam>, numCutInputs> cutInputs;

    // Audio thread only.
    double savedCrossfade = -1.0;
    bool started = false;
    std::array<TimedValue, maxTimedValues> cutEntries{}, crossfadeEntries{};
    juce::MidiBuffer midiCopy, deckMidi, collector, learnOutput;
    const float* lastCrossfade = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurntableManager)
};
