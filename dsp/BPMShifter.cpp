#include "dsp/BPMShifter.h"

#include <algorithm>
#include <cmath>

BPMShifter::BPMShifter()
{
    const juce::ScopedLock sl (engineLock);
    setRate (1.0);
    setPitch (1.0);
    SoundTouch::setTempo (1.0);
    setSampleRate (44100);
    setChannels (2);
    setSetting (SETTING_USE_AA_FILTER, 1);
    setSetting (SETTING_SEQUENCE_MS, 2);
    setSetting (SETTING_OVERLAP_MS, 0);
    publishEngineFactor();
    position = 0.0;
    readPosition = 0.0;
    positionOut.store (0.0);
}

BPMShifter::~BPMShifter() = default;

void BPMShifter::prepare (double newSampleRate, int maximumBlockSize)
{
    const juce::ScopedLock sl (sourceLock);

    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    {
        const juce::ScopedLock el (engineLock);
        setSampleRate ((juce::uint32) std::max (1, (int) sampleRate));
    }

    envelope.setSampleRate ((int) sampleRate);
    tail.setGrainLength ((int) (sampleRate / 20.0));

    for (auto& resampler : resamplers)
        resampler.prepare ((int) sampleRate);

    const int capacity = std::max (1, maximumBlockSize);
    work.setSize (2, capacity);
    joinWork.setSize (2, capacity);

    // The 0.02 is taken in single precision: 881 samples at 44100 Hz.
    fadeLength = std::max (1, (int) std::floor (sampleRate * (double) 0.02f));
    fadeProgress = 0.0;

    joinLength = std::max (16, (int) std::lround (sampleRate * 0.006));
    joinThreshold = 2 * joinLength;
    searchRadius = std::max (8, (int) std::lround (sampleRate * 0.005));
    joinSearch.prepare (joinLength, searchRadius);
    plannedChunkLength = 0;
    joinRemaining = 0;
}

bool BPMShifter::setSourceBuffer (const juce::AudioBuffer<float>* buffer)
{
    {
        const juce::ScopedLock sl (sourceLock);

        if (buffer == source)
            return false;

        source = buffer;
        markersStale.store (true);
        joinRemaining = 0;
        joinSearch.cancel();

        for (auto& resampler : resamplers)
            resampler.reset();

        seekPending.store (false);
    }

    resetToDefaults();

    const juce::ScopedLock el (engineLock);
    SoundTouch::clear();
    return true;
}

void BPMShifter::resetToDefaults()
{
    setTailIncrement (1.0f);

    virtualTempo.store (1.0);
    virtualPitch.store (1.0);
    publishEngineFactor();

    const juce::ScopedLock sl (sourceLock);
    position = readPosition = -1.0;
    positionOut.store (-1.0, std::memory_order_relaxed);
}

//==============================================================================
void BPMShifter::setTempo (float newTempo)
{
    if (!std::isfinite (newTempo) || newTempo == 0.0f)
        return;

    const auto effectiveTempo = virtualTempo.load() / virtualPitch.load();

    if ((double) newTempo == effectiveTempo)
        return;

    virtualTempo.store ((double) newTempo);
    publishEngineFactor();
}

void BPMShifter::setPitchSemitones (float semitones)
{
    if (!std::isfinite (semitones))
        return;

    virtualPitch.store (std::exp ((double) semitones / 12.0 * 0.69314718056));
    publishEngineFactor();
}

void BPMShifter::setTailIncrement (float increment) noexcept
{
    tailIncrement.store (std::isfinite (increment) ? increment : 1.0f, std::memory_order_relaxed);
}

double BPMShifter::getEffectiveTempo() const
{
    const juce::ScopedLock el (engineLock);
    const_cast<BPMShifter*> (this)->syncEngine();
    return tempo;
}

double BPMShifter::getEffectiveRate() const
{
    const juce::ScopedLock el (engineLock);
    const_cast<BPMShifter*> (this)->syncEngine();
    return rate;
}

void BPMShifter::syncEngine()
{
    // Under engineLock: the engine's own setters are not thread-safe.
    if (!engineDirty.exchange (false))
        return;

    SoundTouch::setTempo (virtualTempo.load());
    setPitch (virtualPitch.load());
}

void BPMShifter::publishEngineFactor()
{
    // The engine's effective tempo x rate is its virtual tempo x virtual rate (1): the pitch
    // cancels. Kept here so that the audio thread never touches the engine.
    const auto factor = virtualTempo.load();
    tempoFactor.store (std::isfinite (factor) && factor > 0.0 ? factor : 1.0, std::memory_order_relaxed);
    engineDirty.store (true);

    // Parameter changes may arrive on the audio thread: the engine is brought up to date only when
    // its lock is free, else by the next reader of its values.
    const juce::ScopedTryLock el (engineLock);

    if (el.isLocked())
        syncEngine();
}

//==============================================================================
void BPMShifter::requestSeek (double targetPosition) noexcept
{
    if (!std::isfinite (targetPosition))
        return;

    pendingSeekTarget.store (targetPosition, std::memory_order_relaxed);
    seekPending.store (true, std::memory_order_release);
}

void BPMShifter::addMarker (double targetPosition, double blockOffset, float) noexcept
{
    dropStaleMarkers();

    if (numMarkers >= maximumMarkers || !std::isfinite (targetPosition) || !std::isfinite (blockOffset))
        return;

    markers[(size_t) numMarkers++] = {targetPosition, blockOffset};
}

void BPMShifter::dropStaleMarkers() noexcept
{
    // Markers queued before a source swap belong to the old clip.
    if (markersStale.exchange (false))
        numMarkers = 0;
}

void BPMShifter::seek (double targetPosition, double, float increment) noexcept
{
    if (!std::isfinite (targetPosition) || (targetPosition == position && targetPosition != 0.0))
        return;

    // The old place dies away from where the reader stands, at the gain it was heard with (the
    // envelope still applies to the ring afterwards). The first tail sample is the reader's next
    // sample, so the old sound continues without a step.
    if (source != nullptr && std::isfinite (increment))
    {
        // A place that was not heard (the envelope idle or released to nothing) leaves no tail: the
        // envelope restarts its attack from its level right after, and would lift the tail of a
        // silent place into the new start.
        const auto fadeGain =
            (float) std::min (1.0, fadeProgress / (double) fadeLength) * std::min (1.0f, envelope.getLevel());

        if (joinRemaining > 0)
        {
            const auto g = (float) (joinLength - joinRemaining) / (float) (joinLength + 1);
            tail.writeGrain (readPosition - increment, *source, fadeGain * g, increment, 0, true);
            tail.writeGrain (joinPosition - increment, *source, 1.0f - g, increment, 0, true);
        }
        else
        {
            tail.writeGrain (readPosition - increment, *source, fadeGain, increment, 0, true);
        }
    }

    envelope.trigger (false);
    fadeProgress = 0.0;
    joinRemaining = 0;
    joinSearch.cancel();
    chunksToJoin = 0;
    position = readPosition = targetPosition;
    lastJumpPosition.store (targetPosition, std::memory_order_relaxed);
}

//==============================================================================
double BPMShifter::render (const float* speeds, int numSamples, juce::AudioBuffer<float>& output) noexcept
{
    const juce::ScopedTryLock sl (sourceLock);

    // A swap or reset holds the lock and moves the position: the jumps queued for this block were
    // planned for the old place, at offsets in a block that is not rendered.
    if (!sl.isLocked())
    {
        numMarkers = 0;
        return 0.0;
    }

    dropStaleMarkers();

    numSamples = std::min (numSamples, output.getNumSamples());

    if (source == nullptr || speeds == nullptr || numSamples <= 0 || work.getNumSamples() == 0)
    {
        numMarkers = 0;
        return 0.0;
    }

    const juce::ScopedNoDenormals noDenormals;

    if (seekPending.exchange (false, std::memory_order_acquire))
        seek (pendingSeekTarget.load (std::memory_order_relaxed), 0.0, getTailIncrement());

    double advance = 0.0;
    int done = 0;

    for (int m = 0; m < numMarkers; ++m)
    {
        const auto& marker = markers[(size_t) m];

        if (marker.blockOffset < 0.0)
            continue;

        const int offset = (int) std::clamp (std::floor (marker.blockOffset), 0.0, (double) numSamples);

        if (offset > done)
        {
            const auto before = position;
            renderSegment (speeds + done, offset - done, output, done);
            advance += position - before;
            done = offset;
        }

        seek (marker.targetPosition, marker.blockOffset, getTailIncrement());
    }

    numMarkers = 0;

    if (done < numSamples)
    {
        const auto before = position;
        renderSegment (speeds + done, numSamples - done, output, done);
        advance += position - before;
    }

    wrapPositions();
    rendering.store (true, std::memory_order_relaxed);
    positionOut.store (position, std::memory_order_relaxed);
    return advance;
}

void BPMShifter::renderSegment (const float* speeds, int numSamples, juce::AudioBuffer<float>& output,
                                int outputOffset) noexcept
{
    // Blocks longer than the prepared size are taken in pieces; the work buffers never grow here.
    const int capacity = work.getNumSamples();

    for (int done = 0; done < numSamples;)
    {
        const int length = std::min (capacity, numSamples - done);
        renderChunk (speeds + done, length, output, outputOffset + done);
        done += length;
    }
}

void BPMShifter::renderChunk (const float* speeds, int numSamples, juce::AudioBuffer<float>& output,
                              int outputOffset) noexcept
{
    const auto factor = getTempoFactor();
    double sum = 0.0;
    int direction = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = std::isfinite (speeds[i]) ? speeds[i] : 0.0f;
        sum += (double) s;

        if (direction == 0 && s != 0.0f)
            direction = s > 0.0f ? 1 : -1;
    }

    work.clear (0, numSamples);

    if (direction != 0)
    {
        // A search joins at the chunk it was planned for, when the reading still runs its way.
        if (joinSearch.isFinished() && (joinRemaining > 0 || joinSearch.getDirection() != direction))
            joinSearch.cancel();

        if (joinSearch.isFinished() && chunksToJoin <= 0)
            startJoin();
        else if (!joinSearch.isFinished())
            planJoin (sum, direction, numSamples);

        readPosition = resamplers[(size_t) activeReader].process (*source, work, 0, speeds, numSamples, readPosition);
        applyFadeIn (speeds, numSamples);

        if (joinRemaining > 0)
        {
            const int length = std::min (numSamples, joinRemaining);
            joinWork.clear (0, length);
            joinPosition =
                resamplers[(size_t) (1 - activeReader)].process (*source, joinWork, 0, speeds, length, joinPosition);
            const int doneBefore = joinLength - joinRemaining;

            for (int c = 0; c < 2; ++c)
            {
                auto* data = work.getWritePointer (c);
                const auto* old = joinWork.getReadPointer (c);

                for (int i = 0; i < length; ++i)
                {
                    const auto g = (float) (doneBefore + i + 1) / (float) (joinLength + 1);
                    data[i] = g * data[i] + (1.0f - g) * old[i];
                }
            }

            joinRemaining -= length;
        }
    }

    if (joinSearch.isRunning())
        joinSearch.run (*source, searchWorkPerSample * numSamples);

    if (chunksToJoin > 0)
        --chunksToJoin;

    position += sum * factor;

    tail.mixInto (work, numSamples);
    envelope.applyEnvelope (work, 0, numSamples);

    for (int c = 0; c < std::min (2, output.getNumChannels()); ++c)
        output.addFrom (c, outputOffset, work, c, 0, numSamples);
}

void BPMShifter::applyFadeIn (const float* speeds, int numSamples) noexcept
{
    if (fadeProgress >= (double) fadeLength)
        return;

    auto* left = work.getWritePointer (0);
    auto* right = work.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = (float) std::min (1.0, fadeProgress / (double) fadeLength);
        left[i] *= gain;
        right[i] *= gain;
        fadeProgress += std::abs ((double) (std::isfinite (speeds[i]) ? speeds[i] : 0.0f));
    }
}

void BPMShifter::planJoin (double sum, int direction, int numSamples) noexcept
{
    if (joinRemaining > 0 || joinSearch.isRunning())
        return;

    // The search ends within this many chunks of this length, and the join follows at the next
    // one: the search compares the places the reader and the play position will have reached by
    // then, if the speeds stay as they are.
    if (numSamples != plannedChunkLength)
    {
        plannedChunkLength = numSamples;
        plannedChunks = joinSearch.getCallsFor (searchWorkPerSample * numSamples);
    }

    const int chunks = plannedChunks;
    const auto factor = getTempoFactor();
    const auto readThen = readPosition + chunks * sum;
    const auto positionThen = position + chunks * sum * factor;

    if (std::abs (positionThen - readThen) >= (double) joinThreshold)
    {
        joinSearch.begin (readThen, positionThen, direction);
        chunksToJoin = chunks;
    }
}

void BPMShifter::startJoin() noexcept
{
    // The shift keeps the new reader in line with the old one wherever the speeds took both since
    // the search began.
    joinPosition = readPosition;
    activeReader = 1 - activeReader;
    resamplers[(size_t) activeReader].reset();
    readPosition = wrapIfLooping (readPosition + joinSearch.getShift());
    joinRemaining = joinLength;
    joinSearch.cancel();
}

double BPMShifter::wrapIfLooping (double x) const noexcept
{
    if (!isLooping() || source == nullptr || source->getNumSamples() <= 0)
        return x;

    const auto length = (double) source->getNumSamples();
    auto y = std::fmod (x, length);
    return y < 0.0 ? y + length : y;
}

void BPMShifter::wrapPositions() noexcept
{
    position = wrapIfLooping (position);
    readPosition = wrapIfLooping (readPosition);
    joinPosition = wrapIfLooping (joinPosition);
}
