/*
 * Stores recorded audio in fixed-length chunks reached through a table that is allocated once at
 * full size. reserve fills the table in order and raises the count after each chunk; write, copyTo
 * and clear limit themselves to that count and split their range at chunk edges. With chunks of
 * 32768 samples, position 40000 lies in chunk 1 at offset 7232.
 */
#include "sampler/RecordingBuffer.h"

#include <algorithm>

RecordingBuffer::RecordingBuffer() : table (std::make_unique<std::unique_ptr<Chunk>[]> ((size_t) maximumChunks)) {}

RecordingBuffer::~RecordingBuffer() = default;

void RecordingBuffer::reserve (int numSamples)
{
    const juce::ScopedLock sl (reserveLock);
    // Rounds up to whole chunks, so 32769 samples want two; a negative request counts as 0.
    const auto wanted = std::min (maximumChunks, (std::max (0, numSamples) + chunkLength - 1) / chunkLength);

    for (int i = numChunks.load (std::memory_order_relaxed); i < wanted; ++i)
    {
        table[(size_t) i] = std::make_unique<Chunk>();
        // The count is released after the pointer is stored, so a reader that acquires it finds
        // the chunk complete.
        numChunks.store (i + 1, std::memory_order_release);
    }
}

int RecordingBuffer::write (const juce::AudioBuffer<float>& input, int numSamples, int position) noexcept
{
    const auto channels = input.getNumChannels();
    const auto available = getCapacity();

    if (channels == 0 || position < 0)
        return 0;

    // Turns negative for a position past the capacity; the loop then does not run and the result
    // is limited to 0.
    numSamples = std::min ({numSamples, input.getNumSamples(), available - position});
    int done = 0;

    while (done < numSamples)
    {
        const auto at = position + done;
        auto& chunk = *table[(size_t) (at / chunkLength)];
        const auto offset = at % chunkLength;
        const auto length = std::min (numSamples - done, chunkLength - offset);

        for (int c = 0; c < 2; ++c)
        {
            const auto* source = input.getReadPointer (std::min (c, channels - 1), done);
            std::copy (source, source + length, chunk.samples[(size_t) c].data() + offset);
        }

        done += length;
    }

    return std::max (0, numSamples);
}

void RecordingBuffer::copyTo (juce::AudioBuffer<float>& destination, int length) const
{
    length = std::min (length, destination.getNumSamples());
    // Only existing chunks are read. The rest is cleared below, because a newly made
    // juce::AudioBuffer is not zeroed.
    const auto stored = std::min (length, getCapacity());

    for (int c = 0; c < std::min (2, destination.getNumChannels()); ++c)
    {
        for (int done = 0; done < stored;)
        {
            const auto& chunk = *table[(size_t) (done / chunkLength)];
            const auto offset = done % chunkLength;
            const auto count = std::min (stored - done, chunkLength - offset);
            destination.copyFrom (c, done, chunk.samples[(size_t) c].data() + offset, count);
            done += count;
        }

        if (length > stored)
            destination.clear (c, stored, length - stored);
    }
}

void RecordingBuffer::clear (int length) noexcept
{
    length = std::min (length, getCapacity());

    for (int done = 0; done < length;)
    {
        auto& chunk = *table[(size_t) (done / chunkLength)];
        const auto offset = done % chunkLength;
        const auto count = std::min (length - done, chunkLength - offset);

        for (auto& channel : chunk.samples)
            std::fill (channel.data() + offset, channel.data() + offset + count, 0.0f);

        done += count;
    }
}
