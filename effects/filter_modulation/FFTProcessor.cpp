/*
 * Measures each block's level and hands the newest samples of channel 0 to a message-thread
 * reader, which turns whole frames into mel band values. The audio thread pushes into the ring of
 * the published engine, and getMelSpectrum pulls frames out, runs them through transform and sums
 * the bins into bands. Both pick up whichever engine setFftSize published last, so a change of
 * length swaps transform, window and ring together. The forward and inverse helpers use the same
 * engine but its own work buffer, apart from the reader's.
 */
#include "effects/filter_modulation/FFTProcessor.h"

#include "effects/filter_modulation/FFTGraphView.h"
#include "effects/filter_modulation/NonFiniteGuard.h"

#include <cmath>

namespace
{
constexpr float signalThreshold = 1.0e-5f;

// The mel values of 20 Hz and 20 kHz (mel = 2595 log10 (1 + f / 700)).
constexpr double melLow = 31.748415;
constexpr double melHigh = 3816.9136;

double hertzOfMel (double mel) { return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0); }

// Gives the smallest power of two that holds size, as an exponent, because the JUCE transform is
// built from its order: 2048 gives 11.
int orderOf (int size)
{
    int order = 0;
    while ((1 << order) < size)
        ++order;
    return order;
}
} // namespace

// The window starts as all ones, so any type other than Hann leaves the frame unweighted. The work
// buffer has two floats per sample because JUCE's real-only transforms work in place on
// interleaved complex values.
FFTProcessor::Engine::Engine (int frameSize, int type)
    : size (frameSize), fft (orderOf (frameSize)), window ((size_t) frameSize, 1.0f),
      workBuffer ((size_t) (2 * frameSize), 0.0f)
{
    // The periodic Hann window (w[0] = 0), as the analysis expects for overlapping frames.
    if (type == hannWindow)
        for (int i = 0; i < frameSize; ++i)
            window[(size_t) i] =
                (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) frameSize)));

    ring.setSize (2 * frameSize);
}

//==============================================================================
FFTProcessor::FFTProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = fftTypeId;
    // Publishes a first engine before any audio or reader arrives. The window is computed only
    // when an engine is built, so a later change of windowType shows only once a different length
    // is requested.
    setFftSize (initialFftSize);

    // An embedded block analyses without a chain switching it on.
    getEnabledParam().setPlainValue (1.0f);
    finishConstruction();
}

FFTProcessor::~FFTProcessor() { stopBackgroundWork(); }

int FFTProcessor::sizeForRequest (int requestedSize) noexcept
{
    // Doubling from the minimum makes zero and negative requests come out as 64, while 4410 passes
    // 4096 and stops at 8192.
    auto size = minimumFftSize;
    while (size < requestedSize && size < maximumFftSize)
        size <<= 1;
    return size;
}

void FFTProcessor::setFftSize (int requestedSize)
{
    // Held across both the comparison and the publishing, so two callers cannot act on the same
    // outdated length.
    const juce::ScopedLock sl (sizeLock);
    const auto size = sizeForRequest (requestedSize);

    if (const auto& current = engine.read(); current != nullptr && current->size == size)
        return;

    // The allocations and the window are finished before the update, which then only moves a
    // pointer into the slot.
    auto built = std::make_shared<Engine> (size, windowType);
    engine.update ([&built] (EnginePtr& slot) { slot = std::move (built); });
}

int FFTProcessor::getFftSize() const noexcept
{
    const auto& current = engine.read();
    return current != nullptr ? current->size : 0;
}

int FFTProcessor::getNumSamplesWaiting() const noexcept
{
    const auto& current = engine.read();
    return current != nullptr ? current->ring.getNumReady() : 0;
}

void FFTProcessor::prepare (double sampleRate, int) { setFftSize ((int) (sampleRate / 10.0)); }

void FFTProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const auto numSamples = block.getNumSamples();
    if (numSamples <= 0 || block.getNumChannels() == 0)
        return;

    // Runs before the Enabled test, so a switched-off analyser still silences a non-finite block.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        signalPresent.store (false, std::memory_order_relaxed);
        return;
    }

    // From here on a disabled block leaves the level flag and the time stamp at their last values.
    if (getEnabledParam().getPlainValue() == 0.0f)
        return;

    auto level = block.getMagnitude (0, 0, numSamples);
    // Two channels count by the mean of their peaks: 0.5 and 0 give 0.25. A mono block counts by
    // its own peak.
    if (block.getNumChannels() >= 2)
        level = block.getMagnitude (1, 0, numSamples) * 0.5f + level * 0.5f;

    signalPresent.store (level >= signalThreshold, std::memory_order_relaxed);
    lastProcessMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    // Read inside the frame's read section: the engine outlives this block even if replaced meanwhile.
    auto* current = engine.read().get();
    if (current == nullptr)
        return;

    // A block of a frame or more contributes only its last size - 1 samples: with 10000 samples
    // and a size of 8192, the push starts at offset 1809 and takes 8191.
    const auto* samples = block.getReadPointer (0);
    if (numSamples < current->size)
        current->ring.push (samples, numSamples);
    else
        current->ring.push (samples + numSamples - current->size + 1, current->size - 1);
}

//==============================================================================
void FFTProcessor::transform (Engine& target, const float* source, int numSource, std::complex<float>* destination,
                              bool applyWindow, std::vector<float>& work) noexcept
{
    const auto n = target.size;
    if ((int) work.size() < 2 * n)
        return;

    const auto copied = juce::jlimit (0, n, numSource);
    std::copy (source, source + copied, work.begin());
    // Pads a short source with silence and also clears the upper half, which still holds the
    // previous transform's output.
    std::fill (work.begin() + copied, work.begin() + 2 * n, 0.0f);

    if (applyWindow)
        juce::FloatVectorOperations::multiply (work.data(), target.window.data(), n);

    // Passing true skips the negative frequencies, so callers should read bins 0 to n / 2 only.
    target.fft.performRealOnlyForwardTransform (work.data(), true);

    for (int i = 0; i < n; ++i)
        destination[i] = {work[(size_t) (2 * i)], work[(size_t) (2 * i + 1)]};
}

void FFTProcessor::performForwardTransform (const float* source, std::complex<float>* destination,
                                            bool applyWindow) noexcept
{
    // Borrows the engine's work buffer, which the inverse transform overwrites too, so the two
    // must not run at the same time.
    auto* current = engine.read().get();
    if (current != nullptr && source != nullptr && destination != nullptr)
        transform (*current, source, current->size, destination, applyWindow, current->workBuffer);
}

void FFTProcessor::performInverseTransform (const std::complex<float>* source, float* destination) noexcept
{
    auto* current = engine.read().get();
    if (current == nullptr || source == nullptr || destination == nullptr)
        return;

    const auto n = current->size;
    auto& work = current->workBuffer;

    for (int i = 0; i < n; ++i)
    {
        work[(size_t) (2 * i)] = source[i].real();
        work[(size_t) (2 * i + 1)] = source[i].imag();
    }

    current->fft.performRealOnlyInverseTransform (work.data());
    std::copy (work.begin(), work.begin() + n, destination);
}

const float* FFTProcessor::getMelSpectrum (int numBands)
{
    // The copy keeps the engine alive for the whole call, whatever setFftSize does meanwhile.
    const auto current = engine.read();
    if (current == nullptr)
        return result.data();

    const auto n = current->size;

    // Buffers of the old length cannot be reused, so they restart from zero. Keeping the pointer
    // in readerEngine also keeps that engine's address occupied, so a new engine cannot be
    // mistaken for it.
    if (current != readerEngine)
    {
        readerEngine = current;
        frame.assign ((size_t) n, 0.0f);
        readerWork.assign ((size_t) (2 * n), 0.0f);
        spectrum.assign ((size_t) n, {});
        result.assign ((size_t) juce::jmax (n, (int) result.size()), 0.0f);
    }

    if (numBands > (int) result.size())
        result.resize ((size_t) numBands, 0.0f);

    const auto ready = current->ring.getNumReady();
    if (ready <= 0 || numBands <= 0)
        return result.data();

    // A whole frame waiting is read (the oldest first, as it arrived); with less than a frame the
    // previous frame is analysed again.
    if (ready >= n)
        current->ring.read (frame.data(), n);

    transform (*current, frame.data(), n, spectrum.data(), true, readerWork);

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const auto nyquist = rate / 2.0;
    const auto half = n / 2;

    for (int band = 0; band < numBands; ++band)
    {
        // Each band is a triangle peaking at lo and falling to zero one band step away on either
        // side. With 100 bands, n = 8192 and 44.1 kHz, band 0 has lo = 20 Hz and a width of about
        // 24.6 Hz, which covers bins 0 to 8 at 5.38 Hz each.
        const auto lo = hertzOfMel (melLow + ((double) band / numBands) * (melHigh - melLow));
        const auto width = hertzOfMel (melLow + ((double) (band + 1) / numBands) * (melHigh - melLow)) - lo;
        const auto first = (int) std::ceil ((lo - width) / nyquist * half);
        const auto last = (int) std::floor ((lo + width) / nyquist * half);

        // No bin lies within the triangle, so the band keeps the value it already had.
        if (last < first)
            continue;

        double sum = 0.0;
        // Low bands can reach below bin 0 and high ones past Nyquist; a band wholly above Nyquist
        // sums nothing and becomes 0.
        for (int j = juce::jmax (0, first); j <= juce::jmin (half, last); ++j)
        {
            const auto distance = std::abs (lo - (double) j / half * nyquist);
            if (distance < width)
                sum += std::abs (spectrum[(size_t) j]) * (1.0 - distance / width);
        }

        // Adding 1 maps silence to 0 and keeps the values from going negative; a sum of 99 gives
        // 2.
        result[(size_t) band] = (float) std::log10 (sum + 1.0);
    }

    return result.data();
}

juce::Component* FFTProcessor::createEffectUI() { return new FFTGraphView (this); }
