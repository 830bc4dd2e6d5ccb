#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace gravik::test
{
/** Plays a timecode record into audio buffers, for tests and benchmarks of the timecode decoder.

    The record is a quadrature sine carrier: the left channel is sin(phase), the right channel a
    quarter period behind it for a record of positive polarity and a quarter period ahead for a record
    of negative polarity (the carrier's sign). The phase moves at carrier × speed, so a negative speed
    plays the record backwards. On top: a level over time, a DC offset, white Gaussian noise at a
    chosen SNR, and dropouts (silence, noise included).

    Rendering streams: each call continues where the last one ended, so a test can feed a decoder
    block by block. The pair lands on any two neighbouring channels of a buffer of any width; the
    other channels are left as they are.
*/
class TimecodeSignalGenerator
{
public:
    /** A value over time: straight lines between points, held before the first and after the last.
        Two points at the same time make a jump (the later one wins from that moment on). */
    using Profile = std::vector<std::pair<double, double>>; // { seconds, value }

    /** The carrier of each record type, 0 to 7 (type 0 has none). The sign is the polarity. */
    static double carrierFor (int recordType);

    /** carrierHz's sign is the polarity. */
    TimecodeSignalGenerator (double sampleRate, double carrierHz);

    void setSpeed (Profile newSpeedProfile);
    void setSpeed (double constantSpeed) { setSpeed (Profile{{0.0, constantSpeed}}); }

    /** Peak amplitude of each channel's carrier over time (default 0.1, that is −20 dBFS). */
    void setLevel (Profile newLevelProfile);
    void setLevel (double constantLevel) { setLevel (Profile{{0.0, constantLevel}}); }

    void setDcOffset (double offset) { dcOffset = offset; }

    /** Independent white Gaussian noise on each channel, snrDb below the carrier's RMS at the level
        in force at that moment. */
    void setNoise (double snrDb, std::uint32_t seed = 1);

    /** Silence (no carrier, no noise, no offset) from startSeconds for lengthSeconds. */
    void addDropout (double startSeconds, double lengthSeconds);

    /** Writes numSamples of the record from startSample into channels leftChannel and
        leftChannel + 1 of buffer. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int leftChannel = 0);

    /** The true speed at a moment of the record's time line. */
    double speedAt (double seconds) const { return valueAt (speedProfile, seconds); }

    /** Samples rendered so far. */
    std::int64_t getPosition() const { return position; }
    double getSampleRate() const { return sampleRate; }

private:
    static double valueAt (const Profile& profile, double seconds);
    bool inDropout (double seconds) const;

    double sampleRate;
    double carrierHz;
    Profile speedProfile{{0.0, 1.0}};
    Profile levelProfile{{0.0, 0.1}};
    double dcOffset = 0.0;
    double noiseScale = 0.0;                         // noise RMS per unit of carrier RMS
    std::vector<std::pair<double, double>> dropouts; // { start, end } in seconds
    std::mt19937 random;
    std::normal_distribution<double> gaussian;
    double phase = 0.0;
    std::int64_t position = 0;
};
} // namespace gravik::test
