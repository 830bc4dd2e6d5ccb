#pragma once

#include <atomic>
#include <vector>

/** One discontinuity waiting to be smoothed by a MinBlepCorrector. */
struct BlepEvent
{
    /** Where the step lies relative to the start of the current block, negated: a step at the
        fractional sample time t is stored as -t. Grows by the block length after every block. */
    float position = 0.0f;

    /** Table points advanced per output sample (depth x oversampling when the event was made). */
    float rate = 0.0f;

    /** Amount of the step residual to add: minus the jump of the naive signal; 0 = none. */
    float stepAmount = 0.0f;

    /** Amount of the slope-change residual to add; 0 = none. */
    float rampAmount = 0.0f;
};

/** Band-limits the discontinuities of a signal after the fact: for every recorded step (or slope
    change) it adds a minimum-phase band-limited residual from a shared table, so that the jump is
    spread over 20 / depth samples instead of one.

    WaveGenerator is built on it (it records its own edges), and the flanger and chorus use it on
    their wet signal with events taken from their LFO. The event list belongs to the audio thread;
    reset() may be called from any thread and takes effect at the corrector's next audio-thread call.
    The two tables are built once per process and only read afterwards.
*/
class MinBlepCorrector
{
public:
    /** Most events pending at once; more are dropped so that the audio thread never allocates. */
    static constexpr int maxEvents = 256;

    MinBlepCorrector();

    /** Stretch of the correction, clamped to 0.001..1: the table is read at depth x oversampling
        points per sample, so depth 1 spans 20 samples and lower depths spread it further.
        Audio thread (or before processing starts). */
    void setDepth (float newDepth) noexcept;
    float getDepth() const noexcept { return depth; }

    /** Drops every pending event and forgets the previous block. Any thread: the audio thread
        applies it at its next call. */
    void reset() noexcept;

    /** Audio thread: records one event at the current depth. */
    void addEvent (BlepEvent event) noexcept;

    /** Audio thread: appends events whose jump is not known yet; placeEventsFromSignal measures
        them in the signal they are applied to. */
    void addEvents (const std::vector<BlepEvent>& newEvents) noexcept;

    /** Audio thread: moves every pending event into dest (cleared first) and empties the list.
        Owners reserve dest to maxEvents in their prepare step; dest never grows past its capacity. */
    void takeEvents (std::vector<BlepEvent>& dest) noexcept;

    /** Audio thread (or tests): number of pending events. */
    int getNumEvents() const noexcept;

    /** Audio thread: measures the jumps of the events added with addEvents in signal (n samples;
        offset = where the events' time zero lies in the signal). Events beyond the block wait
        for a later block; events whose jump is negligible are dropped. */
    void placeEventsFromSignal (const float* signal, int n, float offset) noexcept;

    /** Audio thread: records the end of the block (for the next block's measurements) and adds
        the corrections into it. Any block length, 1 included. */
    void process (float* block, int n) noexcept;

    /** Audio thread: adds the corrections into the block and retires finished events. */
    void mixEvents (float* block, int n) noexcept;

    /** Value and slope at the end of the previous block (before correction). Audio thread. */
    float getLastValue() const noexcept { return lastValue; }
    float getLastSlope() const noexcept { return lastSlope; }

    /** The process-wide step residual (1 at the step, falling to 0) and ramp residual tables. */
    static const std::vector<float>& getStepTable();
    static const std::vector<float>& getRampTable();

    /** Table points per sample at depth 1, and the half-width of the windowed sinc. */
    static constexpr float oversampling = 8.0f;
    static constexpr int zeroCrossings = 10;

private:
    struct Tables;
    static const Tables& tables();

    void applyPendingReset() noexcept;
    void appendEvent (const BlepEvent& event, bool measured) noexcept;

    const std::vector<float>& stepTable;
    const std::vector<float>& rampTable;

    // Audio thread only.
    float depth = 0.5f;
    float lastValue = 0.0f;       // last sample of the previous block
    float valueBeforeLast = 0.0f; // the sample before it
    float lastSlope = 0.0f;

    // Audio thread only; reserved to maxEvents at construction. The events still waiting for
    // their jump to be measured are the last numUnmeasured entries.
    std::vector<BlepEvent> events;
    int numUnmeasured = 0;

    // Any thread sets it, the audio thread clears the events and the history when it sees it.
    std::atomic<bool> resetPending{false};
};
