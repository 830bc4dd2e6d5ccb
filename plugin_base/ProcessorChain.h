#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class EffectsHost;
class MidiParam;

/** What a processor's frame needs of its effect chain, so that the plug-in base does not depend on the
    chain subsystem: set-up, the per-block run, the play head, the stored form and the few questions
    the base answers for the host. The chain subsystem's `EffectsHost` implements it and installs the
    maker (`setMaker`) that `InternalPlugin` uses to make chains.

    Threads: as EffectsHost's own operations (set-up and state on the message, host or load-save
    thread; `processInFrame` on the audio thread).
*/
class ProcessorChain
{
public:
    virtual ~ProcessorChain() = default;

    /** Prepares every held processor for the set-up. The owner's prepare, never during a block. */
    virtual void prepare (double sampleRate, int blockSize, int numChannels) = 0;

    /** MIDI learn of the chain's parameters, then the chain on the block in place; the MIDI buffer
        becomes what the slots put out and learnOutput receives what learning puts out. Audio thread:
        no allocation, no waiting. */
    virtual void processInFrame (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi,
                                 juce::MidiBuffer& learnOutput) = 0;

    /** Hands the play head to every held processor. Any thread; never waits. */
    virtual void setPlayHead (juce::AudioPlayHead* playHead) = 0;

    /** The chain's child ("effectsChain") of the processor's state tree, written and read. Loading
        returns false when the calling thread was asked to stop. */
    virtual void saveChain (juce::ValueTree parent) const = 0;
    virtual bool loadChain (juce::ValueTree parent) = 0;

    /** Names the chain, labels it and adds slots until it has at least numSlots. Message thread. */
    virtual void setUp (const juce::String& name, const juce::String& ownerLabel, int numSlots) = 0;

    /** Loads the description into the first empty slot, adding one when all are occupied; false when
        no slot could be had. Message thread. */
    virtual bool addToFirstEmptySlot (const juce::PluginDescription& description) = 0;

    /** The name of the effect in one of the first numSlots slots whose parameters include this one
        (or share its value), or empty. Message thread. */
    virtual juce::String getNameOfEffectShowing (const MidiParam& parameter, int numSlots) const = 0;

    /** The chain's change messages (slots added, filled, swapped). */
    virtual juce::ChangeBroadcaster& getChangeBroadcaster() noexcept = 0;

    /** The chain as the chain subsystem's own class, for the processors above it. */
    virtual EffectsHost& getEffectsHost() noexcept = 0;

    //==============================================================================
    /** A new chain with one empty slot, or null while no chain subsystem has installed its maker.
        Message thread. */
    static std::unique_ptr<ProcessorChain> make();

    /** Installs the maker; the chain subsystem does it once (EffectsHost::installAsProcessorChain). */
    static void setMaker (std::function<std::unique_ptr<ProcessorChain>()> maker);
};
