#include "effects/time_pitch/ImpulseResponseReader.h"

#include "core/SafeAudioReader.h"
#include "core/SharedConstants.h"

#include <cmath>
#include <memory>

bool ImpulseResponseReader::hasAudioExtension (const juce::File& file)
{
    return SharedConstants::audioFileExtensions().contains (file.getFileExtension(), true);
}

ImpulseResponseReader::Impulse ImpulseResponseReader::read (const juce::File& file, juce::int64 maximumSamples)
{
    Impulse impulse;
    const auto name = file.getFileName();

    auto refuse = [&impulse] (const juce::String& reason)
    {
        impulse.buffer.setSize (0, 0);
        impulse.error = reason;
        return std::move (impulse);
    };

    if (file == juce::File() || !file.existsAsFile())
        return refuse ("Impulse file not found: " + (name.isEmpty() ? juce::String ("(none)") : name));

    if (!hasAudioExtension (file))
        return refuse ("Not an audio file: " + name);

    if (file.getSize() > maximumFileBytes)
        return refuse ("Impulse file too large: " + name);

    // The opener refuses damaged headers (absurd channels, rates and lengths) before anything is read.
    const auto opened = SafeAudioReader::open (file);
    if (!opened.isOpen())
        return refuse ((opened.status == SafeAudioReader::Status::badHeader ? "Unsupported impulse format: "
                                                                            : "Cannot read the impulse file: ")
                       + name);

    auto& reader = *opened.reader;
    const auto length = juce::jmin (reader.lengthInSamples, juce::jmax ((juce::int64) 1, maximumSamples));
    if (length <= 0)
        return refuse ("The impulse file holds no audio: " + name);

    const auto channels = (int) juce::jmin (2u, reader.numChannels);
    impulse.buffer.setSize (channels, (int) length);
    if (!SafeAudioReader::read (reader, impulse.buffer, 0, 0, (int) length))
        return refuse ("Cannot read the impulse file: " + name);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = impulse.buffer.getReadPointer (channel);
        for (int i = 0; i < (int) length; ++i)
            if (!std::isfinite (samples[i]))
                return refuse ("The impulse file holds invalid samples: " + name);
    }

    if (impulse.buffer.getMagnitude (0, (int) length) <= 0.0f)
        return refuse ("The impulse file is silent: " + name);

    impulse.sampleRate = reader.sampleRate;
    return impulse;
}

juce::String ImpulseResponseReader::check (const juce::File& file)
{
    const auto name = file.getFileName();
    if (file == juce::File() || !file.existsAsFile())
        return "Impulse file not found: " + (name.isEmpty() ? juce::String ("(none)") : name);

    if (!hasAudioExtension (file))
        return "Not an audio file: " + name;

    if (file.getSize() > maximumFileBytes)
        return "Impulse file too large: " + name;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "Cannot read the impulse file: " + name;

    if (!(reader->sampleRate >= 8000.0 && reader->sampleRate <= 384000.0) || reader->numChannels < 1)
        return "Unsupported impulse format: " + name;

    constexpr int chunk = 65536;
    const auto channels = (int) juce::jmin (2u, reader->numChannels);
    juce::AudioBuffer<float> buffer (channels, chunk);
    bool heard = false;

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += chunk)
    {
        const auto length = (int) juce::jmin ((juce::int64) chunk, reader->lengthInSamples - position);
        if (!reader->read (&buffer, 0, length, position, true, channels > 1))
            return "Cannot read the impulse file: " + name;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);
            for (int i = 0; i < length; ++i)
            {
                if (!std::isfinite (samples[i]))
                    return "The impulse file holds invalid samples: " + name;
                heard = heard || samples[i] != 0.0f;
            }
        }
    }

    return heard ? juce::String() : "The impulse file is silent: " + name;
}
