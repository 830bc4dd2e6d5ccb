#pragma once

#include <atomic>
#include <cstdint>

/** Marks a stretch of audio-thread work during which the thread may hold plain references into
    published copies (parameter ranges, MIDI mappings, slot lists, value objects). Memory that a
    writer replaces is freed only once every section that was running when it was replaced has ended,
    however long the audio thread was held up.

    The processing frame opens one section per block; nested sections are fine. Entering and leaving
    are one atomic increment and decrement each: no lock, no allocation, no waiting.

    Sections count into one of two counters. Writers flip which counter new sections use, so the
    other one drains even when the blocks of several audio threads overlap without pause.
*/
class AudioReadSection
{
public:
    AudioReadSection() noexcept;
    ~AudioReadSection();

    /** What a writer records when it replaces something the audio thread may still reference. */
    struct Retirement
    {
        bool drained[2]{false, false};
    };

    /** Starts the retirement of something replaced just now. Any thread. */
    static Retirement retire() noexcept;

    /** True once every section that was running when the retirement began has ended; checking moves
        the record on, so call it again later when it answers false. Any thread but the audio thread. */
    static bool hasEnded (Retirement& retirement) noexcept;

    AudioReadSection (const AudioReadSection&) = delete;
    AudioReadSection& operator= (const AudioReadSection&) = delete;

private:
    int counter;
};
