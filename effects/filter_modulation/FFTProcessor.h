#pragma once

#include "core/PublishedSnapshot.h"
#include "dsp/SampleFifo.h"
#include "plugin_base/InternalPlugin.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <complex>
#include <memory>
#include <vector>

/** The program's short-time spectrum analyser ("FFT Processor", type id 12).

    As an effect it passes audio through unchanged and keeps the newest samples of channel 0 for its
    spectrum view; as a building block the EQs and filters own one and run it on their output, and the
    pitch shifter uses it only as a sized transform engine.

    Everything sized by the frame length (the transform engine, its window and work area, and the ring
    of samples from the audio thread to the spectrum reader) lives in one engine that `setFftSize`
    builds whole and publishes atomically. A reader or the audio thread that still holds the previous
    engine keeps using it until it lets go; it is freed only after that (the audio thread's hold ends
    with its block, a reader's with its call), so no thread ever touches a freed engine. The frame
    length is a power of two of at least 64.

    Threads: `process` on the audio thread (the only writer of the ring); `getMelSpectrum` on the
    message thread (the only reader of the ring; the spectrum views' timers); `setFftSize` from the
    constructor, prepare steps and owners, never the audio thread. The transform helpers belong to one
    transform user at a time (the pitch shifter's audio thread).
*/
class FFTProcessor : public InternalPlugin
{
public:
    FFTProcessor();
    ~FFTProcessor() override;

    static constexpr int fftTypeId = 12;
    static constexpr int initialFftSize = 2048;
    static constexpr int minimumFftSize = 64;
    static constexpr int maximumFftSize = 1 << 20;
    /** Hann when the window type is this value; anything else is rectangular. */
    static constexpr int hannWindow = 1;

    const juce::String getName() const override { return "FFT Processor"; }
    void releaseResources() override {}

    /** Frame length = the next power of two at or above a tenth of the rate (8192 at 44.1 and 48 kHz). */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Notes the level and pushes the newest samples of channel 0 for the reader; the block passes
        bit for bit, except that a block with a non-finite sample becomes silence and is not
        analysed. No analysis while "Enabled" is exactly 0. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** The spectrum view on this block (300 x 300), its whole editor. */
    juce::Component* createEffectUI() override;

    //==============================================================================
    /** The next power of two at or above the request, limited to 64 .. 2^20. */
    static int sizeForRequest (int requestedSize) noexcept;

    /** Builds and publishes an engine of sizeForRequest (requested); asking for the length in use
        changes nothing (the waiting samples stay). A new engine starts with an empty ring, and the
        reader's values start again from zero. Never the audio thread. */
    void setFftSize (int requestedSize);

    /** The frame length in use. Any thread. */
    int getFftSize() const noexcept;

    /** Samples waiting for the reader. Any thread. */
    int getNumSamplesWaiting() const noexcept;

    /** numBands values of the next waiting frame on a mel axis from 20 Hz to 20 kHz, each log10 (1 +
        the band's triangle-weighted magnitude sum). With no new samples the previous values come back;
        with fewer than a frame the previous frame is analysed again. The pointer stays valid until the
        next call. Message thread (the one reader). */
    const float* getMelSpectrum (int numBands);

    /** Windowed (or not) real forward transform of getFftSize() samples from source into getFftSize()
        complex values (the bins up to half the length are meaningful). One transform user thread. */
    void performForwardTransform (const float* source, std::complex<float>* destination, bool applyWindow) noexcept;

    /** Real inverse transform of getFftSize() complex values into getFftSize() samples. */
    void performInverseTransform (const std::complex<float>* source, float* destination) noexcept;

    /** The last processed block reached 1e-5 (mean of the two channels' peaks). Any thread. */
    bool isSignalPresent() const noexcept { return signalPresent.load (std::memory_order_relaxed); }
    /** The framework's millisecond counter when the last block was processed. Any thread. */
    juce::uint32 getLastProcessMs() const noexcept { return lastProcessMs.load (std::memory_order_relaxed); }

    int windowType = hannWindow; // set before the first setFftSize; message thread

private:
    /** Everything sized by the frame length. Built whole by setFftSize, then only read, except that
        the audio thread pushes into the ring and the transform user writes the work area. */
    struct Engine
    {
        Engine (int size, int type);

        const int size;
        juce::dsp::FFT fft;
        std::vector<float> window;
        std::vector<float> workBuffer; // 2 x size: the transform user's
        SampleFifo ring;               // capacity 2 x size: audio thread writes, the reader reads
    };

    using EnginePtr = std::shared_ptr<Engine>;

    static void transform (Engine& engine, const float* source, int numSource, std::complex<float>* destination,
                           bool applyWindow, std::vector<float>& work) noexcept;

    PublishedSnapshot<EnginePtr> engine; // setFftSize publishes; the audio thread and readers read

    std::atomic<bool> signalPresent{false};     // audio thread writes; any thread reads
    std::atomic<juce::uint32> lastProcessMs{0}; // audio thread writes; any thread reads
    juce::CriticalSection sizeLock;             // serialises setFftSize; never the audio thread

    // The reader's own state (message thread).
    EnginePtr readerEngine;        // the engine the values below were made with
    std::vector<float> frame;      // the frame last read from the ring
    std::vector<float> readerWork; // 2 x size
    std::vector<std::complex<float>> spectrum;
    std::vector<float> result;
};
