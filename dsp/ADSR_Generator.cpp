/*
 * Produces a gain that rises, falls, holds and dies away, and multiplies audio by it. Setters
 * store a raw setting and at once derive the working value from it, a stage length in milliseconds
 * or a sustain gain; updateTimes derives them again so that tempo changes take effect. The stage
 * machine keeps stage, level and position: trigger and startRelease choose an entry point, then
 * either advance or applyEnvelope moves on through the curves. The two differ in how a stage ends,
 * by elapsed time in advance and by level reached in applyEnvelope. State is shared through
 * relaxed atomics, which give no ordering between separate fields.
 */
#include "dsp/ADSR_Generator.h"

#include <algorithm>
#include <cmath>

// One measure of 4 beats at 120 bpm is 1 x 4 x 60000 / 120 = 2000 ms.
float measuresToMs (float measures, double bpm, int beatsPerMeasure) noexcept
{
    // Written as a negation so that NaN also falls back to 120, as zero and negative tempos do.
    if (!(bpm > 0.0))
        bpm = 120.0;

    if (beatsPerMeasure <= 0)
        beatsPerMeasure = 4;

    return (float) ((double) measures * beatsPerMeasure * 60000.0 / bpm);
}

// slopes is declared before curves in the class, so it is already built when the curves are given
// its elements. The body goes through the normal setters so that settings, stage lengths and curve
// lengths agree from the start; 0 dB yields a sustain gain of 1.
ADSR_Generator::ADSR_Generator()
    : slopes{0.5f, 0.5f, 0.5f}, curves{BezierCacher (slopes[0], true), BezierCacher (slopes[1], false),
                                       BezierCacher (slopes[2], false)}
{
    setTimeSetting (attack, 0.1f, TimeUnit::milliseconds);
    setTimeSetting (decay, 0.2f, TimeUnit::milliseconds);
    setTimeSetting (release, 50.0f, TimeUnit::milliseconds);
    setSustainSetting (0.0f, SustainUnit::decibels);
}

ADSR_Generator::~ADSR_Generator() = default;

void ADSR_Generator::setTempoSource (TempoSource source) { tempoSource = std::move (source); }

void ADSR_Generator::setSampleRate (int newSampleRate)
{
    if (newSampleRate <= 0)
        return;

    sampleRate.store ((float) newSampleRate, std::memory_order_relaxed);

    for (int i = 0; i < 3; ++i)
    {
        applyDurationRule (i);
        // applyDurationRule leaves a curve alone when its length in milliseconds is unchanged, so
        // the curves are invalidated explicitly here.
        curves[(size_t) i].invalidate();
    }

    applySustainRule();
}

// The result indexes slopes, curves, timeSettings and stageMs alike. Idle and sustain have no
// length or shape and give -1, which the setters take as "ignore the call".
int ADSR_Generator::timeIndex (Stage s) noexcept
{
    switch (s)
    {
        case attack:
            return 0;
        case decay:
            return 1;
        case release:
            return 2;
        case idle:
        case sustain:
        default:
            return -1;
    }
}

//==============================================================================
void ADSR_Generator::setTimeSetting (Stage s, float value, TimeUnit unit) noexcept
{
    const int index = timeIndex (s);

    if (index < 0)
        return;

    timeSettings[(size_t) index].value.store (value, std::memory_order_relaxed);
    timeSettings[(size_t) index].unit.store ((int) unit, std::memory_order_relaxed);
    applyDurationRule (index);
}

void ADSR_Generator::setSustainSetting (float value, SustainUnit unit) noexcept
{
    sustainValue.store (value, std::memory_order_relaxed);
    sustainUnit.store ((int) unit, std::memory_order_relaxed);
    applySustainRule();
}

void ADSR_Generator::setSlope (Stage s, float normalisedSlope) noexcept
{
    const int index = timeIndex (s);

    if (index < 0)
        return;

    // The finite test is needed because clamp lets NaN through; such input becomes the straight
    // slope.
    slopes[(size_t) index].store (std::isfinite (normalisedSlope) ? std::clamp (normalisedSlope, 0.0f, 1.0f) : 0.5f,
                                  std::memory_order_relaxed);
    curves[(size_t) index].invalidate();
}

void ADSR_Generator::setSustainLevel (float newLevel) noexcept
{
    sustainLevel.store (std::isfinite (newLevel) ? std::clamp (newLevel, 0.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
}

void ADSR_Generator::setTriggerMode (bool attackThenDecay)
{
    triggerMode.store (attackThenDecay, std::memory_order_relaxed);
    sendChangeFromMessageThread();
}

ADSR_Generator::TempoInfo ADSR_Generator::currentTempo() const noexcept
{
    // Calling an empty std::function throws, which would end the program in a noexcept method, so
    // the default tempo stands in.
    return tempoSource ? tempoSource() : TempoInfo{};
}

void ADSR_Generator::setStageTime (int index, float ms) noexcept
{
    // A NaN or infinite time keeps the previous length.
    if (!std::isfinite (ms))
        return;

    // 8 measures of 4 beats at 120 bpm come to 16000 ms and are held at 10000. The lower bound
    // keeps the length above zero.
    ms = std::clamp (ms, minimumStageMs, maximumStageMs);
    stageMs[(size_t) index].store (ms, std::memory_order_relaxed);

    // The table is rebuilt only when the length really changes: updateTimes runs every block.
    if (curves[(size_t) index].getLength() != ms)
        curves[(size_t) index].setLength (ms);
}

void ADSR_Generator::applyDurationRule (int index) noexcept
{
    const auto& setting = timeSettings[(size_t) index];
    const auto value = setting.value.load (std::memory_order_relaxed);

    switch ((TimeUnit) setting.unit.load (std::memory_order_relaxed))
    {
        case TimeUnit::milliseconds:
            setStageTime (index, value);
            break;
        case TimeUnit::measures:
        {
            const auto tempo = currentTempo();
            setStageTime (index, measuresToMs (value, tempo.bpm, tempo.beatsPerBar));
            break;
        }
        case TimeUnit::other:
        default:
            break;
    }
}

// Turns the stored setting into a gain: -6 dB gives about 0.5, 50 percent gives 0.5, and +6 dB is
// clamped to 1 by setSustainLevel. Because updateTimes runs this too, a level given directly to
// setSustainLevel is replaced at the next updateTimes.
void ADSR_Generator::applySustainRule() noexcept
{
    auto v = sustainValue.load (std::memory_order_relaxed);

    switch ((SustainUnit) sustainUnit.load (std::memory_order_relaxed))
    {
        case SustainUnit::decibels:
            v = v > -100.0f ? std::pow (10.0f, v / 20.0f) : 0.0f;
            break;
        case SustainUnit::percent:
            v = v / 100.0f;
            break;
        case SustainUnit::other:
        default:
            break;
    }

    setSustainLevel (v);
}

void ADSR_Generator::updateTimes() noexcept
{
    for (int i = 0; i < 3; ++i)
        applyDurationRule (i);

    applySustainRule();
}

void ADSR_Generator::sendChangeFromMessageThread()
{
    // From other threads the new state is stored but no message goes out.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
}

//==============================================================================
float ADSR_Generator::curveValueAt (float positionMs) const noexcept
{
    switch (getStage())
    {
        case attack:
            return curves[0].getValue (positionMs);
        case decay:
            // Scales the drop from 1 to the sustain level: with sustain 0.4, a curve value of 0.5
            // gives 1 - 0.6 x 0.5 = 0.7.
            return 1.0f - (1.0f - getSustainLevel()) * curves[1].getValue (positionMs);
        case sustain:
            return getSustainLevel();
        case release:
            // The release is drawn from full scale, not from the sustain level, so startRelease
            // has to enter it part-way to avoid a jump.
            return 1.0f - curves[2].getValue (positionMs);
        case idle:
        default:
            return 0.0f;
    }
}

// Scans the current stage's curve in steps of one percent of its length and returns the first
// point past the current level. It reads stage and level, so callers must store both first.
float ADSR_Generator::findStagePosition() const noexcept
{
    const auto current = getLevel();

    switch (getStage())
    {
        case attack:
        {
            const auto duration = getAttackMs();

            if (current == 0.0f)
                return 0.0f;

            if (current == 1.0f)
                return duration;

            for (int k = 0; k <= 100; ++k)
            {
                const auto d = (float) k / 100.0f * duration;

                if (curveValueAt (d) > current)
                    return d;
            }

            return duration;
        }

        case release:
        {
            const auto duration = getReleaseMs();

            if (current == 0.0f)
                return duration;

            // On a straight 50 ms release at level 0.5, step 50 (25 ms) only equals the level, so
            // step 51 is taken and the result is 25.5 ms.
            for (int k = 0; k <= 100; ++k)
            {
                const auto d = (float) k / 100.0f * duration;

                if (curveValueAt (d) < current)
                    return d;
            }

            return duration;
        }

        case idle:
        case decay:
        case sustain:
        default:
            return 0.0f;
    }
}

void ADSR_Generator::trigger (bool fromZero) noexcept
{
    stage.store (attack, std::memory_order_relaxed);
    active.store (true, std::memory_order_relaxed);

    // The level must be zeroed before the search below, which then returns position 0. Otherwise
    // the attack resumes near the level still sounding.
    if (fromZero)
        level.store (0.0f, std::memory_order_relaxed);

    position.store (findStagePosition(), std::memory_order_relaxed);
}

void ADSR_Generator::startRelease (bool withTail) noexcept
{
    if (withTail)
    {
        stage.store (release, std::memory_order_relaxed);
        // The envelope stays active during the tail. If the level is already 0 the position is the
        // full release length, so the next advance ends the stage.
        position.store (findStagePosition(), std::memory_order_relaxed);
        return;
    }

    level.store (0.0f, std::memory_order_relaxed);
    stage.store (idle, std::memory_order_relaxed);
    position.store (0.0f, std::memory_order_relaxed);
    active.store (false, std::memory_order_relaxed);
}

// Unlike applyEnvelope this does not call updateTimes, so it works with the stage lengths last
// derived. The checks run in stage order, so one long block can pass through attack and decay in a
// single call.
float ADSR_Generator::advance (int numSamples) noexcept
{
    // 512 samples at 44100 Hz move the position by about 11.6 ms.
    auto pos = getPosition() + (float) numSamples * 1000.0f / getSampleRate();
    const auto previousLevel = getLevel();

    if (getStage() == attack && pos >= getAttackMs())
    {
        if (getTriggerMode())
        {
            // The time beyond the attack counts towards the decay, so the block size does not
            // delay it.
            pos -= getAttackMs();
            stage.store (decay, std::memory_order_relaxed);
        }
        else
        {
            stage.store (sustain, std::memory_order_relaxed);
        }
    }

    // Time alone does not end the decay: the level from before this block must also be no more
    // than 0.001 above the sustain level.
    if (getStage() == decay && pos >= getDecayMs() && previousLevel - getSustainLevel() <= 0.001f)
    {
        pos = 0.0f;
        level.store (getSustainLevel(), std::memory_order_relaxed);
        stage.store (sustain, std::memory_order_relaxed);
    }

    if (getStage() == release && pos >= getReleaseMs())
    {
        stage.store (idle, std::memory_order_relaxed);
        level.store (0.0f, std::memory_order_relaxed);
        active.store (false, std::memory_order_relaxed);
        pos = 0.0f;
    }

    position.store (pos, std::memory_order_relaxed);
    const auto newLevel = curveValueAt (pos);
    level.store (newLevel, std::memory_order_relaxed);
    return newLevel;
}

void ADSR_Generator::applyEnvelope (juce::AudioBuffer<float>& buffer) noexcept
{
    applyEnvelope (buffer, 0, buffer.getNumSamples());
}

void ADSR_Generator::applyEnvelope (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    startSample = std::max (0, startSample);
    // Cuts the range to the samples left after startSample. An empty range returns before the
    // envelope is touched.
    numSamples = std::min (numSamples, buffer.getNumSamples() - startSample);

    if (numSamples <= 0)
        return;

    updateTimes();

    const int channels = std::min (2, buffer.getNumChannels());

    // A dead envelope is silence, so the multiply loop is skipped. The attack is exempt because it
    // begins at level 0. The active flag is left for isActive to clear.
    if (getLevel() == 0.0f && getStage() != attack)
    {
        stage.store (idle, std::memory_order_relaxed);

        for (int c = 0; c < channels; ++c)
            buffer.clear (c, startSample, numSamples);

        return;
    }

    const auto step = 1000.0f / getSampleRate();
    const auto sustainValueNow = getSustainLevel();

    // Held at the sustain level (most of a playing clip's life) the envelope is one gain for the
    // whole block.
    if (getStage() == sustain)
    {
        if (sustainValueNow != 1.0f)
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c, startSample), sustainValueNow,
                                                       numSamples);

        // The sustain value ignores the position, but it keeps counting time as in the loop below.
        position.store (getPosition() + step * (float) numSamples, std::memory_order_relaxed);
        level.store (sustainValueNow, std::memory_order_relaxed);
        return;
    }

    auto pos = getPosition();
    auto current = getLevel();
    float* data[2] = {buffer.getWritePointer (0, startSample),
                      channels > 1 ? buffer.getWritePointer (1, startSample) : nullptr};

    for (int i = 0; i < numSamples; ++i)
    {
        pos += step;
        // Read again for each sample because the branches below change it. They test the gain of
        // the previous sample, and a change of stage already shapes the current one.
        const int s = getStage();

        // Ending just below 1 means the curve need not land exactly on full scale; a straight 100
        // ms attack would leave at about 99.5 ms.
        if (s == attack && current >= 0.995f)
        {
            if (getTriggerMode())
            {
                stage.store (decay, std::memory_order_relaxed);
                pos = 0.0f;
            }
            else
            {
                stage.store (sustain, std::memory_order_relaxed);
            }
        }
        else if (s == decay && current - sustainValueNow <= 0.001f)
        {
            current = sustainValueNow;
            stage.store (sustain, std::memory_order_relaxed);
        }
        else if (s == release && current <= 1.0e-6f)
        {
            stage.store (idle, std::memory_order_relaxed);
            current = 0.0f;
            active.store (false, std::memory_order_relaxed);
            // From here curveValueAt returns 0 for the idle stage, which silences the rest of the
            // block.
            pos = 0.0f;
        }

        current = curveValueAt (pos);
        data[0][i] *= current;

        if (data[1] != nullptr)
            data[1][i] *= current;
    }

    position.store (pos, std::memory_order_relaxed);
    level.store (current, std::memory_order_relaxed);
}

// This query also changes state. Reaching a sustain level of 0 therefore ends the envelope without
// a release, while an attack still at level 0 counts as active.
bool ADSR_Generator::isActive() noexcept
{
    if (getLevel() <= 0.0f && getStage() != attack)
    {
        stage.store (idle, std::memory_order_relaxed);
        active.store (false, std::memory_order_relaxed);
    }

    return active.load (std::memory_order_relaxed);
}

// Stores the same state as startRelease without a tail and also notifies editors.
void ADSR_Generator::reset()
{
    stage.store (idle, std::memory_order_relaxed);
    active.store (false, std::memory_order_relaxed);
    level.store (0.0f, std::memory_order_relaxed);
    position.store (0.0f, std::memory_order_relaxed);
    sendChangeFromMessageThread();
}
