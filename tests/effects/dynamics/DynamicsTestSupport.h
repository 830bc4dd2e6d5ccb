#pragma once

#include "effects/dynamics/CompressorProcessor.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>

namespace gravik::test
{
/** A sine whose RMS level is the given dB. */
inline juce::AudioBuffer<float> sineAtRmsDb (double frequency, double sampleRate, int numSamples, double rmsDb,
                                             int numChannels = 2)
{
    return signals::sine (frequency, sampleRate, numSamples, numChannels,
                          (float) (std::pow (10.0, rmsDb / 20.0) * std::sqrt (2.0)));
}

/** The level of a channel over its last numSamples samples, in dB RMS. */
inline double tailRmsDb (const juce::AudioBuffer<float>& buffer, int channel, int numSamples)
{
    return measure::toDecibels (measure::rms (buffer, channel, buffer.getNumSamples() - numSamples, numSamples));
}

/** The compressor without its detector equaliser, with a hard knee and the given curve: what the
    measured tests start from. */
inline void setPlainCurve (CompressorProcessor& compressor, float thresholdDb, float ratio, float knee = 0.0f)
{
    using C = CompressorProcessor;
    compressor.getParam (C::filterEnabledParam).setPlainValue (0.0f);
    compressor.getParam (C::thresholdParam).setPlainValue (thresholdDb);
    compressor.getParam (C::ratioParam).setPlainValue (ratio);
    compressor.getParam (C::kneeParam).setPlainValue (knee);
}
} // namespace gravik::test
