/*
 * Copies a buffer's learnable messages into preallocated slots, each with its match key worked out
 * once.
 */
#include "parameters/MidiLearnBlock.h"

#include "parameters/MidiLearner.h"

MidiLearnBlock::MidiLearnBlock (int capacity) : events ((size_t) juce::jmax (1, capacity)) {}

void MidiLearnBlock::fill (const juce::MidiBuffer& buffer) noexcept
{
    used = 0;

    for (const auto metadata : buffer)
    {
        if (used == (int) events.size())
            break;

        if (!MidiMapping::isLearnable (metadata.data, metadata.numBytes))
            continue;

        auto& event = events[(size_t) used++];
        // Note and controller messages are three bytes long, which is what this fixed copy relies
        // on.
        std::copy (metadata.data, metadata.data + 3, event.data);
        event.key = (juce::uint8) MidiLearner::blockKey (metadata.data);
        event.position = metadata.samplePosition;
    }
}
