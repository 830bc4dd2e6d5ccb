/*
 * Runs the decks and blends them into one output under a crossfader. In each block advanceDecks
 * reads the MIDI mappings, empties the deck buffers and moves the platters; processBlock then
 * turns cut presses into timed crossfader values, expands those into one value per sample, and
 * scales and sums the decks. The crossfader's queue of timed values is the link between the two:
 * whatever should be heard in a block must be queued before it is expanded. State is saved in two
 * separate child trees, one for the project and one for the live set-up.
 */
#include "turntable/TurntableManager.h"

#include "effect_chain/EffectsHost.h"
#include "sampler/SamplePlayer.h"

#include <cmath>

namespace
{
constexpr int managerMidiBytes = 4096;
constexpr const char* curveKey = "crossfadeCurve";
constexpr const char* offsetKey = "crossfadeOffset";

std::unique_ptr<MidiParam> makeManagerParam (const juce::String& name, float start, float end, float value)
{
    auto parameter = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
    parameter->setPlainValue (value);
    return parameter;
}
} // namespace

TurntableManager::TurntableManager()
    : services (ProcessorServices::getShared()), focusedTurntable (new EffectsReferencer()),
      focusedItem (new EffectsReferencer())
{
    focusedTurntable->setName ("focused turntable");
    focusedItem->setName ("focused item");

    crossfade = makeManagerParam ("Crossfade", 0.0f, 1.0f, 0.5f);
    crossfade->setDefaultValue (0.5f, true);
    // The queue lets a move take effect at its own sample; setCrossfade and processBlock both
    // depend on it.
    crossfade->getValueObject()->setQueueEnabled (true);
    crossfade->setSaveClass (1);

    crossfadeCurve = makeManagerParam ("CrossfadeCurve", 1.0f, 6.0f, 4.5f);
    // Defaults are given as a fraction of the range, not as plain values: (4.5 - 1) / (6 - 1) =
    // 0.7, and 0.6 / 4 = 0.15 for the offset.
    crossfadeCurve->setDefaultValue ((4.5f - 1.0f) / (6.0f - 1.0f), true);
    crossfadeCurve->setSaveClass (2);

    crossfadeOffset = makeManagerParam ("CrossfadeOffset", 0.0f, 4.0f, 0.6f);
    crossfadeOffset->setDefaultValue (0.6f / 4.0f, true);
    crossfadeOffset->setSaveClass (2);

    juce::Path chevron;
    chevron.startNewSubPath (0.0f, 0.0f);
    chevron.lineTo (5.0f, 7.0f);
    chevron.lineTo (10.0f, 0.0f);

    for (int i = 0; i < numCutInputs; ++i)
    {
        auto& cut = cutInputs[(size_t) i];
        cut = makeManagerParam ("crossPoint" + juce::String (i), 0.0f, 1.0f, 0.0f);
        cut->setMidiValueMode (2);
        auto* object = cut->getValueObject();
        object->setQueueEnabled (true);
        object->iconPaths[0] = chevron;
        object->colour = juce::Colour (0xFFFAFAD2);
    }

    // Space is reserved up front so that ordinary amounts of MIDI need no allocation on the audio
    // thread.
    midiCopy.ensureSize (managerMidiBytes);
    deckMidi.ensureSize (managerMidiBytes);
    collector.ensureSize (managerMidiBytes);
    learnOutput.ensureSize (managerMidiBytes);
}

TurntableManager::~TurntableManager()
{
    // Every deck stops its background work before the first one is deleted. The linked list holds
    // plain pointers to the same decks, so it is emptied before the owning array.
    for (auto* deck : decks)
        deck->stopBackgroundWork();
    linkedDecks.clear();
    decks.clear();
}

//==============================================================================
Turntable& TurntableManager::addTurntable()
{
    auto* deck = new Turntable (this);
    decks.add (deck);
    // Both lists grow together, so a deck has the same index in each.
    linkedDecks.add (deck);

    if (auto* chain = deck->getEffectsHost())
        chain->setName ("Turntable " + juce::String (decks.size()));

    deck->setFocusedItemReference (focusedItem.get());
    // This always picks the first deck, so adding a second one moves the focused item back to deck
    // one; the focused turntable is left as it is.
    focusedItem->setHost (decks.getFirst()->getEffectsHost());
    return *deck;
}

void TurntableManager::addPlayers (const juce::Array<SamplePlayer*>& newPlayers) { players.addArray (newPlayers); }

void TurntableManager::setPlayHead (juce::AudioPlayHead* playHead)
{
    for (auto* deck : decks)
        deck->setPlayHead (playHead);
}

void TurntableManager::prepare (double sampleRate, int blockSize)
{
    for (auto* deck : decks)
        deck->prepareToPlay (sampleRate, blockSize);
}

void TurntableManager::focusChain (EffectsHost* chain)
{
    focusedTurntable->setHost (chain);
    focusedItem->setHost (chain);
}

//==============================================================================
void TurntableManager::advanceDecks (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    learnOutput.clear();
    crossfade->handleMidi (midi, learnOutput, {}, crossfade->getValue());
    for (auto& cut : cutInputs)
        cut->handleMidi (midi, learnOutput, {}, cut->getValue());

    const auto numSamples = buffer.getNumSamples();
    for (auto* deck : decks)
    {
        // The buffer is emptied here, before the players mix into it; clearing it any later would
        // wipe their sound.
        deck->clearDeckBuffer();
        deck->advance (numSamples);
    }
}

void TurntableManager::setCrossfade (float position, double time)
{
    // The notifying write queues the position at its sample too (the crossfader takes timed values).
    crossfade->setValueNotifying (position, true, time);
}

// Empties the crossfader's queue and puts back only the entries outside the span, both ends
// included. With a span of 100 to 300, entries at 50 and 301 survive while those at 100, 200 and
// 300 are lost.
void TurntableManager::dropCrossfadeValuesBetween (double start, double end)
{
    auto* object = crossfade->getValueObject();
    const auto count = object->takeTimedValues (crossfadeEntries.data(), maxTimedValues);
    for (int k = 0; k < count; ++k)
        if (const auto& entry = crossfadeEntries[(size_t) k]; entry.time < start || entry.time > end)
            object->addTimedValue (entry.value, entry.time);
}

// Each pass handles a press together with the release right after it, or a release whose press
// came earlier. With the fader at 0.3, pressing the third input at sample 100 and releasing it at
// 300 queues 1.0 at 100 and 0.3 at 300.
void TurntableManager::applyCutInputs()
{
    const auto blockSize = (double) services->getBlockSize();

    for (int i = 0; i < numCutInputs; ++i)
    {
        const auto count = cutInputs[(size_t) i]->getValueObject()->takeTimedValues (cutEntries.data(), maxTimedValues);
        const auto position = cutPositions[(size_t) i];

        for (int first = 0; first < count;)
        {
            const auto& entry = cutEntries[(size_t) first];
            auto end = blockSize;
            bool released = false;
            bool release = entry.value == 0.0f;

            if (release)
            {
                end = entry.time;
            }
            else
            {
                const auto start = entry.time;
                // Negative means nothing is saved, as real positions lie in 0 to 1. Only the first
                // press saves, so a second cut does not record the first cut's position as the
                // place to return to.
                if (savedCrossfade < 0.0)
                    savedCrossfade = crossfade->getNormalisedValue();

                // Without a release in the queue the cut lasts to the end of the block, and the
                // return waits for a later block.
                if (first + 1 < count && cutEntries[(size_t) first + 1].value == 0.0f)
                {
                    end = cutEntries[(size_t) first + 1].time;
                    released = true;
                }

                // Other fader moves during the cut would override it, so they go first. Queuing
                // the cut before this call would lose it too, because the span includes its start.
                dropCrossfadeValuesBetween (start, end);
                setCrossfade (position, start);
                release = released;
            }

            if (release)
            {
                // With several cuts held, letting go of one returns to the lowest-numbered one held.
                auto restore = -1.0;
                for (int held = 0; held < numCutInputs && restore < 0.0; ++held)
                    if (held != i && cutInputs[(size_t) held]->getPlainValue() != 0.0f)
                        restore = cutPositions[(size_t) held];

                // No other cut is held, so the fader returns to the saved position and the save is
                // marked empty. If nothing was saved, restore stays negative and no value is
                // written.
                if (restore < 0.0)
                {
                    restore = savedCrossfade;
                    savedCrossfade = -1.0;
                }

                if (restore >= 0.0)
                    setCrossfade ((float) restore, end);
            }

            // Steps past the entry and also past a zero directly after it, which is the release
            // already handled with its press.
            ++first;
            if (first < count && cutEntries[(size_t) first].value == 0.0f)
                ++first;
        }
    }
}

void TurntableManager::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    // An empty block leaves the queues and the start flag untouched for the next real one.
    if (numSamples <= 0)
        return;

    // The per-sample values come from the queue: the first block starts them at the present value
    // (a later target queued at the same sample wins, and it is the present value).
    if (!started)
    {
        crossfade->getValueObject()->addTimedValue (crossfade->getPlainValue(), 0.0);
        started = true;
    }

    // Must run before fillBlockValues, or this block's cuts would miss the values computed from
    // the queue.
    applyCutInputs();

    const auto* xf = crossfade->getValueObject()->fillBlockValues (numSamples, (int) services->getSampleRate());
    lastCrossfade = xf;
    const auto offset = crossfadeOffset->getPlainValue();
    const auto curve = crossfadeCurve->getPlainValue();

    collector.clear();
    for (auto* deck : decks)
    {
        deckMidi.clear();
        // Each deck gets its own copy of the incoming MIDI, so what one deck does to its buffer
        // does not reach the next.
        deckMidi.addEvents (midi, 0, -1, 0);
        deck->processBlock (buffer, deckMidi);
        collector.addEvents (deckMidi, 0, numSamples, 0);

        // The gains are computed first because applyMixGains multiplies by the stored result;
        // metering comes last and so sees the level after volume and crossfader.
        deck->computeMixGains (xf, numSamples, offset, curve);
        deck->applyMixGains (numSamples);
        deck->getAudioNode().meterOutput (*deck->getMixBuffer());
    }

    // The decks were handed this buffer above, so it is cleared only once all of them have run,
    // and then receives their sum.
    buffer.clear();
    for (auto* deck : decks)
    {
        const auto& deckBuffer = *deck->getMixBuffer();
        const auto length = juce::jmin (numSamples, deckBuffer.getNumSamples());
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            buffer.addFrom (c, 0, deckBuffer, c, 0, length);
    }

    midi.clear();
    midi.addEvents (collector, 0, numSamples, 0);
}

//==============================================================================
void TurntableManager::saveState (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName ("turntableManager", nullptr);
    // The crossfader's shape travels with the host's project too, not only with this computer's
    // per-instance settings.
    child.setProperty (curveKey, crossfadeCurve->getPlainValue(), nullptr);
    child.setProperty (offsetKey, crossfadeOffset->getPlainValue(), nullptr);
    for (auto* deck : decks)
        deck->saveExtraState (child);
}

void TurntableManager::loadState (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName ("turntableManager", nullptr);
    auto readPlain = [&child] (const char* key, MidiParam& parameter)
    {
        // A project without this property keeps the present value. A non-finite number is ignored
        // too, and others are clamped, so a stored curve of 9 becomes 6.
        if (!child.hasProperty (key))
            return;
        const auto value = (float) (double) child[key];
        if (std::isfinite (value))
            parameter.setPlainValue (juce::jlimit (parameter.getRangeStart(), parameter.getRangeEnd(), value));
    };
    readPlain (curveKey, *crossfadeCurve);
    readPlain (offsetKey, *crossfadeOffset);

    for (auto* deck : decks)
        deck->loadExtraState (child);
}

void TurntableManager::saveLiveState (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName ("ttManager", nullptr);
    crossfadeCurve->writeSmallState (child);
    crossfadeOffset->writeSmallState (child);
    crossfade->writeSmallState (child);
    for (auto* deck : decks)
        deck->saveLiveState (child);
}

void TurntableManager::loadLiveState (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName ("ttManager", nullptr);
    crossfade->readSmallState (child);
    for (auto& cut : cutInputs)
        cut->readMidiMap (child);
    for (auto* deck : decks)
        deck->loadLiveState (child);
    crossfadeCurve->readSmallState (child);
    crossfadeOffset->readSmallState (child);

    // The position read above does not last: a stored 0.2 is replaced by 0.5, queued at time 0. At
    // exactly 0.5 nothing is sent.
    if (crossfade->getPlainValue() != 0.5f)
        crossfade->setValueNotifying (0.5f, true, 0.0);
}
