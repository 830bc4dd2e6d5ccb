/*
 * Sends a block of audio through a list of effect slots in place and blends the result with the
 * untouched signal. process sets the input MIDI aside and cuts the block into pieces; processPiece
 * copies the dry audio, runs the occupied slots in list order, collects their MIDI and fades
 * towards the target gain. Slot changes are published through slots.update, and lookups, set-up
 * and loading grow the list through addSlotsUntil. prepare sizes the working buffers, so it
 * belongs before the first block. Saving and loading address slots by their position in the list.
 */
#include "effect_chain/EffectsHost.h"

#include "core/SharedConstants.h"
#include "core/StoppableMessageLock.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// Every chain constructed in the process takes the next number for its default name.
std::atomic<int> chainsConstructed{0};

constexpr int midiReserveBytes = 4096;
constexpr double mixRampSeconds = 0.05;

// Programs that use chains make them through their processors; linking this file is enough.
[[maybe_unused]] const bool installedAsProcessorChain = EffectsHost::installAsProcessorChain();
} // namespace

// Returns a value only so that the constant above can be initialised with it, which makes the call
// run during static initialisation.
bool EffectsHost::installAsProcessorChain()
{
    ProcessorChain::setMaker ([] { return std::make_unique<EffectsHost>(); });
    return true;
}

EffectsHost::EffectsHost() : sharedData (ProcessorServices::getShared())
{
    name = "Effect Host " + juce::String (++chainsConstructed);

    mixParam = addParam (std::make_unique<MidiParam> ("FX Mix", juce::NormalisableRange<float> (0.0f, 1.0f)));
    mixParam->setName ("Master FX Mix");
    // The range has to be widened before setPlainValue (100) below, because the parameter is
    // constructed with a range of 0 to 1.
    mixParam->setRange (0.0f, 100.0f);
    mixParam->setUnits ("%");
    mixParam->setDefaultValue (1.0f, true);
    mixParam->setPlainValue (100.0f);

    // The toggle range snaps every write to 0 or 1.
    enableParam = addParam (std::make_unique<MidiParam> ("FX Enable", SharedConstants::buttonRange()));
    enableParam->setDefaultValue (1.0f, true);
    enableParam->setPlainValue (1.0f);

    // Starts fully wet, matching a mix of 100 % and the enabled switch, so a new chain does not
    // begin with a fade.
    mixRamp.setCurrentAndTarget (1.0f);
    // Comes last because the slot is handed a reference to this chain.
    addSlot();
}

void EffectsHost::resetNumberingForTesting() { chainsConstructed = 0; }

EffectsHost::~EffectsHost()
{
    masterReference.clear();

    // Slots are reference counted and can outlive the chain if someone else holds one, so none may
    // keep a pointer to this listener.
    for (auto& slot : slots.read())
        slot->removeChangeListener (this);

    slots.update ([] (SlotList& list) { list.clear(); });
}

//==============================================================================
void EffectsHost::prepare (double sampleRate, int blockSize, int numChannels)
{
    preparedSampleRate = sampleRate;
    preparedBlockSize = blockSize;

    for (auto& slot : slots.read())
        slot->getEffect().prepare (sampleRate, blockSize);

    // The length is in whole samples: at 48000 Hz, 48000 × 0.05 gives 2400.
    mixRamp.setRampLength ((int) std::floor (sampleRate * mixRampSeconds));
    // Jumps to the target, so a fade cut short by the new set-up is not resumed.
    mixRamp.setCurrentAndTarget (mixRamp.getTarget());

    numChannels = juce::jmax (2, numChannels);
    // Reallocates only when the shape changed; preparing again with the same set-up just clears
    // the old samples.
    if (dryBuffer.getNumChannels() != numChannels || dryBuffer.getNumSamples() != blockSize)
        dryBuffer.setSize (numChannels, blockSize);
    dryBuffer.clear();

    // Reserved here because adding events on the audio thread would otherwise have to allocate.
    inputMidi.ensureSize (midiReserveBytes);
    slotMidi.ensureSize (midiReserveBytes);
    mergedMidi.ensureSize (midiReserveBytes);
}

void EffectsHost::applyMidiLearn (const juce::MidiBuffer& midi, juce::MidiBuffer& context)
{
    mixParam->handleMidi (midi, context, {}, -1.0f);
    enableParam->handleMidi (midi, context, {}, -1.0f);

    // Empty slots are included: their proxies see the MIDI as well, since nothing here asks for a
    // processor.
    for (auto& slot : slots.read())
        for (int i = 0; i < PluginReferencer::numProxies; ++i)
            slot->getProxy (i)->handleMidi (midi, context, {}, -1.0f);
}

void EffectsHost::processInFrame (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi,
                                  juce::MidiBuffer& learnOutput)
{
    // Learning must read the MIDI first, because process replaces the buffer's contents with the
    // slots' output.
    applyMidiLearn (midi, learnOutput);
    process (block, midi);
}

void EffectsHost::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    const bool enabled = enableParam->getPlainValue() != 0.0f;

    // A chain just switched off keeps running until its wet gain has reached 0, so it fades out
    // instead of cutting. After that the effects are not called, and audio and MIDI pass through
    // unchanged.
    if (numSamples == 0 || (!enabled && mixRamp.getCurrent() == 0.0f))
        return;

    // A block beyond the prepared size runs in pieces of that size, so nothing grows here (an
    // unprepared chain takes the block whole).
    const auto prepared = preparedBlockSize.load();
    const auto pieceLength =
        prepared > 0 ? juce::jlimit (1, juce::jmax (1, dryBuffer.getNumSamples()), prepared) : numSamples;
    // Read once per block, so all its pieces head for the same gain. Being disabled counts as a
    // mix of 0.
    const auto target = enabled ? mixParam->getNormalisedValue() : 0.0f;

    // The caller's buffer serves as both input and output, so its events move to inputMidi before
    // it is emptied to collect the results.
    inputMidi.clear();
    inputMidi.addEvents (midi, 0, numSamples, 0);
    midi.clear();

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        // The last piece takes what is left: with a piece length of 512, a block of 1200 samples
        // runs as 512, 512 and 176.
        const auto length = juce::jmin (pieceLength, numSamples - start);
        // Refers to the caller's samples instead of copying them, so what the slots write lands
        // directly in the block.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processPiece (piece, start, target);
        // Merged events count from the start of the piece. Adding start turns position 10 of a
        // piece beginning at 512 into 522 of the block.
        midi.addEvents (mergedMidi, 0, length, start);
    }
}

void EffectsHost::processPiece (juce::AudioBuffer<float>& piece, int start, float target)
{
    const auto numSamples = piece.getNumSamples();

    // Within the prepared size and channel count this copies without growing.
    dryBuffer.makeCopyOf (piece, true);
    mergedMidi.clear();

    for (auto& slot : slots.read())
    {
        auto& effect = slot->getEffect();
        // An empty slot leaves the audio as it is and contributes no MIDI.
        if (!effect.hasProcessor())
            continue;

        // Every slot hears the piece's input MIDI, not what the slot before it put out.
        slotMidi.clear();
        // Takes only the events inside this piece and shifts them to count from 0: with start at
        // 512, an event at 522 arrives at 10.
        slotMidi.addEvents (inputMidi, start, numSamples, -start);
        effect.process (piece, slotMidi);
        mergedMidi.addEvents (slotMidi, 0, numSamples, 0);
    }

    mixRamp.mixIntoWet (piece, dryBuffer, numSamples, target);

    // From here on every block moves the wet gain within itself. The next block starts where this
    // one ended, so even the first block after prepare, whose ramp is longer than a block, joins the
    // next one without a step.
    mixRamp.setRampLength (0);
    mixRamp.setCurrentAndTarget (mixRamp.getCurrent());
}

void EffectsHost::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    playHead = newPlayHead;

    for (auto& slot : slots.read())
        slot->getEffect().setPlayHead (newPlayHead);
}

//==============================================================================
PluginReferencer* EffectsHost::addSlot()
{
    // A loader on a thread that is asked to exit gives up here instead of blocking the shutdown.
    const StoppableMessageLock lock;
    if (!lock.lockWasGained())
        return nullptr;

    // The number handed over is one-based: the slot at index 0 is created with 1.
    PluginReferencer::Ptr slot = new PluginReferencer (*this, getNumSlots() + 1);
    // Listening starts before the slot is published, so it is already connected when others can
    // find it.
    slot->addChangeListener (this);
    slots.update ([&slot] (SlotList& list) { list.push_back (slot); });

    sendChangeMessage();
    // The local reference ends here; the one in the published list keeps the returned slot alive.
    return slot.get();
}

bool EffectsHost::addSlotsUntil (int count)
{
    // Does nothing when there are enough slots already. Slots added before an early stop stay in
    // the list.
    while (getNumSlots() < count)
        if (juce::Thread::currentThreadShouldExit() || addSlot() == nullptr)
            return false;

    return true;
}

PluginReferencer* EffectsHost::getSlot (int index)
{
    // An index of 4 needs five slots. Negative indices are refused before anything is added.
    if (index < 0 || !addSlotsUntil (index + 1))
        return nullptr;

    return getExistingSlot (index);
}

PluginReferencer* EffectsHost::getExistingSlot (int index) const
{
    const auto& list = slots.read();
    return juce::isPositiveAndBelow (index, (int) list.size()) ? list[(size_t) index].get() : nullptr;
}

int EffectsHost::getNumSlots() const noexcept { return (int) slots.read().size(); }

void EffectsHost::setUp (const juce::String& chainName, const juce::String& ownerLabel, int numSlots)
{
    setName (chainName);
    // Set before the slots are added, because new slots take this label as their owner name.
    setOwnerName (ownerLabel);
    addSlotsUntil (numSlots);
}

bool EffectsHost::addToFirstEmptySlot (const juce::PluginDescription& description)
{
    // Null means that no slot was free and a new one could not be added.
    return getFirstEmptySlot (description) != nullptr;
}

juce::String EffectsHost::getNameOfEffectShowing (const MidiParam& parameter, int numSlots) const
{
    // A parameter "belongs" to a slot when it drives one of the slot's parameters: they share the
    // value object.
    const auto* value = parameter.getValueObject();

    for (int slotIndex = 0; slotIndex < juce::jmin (numSlots, getNumSlots()); ++slotIndex)
    {
        auto* slot = getExistingSlot (slotIndex);
        auto* effect = getSlotProcessor (slotIndex);
        if (slot == nullptr || effect == nullptr)
            continue;

        // Two parameters without a value object must not count as a match, hence the null test
        // before the comparison. The first slot that matches gives the name.
        for (int i = 0; i < slot->getNumParams(); ++i)
            if (auto* shown = slot->getParamAt (i);
                shown == &parameter || (shown != nullptr && value != nullptr && shown->getValueObject() == value))
                return effect->getName();
    }

    return {};
}

PluginReferencer* EffectsHost::getFirstEmptySlot (const juce::PluginDescription& description)
{
    PluginReferencer* target = nullptr;

    for (auto& slot : slots.read())
    {
        if (slot->isFree())
        {
            target = slot.get();
            break;
        }
    }

    if (target == nullptr)
        target = addSlot();

    if (target != nullptr)
        target->setDescription (description, false);

    return target;
}

void EffectsHost::swapSlots (int indexA, int indexB)
{
    const auto count = getNumSlots();
    if (!juce::isPositiveAndBelow (indexA, count) || !juce::isPositiveAndBelow (indexB, count))
        return;

    // Both positions change in one published list, so a reader sees the old order or the new one,
    // but not the same slot twice.
    slots.update ([indexA, indexB] (SlotList& list) { std::swap (list[(size_t) indexA], list[(size_t) indexB]); });

    getExistingSlot (indexA)->sendChangeMessage();
    getExistingSlot (indexB)->sendChangeMessage();
    sendChangeMessage();
}

juce::AudioPluginInstance* EffectsHost::getSlotProcessor (int index) const
{
    auto* slot = getExistingSlot (index);
    return slot != nullptr ? slot->getEffect().getProcessor() : nullptr;
}

//==============================================================================
void EffectsHost::setName (const juce::String& newName)
{
    name = newName;

    for (auto& slot : slots.read())
        slot->setOwnerName (newName);
}

//==============================================================================
MidiParam* EffectsHost::getParamAt (int id) const
{
    // Needed before the division, which rounds towards zero: id 1999 would give -1 / 50 = 0 and
    // pick the first slot.
    if (id < firstChainParamId)
        return nullptr;

    // Id 2107 leaves 107, which is slot 2 (107 / 50) and parameter 7 (107 % 50).
    auto* slot = getExistingSlot ((id - firstChainParamId) / paramIdsPerSlot);
    return slot != nullptr ? slot->getEffect().getParamAt ((id - firstChainParamId) % paramIdsPerSlot) : nullptr;
}

juce::String EffectsHost::getParamName (int id) const
{
    // getParamAt does not ask whether the slot holds a processor, so that is tested here before a
    // name is given out.
    if (id >= firstChainParamId)
        if (auto* slot = getExistingSlot ((id - firstChainParamId) / paramIdsPerSlot);
            slot != nullptr && slot->hasProcessor())
            if (auto* parameter = getParamAt (id))
                return parameter->getName (10);

    return "hmmm";
}

void EffectsHost::changeListenerCallback (juce::ChangeBroadcaster*) { sendChangeMessage(); }

//==============================================================================
int EffectsHost::storedSlotCount (const juce::ValueTree& tree, const juce::String& slotChildPrefix)
{
    const auto stored = tree.getProperty ("numOfEffects");
    double requested = 1.0;

    // Numbers can arrive as text, as in a tree read back from XML. Text with other characters,
    // such as "1.5", leaves the count at 1.
    if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
        requested = (double) stored;
    else if (stored.isString() && stored.toString().trim().containsOnly ("-0123456789")
             && stored.toString().trim().isNotEmpty())
        requested = (double) stored.toString().getLargeIntValue();

    // NaN or infinity has no meaningful int value, so it is replaced before the cast below.
    if (!std::isfinite (requested))
        requested = 1.0;

    // Counts children without a gap from 0: with 0, 1 and 3 stored, present is 2.
    int present = 0;
    while (present < maxRestoredSlots && tree.getChildWithName (slotChildPrefix + juce::String (present)).isValid())
        ++present;

    // A request for 20 with 3 children gives 12, with 20 children 20; a request for 0 gives 1.
    // Limiting happens in double, so a huge number cannot overflow the int.
    const auto upper = juce::jmax (maxStoredSlots, present);
    return (int) juce::jlimit (1.0, (double) upper, std::floor (requested));
}

void EffectsHost::saveChain (juce::ValueTree parent) const
{
    // The tree is passed by value but shares its data with the caller's. Removing the old child
    // keeps slots of a formerly longer chain from staying in the state.
    if (auto existing = parent.getChildWithName ("effectsChain"); existing.isValid())
        parent.removeChild (existing, nullptr);

    juce::ValueTree chainTree ("effectsChain");
    const auto& list = slots.read();
    chainTree.setProperty ("numOfEffects", (int) list.size(), nullptr);

    for (size_t i = 0; i < list.size(); ++i)
    {
        juce::ValueTree slotTree ("effect" + juce::String ((int) i));
        list[i]->saveState (slotTree);
        chainTree.appendChild (slotTree, nullptr);
    }

    parent.appendChild (chainTree, nullptr);
}

bool EffectsHost::loadChain (juce::ValueTree parent)
{
    // A missing child is created empty, which storedSlotCount then reads as one slot.
    auto chainTree = parent.getOrCreateChildWithName ("effectsChain", nullptr);
    const auto count = storedSlotCount (chainTree, "effect");

    if (!addSlotsUntil (count))
        return false;

    const auto list = slots.read();

    // With a stored count of 2 and four slots present, slots 2 and 3 are emptied here. The loop
    // below still visits them, along with the stored ones.
    for (size_t i = (size_t) count; i < list.size(); ++i)
        list[i]->emptySlot();

    for (auto i = (int) list.size(); --i >= 0;)
        list[(size_t) i]->loadState (chainTree.getOrCreateChildWithName ("effect" + juce::String (i), nullptr));

    return true;
}

void EffectsHost::saveSlotsState (juce::ValueTree tree) const
{
    // A copy, so the count written here and the children written after waiting for the lock
    // describe the same slots.
    const auto list = slots.read();
    tree.setProperty ("numOfEffects", (int) list.size(), nullptr);

    const StoppableMessageLock lock;
    if (!lock.lockWasGained())
        return;

    // Children are reused by name, not replaced as a whole as in saveChain.
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->saveShortState (tree.getOrCreateChildWithName ("plugRef" + juce::String ((int) i), nullptr));
}

bool EffectsHost::loadSlotsState (juce::ValueTree tree)
{
    if (!addSlotsUntil (storedSlotCount (tree, "plugRef")))
        return false;

    const auto list = slots.read();
    // Surplus slots are not emptied first as in loadChain; each loads from its own child, created
    // empty if absent.
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->loadShortState (tree.getOrCreateChildWithName ("plugRef" + juce::String ((int) i), nullptr));

    return true;
}

//==============================================================================
void EffectsHost::saveRowLayout (juce::Array<juce::Component*> rows)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        // A missing row is skipped but keeps its index, so the rows after it are stored under
        // their own positions.
        auto* row = rows.getUnchecked (i);
        if (row == nullptr)
            continue;

        uiState.setProperty ("width" + juce::String (i), row->getWidth(), nullptr);
        if (dynamic_cast<ControlChoice*> (row) != nullptr)
            uiState.setProperty ("controlName" + juce::String (i), row->getName(), nullptr);
    }

    rows.clear();
}

void EffectsHost::restoreRowLayout (juce::Array<juce::Component*> rows)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.getUnchecked (i);
        // Stops here, whereas saving skips a missing row and goes on.
        if (row == nullptr)
            break;

        const auto width = (int) uiState.getProperty ("width" + juce::String (i), row->getWidth());
        row->setBounds (row->getX(), row->getY(), width, row->getHeight());

        const juce::Identifier controlKey ("controlName" + juce::String (i));
        // A row with no stored control name keeps its present choice.
        if (auto* choice = dynamic_cast<ControlChoice*> (row); choice != nullptr && uiState.hasProperty (controlKey))
            choice->selectControl (uiState[controlKey].toString());
    }

    rows.clear();
}
