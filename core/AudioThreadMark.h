#pragma once

/** Marks the calling thread as running audio blocks while one lives. The processing frame opens one
    per block (nesting is fine), so code that any thread may run (a parameter's reaction, a player's
    command) can ask whether it is on an audio thread and take its audio-safe path there: no
    allocation, no lock, no waiting, work for the message thread raised as a request.

    Entering and leaving touch a thread-local counter only.
*/
class AudioThreadMark
{
public:
    AudioThreadMark() noexcept;
    ~AudioThreadMark();

    /** True inside a mark on this thread. */
    static bool isAudioThread() noexcept;

    /** The message thread outside any block: where work that must run on the message thread (tree
        writes, broadcasts) may be done at once. A block run on the message thread (an offline render,
        a test) is audio work all the same. */
    static bool isMessageThreadOutsideAudio() noexcept;

    AudioThreadMark (const AudioThreadMark&) = delete;
    AudioThreadMark& operator= (const AudioThreadMark&) = delete;
};
