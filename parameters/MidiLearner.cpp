/*
 * Lets a parameter learn MIDI sources, turns matching messages into normalised values and stores
 * the mappings in a ValueTree. Learning is a hand-over through learnState: startLearning arms it,
 * the audio thread claims the slot, fills it and marks it learnt, and takeLearntMessage makes the
 * mapping on the message thread and returns the state to idle. The audio side reads the published
 * mapping list without taking mapLock; edits hold that lock and go through editMappings, which
 * rebuilds the look-up data with the list. Work the audio thread may not do itself is raised as
 * request bits and handled later.
 */
#include "parameters/MidiLearner.h"

#include "core/AudioThreadMark.h"
#include "core/DisplayMessage.h"
#include "core/StoredValue.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
const juce::Identifier midiMapId ("midiMap");
const juce::Identifier mapEntryId ("mapEntry");

constexpr float fineStep = 0.007874016f; // 1/127

// A parameter learns a handful of sources. A stored map with thousands of entries is damaged or
// hostile, and each entry read is checked against those already taken: only this many are read.
constexpr int maxEntriesRead = 256;

/** The message a stored entry stands for. Stored numbers are clamped before they become bytes. */
juce::MidiMessage rebuildMessage (const juce::ValueTree& entry, float value)
{
    using StoredValue::toIntClamped;
    const auto type = StoredValue::toText (entry["type"], {});
    // Stored channels count from 1, status bytes from 0: channel 10 with type "Control" gives
    // status 0xB9, and an out-of-range 20 is taken as 16, nibble 15.
    const auto nibble = juce::jlimit (1, 16, toIntClamped (entry["channel"])) - 1;
    const auto number = toIntClamped (entry["number"]) & 0x7F;
    // Limited before rounding, so the result fits a data byte: 0.25 gives 31.75 and becomes 32,
    // while 3.0 becomes 127.
    const auto velocity = juce::roundToInt (juce::jlimit (0.0f, 127.0f, value * 127.0f));

    if (type == "NoteOn")
        return juce::MidiMessage (0x90 + nibble, number, velocity);
    // A controller takes its last byte from its own property, not from the normalised value as a
    // note does.
    if (type == "Control")
        return juce::MidiMessage (0xB0 + nibble, number, toIntClamped (entry["controllerValue"]) & 0x7F);
    if (type == "Program")
        return juce::MidiMessage (0xC0 + nibble, number);
    if (type == "PitchWheel")
        return juce::MidiMessage (0xE0 + nibble, number, velocity);

    // An unknown type yields the message of a default mapping, so the entry still becomes a
    // mapping instead of stopping the read.
    return MidiMapping().message;
}

/** A stored entry as a mapping. */
MidiMapping readEntry (const juce::ValueTree& entry)
{
    MidiMapping mapping;
    mapping.device = StoredValue::toText (entry["device"], {});
    mapping.deviceMode = StoredValue::toIntClamped (entry["deviceMode"]);

    // Older maps kept the value under "value".
    const auto& stored = entry.hasProperty ("midiValueNormalized") ? entry["midiValueNormalized"] : entry["value"];
    mapping.value = StoredValue::toFiniteFloat (stored, 0.0f);
    // The value must be read first, as a note's velocity is rebuilt from it.
    mapping.message = rebuildMessage (entry, mapping.value);
    mapping.fine = StoredValue::toBool (entry.getProperty ("fine", false), false);
    return mapping;
}
} // namespace

MidiLearner::MidiLearner() { MessageThreadRequests::add (*this); }

MidiLearner::~MidiLearner()
{
    // Deregistered before anything else goes, so no request is delivered to a learner being
    // destroyed. Clearing the master reference then turns the weak reference held by an open learn
    // menu into null.
    stopRequests();
    masterReference.clear();
}

void MidiLearner::stopRequests() { MessageThreadRequests::remove (*this); }

void MidiLearner::valueReceived (float, double) {}

int MidiLearner::getMidiValue() { return 0; }

//==============================================================================
bool MidiLearner::handleMidi (const juce::MidiBuffer& input, juce::MidiBuffer&, const juce::String& device,
                              float currentValue)
{
    if (!startBlock (currentValue))
        return false;

    const auto& list = mappings.read();
    for (const auto metadata : input)
        if (MidiMapping::isLearnable (metadata.data, metadata.numBytes))
            handleEvent (list, metadata.data, blockKey (metadata.data), metadata.samplePosition, device);

    return false;
}

bool MidiLearner::handleMidi (const MidiLearnBlock& block, const juce::String& device, float currentValue)
{
    if (block.isEmpty() || !startBlock (currentValue))
        return false;

    const auto& list = mappings.read();
    // One table look-up dismisses events that cannot match. An armed learner must still see each
    // event, since the source it is waiting for is usually not in the table yet.
    for (const auto& event : block)
        if (list.mayMatch[event.key] || learnState.load (std::memory_order_relaxed) == armedState)
            handleEvent (list, event.data, event.key, event.position, device);

    return false;
}

bool MidiLearner::startBlock (float currentValue) noexcept
{
    if (midiIgnored.load())
        return false;

    // Refreshed from the caller before the events are handled, because fine mappings move relative
    // to this value.
    lastValue.store (currentValue);
    return learnState.load() == armedState || !mappings.read().items.empty();
}

void MidiLearner::handleEvent (const MappingList& list, const juce::uint8* data, int key, int samplePosition,
                               const juce::String& device)
{
    const auto position = (double) samplePosition;

    int expected = armedState;
    // The relaxed load is a cheap first check; the exchange decides. It succeeds only from the
    // armed state, so a disarm that came first wins, and from then on the message thread waits
    // while the state is writing.
    if (learnState.load (std::memory_order_relaxed) == armedState
        && learnState.compare_exchange_strong (expected, writing))
    {
        // The mapping itself is made on the message thread; later events of this block are
        // applied as if the learner had not been armed.
        learntMessage = juce::MidiMessage (data[0], data[1], data[2], position);
        learntDevice = device;
        // Stored only after message and device are complete: whoever sees this state may read
        // both.
        learnState.store (learnt);
        raiseRequests (learntRequest);
        lastEventTime.store (position);
        return;
    }

    // The table can only rule a message out. Different messages may share a key, so findMatch
    // still has to compare.
    if (list.mayMatch[(size_t) key])
        applyMessage (list, data, 3, device, position);
}

void MidiLearner::applyMessage (const MappingList& list, const juce::uint8* data, int numBytes,
                                const juce::String& device, double position)
{
    // Ordinary mappings come first. Fine ones are searched only when none of those matched, so a
    // source mapped both ways acts as an ordinary one.
    if (findMatch (list, data, numBytes, device, false, false))
    {
        const auto v = normalisedValueOf (data, numBytes);
        lastValue.store (v);
        valueReceived (v, position);
        lastEventTime.store (position);
    }
    else if (list.anyFine && findMatch (list, data, numBytes, device, false, true))
    {
        // A fine mapping keeps the coarse step of the reference value and moves within it.
        const auto reference = lastValue.load();
        const auto v = normalisedValueOf (data, numBytes);
        // Example: a reference of 0.5 lies in step 63, which begins at about 0.49606. A controller
        // at 127 gives v = 1 and adds 1/127, so the result is about 0.50394; at 0 it is the start
        // of the step. lastValue stays as it was, so further fine events of the block start from
        // the same reference.
        valueReceived (reference - std::fmod (reference, fineStep) + v / 127.0f, position);
        lastEventTime.store (position);
    }
}

bool MidiLearner::findMatch (const juce::MidiMessage& message, const juce::String& device, bool compareAllBytes,
                             bool includeFine)
{
    return findMatch (mappings.read(), message.getRawData(), message.getRawDataSize(), device, compareAllBytes,
                      includeFine);
}

bool MidiLearner::findMatch (const MappingList& list, const juce::uint8* data, int numBytes, const juce::String& device,
                             bool compareAllBytes, bool includeFine) const noexcept
{
    // The first match ends the search, and only that mapping records the new value.
    for (const auto& mapping : list.items)
    {
        if (mapping.fine && !includeFine)
            continue;
        // An empty device name from the caller accepts mappings of any device; a given name must
        // equal the mapping's own.
        if (device.isNotEmpty() && device != mapping.device)
            continue;

        if (mapping.matches (data, numBytes, compareAllBytes))
        {
            // Kept per mapping, even in a const search, so that isHeld can tell which source is at
            // its top.
            mapping.lastValue.store (normalisedValueOf (data, numBytes));
            return true;
        }
    }

    return false;
}

bool MidiLearner::isHeld() const noexcept
{
    for (const auto& mapping : mappings.read().items)
        if (mapping.lastValue.load() == 1.0f)
            return true;

    return false;
}

float MidiLearner::normalisedValueOf (const juce::MidiMessage& message) noexcept
{
    return normalisedValueOf (message.getRawData(), message.getRawDataSize());
}

float MidiLearner::normalisedValueOf (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 2)
        return 0.0f;

    const auto second = (float) data[1];
    const auto third = numBytes > 2 ? (float) data[2] : 0.0f;

    // The mask drops the channel, so 0xB3 is treated as 0xB0. A note off with status 0x80 reaches
    // the default and gives 0, whatever its release velocity.
    switch (data[0] & 0xF0)
    {
        case 0xB0:
            return third / 127.0f;
        case 0x90:
            return third * (1.0f / 127.0f); // velocity 0 is a note off: 0
        case 0xC0:
            return second;
        case 0xE0:
            return (third * 128.0f + second) / 16129.0f;
        default:
            return 0.0f;
    }
}

// Gives an index from 0 to 255 into mayMatch. Controller 7 on channel 1 gives 11 * 37 + 0 + 7 =
// 414, masked to 158. Keys are not unique: controller 18 on channel 1 and controller 7 on channel
// 2 both give 169. Such a clash costs only an extra comparison. Table and events must use this
// same function, or mapped messages would be filtered out.
int MidiLearner::blockKey (const juce::uint8* data) noexcept
{
    const auto channel = data[0] & 0x0F;
    const auto kind = MidiMapping::isNoteStatus (data[0]) ? 0 : (data[0] >> 4);
    return (kind * 37 + channel * 11 + data[1]) & 0xFF;
}

template <typename Edit>
void MidiLearner::editMappings (Edit&& edit)
{
    // Callers hold mapLock. The list, anyFine and mayMatch change in one update; a list edited
    // without rebuilding the table would hold mappings whose messages never get past the filter.
    mappings.update (
        [&] (MappingList& list)
        {
            edit (list.items);
            list.anyFine = false;
            list.mayMatch.fill (false);
            for (const auto& m : list.items)
            {
                list.anyFine = list.anyFine || m.fine;
                // Shorter messages have no second byte to build a key from.
                if (m.message.getRawDataSize() >= 2)
                    list.mayMatch[(size_t) blockKey (m.message.getRawData())] = true;
            }
        });
}

//==============================================================================
void MidiLearner::startLearning()
{
    // A message already learnt but not yet collected becomes a mapping first; arming straight away
    // would overwrite its state and lose it.
    takeLearntMessage();
    learnState.store (armedState);
    showDisplayMessage (" Waiting for Midi ");
    sendChangeMessage();
}

void MidiLearner::disarm() noexcept
{
    int expected = armedState;
    // Acts only on the armed state. If the audio thread has already claimed or filled the slot,
    // the state stays and the hand-over can finish.
    learnState.compare_exchange_strong (expected, idle);
}

void MidiLearner::takeLearntMessage()
{
    // The audio thread is between claiming the slot and filling it for a few instructions at most.
    while (learnState.load() == writing)
        std::this_thread::yield();

    // Also the normal way out when startLearning has collected the message before its raised
    // request is handled.
    if (learnState.load() != learnt)
        return;

    // Copied out, and the device string released, before the state turns idle: once the learner is
    // armed again, the audio thread may write to the slot.
    const MidiMapping mapping (learntMessage, learntDevice);
    learntDevice = {};
    learnState.store (idle);

    addMapping (mapping);
    showDisplayMessage ("Mapped " + mapping.device + mapping.message.getDescription());
}

void MidiLearner::dropLearntMessage()
{
    // The audio thread is between claiming the slot and filling it for a few instructions at most.
    while (learnState.load() == writing)
        std::this_thread::yield();

    int expected = learnt;
    if (learnState.compare_exchange_strong (expected, idle))
        learntDevice = {};
}

void MidiLearner::clearMappings()
{
    // Disarmed first, so that the audio thread learns nothing more; a message it learnt before
    // the clear and has not yet handed over is cleared with the rest.
    disarm();
    dropLearntMessage();

    // List and tree are emptied under one lock, so other holders of it do not find one cleared and
    // the other still full.
    const juce::ScopedLock sl (mapLock);
    editMappings ([] (std::vector<MidiMapping>& list) { list.clear(); });
    getMidiMapNode().removeAllChildren (nullptr);
}

void MidiLearner::addMapping (const MidiMapping& mapping)
{
    {
        const juce::ScopedLock sl (mapLock);
        // Appended without a duplicate check, unlike in readMidiMap. List, device names and tree
        // are brought up to date under the same lock.
        editMappings ([&] (std::vector<MidiMapping>& list) { list.push_back (mapping); });
        deviceNames.addIfNotAlreadyThere (mapping.device);
        writeMapEntry (mapping);
    }

    // Matters when a mapping is added by another route while the learner is still armed; after
    // takeLearntMessage the state is already idle and this changes nothing.
    disarm();
    sendChangeMessage();
}

juce::StringArray MidiLearner::getDeviceNames() const
{
    const juce::ScopedLock sl (mapLock);
    return deviceNames;
}

juce::ValueTree MidiLearner::getMapTree() const
{
    const juce::ScopedLock sl (mapLock);
    // The lock covers only the copying of the handle. A juce::ValueTree is a shared reference, so
    // the caller sees later changes to the same nodes.
    return mapTree;
}

juce::ValueTree MidiLearner::getMidiMapNode()
{
    // Both levels are created when absent, so callers get a node they can use. The null undo
    // manager keeps these changes out of any undo history.
    return mapTree.getOrCreateChildWithName (identifier, nullptr).getOrCreateChildWithName (midiMapId, nullptr);
}

void MidiLearner::writeMapEntry (const MidiMapping& mapping)
{
    const auto& message = mapping.message;
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    juce::ValueTree entry (mapEntryId);
    // These property names must stay in step with readEntry and rebuildMessage, which turn the
    // entry back into a mapping.
    entry.setProperty ("device", mapping.device, nullptr);
    entry.setProperty ("type", mapping.getTypeName(), nullptr);
    entry.setProperty ("channel", message.getChannel(), nullptr);
    entry.setProperty ("number", size > 1 ? (int) data[1] : 0, nullptr);
    entry.setProperty ("midiValueNormalized", (double) mapping.value, nullptr);
    entry.setProperty ("deviceMode", mapping.deviceMode, nullptr);
    entry.setProperty ("fine", mapping.fine, nullptr);

    if (message.isController())
    {
        // setFine finds a controller's entry by this property, although "number" holds the same
        // byte.
        entry.setProperty ("controllerNumber", message.getControllerNumber(), nullptr);
        entry.setProperty ("controllerValue", message.getControllerValue(), nullptr);
    }

    // The tree lists the newest mapping first.
    getMidiMapNode().addChild (entry, 0, nullptr);
}

void MidiLearner::readMidiMap (juce::ValueTree tree)
{
    // The identifier names the child node, and a ValueTree needs a valid name for that.
    if (!juce::Identifier::isValidIdentifier (identifier.toString()))
        return;

    // The entries are read from the caller's tree before the learner shares it, so nothing the
    // message thread adds meanwhile can be half-read; the result is taken over under the lock.
    const auto node = tree.getOrCreateChildWithName (identifier, nullptr).getOrCreateChildWithName (midiMapId, nullptr);
    std::vector<MidiMapping> stored;
    stored.reserve ((size_t) std::min (node.getNumChildren(), maxEntriesRead));
    for (const auto& entry : node)
    {
        if ((int) stored.size() >= maxEntriesRead)
            break;

        stored.push_back (readEntry (entry));
    }

    const juce::ScopedLock sl (mapLock);
    mapTree = tree;

    editMappings (
        [&] (std::vector<MidiMapping>& list)
        {
            for (const auto& mapping : stored)
            {
                // Checked against mappings already present as well as entries taken earlier in
                // this loop. A mapping without a device name covers the same message from any
                // device, so a later entry that names one is skipped.
                const auto isDuplicate = std::any_of (list.begin(), list.end(),
                                                      [&] (const MidiMapping& m) {
                                                          return m.matches (mapping.message, false)
                                                                 && (m.device.isEmpty() || m.device == mapping.device);
                                                      });
                if (isDuplicate)
                    continue;

                // Only the list and the device names grow here; the entry itself is already in the
                // tree just taken over.
                list.push_back (mapping);
                deviceNames.addIfNotAlreadyThere (mapping.device);
            }
        });
}

void MidiLearner::setFine (const juce::MidiMessage& message, bool shouldBeFine)
{
    const auto* data = message.getRawData();
    const bool isController = message.isController();
    const bool isNote = message.getRawDataSize() >= 3 && (data[0] & 0xF0) == 0x90;
    if (!isController && !isNote)
        return;

    const int number = data[1];
    int changed = 0;

    const juce::ScopedLock sl (mapLock);
    editMappings (
        [&] (std::vector<MidiMapping>& list)
        {
            for (auto& mapping : list)
            {
                const auto* mine = mapping.message.getRawData();
                // Number and kind decide, not channel or device, so controller 7 changes the
                // mappings for controller 7 on all channels.
                const bool same = isController ? (mapping.message.isController() && mine[1] == number)
                                               : (MidiMapping::isNoteStatus (mine[0]) && mine[1] == number);
                if (same)
                {
                    mapping.fine = shouldBeFine;
                    ++changed;
                }
            }
        });

    if (changed == 0)
        return;

    const auto key = isController ? "controllerNumber" : "number";
    for (const auto& entry : getMidiMapNode())
    {
        // The fallback -1 can never equal a data byte, which lies between 0 and 127.
        if (entry.hasProperty (key) && StoredValue::toIntClamped (entry[key], -1) == number)
        {
            // The loop variable is const, so a second handle is made; it refers to the same node,
            // and the stored entry itself changes.
            juce::ValueTree (entry).setProperty ("fine", shouldBeFine, nullptr);
            break;
        }
    }

    sendChangeMessage();
}

//==============================================================================
bool MidiLearner::handleLearnClick (juce::Component& target)
{
    const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();

    // While armed, a click with any button restarts the learning, and no menu opens.
    if (isArmed())
    {
        startLearning();
        return true;
    }

    if (!modifiers.isPopupMenu())
        return false;

    juce::PopupMenu menu;
    fillLearnMenu (menu, true);

    // The menu answers later, when the learner may already be gone; the callback then finds null
    // and does nothing.
    juce::WeakReference<MidiLearner> weakThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [weakThis] (int result)
                        {
                            if (auto* learner = weakThis.get())
                                learner->handleLearnMenuResult (result);
                        });
    return true;
}

void MidiLearner::getLearnMenu (juce::PopupMenu& menu) { fillLearnMenu (menu, false); }

void MidiLearner::fillLearnMenu (juce::PopupMenu& menu, bool colourMappings)
{
    menu.addItem (addTriggerItem, "Add Midi Trigger");
    menu.addItem (clearShortcutsItem, "Clear Shortcuts");

    const auto list = getMappings();
    if (list.empty())
        return;

    menu.addSectionHeader ("Mapped:");
    // Mappings are appended, so counting down shows the newest first. Each item's id still carries
    // its index in the list.
    for (int i = (int) list.size(); --i >= 0;)
    {
        const auto text = list[(size_t) i].message.getDescription();
        if (colourMappings)
            menu.addColouredItem (firstMappingItem + i, text, juce::Colour (0xFF008000));
        else
            menu.addItem (firstMappingItem + i, text);
    }
}

void MidiLearner::handleLearnMenuResult (int result)
{
    // Other results, such as a listed mapping or a dismissed menu, have no effect here.
    if (result == addTriggerItem)
        startLearning();
    else if (result == clearShortcutsItem)
        clearMappings();
}

//==============================================================================
juce::String MidiLearner::getName() const
{
    const juce::ScopedLock sl (nameLock);
    return name.isEmpty() ? juce::String ("none") : name;
}

void MidiLearner::setName (const juce::String& newName)
{
    {
        const juce::ScopedLock sl (nameLock);
        name = newName;
    }

    // The identifier is the key of the stored state, so it is set from a name only while it is
    // still "none"; later renaming changes the shown name alone. "Attack Slope" becomes
    // "AttackSlope", and a name with no usable character leaves "none" in place.
    if (identifier == juce::Identifier ("none"))
        if (const auto reduced = reduceToIdentifier (newName); reduced.isNotEmpty())
            identifier = reduced;
}

juce::String MidiLearner::reduceToIdentifier (const juce::String& text)
{
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::Identifier MidiLearner::getStateKey() const
{
    return identifier.isValid() ? identifier : juce::Identifier ("invalid");
}

//==============================================================================
void MidiLearner::raiseRequests (juce::uint32 bits) noexcept
{
    // The bits are set before the request is raised, so the handler finds them. fetch_or keeps
    // bits that are already waiting.
    pendingRequests.fetch_or (bits);
    raiseRequest();
}

void MidiLearner::sendChangeMessageFromAnyThread()
{
    if (AudioThreadMark::isMessageThreadOutsideAudio())
        sendChangeMessage();
    else
        raiseRequests (changeMessageRequest);
}

void MidiLearner::handleRaisedRequests()
{
    // Takes all waiting bits and clears them in one step: a bit raised during the handling stays
    // for the next round, and a call that finds none does nothing.
    if (const auto bits = pendingRequests.exchange (0); bits != 0)
        handleRequests (bits);
}

void MidiLearner::handleRequests (juce::uint32 bits)
{
    if ((bits & learntRequest) != 0)
        takeLearntMessage();
    if ((bits & changeMessageRequest) != 0)
        sendChangeMessage();
}
