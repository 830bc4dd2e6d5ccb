#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

/** The stereo audio a sample player records before it becomes the player's clip.

    It is kept in fixed chunks that never move once made, so the audio thread can write while
    another thread adds capacity ahead of it: the writer only ever touches chunks that were
    published before it looked, and adding a chunk is a store of a pointer into a table that was
    sized at construction. Capacity is added only by `reserve` (never on the audio thread); a write
    beyond it stops at its end. New chunks are silent, and `clear` silences what a recording used,
    so a recording always starts on silence.

    Threads: `write` on the audio thread (one writer); `reserve` on any other thread; `copyTo` and
    `clear` only while no write runs (the owner hands the buffer over once the audio thread has let
    go of it).
*/
class RecordingBuffer
{
public:
    static constexpr int chunkLength = 1 << 15;
    /** About 100 minutes at 44.1 kHz. */
    static constexpr int maximumChunks = 8192;

    RecordingBuffer();
    ~RecordingBuffer();

    /** Adds silent chunks until at least numSamples fit. Not the audio thread. */
    void reserve (int numSamples);

    /** Samples that fit now. Any thread. */
    int getCapacity() const noexcept { return numChunks.load (std::memory_order_acquire) * chunkLength; }

    /** Copies numSamples of the input's first two channels (a mono input fills both) to position;
        stops at the capacity. Returns the number of samples written. Audio thread. */
    int write (const juce::AudioBuffer<float>& input, int numSamples, int position) noexcept;

    /** Copies the first length samples (silence past the capacity) into the destination's first two
        channels. While no write runs. */
    void copyTo (juce::AudioBuffer<float>& destination, int length) const;

    /** Silences the first length samples. While no write runs. */
    void clear (int length) noexcept;

    RecordingBuffer (const RecordingBuffer&) = delete;
    RecordingBuffer& operator= (const RecordingBuffer&) = delete;

private:
    struct Chunk
    {
        std::array<std::array<float, chunkLength>, 2> samples{};
    };

    juce::CriticalSection reserveLock;               // serialises reserve calls
    std::unique_ptr<std::unique_ptr<Chunk>[]> table; // sized at construction; entries only added
    std::atomic<int> numChunks{0};                   // reserve publishes (release); readers acquire
};
