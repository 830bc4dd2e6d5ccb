#pragma once

#include "tests/turntable/TimecodeSignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gravik::test
{
/** The speeds a timecode decoder read from a generated record, beside the record's true speed, and
    the figures the decoder is judged by: lock time, speed error, how late it sees reversals and
    stops. Shared by the decoder's tests and benchmarks. Times are in seconds of the record. */
class DecodedRun
{
public:
    /** A record played once into a buffer, with its true speed: decoded by several decoders (block
        sizes, settings) without playing it again. */
    struct Recording
    {
        Recording (TimecodeSignalGenerator& record, double seconds);

        juce::AudioBuffer<float> audio;
        std::vector<double> truth;
        double sampleRate;
    };

    /** Decodes a recording in blocks of blockSize (each block copied, as the decoder filters in place). */
    template <typename Decoder>
    static DecodedRun of (Decoder& decoder, const Recording& recording, int blockSize)
    {
        DecodedRun run (recording.sampleRate);
        run.truth = recording.truth;
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto total = recording.audio.getNumSamples();

        for (int done = 0; done < total; done += blockSize)
        {
            const auto n = std::min (blockSize, total - done);

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, recording.audio, ch, done, n);

            decoder.processSamples (buffer.getArrayOfWritePointers(), n);
            const auto& speeds = decoder.getSpeeds();
            run.decoded.insert (run.decoded.end(), speeds.begin(), speeds.begin() + std::min (n, (int) speeds.size()));
            run.decoded.resize ((size_t) (done + n), 0.0f); // a decoder that is off decodes nothing
        }

        return run;
    }

    /** Plays seconds of the record through the decoder (anything with processSamples and getSpeeds)
        in blocks of blockSize. */
    template <typename Decoder>
    static DecodedRun of (Decoder& decoder, TimecodeSignalGenerator& record, double seconds, int blockSize)
    {
        DecodedRun run (record.getSampleRate());
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto total = (int) std::lround (seconds * record.getSampleRate());

        for (int done = 0; done < total; done += blockSize)
        {
            const auto n = std::min (blockSize, total - done);

            for (int i = 0; i < n; ++i)
                run.truth.push_back (record.speedAt ((double) (record.getPosition() + i) / run.sampleRate));

            record.render (buffer, 0, n);
            decoder.processSamples (buffer.getArrayOfWritePointers(), n);
            const auto& speeds = decoder.getSpeeds();
            run.decoded.insert (run.decoded.end(), speeds.begin(), speeds.begin() + std::min (n, (int) speeds.size()));
            run.decoded.resize (run.truth.size(), 0.0f); // a decoder that is off decodes nothing
        }

        return run;
    }

    explicit DecodedRun (double sampleRate) : sampleRate (sampleRate) {}

    double length() const { return (double) decoded.size() / sampleRate; }

    /** How long after from the decoded speed has stayed within tolerance of the true speed for good:
        relative to the true speed, and never tighter than tolerance × 0.01 near standstill. The whole
        rest of the run when it never settles. */
    double settledAfter (double from, double tolerance) const;

    /** RMS of decoded − true speed from from to to (the end when negative), in units of nominal
        speed, or relative to the true speed. Samples within skip seconds of a reversal do not count. */
    double rmsError (double from, double to = -1.0, double skip = 0.0) const;
    double relativeRmsError (double from, double to = -1.0) const;

    /** The moments the true speed changes direction (the middle of a pause at rest of at most 20 ms). */
    std::vector<double> reversals() const;

    /** For each reversal, how long until the decoded speed points the new way and stays so for 2 ms
        (0 when it already did; 0.1 s when it does not within that). */
    std::vector<double> reversalDelays() const;

    /** How long after from the decoded speed's size has stayed below limit for good, or up to to
        (when it is not negative). */
    double belowAfter (double from, double limit, double to = -1.0) const;

    /** The stretches in which the record stands still (true speed exactly 0) for at least
        minimumSeconds: {start, end}. */
    std::vector<std::pair<double, double>> standstills (double minimumSeconds = 0.05) const;

    /** The first moment at or after from that the true speed is exactly 0. */
    double trueStopAfter (double from) const;

    /** The moment from which every decoded speed equals value exactly (the end when the last does not). */
    double exactlyFrom (float value) const;

    /** The mean of the decoded and of the true speed from from to to. */
    std::pair<double, double> means (double from, double to = -1.0) const;

    /** The largest decoded speed's size from from to to. */
    double largestSpeed (double from, double to = -1.0) const;

    double sampleRate;
    std::vector<float> decoded;
    std::vector<double> truth;

private:
    size_t indexOf (double seconds) const;
};
} // namespace gravik::test
