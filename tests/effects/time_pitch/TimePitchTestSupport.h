#pragma once

#include "effects/time_pitch/ConvolutionProcessor.h"
#include "online/ApiSettings.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <vector>

namespace gravik::test
{
/** The frequency of the strongest spectral peak of a stretch of one channel (Hann window, zero
    padded to a power of two, refined by parabolic interpolation over the peak's neighbours). */
inline double peakFrequency (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                             double sampleRate)
{
    int order = 0;
    while ((1 << order) < length)
        ++order;
    const auto size = 1 << order;

    std::vector<float> work ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < length; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (double) length);
        work[(size_t) i] = (float) w * buffer.getSample (channel, start + i);
    }

    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (work.data());

    int best = 1;
    for (int k = 1; k < size / 2 - 1; ++k)
        if (work[(size_t) k] > work[(size_t) best])
            best = k;

    const auto a = work[(size_t) best - 1], b = work[(size_t) best], c = work[(size_t) best + 1];
    const auto denominator = a - 2.0f * b + c;
    const auto offset = denominator != 0.0f ? 0.5 * (a - c) / denominator : 0.0;
    return ((double) best + offset) * sampleRate / (double) size;
}

/** Writes the buffer as a 32-bit float WAV file (its folder made when missing). */
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** A stereo impulse response of decaying noise, different on each channel. */
inline juce::AudioBuffer<float> decayingNoise (int numSamples, double decaySamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> ir (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            ir.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * (float) std::exp (-i / decaySamples));
    return ir;
}

/** The direct (time-domain) convolution of one input channel with one impulse channel, in double. */
inline std::vector<double> directConvolution (const juce::AudioBuffer<float>& input, int inputChannel,
                                              const juce::AudioBuffer<float>& ir, int irChannel)
{
    std::vector<double> result ((size_t) input.getNumSamples(), 0.0);
    const auto* x = input.getReadPointer (inputChannel);
    const auto* h = ir.getReadPointer (irChannel);
    for (int n = 0; n < input.getNumSamples(); ++n)
    {
        double sum = 0.0;
        for (int k = 0; k < ir.getNumSamples() && k <= n; ++k)
            sum += (double) h[k] * (double) x[n - k];
        result[(size_t) n] = sum;
    }
    return result;
}
} // namespace gravik::test

namespace gravik::test
{
/** Effect tests with impulse files: a stand-in web service as the configured service, and helpers
    to write impulses and wait for the convolution engine to take one over. */
class ImpulseTest : public EffectTest
{
protected:
    static constexpr double rate = 44100.0;

    void SetUp() override
    {
        EffectTest::SetUp();
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
    }

    /** Runs silent blocks through the processor (the engine takes a new impulse over at a block) and
        pumps messages until the convolution runs an impulse of the length, then lets its crossfade
        end. */
    static bool waitForImpulse (InternalPlugin& processor, ConvolutionProcessor& convolution, int expectedLength)
    {
        juce::AudioBuffer<float> silence (2, 512);
        juce::MidiBuffer midi;
        auto runSilence = [&]
        {
            silence.clear();
            processor.processBlock (silence, midi);
        };

        const auto arrived = pumpUntil (
            [&]
            {
                runSilence();
                return convolution.getImpulseLength() == expectedLength;
            },
            10000);

        for (int i = 0; i < 200; ++i)
            runSilence();
        return arrived;
    }

    static bool waitForImpulse (ConvolutionProcessor& convolution, int expectedLength)
    {
        return waitForImpulse (convolution, convolution, expectedLength);
    }

    static juce::File writeImpulse (const juce::File& file, const juce::AudioBuffer<float>& ir)
    {
        EXPECT_TRUE (writeWav (file, ir, rate));
        return file;
    }

    /** A stereo unit impulse (the engine plays it at its normalised gain of 0.125). */
    static juce::AudioBuffer<float> unitImpulse()
    {
        juce::AudioBuffer<float> unit (2, 1);
        unit.setSample (0, 0, 1.0f);
        unit.setSample (1, 0, 1.0f);
        return unit;
    }

    static juce::File elsewhere() { return SharedConstants::userDataFolder().getChildFile ("Elsewhere"); }

    ScopedWebSettings webSettings;
    StandInWebService service;
};
} // namespace gravik::test
