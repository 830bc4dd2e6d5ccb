#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace gravik::test
{
/** Writes a 16-bit WAV file of the given length; each channel holds a ramp (channel c, sample i:
    ((i + 1000 c) mod 1000) / 1000), so a reader can tell samples and channels apart. Makes the
    folder. Returns whether the file was written. */
inline bool writeWav (const juce::File& file, double sampleRate, juce::int64 numSamples, int numChannels = 1)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    std::unique_ptr<juce::OutputStream> out = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();

    constexpr int chunk = 4096;
    juce::AudioBuffer<float> buffer (numChannels, chunk);

    for (juce::int64 start = 0; start < numSamples; start += chunk)
    {
        const auto count = (int) juce::jmin ((juce::int64) chunk, numSamples - start);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < count; ++i)
                buffer.setSample (c, i, (float) ((start + i + 1000 * c) % 1000) / 1000.0f);

        if (!writer->writeFromAudioSampleBuffer (buffer, 0, count))
            return false;
    }

    return true;
}

/** The value writeWav stores at a sample, as 16-bit audio reads back. */
inline float wavRampValue (juce::int64 sample, int channel)
{
    return (float) ((sample + 1000 * channel) % 1000) / 1000.0f;
}
} // namespace gravik::test
