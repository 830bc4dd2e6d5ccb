/*
 * Decides whether an incoming MIDI message comes from the source a mapping was learnt from, and
 * what value a record keeps of a message. Construction from a message stores it with its device
 * and the value from recordValueOf. Later messages go through matches, whose MidiMessage form
 * hands its raw bytes to the byte form.
 */
#include "parameters/MidiMapping.h"

#include <algorithm>

namespace
{
const juce::uint8 placeholderBytes[] = {0xF0, 0xF7};
} // namespace

MidiMapping::MidiMapping() : message (placeholderBytes, 2) {}

MidiMapping::MidiMapping (const juce::MidiMessage& source, const juce::String& sourceDevice)
    : device (sourceDevice), message (source), value (recordValueOf (source))
{
}

MidiMapping MidiMapping::fromMessageAlone (const juce::MidiMessage& source)
{
    MidiMapping mapping (source, {});
    if (source.isController() && source.getControllerValue() <= 3)
        mapping.value = 0.0f;
    return mapping;
}

// Written out because a std::atomic member rules out the default copy. The fields are copied one
// by one, so only lastValue is read atomically.
MidiMapping::MidiMapping (const MidiMapping& other)
    : device (other.device), message (other.message), deviceMode (other.deviceMode), value (other.value),
      lastValue (other.lastValue.load()), fine (other.fine)
{
}

MidiMapping& MidiMapping::operator= (const MidiMapping& other)
{
    device = other.device;
    message = other.message;
    deviceMode = other.deviceMode;
    value = other.value;
    lastValue.store (other.lastValue.load());
    fine = other.fine;
    return *this;
}

bool MidiMapping::matches (const juce::MidiMessage& other, bool compareAllBytes) const noexcept
{
    return matches (other.getRawData(), other.getRawDataSize(), compareAllBytes);
}

bool MidiMapping::matches (const juce::uint8* data, int numBytes, bool compareAllBytes) const noexcept
{
    const auto size = message.getRawDataSize();
    if (size != numBytes || size < 1)
        return false;

    const auto* mine = message.getRawData();

    // Note on and note off count as one source, so a release finds the mapping its press made:
    // 0x93 0x3C matches 0x83 0x3C. Velocity is not compared here, even with compareAllBytes.
    if (isNoteStatus (mine[0]) && isNoteStatus (data[0]))
        return size >= 2 && (mine[0] & 0x0F) == (data[0] & 0x0F) && mine[1] == data[1];

    if (mine[0] != data[0] || (size >= 2 && mine[1] != data[1]))
        return false;

    return !compareAllBytes || size <= 2 || std::equal (mine + 2, mine + size, data + 2);
}

juce::String MidiMapping::getTypeName() const
{
    const auto status = message.getRawData()[0];
    if (isNoteStatus (status))
        return "NoteOn";
    if (status >= 0xB0 && status <= 0xBF)
        return "Control";
    if (status >= 0xC0 && status <= 0xCF)
        return "Program";
    if (status >= 0xE0 && status <= 0xEF)
        return "PitchWheel";
    return {};
}

float MidiMapping::recordValueOf (const juce::MidiMessage& source) noexcept
{
    const auto* data = source.getRawData();
    if (source.isController())
        return (float) data[2];
    if (source.isNoteOn (true))
        return (float) data[2] / 127.0f;
    if (source.isProgramChange())
        return (float) data[1];
    // The high byte counts 128 times: the centre 0, 64 gives 8192 / 16129, about 0.508, and the
    // top 127, 127 gives 16383 / 16129, about 1.016.
    if (source.isPitchWheel())
        return (float) (data[2] * 128 + data[1]) / 16129.0f;
    return 0.0f;
}

bool MidiMapping::isLearnable (const juce::uint8* data, int numBytes) noexcept
{
    // Two-byte messages such as program changes stop here.
    if (numBytes < 3)
        return false;
    return isNoteStatus (data[0]) || (data[0] >= 0xB0 && data[0] <= 0xBF);
}
