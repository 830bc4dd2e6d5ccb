/*
 * Merges device MIDI into the block, derives preset steps from it and gives the host back the
 * rest. Within a block, collectDeviceMidi has to run before returnMidiToHost, because deviceMidi
 * carries the device events from one to the other. readMidi counts program changes from the
 * devices as well when it is given the merged buffer. The frame's own address is its identity in
 * the shared preview, from prepare until the destructor.
 */
#include "plugin_base/TopLevelFrame.h"

#include <cstring>

TopLevelFrame::TopLevelFrame (ProcessorServices& servicesToUse)
    : services (servicesToUse), preview (servicesToUse.getSharedPreview())
{
    deviceQueue.reset (44100.0);
    deviceMidi.ensureSize (midiReserveBytes);
}

TopLevelFrame::~TopLevelFrame()
{
    // Without this the shared preview would keep the address of a destroyed frame and could pass
    // the claim to it.
    if (preview != nullptr)
        preview->release (this);
}

void TopLevelFrame::prepare (double sampleRate, int blockSize)
{
    deviceQueue.reset (sampleRate);
    deviceMidi.ensureSize (midiReserveBytes);

    if (preview != nullptr)
        preview->prepare (this, sampleRate, blockSize);
}

//==============================================================================
void TopLevelFrame::openMidiInputs (juce::MidiInputCallback& callback)
{
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        return;

    auto* deviceManager = services.getMidiDeviceManager();
    if (deviceManager == nullptr)
        return;

    for (const auto& device : juce::MidiInput::getAvailableDevices())
    {
        // Removed before it is added again, so a repeated call neither registers the callback
        // twice nor keeps a device that has been disabled since.
        deviceManager->removeMidiInputDeviceCallback (device.identifier, &callback);
        openedMidiInputs.removeString (device.identifier);

        if (deviceManager->isMidiInputDeviceEnabled (device.identifier))
        {
            deviceManager->addMidiInputDeviceCallback (device.identifier, &callback);
            openedMidiInputs.add (device.identifier);
        }
    }
}

void TopLevelFrame::closeMidiInputs (juce::MidiInputCallback& callback)
{
    if (auto* deviceManager = services.getMidiDeviceManager())
        for (const auto& identifier : openedMidiInputs)
            deviceManager->removeMidiInputDeviceCallback (identifier, &callback);

    openedMidiInputs.clear();
}

//==============================================================================
void TopLevelFrame::collectDeviceMidi (juce::MidiBuffer& blockMidi, int numSamples) noexcept
{
    deviceMidi.clear();
    // The limit is the reserve less the bytes already in the block: with 384 used, 16000 remain.
    // Merging then stays within 16384 bytes, so a buffer reserved to that size does not allocate
    // on the audio thread.
    deviceQueue.popBlock (deviceMidi, numSamples, midiReserveBytes - blockMidi.data.size());
    blockMidi.addEvents (deviceMidi, 0, -1, 0);
}

void TopLevelFrame::moveSharedPlayHead (juce::AudioPlayHead& processorPlayHead, int numSamples, double sampleRate,
                                        int offset) noexcept
{
    auto& shared = services.getPlayHead();

    // In the standalone program the shared play head is the processor's own, and nothing else moves
    // it; in a plug-in it mirrors the host's, which stands at the start of the host's block.
    if (&processorPlayHead == &shared)
    {
        shared.advance (numSamples, (float) sampleRate);
    }
    else
    {
        shared.updateFrom (&processorPlayHead);
        // A piece that starts 256 samples into the host's block needs an offset of 256; without it
        // each piece would report the position of the block's start.
        shared.moveOn (offset, (float) sampleRate);
    }
}

int TopLevelFrame::readMidi (const juce::MidiBuffer& blockMidi) noexcept
{
    int steps = 0;

    for (const auto metadata : blockMidi)
    {
        // The mask drops the channel, so program changes of all 16 channels share one reference
        // number. The size test protects the read of data[1].
        if (metadata.numBytes >= 2 && (metadata.data[0] & 0xf0) == 0xc0)
        {
            switch (programChanges.onProgramChange (metadata.data[1]))
            {
                case ProgramChangeStepper::Step::next: ++steps; break;
                case ProgramChangeStepper::Step::previous: --steps; break;
                case ProgramChangeStepper::Step::none: break;
            }
        }

        // Only short messages go into the shared record; building one of those never allocates.
        if (metadata.numBytes <= 3)
            services.storeRecentMidi (metadata.getMessage());
    }

    // Steps cancel out: a first program change of 5, then 6, 7 and 4, gives none, +1, +1 and -1,
    // so 1 is returned.
    return steps;
}

void TopLevelFrame::returnMidiToHost (const juce::MidiBuffer& blockMidi, juce::MidiBuffer& hostMidi,
                                      int numSamples) noexcept
{
    // Both buffers are sorted by position, so one pass pairs each device event with its copy.
    auto device = deviceMidi.cbegin();

    for (const auto event : blockMidi)
    {
        if (event.samplePosition >= numSamples)
            break;

        // Device events at earlier positions can no longer match, as the block's remaining events
        // lie at this position or later.
        while (device != deviceMidi.cend() && (*device).samplePosition < event.samplePosition)
            ++device;

        if (device != deviceMidi.cend())
        {
            const auto candidate = *device;
            if (candidate.samplePosition == event.samplePosition && candidate.numBytes == event.numBytes
                && std::memcmp (candidate.data, event.data, (size_t) event.numBytes) == 0)
            {
                // One device event cancels one copy, so an identical host event at the same
                // position still goes out. On a mismatch the device event stays in place to be
                // compared with the next block event.
                ++device;
                continue;
            }
        }

        hostMidi.addEvent (event.data, event.numBytes, event.samplePosition);
    }
}
