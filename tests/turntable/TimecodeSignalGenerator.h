#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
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

    What a real record and deck add can be switched on one by one (all off by default, so that the
    plain carrier stays exact): the bits pressed into one channel as level changes per cycle, wow and
    flutter of the platter, a cartridge whose output follows the stylus speed through a phono stage,
    rumble, clicks, and a right channel off in level or phase. realistic() switches on a typical set.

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

    /** The colour of the noise floor: flat, or the hiss of a phono stage, which its playback
        equalisation lifts by up to 20 dB towards the low end, where a slow record's carrier plays. */
    enum class NoiseShape
    {
        white,
        phono
    };

    /** The carrier of each record type, 0 to 7 (type 0 has none). The sign is the polarity. */
    static double carrierFor (int recordType);

    /** The channel whose cycles carry a record type's bits: 0 left, 1 right. */
    static int bitChannelFor (int recordType);

    /** carrierHz's sign is the polarity. */
    TimecodeSignalGenerator (double sampleRate, double carrierHz);

    /** A record of the type with what a deck in a club adds: bits on the type's channel (35 % level
        change), wow of 0.05 % at the platter's turn and flutter of 0.02 % at 8 Hz, a cartridge behind
        a phono stage, rumble 30 dB and noise snrDb below the carrier, a few clicks a second, the right
        channel 1 dB quieter and 5° off quadrature. The level at nominal speed is 0.1 (−20 dBFS). */
    static TimecodeSignalGenerator realistic (int recordType, double snrDb = 40.0, double sampleRate = 44100.0,
                                              std::uint32_t seed = 1, NoiseShape noiseShape = NoiseShape::white);

    void setSpeed (Profile newSpeedProfile);
    void setSpeed (double constantSpeed) { setSpeed (Profile{{0.0, constantSpeed}}); }

    /** Peak amplitude of each channel's carrier over time at nominal speed (default 0.1, that is
        −20 dBFS). */
    void setLevel (Profile newLevelProfile);
    void setLevel (double constantLevel) { setLevel (Profile{{0.0, constantLevel}}); }

    void setDcOffset (double offset) { dcOffset = offset; }

    /** Independent Gaussian noise on each channel, snrDb below the carrier's RMS at the level in force
        at that moment (its RMS over the whole band, whatever the shape). It is the noise floor of the
        playing level: a cartridge's carrier falls with the speed, the floor stays. */
    void setNoise (double snrDb, std::uint32_t seed = 1, NoiseShape shape = NoiseShape::white);

    /** Silence (no carrier, no noise, no offset) from startSeconds for lengthSeconds. */
    void addDropout (double startSeconds, double lengthSeconds);

    /** Bits on one channel (0 left, 1 right): each of its cycles is at full level or depth (0..1)
        below it, after a long pseudo-random sequence read in the direction the record turns. The level
        changes smoothly around the channel's upward zero crossings. */
    void setBitModulation (double depth, int channel, std::uint32_t seed = 1);

    /** Speed variations of the platter: depth is the peak deviation as a fraction of the speed
        (0.001 is 0.1 %). The true speed includes them. */
    void setWowAndFlutter (double wowDepth, double wowHz, double flutterDepth, double flutterHz);

    /** A moving-magnet cartridge behind a phono stage: the carrier's level follows the stylus speed and
        the playback equalisation at the frequency it plays at, equal to the set level at nominal speed
        and 0 when the record stands. */
    void setCartridgeResponse (bool followsSpeed) { cartridge = followsSpeed; }

    /** Low-frequency noise below 20 Hz from the platter and motor, dbBelowCarrier under the carrier's
        RMS, partly shared by the two channels. */
    void setRumble (double dbBelowCarrier, std::uint32_t seed = 2);

    /** Clicks at random moments, perSecond on average, peaking up to relativePeak times the carrier's
        level, on both channels with their own sizes and signs. */
    void setClicks (double perSecond, double relativePeak, std::uint32_t seed = 3);

    /** The right channel's level against the left's, in dB. */
    void setChannelImbalance (double rightGainDb) { rightGain = std::pow (10.0, rightGainDb / 20.0); }

    /** How far the right channel is from quadrature, in degrees (positive: further from the left). */
    void setPhaseError (double degrees) { phaseError = degrees * 3.14159265358979323846 / 180.0; }

    /** Writes numSamples of the record from startSample into channels leftChannel and
        leftChannel + 1 of buffer. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int leftChannel = 0);

    /** The true speed at a moment of the record's time line, wow and flutter included. */
    double speedAt (double seconds) const;

    /** Samples rendered so far. */
    std::int64_t getPosition() const { return position; }
    double getSampleRate() const { return sampleRate; }

private:
    static double valueAt (const Profile& profile, double seconds);
    bool inDropout (double seconds) const;
    double cartridgeGain (double speed) const;
    double bitLevel (double cyclePosition) const;
    double clickSample (double& state, double decay, double size, std::mt19937& source);
    double phonoStep (double (&state)[3], double x) const;
    double noiseSample (int channel);

    double sampleRate;
    double carrierHz;
    Profile speedProfile{{0.0, 1.0}};
    Profile levelProfile{{0.0, 0.1}};
    double dcOffset = 0.0;
    double noiseScale = 0.0; // noise RMS per unit of carrier RMS
    NoiseShape noiseShape = NoiseShape::white;
    double phonoCoefficients[5]{}; // the playback equalisation: b0, b1, a1 of its shelf, b0 (= b1), a1 of its pole
    double phonoScale = 1.0;       // to unit RMS
    double phonoState[2][3]{};     // per channel: shelf input, shelf output, pole output
    std::vector<std::pair<double, double>> dropouts; // { start, end } in seconds
    std::mt19937 random;
    std::normal_distribution<double> gaussian;

    double bitDepth = 0.0;
    int bitChannel = 0;
    std::uint64_t bitSeed = 0;
    double wowDepth = 0.0, wowHz = 0.0, flutterDepth = 0.0, flutterHz = 0.0;
    bool cartridge = false;
    double rumbleScale = 0.0, rumblePole = 0.0;
    double rumbleState[2][2]{};
    std::mt19937 rumbleRandom;
    std::normal_distribution<double> rumbleGaussian;
    double clickChance = 0.0, clickPeak = 0.0, clickDecay = 0.0;
    double clickState[2]{};
    std::mt19937 clickRandom;
    double rightGain = 1.0, phaseError = 0.0;

    std::int64_t cycle = 0; // whole carrier cycles played, for the bits
    double phase = 0.0;     // within the cycle, 0 .. 2π
    std::int64_t position = 0;
};
} // namespace gravik::test
