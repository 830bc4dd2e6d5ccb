#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads an impulse-response file from disk into memory through the program's bounded audio opener
    (SafeAudioReader), and refuses what cannot serve as an impulse with a short reason for the user: a
    missing file or a folder, a file of no audio kind the program knows, one too large to be an
    impulse, one no reader understands, a damaged header (absurd channels, rate or length), no
    samples, non-finite samples or pure silence.

    At most maximumSamples frames (of the file's own rate) of the first two channels are read, so a
    long file costs no more than the part the convolution keeps.

    Message or background thread; never the audio thread (it reads files and allocates).
*/
class ImpulseResponseReader
{
public:
    /** Files beyond this size are refused before anything is read. */
    static constexpr juce::int64 maximumFileBytes = 256 * 1024 * 1024;

    struct Impulse
    {
        juce::AudioBuffer<float> buffer; // one or two channels
        double sampleRate = 0.0;
        juce::String error; // empty when the impulse can be used

        bool isValid() const noexcept { return error.isEmpty(); }
    };

    static Impulse read (const juce::File& file, juce::int64 maximumSamples);

    /** True for a file name with one of the program's audio extensions (any letter case). */
    static bool hasAudioExtension (const juce::File& file);
};
