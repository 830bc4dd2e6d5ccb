#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Audio that the top-level processor adds to its output at the end of every block: the library's
    preview player. The player lives in the shared state, above this folder; processors see it only
    through this interface, and only through `SharedPreview`, which decides who mixes it.

    Threads: `preparePreview` on the thread that prepares a processor, or the message thread, never two
    at once (`SharedPreview` serialises them); `addPreviewTo` on the audio thread.
*/
class PreviewSource
{
public:
    virtual ~PreviewSource() = default;

    /** Sets the rate (and expected block size) the preview plays at. May run while the audio thread
        is inside addPreviewTo (a device change re-prepares it), so it must not touch what that reads
        without the source's own protection. */
    virtual void preparePreview (double sampleRate, int blockSize) = 0;

    /** Adds the preview into the whole block, leaving the block's own signal as it is. Audio thread:
        no allocation, never waits. */
    virtual void addPreviewTo (juce::AudioBuffer<float>& block) noexcept = 0;
};
