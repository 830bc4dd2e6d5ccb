#pragma once

#include "dsp/ADSR_Generator.h"
#include "dsp/GrainBuffer.h"
#include "dsp/JoinOffsetSearch.h"
#include "dsp/VarispeedResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <SoundTouch.h>

#include <array>
#include <atomic>
#include <vector>

/** The playback engine of one clip: reads the clip's stereo buffer at a per-sample speed through
    the variable-speed resampler, keeps the play position and advances it by the block's speeds
    times the tempo factor, wraps it while looping, places jumps at exact samples inside a block
    (markers) and makes every jump click-free (the old place dies away in a tail ring under a 20 ms
    fade-in of the new one), and shapes the output with an amplitude envelope.

    With a tempo factor other than 1 the play position runs ahead of (or behind) what the speeds
    read. The reader follows it in steps: once the two are more than about 12 ms apart it moves to
    the play position, at the offset within a few ms that best continues the waveform it leaves,
    and crossfades from the old place to the new one over about 6 ms. So consecutive blocks join
    without a click and the pitch stays that of the speeds. The offset is searched ahead of the
    join, for the places the reader and the play position will have reached by then, with a cap on
    the search's work per sample rendered: a join costs no block more than its share, whatever the
    block size, and joins of several players meeting in one block cannot overrun it.

    It is built on SoundTouch's main class, which it configures and whose tempo, pitch and rate it
    keeps current; only the engine's effective tempo x rate is used (no audio passes through it).

    Threads: `render`, `seek` and `addMarker` run on the audio thread. `setSourceBuffer` runs on a
    loader or message thread and waits until a running render has finished, so the caller may free
    the old buffer as soon as it returns; render only tries that lock, and a block in which a swap
    holds it writes nothing and drops its queued jumps. Tempo, pitch, looping and tail settings may be written from any
    thread, the audio thread included (atomics; the engine object is updated under a lock that the
    audio thread only tries).
    `requestSeek` is the jump for other threads: it takes effect at the start of the next block.
*/
class BPMShifter : public soundtouch::SoundTouch
{
public:
    struct ShiftMarker
    {
        double targetPosition = 0.0; // source samples
        double blockOffset = 0.0;    // the sample of the current block where the jump happens
    };

    static constexpr int maximumMarkers = 32;

    BPMShifter();
    ~BPMShifter() override;

    /** Owner's prepare step (allocates): envelope, tail ring (50 ms grains), resamplers, the
        per-block work buffers and the 20 ms fade-in, which starts again from silence. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** The clip to read, or null. Not the audio thread: waits for a running render. A different
        buffer resets the engine values and puts the position at -1 until the owner jumps; returns
        whether the source changed. */
    bool setSourceBuffer (const juce::AudioBuffer<float>* buffer);

    /** Tail increment 1, tempo 1, pitch 0, position -1. Not the audio thread. */
    void resetToDefaults();

    /** Audio thread. Renders the block at the given speeds and adds it to the output's first two
        channels (from sample 0); returns the advance of the play position. Markers are applied at
        their offsets and then dropped. */
    double render (const float* speeds, int numSamples, juce::AudioBuffer<float>& output) noexcept;

    /** Audio thread. A jump: nothing when target equals the position and is not 0. The old place
        dies away in the tail ring read at tailIncrement, the envelope restarts its attack from its
        current level, and the new place fades in. */
    void seek (double targetPosition, double blockOffset, float tailIncrement) noexcept;

    /** Any thread: a jump at the start of the next rendered block (with the current tail increment). */
    void requestSeek (double targetPosition) noexcept;

    /** Audio thread, before render: a jump inside the next block. Further markers than
        maximumMarkers in one block are dropped, and so are all of a block that cannot render (a
        source swap holds it) and those queued before a swap; the weight is not used. */
    void addMarker (double targetPosition, double blockOffset, float weight = 1.0f) noexcept;

    //==============================================================================
    // Settings: any thread.

    /** Ignores 0, non-finite values and the current effective tempo; otherwise the engine's tempo. */
    void setTempo (float newTempo);
    /** The engine's pitch: 2^(semitones / 12). */
    void setPitchSemitones (float semitones);
    void setLooping (bool shouldLoop) noexcept { looping.store (shouldLoop, std::memory_order_relaxed); }
    bool isLooping() const noexcept { return looping.load (std::memory_order_relaxed); }
    /** The read increment of a marker jump's tail ("Freq"). */
    void setTailIncrement (float increment) noexcept;
    float getTailIncrement() const noexcept { return tailIncrement.load (std::memory_order_relaxed); }

    /** The engine's effective tempo x rate: the factor by which the speeds advance the position. */
    double getTempoFactor() const noexcept { return tempoFactor.load (std::memory_order_relaxed); }
    double getEffectiveTempo() const;
    double getEffectiveRate() const;

    //==============================================================================
    // Readings: any thread.
    double getPosition() const noexcept { return positionOut.load (std::memory_order_relaxed); }
    double getLastJumpPosition() const noexcept { return lastJumpPosition.load (std::memory_order_relaxed); }
    bool isRendering() const noexcept { return rendering.load (std::memory_order_relaxed); }
    void setRendering (bool isNowRendering) noexcept { rendering.store (isNowRendering, std::memory_order_relaxed); }
    int getFadeLength() const noexcept { return fadeLength; }

    /** The amplitude envelope applied to the output; its stage machine belongs to the audio thread. */
    ADSR_Generator& getEnvelope() noexcept { return envelope; }

private:
    void renderSegment (const float* speeds, int numSamples, juce::AudioBuffer<float>& output,
                        int outputOffset) noexcept;
    void renderChunk (const float* speeds, int numSamples, juce::AudioBuffer<float>& output, int outputOffset) noexcept;
    void dropStaleMarkers() noexcept;
    void planJoin (double sum, int direction, int numSamples) noexcept;
    void startJoin() noexcept;
    double wrapIfLooping (double x) const noexcept;
    void applyFadeIn (const float* speeds, int numSamples) noexcept;
    void wrapPositions() noexcept;
    void publishEngineFactor();
    void syncEngine();

    // Engine settings: written from any thread as atomics; the engine object itself is updated
    // under engineLock, which the audio thread only tries.
    juce::CriticalSection engineLock;
    std::atomic<double> virtualTempo{1.0};
    std::atomic<double> virtualPitch{1.0};
    std::atomic<bool> engineDirty{false};
    std::atomic<double> tempoFactor{1.0};
    std::atomic<bool> looping{false};
    std::atomic<float> tailIncrement{1.0f};

    // The source: swapped under sourceLock, which render only tries.
    juce::CriticalSection sourceLock;
    const juce::AudioBuffer<float>* source = nullptr;

    // Jumps requested from other threads.
    std::atomic<bool> seekPending{false};
    std::atomic<double> pendingSeekTarget{0.0};
    std::atomic<bool> markersStale{false}; // a source swap sets it; the audio thread drops the markers

    // Audio thread (and the owner's prepare / a source swap, which exclude render).
    ADSR_Generator envelope;
    GrainBuffer tail;
    std::array<VarispeedResampler, 2> resamplers; // the reader and, during a join, the old place
    int activeReader = 0;
    juce::AudioBuffer<float> work, joinWork;
    std::array<ShiftMarker, maximumMarkers> markers;
    int numMarkers = 0;
    double position = -1.0;     // the play position
    double readPosition = -1.0; // where the reader reads; equals position at tempo factor 1
    double joinPosition = 0.0;  // the old place during a join
    int joinRemaining = 0;
    int joinLength = 256;
    int joinThreshold = 512;
    int searchRadius = 220;
    JoinOffsetSearch joinSearch; // the next join's offset, searched over the blocks before it
    int chunksToJoin = 0;        // chunks rendered until the planned join
    int plannedChunkLength = 0;  // the chunk length plannedChunks was worked out for
    int plannedChunks = 1;       // the chunks of that length a whole search takes
    // The search's work (multiply-adds) allowed per sample rendered: a whole search fits one block
    // of 512 samples, and takes several of 64.
    static constexpr int searchWorkPerSample = 64;
    double fadeProgress = 0.0; // source samples read since the last jump
    int fadeLength = 881;
    double sampleRate = 44100.0;

    std::atomic<double> positionOut{-1.0};      // audio thread writes; any thread reads
    std::atomic<double> lastJumpPosition{-1.0}; // as positionOut
    std::atomic<bool> rendering{false};         // audio thread sets; the owner reads and clears
};
