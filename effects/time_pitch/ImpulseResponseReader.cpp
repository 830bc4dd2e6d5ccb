/*
 * Loads an impulse file in stages, with the cheap checks first: existence, extension and size,
 * then the header, then the samples. Each failing stage leaves through one lambda that empties the
 * buffer and sets the error, so a caller gets either usable audio or a reason.
 */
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

    // Emptying the buffer here matters for the late checks, which fail after samples have been
    // read. The result is moved out, so the lambda must be the last use of impulse.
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
    // A limit of zero or less still asks for one frame, so only an empty file can fail the next
    // test. A 10-frame file with a limit of 4 gives 4.
    const auto length = juce::jmin (reader.lengthInSamples, juce::jmax ((juce::int64) 1, maximumSamples));
    if (length <= 0)
        return refuse ("The impulse file holds no audio: " + name);

    const auto channels = (int) juce::jmin (2u, reader.numChannels);
    impulse.buffer.setSize (channels, (int) length);
    if (!SafeAudioReader::read (reader, impulse.buffer, 0, 0, (int) length))
        return refuse ("Cannot read the impulse file: " + name);

    // This runs before the silence test because a NaN compares false with zero and could pass
    // there as sound.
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
