/*
 * Runs an attack, decay, sustain and release envelope as a stage plus a position in milliseconds
 * within it. Parameter values are turned into stage times and a sustain gain, kept in atomics, and
 * stageValue computes the level from these. trigger and startRelease choose a stage and have
 * findStagePosition look up where its curve meets the present level, so that a retrigger or an
 * early release goes on from there. After that either advance moves the envelope by a block, or
 * applyEnvelope moves it sample by sample and scales the audio.
 */
#include "effects/filter_modulation/ADSR_Generator.h"

#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// A skew below 1 gives the short times more of the range: half way along 0.1..6000 ms lies near
// 595 ms.
constexpr float timeSkew = 0.3f;

// value is the starting value in the parameter's own unit, while defaultNormalised is a position
// from 0 to 1 within its range.
struct ParamSpec
{
    const char* name;
    float start, end;
    const char* unit;
    float value;
    float defaultNormalised;
};

// The constructor reads these by parameter index, so the rows must keep the order of
// ADSR_Generator's parameter indices.
constexpr std::array<ParamSpec, ADSR_Generator::numParams> paramSpecs{{
    {"Attack", 0.1f, 6000.0f, "ms", 0.1f, 0.05f},
    {"Decay", 0.1f, 5000.0f, "ms", 0.2f, 0.1f},
    {"Sustain", -80.0f, 0.0f, "dB", 0.0f, 1.0f},
    {"Release", 1.0f, 5000.0f, "ms", 50.0f, 0.3f},
    {"Attack Slope", -100.0f, 100.0f, "%", 0.0f, 0.3f},
    {"Decay Slope", -100.0f, 100.0f, "%", 0.0f, 0.7f},
    {"Release Slope", -100.0f, 100.0f, "%", 0.0f, 0.7f},
}};

// The measure range a time parameter offers once switched to beat values.
constexpr float shortestMeasures = 1.0f / 64.0f;
constexpr float longestMeasures = 4.0f;

bool isTimeParam (int index)
{
    return index == ADSR_Generator::attackParam || index == ADSR_Generator::decayParam
           || index == ADSR_Generator::releaseParam;
}

// A quadratic curve from 0 to 1 whose control height is bend. At t = 0.5 a bend of 0, 0.5 or 1
// gives 0.25, 0.5 or 0.75, and 0.5 makes the whole curve straight.
float bezier (float t, float bend) noexcept { return 2.0f * t * (1.0f - t) * bend + t * t; }
} // namespace

// One measure of 4 beats at 120 bpm is 2000 ms, and 1/64 of it 31.25 ms. A tempo that is zero,
// negative or NaN counts as 120, and zero beats count as 4.
double measuresToMs (double measures, double bpm, double beatsPerMeasure) noexcept
{
    if (!(bpm > 0.0))
        bpm = 120.0;
    if (beatsPerMeasure == 0.0)
        beatsPerMeasure = 4.0;
    return measures * beatsPerMeasure * 60000.0 / bpm;
}

ADSR_Generator::ADSR_Generator()
{
    // Owners may build a generator on a loader thread; the parameters' listeners are set up on the
    // message thread's terms, and a thread asked to stop does not wait for them.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    for (int i = 0; i < numParams; ++i)
    {
        const auto& spec = paramSpecs[(size_t) i];
        auto parameter = std::make_unique<MidiParam> (
            spec.name, juce::NormalisableRange<float> (spec.start, spec.end, 0.0f, isTimeParam (i) ? timeSkew : 1.0f));
        parameter->setUnits (spec.unit);

        if (i == sustainParam)
            parameter->setSkewFromCentre (-6.0f);
        if (isTimeParam (i))
            parameter->setQuantisation (ParameterValueObject::beatMode, {shortestMeasures, longestMeasures}, false);

        parameter->getValueObject()->setValue (spec.value);
        parameter->setDefaultValue (spec.defaultNormalised, true);
        parameter->addChangeListener (this);

        // params holds plain pointers for access by index, while ownedParams keeps the objects
        // alive.
        params[(size_t) i] = parameter.get();
        ownedParams[(size_t) i] = std::move (parameter);
    }

    // This reads four of the parameters through params, so it has to wait until the loop has
    // filled them.
    updateTimes();
}

ADSR_Generator::~ADSR_Generator()
{
    // The parameters go in reverse order of creation, each one losing this listener before it is
    // deleted.
    for (auto it = ownedParams.rbegin(); it != ownedParams.rend(); ++it)
    {
        (*it)->removeChangeListener (this);
        it->reset();
    }
}

//==============================================================================
float ADSR_Generator::durationFor (const MidiParam& parameter, float fallback) const noexcept
{
    // The unit label decides how the number is read. A quarter measure at 120 bpm in 4/4 becomes
    // 500 ms; an unknown unit yields the fallback, for which the callers pass the time in use, so
    // nothing changes.
    const auto unit = parameter.getLabel();
    const auto value = parameter.getPlainValue();
    double ms;

    if (unit == "ms")
        ms = value;
    else if (unit == "meas")
    {
        const auto position = services->getPlayHead().getPositionInfo();
        const auto signature = position.getTimeSignature();
        ms =
            measuresToMs (value, position.getBpm().orFallback (120.0), signature.hasValue() ? signature->numerator : 4);
    }
    else
        ms = fallback;

    // A NaN or infinite time is replaced before the clamp, which could not be relied on to remove
    // a NaN.
    if (!std::isfinite (ms))
        ms = fallback;

    return juce::jlimit (shortestStageMs, longestStageMs, (float) ms);
}

float ADSR_Generator::sustainFromParameter() const noexcept
{
    const auto& parameter = *params[sustainParam];
    const auto unit = parameter.getLabel();
    auto value = parameter.getPlainValue();

    // -6 dB becomes about 0.5, and -100 dB or less becomes exactly 0. A value with neither unit is
    // taken as a gain as it stands.
    if (unit == "dB")
        value = value > -100.0f ? std::pow (10.0f, value / 20.0f) : 0.0f;
    else if (unit == "%")
        value /= 100.0f;

    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
}

// applyEnvelope calls this for every block, so times given in measures follow the host's tempo.
// advance does not, and works with the times stored last.
void ADSR_Generator::updateTimes() noexcept
{
    attackMs.store (durationFor (*params[attackParam], attackMs.load()), std::memory_order_relaxed);
    decayMs.store (durationFor (*params[decayParam], decayMs.load()), std::memory_order_relaxed);
    releaseMs.store (durationFor (*params[releaseParam], releaseMs.load()), std::memory_order_relaxed);
    sustainLevel.store (sustainFromParameter(), std::memory_order_relaxed);
}

void ADSR_Generator::setSampleRate (int newSampleRate)
{
    // Both ways of moving the envelope divide by the rate, so a zero or negative one is ignored
    // and the previous rate stays.
    if (newSampleRate <= 0)
        return;

    sampleRate.store ((float) newSampleRate);
    updateTimes();
}

// The level set here lasts until updateTimes runs or the sustain parameter reports a change, as
// both derive it from the parameter again. A value that is not finite becomes 0.
void ADSR_Generator::setSustainLevel (float newLevel) noexcept
{
    sustainLevel.store (std::isfinite (newLevel) ? juce::jlimit (0.0f, 1.0f, newLevel) : 0.0f);
}

void ADSR_Generator::setSustainInPercent()
{
    auto& parameter = *params[sustainParam];
    // sustainFromParameter goes by this label. Were it still "dB" at the end of this method, 50
    // would be read as a decibel value and clamped to full level instead of giving 0.5.
    parameter.setUnits ("%");
    parameter.getValueObject()->setRangeOfMode (0.0f, 100.0f);
    parameter.setSkew (1.0f);
    parameter.getValueObject()->setValue (juce::jlimit (0.0f, 100.0f, parameter.getPlainValue()));
    sustainLevel.store (sustainFromParameter());
}

void ADSR_Generator::setTriggerMode (bool on)
{
    // The mode is looked at when an attack ends, so a decay that is already running carries on.
    // The message lets the editors redraw the curve and grey their sliders.
    triggerMode.store (on);
    sendChangeMessage();
}

//==============================================================================
float ADSR_Generator::slopeOf (ParamIndex index) const noexcept
{
    return juce::jlimit (0.0f, 1.0f, params[(size_t) index]->getNormalisedValue());
}

float ADSR_Generator::shapeAt (float positionMs, float durationMs, float bend) const noexcept
{
    // Sampled at whole milliseconds and joined linearly; 1 from the last whole millisecond of the stage on.
    const auto x = juce::jmax (0.0f, positionMs);
    const auto lower = std::floor (x);
    const auto upper = std::ceil (x);

    // This also covers positions beyond the stage, so a stage that has outrun its time holds its
    // end value.
    if (upper >= std::ceil (durationMs))
        return 1.0f;

    const auto at = [durationMs, bend] (float ms)
    { return bezier (juce::jlimit (0.0f, durationMs, ms) / durationMs, bend); };
    // For a 10 ms stage with a bend of 0.5, position 2.5 lies between 0.2 at 2 ms and 0.3 at 3 ms
    // and gives 0.25. At a whole millisecond both samples are the same.
    const auto low = at (lower);
    return low + (x - lower) * (at (upper) - low);
}

float ADSR_Generator::stageValue (int stageToRead, float positionMs) const noexcept
{
    // The attack rises from 0 to 1, the decay falls from 1 to the sustain, and the release falls
    // from 1 to 0 whatever the sustain is. The attack takes the inverted slope, so that a low
    // value means an early rise. With a sustain of 0.4, a decay whose shape has reached 0.5 gives
    // 1 - 0.6 * 0.5 = 0.7.
    switch (stageToRead)
    {
        case attack:
            return shapeAt (positionMs, attackMs.load (std::memory_order_relaxed), 1.0f - slopeOf (attackSlopeParam));
        case decay:
            return 1.0f
                   - (1.0f - sustainLevel.load (std::memory_order_relaxed))
                         * shapeAt (positionMs, decayMs.load (std::memory_order_relaxed), slopeOf (decaySlopeParam));
        case sustain:
            return sustainLevel.load (std::memory_order_relaxed);
        case release:
            return 1.0f - shapeAt (positionMs, releaseMs.load (std::memory_order_relaxed), slopeOf (releaseSlopeParam));
        default:
            return 0.0f;
    }
}

float ADSR_Generator::findStagePosition() const noexcept
{
    // Reverses stageValue by trying 101 evenly spaced positions and taking the first whose value
    // has passed the present level. A straight release of 200 ms at level 0.5 gives 102 ms, the
    // first step below 0.5. This relies on the curves only rising or only falling, as they do for
    // bends from 0 to 1.
    const auto current = level.load (std::memory_order_relaxed);

    if (stage == attack)
    {
        const auto duration = attackMs.load (std::memory_order_relaxed);
        if (current == 0.0f)
            return 0.0f;
        if (current == 1.0f)
            return duration;

        for (int k = 0; k <= 100; ++k)
            if (const auto d = (float) k / 100.0f * duration; stageValue (attack, d) > current)
                return d;
        return duration;
    }

    if (stage == release)
    {
        const auto duration = releaseMs.load (std::memory_order_relaxed);
        if (current == 0.0f)
            return duration;

        for (int k = 0; k <= 100; ++k)
            if (const auto d = (float) k / 100.0f * duration; stageValue (release, d) < current)
                return d;
        return duration;
    }

    return 0.0f;
}

//==============================================================================
void ADSR_Generator::trigger (bool fromZero) noexcept
{
    stage = attack;
    active = true;
    if (fromZero)
        level.store (0.0f, std::memory_order_relaxed);
    // The stage and the level must be set before this, as the search depends on both. Without
    // fromZero, a note that still sounds rises from its present level.
    position = findStagePosition();
}

void ADSR_Generator::startRelease (bool withTail) noexcept
{
    if (withTail)
    {
        // The release curve starts at 1, so from a lower level the search skips its first part and
        // only the rest of the release time is left.
        stage = release;
        position = findStagePosition();
        return;
    }

    level.store (0.0f, std::memory_order_relaxed);
    stage = idle;
    position = 0.0f;
    active = false;
}

bool ADSR_Generator::isActive() noexcept
{
    // This is more than a query: it retires an envelope that has reached silence. The attack is
    // exempt because it starts at 0. A decay or sustain at level 0 ends here too.
    if (level.load (std::memory_order_relaxed) <= 0.0f && stage != attack)
    {
        stage = idle;
        active = false;
    }

    return active;
}

void ADSR_Generator::reset() noexcept
{
    stage = idle;
    active = false;
    position = 0.0f;
    level.store (0.0f, std::memory_order_relaxed);

    // Editors hear of it when the reset came from their own thread; the audio thread posts nothing.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
}

float ADSR_Generator::advance (int numSamples) noexcept
{
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    // 480 samples at 48000 Hz move the position by 10 ms. The level returned is the one at the end
    // of the block.
    position += (float) numSamples * 1000.0f / rate;

    if (stage == attack && position >= attackMs.load (std::memory_order_relaxed))
    {
        if (triggerMode.load (std::memory_order_relaxed))
        {
            // The time beyond the attack is carried over: with a 10 ms attack and the position at
            // 12, the decay starts at 2 ms.
            position -= attackMs.load (std::memory_order_relaxed);
            stage = decay;
        }
        else
        {
            stage = sustain;
        }
    }

    const auto previous = level.load (std::memory_order_relaxed);
    const auto sustainValue = sustainLevel.load (std::memory_order_relaxed);

    // The decay needs its time to be up and the level of the previous call to be within 0.001 of
    // the sustain. Until then its curve holds the sustain value, so waiting one more call is not
    // heard.
    if (stage == decay && position >= decayMs.load (std::memory_order_relaxed) && previous - sustainValue <= 0.001f)
    {
        position = 0.0f;
        stage = sustain;
    }

    if (stage == release && position >= releaseMs.load (std::memory_order_relaxed))
    {
        stage = idle;
        active = false;
        position = 0.0f;
    }

    // The stage changes come first, so a release that has just ended reads as idle and gives 0.
    const auto next = stageValue (stage, position);
    level.store (next, std::memory_order_relaxed);
    return next;
}

void ADSR_Generator::applyEnvelope (juce::AudioBuffer<float>& buffer) noexcept
{
    updateTimes();

    const auto numSamples = buffer.getNumSamples();
    auto current = level.load (std::memory_order_relaxed);

    // A level of 0 is normal at the start of an attack; in any other stage the block is silent and
    // needs no loop.
    if (current == 0.0f && stage != attack)
    {
        stage = idle;
        buffer.clear();
        return;
    }

    const auto step = 1000.0f / sampleRate.load (std::memory_order_relaxed);
    const auto sustainValue = sustainLevel.load (std::memory_order_relaxed);
    auto* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    // With a missing channel the pointer is null, and the loop still moves the envelope on.
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        position += step;

        // Unlike advance, this goes by the level of the previous sample and not by the time. A
        // retrigger at full level therefore passes to the next stage on the first sample.
        if (stage == attack && current >= 0.995f)
        {
            if (triggerMode.load (std::memory_order_relaxed))
            {
                stage = decay;
                position = 0.0f;
            }
            else
            {
                stage = sustain;
            }
        }
        else if (stage == decay && current - sustainValue <= 0.001f)
        {
            current = sustainValue;
            stage = sustain;
        }
        else if (stage == release && current <= 1.0e-6f)
        {
            // The idle stage has the value 0, so the rest of the block is silenced. The threshold
            // of 1.0e-6 is -120 dB.
            stage = idle;
            active = false;
            position = 0.0f;
        }

        current = stageValue (stage, position);

        if (left != nullptr)
            left[i] *= current;
        if (right != nullptr)
            right[i] *= current;
    }

    // The level is stored once per block, so readers on other threads see block ends, and the next
    // block resumes from here.
    level.store (current, std::memory_order_relaxed);
}

//==============================================================================
void ADSR_Generator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (int i = 0; i < numParams; ++i)
    {
        // The sender is found by its address, and only the value that depends on it is worked out
        // again.
        if (source != params[(size_t) i])
            continue;

        if (i == attackParam)
            attackMs.store (durationFor (*params[attackParam], attackMs.load()));
        else if (i == decayParam)
            decayMs.store (durationFor (*params[decayParam], decayMs.load()));
        else if (i == releaseParam)
            releaseMs.store (durationFor (*params[releaseParam], releaseMs.load()));
        else if (i == sustainParam)
            sustainLevel.store (sustainFromParameter());
        // The slopes are read where the shapes are computed.
    }

    // Sent for slope changes as well, as the curve has to be redrawn although no stored time
    // changes.
    sendChangeMessage();
}

void ADSR_Generator::saveState (juce::ValueTree tree) const
{
    // The three times and the sustain make up this state, without the slopes. loadState reads the
    // same four in the same order.
    for (const auto index : {attackParam, decayParam, sustainParam, releaseParam})
        params[(size_t) index]->writeState (tree);
}

void ADSR_Generator::loadState (juce::ValueTree tree)
{
    for (const auto index : {attackParam, decayParam, sustainParam, releaseParam})
        params[(size_t) index]->readState (tree);

    for (const auto index : {decayParam, attackParam, releaseParam})
    {
        auto& parameter = *params[(size_t) index];
        // Only the lower end is raised, and only if it lies below the shortest stage; the upper
        // end stays as loaded.
        if (parameter.getCurrentRangeStart() < shortestStageMs)
            parameter.setRange (shortestStageMs, parameter.getCurrentRangeEnd());
    }

    // A loaded generator offers 6000 ms for every stage.
    params[attackParam]->getValueObject()->setRangeOfMode (0.1f, 6000.0f);
    params[decayParam]->getValueObject()->setRangeOfMode (0.1f, 6000.0f);
    params[releaseParam]->getValueObject()->setRangeOfMode (1.0f, 6000.0f);

    // Takes over the loaded decay time at once, without waiting for a change message or the next
    // updateTimes.
    decayMs.store (durationFor (*params[decayParam], decayMs.load()));
}
