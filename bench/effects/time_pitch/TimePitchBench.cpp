/*
 * Times the vocoder, the reverb and two convolution effects, with JUCE's own convolution as a
 * yardstick. runProcessor builds and prepares an effect, lets a callback configure it, then passes
 * it to runEffect for timing. The convolution cases first write a synthetic impulse to a WAV file
 * and, inside that callback, process silence until the impulse is in use, so loading stays out of
 * the figure. The yardstick takes the same impulse from memory and runs a matching loop.
 */
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/ConvolutionProcessor.h"
#include "effects/time_pitch/ReverbProcessor.h"
#include "effects/time_pitch/Vocoder.h"
#include "parameters/MidiParam.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// Maps the generator's 0 to 1 onto -amplitude to amplitude. Equal seeds give equal noise; the
// impulse uses seed 3 and the input seed 1, so the two are not copies of each other.
juce::AudioBuffer<float> noiseBlock (int numSamples, float amplitude, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (seed);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

/** A stereo noise impulse of the length, decaying by 26 dB to its end. */
juce::AudioBuffer<float> decayingImpulse (double seconds)
{
    auto ir = noiseBlock ((int) (seconds * sampleRate), 1.0f, 3);
    // The envelope falls from 1 through exp(-1.5), about 0.22, at the middle to exp(-3), about
    // 0.05 or -26 dB, at the end. For 2 s that spans 88200 samples.
    for (int i = 0; i < ir.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            ir.setSample (channel, i, ir.getSample (channel, i) * (float) std::exp (-3.0 * i / ir.getNumSamples()));
    return ir;
}

/** The impulse as a WAV file in the temporary folder. */
juce::File writeImpulse (double seconds)
{
    const auto ir = decayingImpulse (seconds);

    // The length in the name keeps the 2 s and 4 s impulses apart. The 2 s file is shared by
    // convolutionBlock and cavernix, which write the same samples to it.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("gravik-bench-ir-" + juce::String (seconds) + ".wav");
    // A JUCE file stream appends to an existing file, so an impulse left by an earlier run has to
    // go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. Its destructor, on return from this function,
    // completes the header and closes the file before the caller loads it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    return file;
}

/** Runs blocks of silence (the engine swaps a new impulse in at a block) until the length is in. */
void waitForImpulse (const std::function<void()>& runBlock, const std::function<int()>& length, int expected)
{
    // The 1 ms sleep gives background loading time to proceed between blocks. The wait ends when
    // the length matches, or after 20000 rounds, which is at least 20 s.
    for (int i = 0; i < 20000 && length() != expected; ++i)
    {
        runBlock();
        juce::Thread::sleep (1);
    }
    // Another 200 blocks, about 2.3 s of audio, let the crossfade to the new impulse finish before
    // timing starts.
    for (int i = 0; i < 200; ++i)
        runBlock();
}

/** One effect through its whole frame on 512-sample stereo blocks of noise at 44.1 kHz. The figure
    "ns_per_stereo_sample" is the time of one block divided by its 512 sample frames; the copy of the
    input into the block is included. */
void runEffect (benchmark::State& state, InternalPlugin& effect)
{
    const auto input = noiseBlock (blockSize, 0.25f, 1);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        midi.clear();
        effect.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    // Iterations times 512 is the number of frames; kIsRate divides it by the elapsed time and
    // kInvert turns the result into seconds per frame. A block that takes 51.2 µs gives 1e-7,
    // shown as 100n.
    state.counters["ns_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The order of the locals matters: effect is declared last, so it is destroyed before the services
// that own its play head and before the temporary data folder. setUp comes after prepareToPlay
// because the convolution callbacks already process blocks.
template <typename Processor>
void runProcessor (benchmark::State& state, const std::function<void (Processor&)>& setUp)
{
    const gravik::test::TempDataRoot scratch;
    auto services = ProcessorServices::getShared();
    Processor effect;
    effect.setPlayHead (&services->getPlayHead());
    effect.prepareToPlay (sampleRate, blockSize);
    setUp (effect);
    runEffect (state, effect);
}

void vocoder (benchmark::State& state)
{
    runProcessor<Vocoder> (state, [] (Vocoder& v) { v.getParam (Vocoder::pitchShiftParam).setPlainValue (5.0f); });
}

void reverb (benchmark::State& state)
{
    runProcessor<ReverbProcessor> (state, [] (ReverbProcessor& r)
                                   { r.getParam (ReverbProcessor::preDelayParam).setPlainValue (40.0f); });
}

// Its argument is the impulse length in seconds. Compared with frameworkConvolution at the same
// argument, the difference is what the effect adds around the engine.
void convolutionBlock (benchmark::State& state)
{
    const auto seconds = (double) state.range (0);
    const auto file = writeImpulse (seconds);
    runProcessor<ConvolutionProcessor> (state,
                                        [&] (ConvolutionProcessor& c)
                                        {
                                            c.loadImpulseFile (file);
                                            juce::AudioBuffer<float> silence (2, blockSize);
                                            juce::MidiBuffer midi;
                                            // The expected length holds because the file has the
                                            // same rate as the effect: 2 s are 88200 samples on
                                            // both sides. At another rate, resampling would change
                                            // the length.
                                            waitForImpulse (
                                                [&]
                                                {
                                                    // processBlock writes its output into this buffer,
                                                    // so it must be cleared again before each block to
                                                    // remain silence.
                                                    silence.clear();
                                                    c.processBlock (silence, midi);
                                                },
                                                [&] { return c.getImpulseLength(); }, (int) (seconds * sampleRate));
                                        });
}

void cavernix (benchmark::State& state)
{
    // The 2.0 must agree with the one in the expected length below; if they differ, the wait runs
    // through all its rounds.
    const auto file = writeImpulse (2.0);
    runProcessor<CavernixProcessor> (state,
                                     [&] (CavernixProcessor& c)
                                     {
                                         c.getParam (CavernixProcessor::mixParam).setPlainValue (70.0f);
                                         // The equaliser and the compressor at work, not at rest.
                                         c.getParam (CavernixProcessor::pushParam).setPlainValue (8.0f);
                                         c.getParam (CavernixProcessor::hiParam).setPlainValue (-6.0f);
                                         c.getParam (CavernixProcessor::preDelayParam).setPlainValue (20.0f);
                                         c.getConvolution().loadImpulseFile (file);
                                         juce::AudioBuffer<float> silence (2, blockSize);
                                         juce::MidiBuffer midi;
                                         waitForImpulse (
                                             [&]
                                             {
                                                 silence.clear();
                                                 c.processBlock (silence, midi);
                                             },
                                             [&] { return c.getConvolution().getImpulseLength(); },
                                             (int) (2.0 * sampleRate));
                                     });
}

/** The framework's convolution used directly, set up as the block sets it up: the reference. */
void frameworkConvolution (benchmark::State& state)
{
    const auto seconds = (double) state.range (0);
    auto ir = decayingImpulse (seconds);
    juce::dsp::Convolution engine;
    engine.prepare ({sampleRate, (juce::uint32) blockSize, 2});
    // The move gives the impulse away, so the wait below works out the expected length from
    // seconds instead of asking ir.
    engine.loadImpulseResponse (std::move (ir), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);

    juce::AudioBuffer<float> block (2, blockSize);
    // Processes block in place, whatever it holds at the time. The wait and the timed loop share
    // this lambda, and the timed loop puts fresh noise in before each call.
    auto runBlock = [&]
    {
        juce::dsp::AudioBlock<float> audio (block);
        engine.process (juce::dsp::ProcessContextReplacing<float> (audio));
    };
    waitForImpulse (
        runBlock, [&] { return engine.getCurrentIRSize(); }, (int) (seconds * sampleRate));

    const auto input = noiseBlock (blockSize, 0.25f, 1);
    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        runBlock();
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    // Uses the same formula as runEffect, input copy included, so the figures can be compared
    // directly.
    state.counters["ns_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (vocoder);
BENCHMARK (reverb);
BENCHMARK (cavernix);
// Both convolutions run at 2 s and 4 s, which pairs them and shows how each one's cost grows with
// the impulse.
BENCHMARK (convolutionBlock)->Arg (2)->Arg (4);
BENCHMARK (frameworkConvolution)->Arg (2)->Arg (4);
