/*
 * Creates the parameters of a clip engine and passes their changes on to it. A change arrives in
 * valueObjectChanged as a value object, is matched by identity to its parameter and goes to the
 * engine on the calling thread. A new source buffer is offered to the engine first, and the
 * parameters return to their defaults only when it accepts.
 */
#include "sampler/BPMShifterParameters.h"

#include <cmath>

namespace
{
std::unique_ptr<MidiParam> makeParameter (const juce::String& name, float start, float end, float plainValue)
{
    auto parameter = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
    parameter->setPlainValue (plainValue);
    return parameter;
}

void makePitchParameter (MidiParam& parameter, float range, bool allNotes)
{
    // The range is symmetrical around 0, so the normalised default 0.5 is 0 semitones.
    parameter.setUnits ("semis");
    parameter.setDefaultValue (0.5f, true);
    parameter.setQuantisation (ParameterValueObject::pitchMode, juce::NormalisableRange<float> (-range, range), false);

    if (allNotes)
        parameter.setPitchMode (4095);
}
} // namespace

BPMShifterParameters::BPMShifterParameters (BPMShifter& shifterToDrive, std::shared_ptr<ParameterContext> contextToUse)
    : shifter (shifterToDrive), context (std::move (contextToUse))
{
    looping = makeParameter ("looping", 0.0f, 1.0f, 0.0f);

    freq = makeParameter ("Freq", -64.0f, 64.0f, 1.0f);
    // Normalised form of plain value 1: (1 + 64) / 128 = 0.5078125.
    freq->setDefaultValue (0.5078125f, true);

    syncedLength = makeParameter ("syncedLength_Measures", 0.125f, 32.0f, 1.0f);

    tempo = makeParameter ("Tempo", 0.125f, 8.0f, 1.0f);
    tempo->setSkew (0.4f);
    tempo->setDefaultValue ((1.0f - 0.125f) / (8.0f - 0.125f), true);

    pitch = makeParameter ("PitchSemis", -12.0f, 12.0f, 0.0f);
    pitch->setName ("Pitch");
    makePitchParameter (*pitch, 12.0f, true);

    key = makeParameter ("Key", -24.0f, 24.0f, 0.0f);
    makePitchParameter (*key, 24.0f, true);

    speed = makeParameter ("Speed", -24.0f, 24.0f, 0.0f);
    makePitchParameter (*speed, 24.0f, false);

    syncLock = makeParameter ("sync lock", 0.0f, 1.0f, 0.0f);

    // Attached only after all parameters exist, because the callback dereferences several of them.
    // "sync lock" is not listened to.
    for (auto* parameter :
         {looping.get(), freq.get(), syncedLength.get(), tempo.get(), pitch.get(), key.get(), speed.get()})
        parameter->getValueObject()->addListener (this);

    // The starting values were set before the listener was attached, so these two are handed to
    // the engine directly.
    shifter.setLooping (looping->getPlainValue() != 0.0f);
    shifter.setTailIncrement (freq->getPlainValue());
}

BPMShifterParameters::~BPMShifterParameters()
{
    for (auto* parameter :
         {speed.get(), key.get(), pitch.get(), tempo.get(), syncedLength.get(), freq.get(), looping.get()})
        parameter->getValueObject()->removeListener (this);
}

// Without a context, play head, position or tempo the answer is false, so a missing host does not
// block tempo and pitch changes.
bool BPMShifterParameters::hostTempoIsStopped() const
{
    if (context == nullptr)
        return false;

    if (const auto* head = context->getSharedPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm <= 0.0;

    return false;
}

void BPMShifterParameters::valueObjectChanged (ParameterValueObject& changed)
{
    if (&changed == looping->getValueObject())
    {
        shifter.setLooping (changed.getValue() != 0.0f);
        return;
    }

    if (&changed == freq->getValueObject())
    {
        shifter.setTailIncrement (changed.getValue());
        return;
    }

    // Looping and Freq are handled above this check and so still reach the engine while the host
    // tempo is 0 or less; tempo and pitch changes are dropped, not kept for later.
    if (hostTempoIsStopped())
        return;

    if (&changed == tempo->getValueObject())
    {
        auto value = changed.getValue();

        if (value < 0.0125f || value > 8.0f)
            return;

        // Snaps near misses, such as 1.000004, to exactly 1.
        if (std::abs (value - 1.0f) < 0.00001f)
            value = 1.0f;

        shifter.setTempo (value); // ignores 0 and the current effective tempo
    }
    else if (&changed == pitch->getValueObject())
    {
        shifter.setPitchSemitones (changed.getValue());
    }
}

// The engine is reset by a direct call because the Tempo and PitchSemis notifications that follow
// are dropped while the host tempo is stopped. Looping, synced length, key, speed and sync lock
// keep their values.
void BPMShifterParameters::resetToDefaults()
{
    shifter.resetToDefaults();
    freq->setPlainValue (1.0f);
    tempo->setPlainValue (1.0f);
    pitch->setPlainValue (0.0f);
}

bool BPMShifterParameters::setSourceBuffer (const juce::AudioBuffer<float>* buffer)
{
    if (!shifter.setSourceBuffer (buffer))
        return false;

    resetToDefaults();
    return true;
}
