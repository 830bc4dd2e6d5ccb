/*
 * Shifts pitch by measuring and re-synthesising short overlapping spectra. process feeds samples
 * into inputFrame and hands out outputHop at the same pace; each time the frame fills,
 * processFrame analyses it, moves the bins, overlap-adds the result and slides both buffers by one
 * hop. lastPhase and phaseSum carry the phases from one frame to the next, so frames must run in
 * order and without gaps. prepare must have sized the buffers before any audio is processed.
 */
#include "effects/time_pitch/Vocoder.h"

#include "effects/time_pitch/VocoderUI.h"

#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <algorithm>
#include <cmath>

namespace
{
// Magnitude below which a bin's phase is treated as meaningless.
constexpr float silentBin = 1.0e-5f;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** A phase wrapped into -pi..pi. */
float wrapPhase (double phase) noexcept { return (float) (phase - std::floor (phase / twoPi + 0.5) * twoPi); }
} // namespace

Vocoder::Vocoder()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = vocoderTypeId;

    // The order of the addParam calls must match ParamIndex, because getParam looks parameters up
    // by that index.
    addParam (std::make_unique<MidiParam> (getMixParam()));

    auto* shift =
        addParam (std::make_unique<MidiParam> ("Pitch Shift", juce::NormalisableRange<float> (-24.0f, 24.0f)));
    shift->setUnits ("semis");
    shift->setPlainValue (0.0f);
    // The default is normalised: 0.5 is the middle of -24..24, that is 0 semitones.
    shift->setDefaultValue (0.5f, true);

    finishConstruction();
}

Vocoder::~Vocoder() { stopBackgroundWork(); }

// 2048 samples last about 46 ms at 44.1 kHz, and 4096 about 43 ms at 96 kHz.
int Vocoder::frameSizeForRate (double sampleRate) noexcept { return sampleRate > 50000.0 ? 4096 : 2048; }

void Vocoder::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    // The transform engine is a private member, so the play head has to be passed on by hand.
    fft.setPlayHead (playHead);
}

void Vocoder::parameterValueChanged (int, float)
{
    if (sharedData->getSampleRate() != 0.0)
        sendChangeMessage();
}

void Vocoder::prepare (double sampleRate, int)
{
    // frameSize and hop come first: the array sizes, clearHistory and the reported latency all
    // derive from them.
    frameSize = frameSizeForRate (sampleRate);
    hop = frameSize / overlap;
    fft.setFftSize (frameSize);

    const auto n = (size_t) frameSize;
    window.assign (n, 0.0f);
    synthesisGain.assign (n, 0.0f);

    // Hann before analysis and after synthesis: four frames a hop apart sum the squared window to 1.5.
    for (size_t i = 0; i < n; ++i)
    {
        // Dividing by frameSize, not frameSize - 1, makes the window periodic, which the constant
        // overlap sum needs.
        window[i] = (float) (0.5 * (1.0 - std::cos (twoPi * (double) i / (double) frameSize)));
        synthesisGain[i] = window[i] / 1.5f;
    }

    for (auto* array : {&inputFrame, &accumulator, &frame, &magnitude, &trueBin, &lastPhase, &synthesisMagnitude,
                        &synthesisBin, &phaseSum})
        array->assign (n, 0.0f);

    outputHop.assign ((size_t) hop, 0.0f);
    spectrum.assign (n, {});
    synthesis.assign (n, {});

    clearHistory();

    if (getLatencySamples() != getLatency())
        setLatencySamples (getLatency());
}

void Vocoder::clearHistory() noexcept
{
    // Only state that outlives a frame is cleared; the other work arrays are rewritten by each
    // frame. The arrays must already have their sizes.
    for (auto* array : {&inputFrame, &accumulator, &outputHop, &lastPhase, &phaseSum})
        std::fill (array->begin(), array->end(), 0.0f);

    // The older three quarters count as silence, so with 2048 samples fill starts at 1536 and the
    // first frame runs after 512 inputs.
    fill = frameSize - hop;
}

void Vocoder::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    // frameSize is 0 until prepare has run; the block then passes unchanged.
    if (frameSize == 0 || block.getNumChannels() == 0)
        return;

    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        // A non-finite value left in the accumulator or the phase sums would carry over into later
        // frames.
        clearHistory();
        return;
    }

    // +12 semitones give 2, -12 give 0.5. It is read once, so a block's frames all use the same
    // shift.
    const auto ratio = (float) std::pow (2.0, (double) getParam (pitchShiftParam).getPlainValue() / 12.0);
    const auto latency = frameSize - hop;
    const auto numSamples = block.getNumSamples();
    auto* samples = block.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        // The input must be stored before the next line overwrites it, as the block is processed
        // in place. fill runs from latency to frameSize - 1, so the output index stays within
        // 0..hop - 1.
        inputFrame[(size_t) fill] = samples[i];
        samples[i] = outputHop[(size_t) (fill - latency)];

        if (++fill == frameSize)
        {
            processFrame (ratio);
            fill = latency;
        }
    }

    for (int channel = 1; channel < block.getNumChannels(); ++channel)
        block.copyFrom (channel, 0, block, 0, 0, numSamples);
}

void Vocoder::processFrame (float ratio) noexcept
{
    const auto n = frameSize;
    const auto half = n / 2;
    // With four frames per window this is a quarter turn per bin, and binsPerRadian is about 0.64.
    const auto expectedAdvance = twoPi * (double) hop / (double) n; // per bin, per hop
    const auto binsPerRadian = (double) n / (double) hop / twoPi;

    // Windowing goes into a separate frame because three quarters of inputFrame are used again
    // next time.
    juce::FloatVectorOperations::multiply (frame.data(), inputFrame.data(), window.data(), n);
    fft.performForwardTransform (frame.data(), spectrum.data(), false);

    // Analysis: the true frequency of each bin (the Nyquist bin included), in bins, from its phase
    // advance.
    for (int j = 0; j <= half; ++j)
    {
        const auto value = spectrum[(size_t) j];
        const auto m = std::abs (value);
        magnitude[(size_t) j] = m;

        if (m < silentBin)
        {
            // A silent bin is taken to sit at its own centre, and its phase history restarts from
            // 0.
            lastPhase[(size_t) j] = 0.0f;
            trueBin[(size_t) j] = (float) j;
            continue;
        }

        const auto phase = std::arg (value);
        // Removes the advance a tone at the bin's centre would make; what is left tells how far
        // off centre it lies. A deviation of pi/4 is half a bin, so bin 10 reads 10.5. Wrapping
        // limits the result to two bins either way.
        const auto deviation = wrapPhase ((double) phase - lastPhase[(size_t) j] - (double) j * expectedAdvance);
        trueBin[(size_t) j] = (float) ((double) j + (double) deviation * binsPerRadian);
        lastPhase[(size_t) j] = phase;
    }

    // The shift: each bin's energy moves to the transposed bin; the last bin mapped there sets its
    // frequency.
    std::fill (synthesisMagnitude.begin(), synthesisMagnitude.end(), 0.0f);
    // Target bins that receive nothing must stay at zero: a ratio of 1.5 sends bins 2 and 3 to 3
    // and 5, leaving 4 empty.
    std::fill (synthesisBin.begin(), synthesisBin.end(), 0.0f);

    for (int j = 0; j <= half; ++j)
    {
        const auto k = (int) std::floor ((float) j * ratio + 0.5f);
        // The target rises with j, so once it passes Nyquist all later bins would too.
        if (k > half || k < 0)
            break;

        // At a ratio of 0.5 bins 1 and 2 both land on bin 1: their magnitudes add, and bin 2
        // supplies the frequency.
        synthesisMagnitude[(size_t) k] += magnitude[(size_t) j];
        if (synthesisMagnitude[(size_t) k] < silentBin)
            phaseSum[(size_t) k] = 0.0f;
        synthesisBin[(size_t) k] = trueBin[(size_t) j] * ratio;
    }

    // Synthesis with accumulated phases; the upper half mirrors the lower (a real frame; of the Nyquist
    // bin the inverse transform takes the real part).
    for (int k = 0; k <= half; ++k)
    {
        // An empty bin resets its phase sum to 0. Otherwise the sum grows by the shifted
        // frequency's advance over one hop, and wrapping keeps it small enough for float
        // precision.
        const auto m = synthesisMagnitude[(size_t) k];
        auto q = 0.0f;
        if (m != 0.0f)
            q = wrapPhase ((double) synthesisBin[(size_t) k] * expectedAdvance + phaseSum[(size_t) k]);

        phaseSum[(size_t) k] = q;
        synthesis[(size_t) k] = std::polar (m, q);
    }

    // Bins 0 and half have no mirror partner, so the copy starts at half + 1 and reads from half -
    // 1 down to 1.
    for (int k = half + 1; k < n; ++k)
        synthesis[(size_t) k] = std::conj (synthesis[(size_t) (n - k)]);

    fft.performInverseTransform (synthesis.data(), frame.data());

    // Overlap-add; the oldest hop is complete and becomes the next hop of output.
    juce::FloatVectorOperations::addWithMultiply (accumulator.data(), frame.data(), synthesisGain.data(), n);
    // The finished hop must be copied out before the shift overwrites it; the cleared tail is
    // where the next frame adds its newest part.
    std::copy (accumulator.begin(), accumulator.begin() + hop, outputHop.begin());
    std::copy (accumulator.begin() + hop, accumulator.end(), accumulator.begin());
    std::fill (accumulator.end() - hop, accumulator.end(), 0.0f);

    // Slides the input by one hop, making room at latency, where process resumes filling.
    std::copy (inputFrame.begin() + hop, inputFrame.end(), inputFrame.begin());
}

juce::Component* Vocoder::createEffectUI() { return new VocoderUI (*this); }
