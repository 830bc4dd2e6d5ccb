/*
 * Keeps one transport position as separate atomics that the audio thread moves and other threads
 * read without a lock. The writer either counts its own blocks with advance() or takes over
 * another play head's position with updateFrom(); moveOn() then shifts the result for later pieces
 * of the same block. readPosition() assembles the framework's record from the fields, and the beat
 * calculation works on such a record. The tempo has a second writer, setBpm(), so the arithmetic
 * loads it once per call and uses 120 in place of an unusable value.
 */
#include "core/CustomPlayHead.h"

#include <cmath>
#include <limits>

static_assert (std::atomic<double>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
               "the play head's fields are read by the audio thread and must never lock");

namespace
{
constexpr double defaultBpm = 120.0;

bool isUsableTempo (double tempo) { return std::isfinite (tempo) && tempo > 0.0; }
} // namespace

CustomPlayHead::CustomPlayHead() = default;

juce::Optional<juce::AudioPlayHead::PositionInfo> CustomPlayHead::getPosition() const { return readPosition(); }

juce::AudioPlayHead::PositionInfo CustomPlayHead::getPositionInfo() const { return readPosition(); }

juce::AudioPlayHead::PositionInfo CustomPlayHead::readPosition() const
{
    PositionInfo info;

    if (timeSigNumerator.present.load (std::memory_order_relaxed))
        info.setTimeSignature (
            juce::AudioPlayHead::TimeSignature{timeSigNumerator.value.load (std::memory_order_relaxed),
                                               timeSigDenominator.value.load (std::memory_order_relaxed)});

    if (loopStartPpq.present.load (std::memory_order_relaxed))
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints{loopStartPpq.value.load (std::memory_order_relaxed),
                                                            loopEndPpq.value.load (std::memory_order_relaxed)});

    // The base rate's presence decides for all three frame rate fields; the pull-down and drop
    // flags have none of their own and mean nothing without it.
    if (const auto base = frameRateBase.get())
        info.setFrameRate (juce::AudioPlayHead::FrameRate()
                               .withBaseRate (*base)
                               .withPullDown (frameRatePullDown.load (std::memory_order_relaxed))
                               .withDrop (frameRateDrop.load (std::memory_order_relaxed)));

    info.setTimeInSeconds (timeInSeconds.get());
    info.setPpqPositionOfLastBarStart (lastBarStartPpq.get());
    info.setPpqPosition (ppqPosition.get());
    info.setEditOriginTime (editOriginTime.get());
    info.setBpm (bpm.get());
    info.setTimeInSamples (timeInSamples.get());
    info.setBarCount (barCount.get());
    info.setHostTimeNs (hostTimeNs.get());
    info.setIsPlaying (playing.load (std::memory_order_relaxed));
    info.setIsRecording (recording.load (std::memory_order_relaxed));
    info.setIsLooping (looping.load (std::memory_order_relaxed));
    return info;
}

// Loads ppqPosition and timeInSamples and stores them back in separate steps, so a second thread
// advancing at the same time would lose a block. For example, 480 samples at 48000 Hz and 120 bpm
// add 480 * 120 / 60 / 48000 = 0.02 quarter notes.
void CustomPlayHead::advance (int numSamples, float sampleRate)
{
    // A negative count becomes zero, so the position cannot run backwards, though the play head is
    // still marked as playing.
    const auto samples = (int64_t) juce::jmax (0, numSamples);
    const auto previousSamples = timeInSamples.get().orFallback (0);
    const auto newSamples = previousSamples + samples;

    timeInSamples.set (newSamples);
    playing.store (true, std::memory_order_relaxed);

    const auto startPpq = ppqPosition.get().orFallback (0.0);
    lastPpq.store (startPpq, std::memory_order_relaxed);
    samplesAdvanced.fetch_add (samples, std::memory_order_relaxed);

    const auto rate = (double) sampleRate;
    const auto rateIsUsable = std::isfinite (rate) && rate > 0.0;
    auto tempo = bpm.get().orFallback (defaultBpm);

    // updateFrom() stores a host's tempo unchecked, so it is tested at the point of use: a NaN
    // added to the ppq position once would stay in every later sum.
    if (!isUsableTempo (tempo))
        tempo = defaultBpm;

    // Without a usable rate the block has no duration: the position stays where it stood.
    ppqPosition.set (rateIsUsable ? startPpq + (double) samples * tempo / 60.0 / rate : startPpq);

    if (rateIsUsable)
        timeInSeconds.set ((double) newSamples / rate);
}

// Leaves samplesAdvanced and lastPpq alone, so getSamplesAdvanced() and getLastPpq() still
// describe the last advance() or updateFrom().
void CustomPlayHead::moveOn (int numSamples, float sampleRate)
{
    const auto rate = (double) sampleRate;
    if (numSamples <= 0 || !playing.load (std::memory_order_relaxed) || !(std::isfinite (rate) && rate > 0.0))
        return;

    auto tempo = bpm.get().orFallback (defaultBpm);
    if (!isUsableTempo (tempo))
        tempo = defaultBpm;

    // Only values that are present move; one the host left out stays absent instead of starting to
    // count from zero.
    if (const auto ppq = ppqPosition.get())
        ppqPosition.set (*ppq + (double) numSamples * tempo / 60.0 / rate);
    if (const auto samples = timeInSamples.get())
        timeInSamples.set (*samples + numSamples);
    if (const auto seconds = timeInSeconds.get())
        timeInSeconds.set (*seconds + (double) numSamples / rate);
}

void CustomPlayHead::updateFrom (const juce::AudioPlayHead* source)
{
    if (source == nullptr)
        return;

    const auto host = source->getPosition();

    if (!host.hasValue())
        return;

    if (const auto signature = host->getTimeSignature())
    {
        timeSigNumerator.set (signature->numerator);
        timeSigDenominator.set (signature->denominator);
    }

    // Falls back in two steps: the host's tempo, then the one already held, then 120.
    bpm.set (host->getBpm().orFallback (bpm.get().orFallback (defaultBpm)));

    playing.store (host->getIsPlaying(), std::memory_order_relaxed);
    recording.store (host->getIsRecording(), std::memory_order_relaxed);
    looping.store (host->getIsLooping(), std::memory_order_relaxed);

    // Without a host ppq the position returns to lastPpq. That is where the last update started,
    // so anything moveOn() added since then is dropped.
    const auto newPpq = host->getPpqPosition().orFallback (lastPpq.load (std::memory_order_relaxed));
    ppqPosition.set (newPpq);
    lastPpq.store (newPpq, std::memory_order_relaxed);

    // Unlike tempo and ppq, a missing bar start does not keep its old value but becomes 0.
    lastBarStartPpq.set (host->getPpqPositionOfLastBarStart().orFallback (0.0));

    const auto frameRate = host->getFrameRate();
    if (frameRate.hasValue())
    {
        frameRatePullDown.store (frameRate->isPullDown(), std::memory_order_relaxed);
        frameRateDrop.store (frameRate->isDrop(), std::memory_order_relaxed);
        frameRateBase.set (frameRate->getBaseRate());
    }
    else
    {
        frameRateBase.set ({});
    }

    // Both go in as optionals, so a host that gives no time makes the stored one absent, and
    // moveOn() then skips it.
    timeInSeconds.set (host->getTimeInSeconds());
    timeInSamples.set (host->getTimeInSamples());
}

void CustomPlayHead::setBpm (float newBpm)
{
    // A tempo of zero, below zero or not a number would stop or wreck every tempo-synced reader.
    if (isUsableTempo ((double) newBpm))
        bpm.set ((double) newBpm);
}

int CustomPlayHead::getTimeSigNumerator() const { return timeSigNumerator.get().orFallback (4); }

// The leading :: is needed because the member of the same name hides the free function here.
int CustomPlayHead::getBeatInBar() const { return ::getBeatInBar (readPosition()); }

int CustomPlayHead::getSamplesPerMeasure (double sampleRate) const
{
    constexpr int fallback = 44100;

    if (!(std::isfinite (sampleRate) && sampleRate > 0.0))
        return fallback;

    const auto numerator = timeSigNumerator.get();

    if (!numerator.hasValue())
        return fallback;

    auto tempo = bpm.get().orFallback (defaultBpm);

    if (!isUsableTempo (tempo))
        tempo = defaultBpm;

    // A bar is always n quarter notes; the denominator is not used.
    const auto quarterNotes = juce::jlimit (2, 20, *numerator);
    // At 120 bpm, numerator 4 and 48000 Hz this is 0.5 * 4 * 48000 = 96000 samples; a numerator of
    // 1 counts as 2 and gives 48000.
    const auto samples = 60.0 / tempo * quarterNotes * sampleRate;
    // Limited while still a double, because converting a value beyond the int range is undefined.
    // A tempo of 0.001 bpm in 4/4 at 48000 Hz would give 11520000000 samples.
    return (int) juce::jmin (samples, (double) std::numeric_limits<int>::max());
}

//==============================================================================
double getBpmOrDefault (const juce::AudioPlayHead::PositionInfo& position)
{
    return position.getBpm().orFallback (defaultBpm);
}

double getBpmOrDefault (const juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            return getBpmOrDefault (*position);

    return defaultBpm;
}

double getPpqOrZero (const juce::AudioPlayHead::PositionInfo& position)
{
    return position.getPpqPosition().orFallback (0.0);
}

double getPpqOrZero (const juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            return getPpqOrZero (*position);

    return 0.0;
}

int getBeatInBar (const juce::AudioPlayHead::PositionInfo& position)
{
    const auto signature = position.getTimeSignature();

    // A numerator of 0 would make fmod return NaN, which has no defined conversion to int.
    if (!signature.hasValue() || signature->numerator == 0)
        return 1;

    const auto ppq = getPpqOrZero (position);

    // Catches infinity as well as NaN, since fmod of an infinite position is NaN too. For a finite
    // one, ppq 5.7 in 4/4 truncates to 5, leaves 1 and gives beat 2; ppq -1.5 gives beat 0.
    if (!std::isfinite (ppq))
        return 1;

    // fmod keeps the sign of the position and cannot overflow the way an integer cast of a huge ppq would.
    return (int) std::fmod (std::trunc (ppq), (double) signature->numerator) + 1;
}
