/*
 * Creates the envelope parameters and keeps an ADSR_Generator in step with them. A change arrives
 * in valueObjectChanged, which finds the parameter by its value object and lets apply translate it
 * for the generator. Construction fills the parameters, sets the tempo source, registers the
 * listener and then pushes all settings once. The destructor takes back the registration and the
 * tempo source while the parameters and the context still exist.
 */
#include "parameters/ADSR_Parameters.h"

#include "core/AudioThreadMark.h"

namespace
{
// The starting value is in plain units but the default is normalised, and the two need not agree:
// "Attack" starts at 0.1 ms, the bottom of its range, while its default is 0.05 on the normalised
// scale.
std::unique_ptr<MidiParam> makeParameter (const juce::String& name, float start, float end, const juce::String& units,
                                          float skew, float plainValue, float normalisedDefault)
{
    auto parameter = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
    parameter->setUnits (units);

    if (skew != 1.0f)
        parameter->setSkew (skew);

    parameter->setPlainValue (plainValue);
    parameter->setDefaultValue (normalisedDefault, true);
    return parameter;
}

ADSR_Generator::TimeUnit timeUnitOf (const MidiParam& parameter)
{
    const auto units = parameter.getValueObject()->getUnitText();

    if (units == "ms")
        return ADSR_Generator::TimeUnit::milliseconds;

    if (units == "meas")
        return ADSR_Generator::TimeUnit::measures;

    return ADSR_Generator::TimeUnit::other;
}

ADSR_Generator::SustainUnit sustainUnitOf (const MidiParam& parameter)
{
    const auto units = parameter.getValueObject()->getUnitText();

    if (units == "dB")
        return ADSR_Generator::SustainUnit::decibels;

    if (units == "%")
        return ADSR_Generator::SustainUnit::percent;

    return ADSR_Generator::SustainUnit::other;
}

/** Both the stored range and the active one. */
void setBothRanges (MidiParam& parameter, float start, float end)
{
    parameter.getValueObject()->editRecord (ParameterValueObject::plainMode,
                                            [=] (ParameterValueObject::ModeRecord& r)
                                            {
                                                r.fullRange.start = start;
                                                r.fullRange.end = end;
                                                r.currentRange.start = start;
                                                r.currentRange.end = end;
                                            });
}
} // namespace

ADSR_Parameters::ADSR_Parameters (ADSR_Generator& generatorToDrive, std::shared_ptr<ParameterContext> contextToUse)
    : generator (generatorToDrive), context (std::move (contextToUse))
{
    attack = makeParameter ("Attack", 0.1f, 6000.0f, "ms", 0.3f, 0.1f, 0.05f);
    decay = makeParameter ("Decay", 0.1f, 5000.0f, "ms", 0.3f, 0.2f, 0.1f);
    sustain = makeParameter ("Sustain", -80.0f, 0.0f, "dB", 1.0f, 0.0f, 1.0f);
    // With a linear range the middle of -80..0 would be -40 dB; centring on -6 gives the top
    // decibels half the travel. The 0 dB start sits at the range end, which a skew does not move,
    // so this can follow it.
    sustain->setSkewFromCentre (-6.0f);
    release = makeParameter ("Release", 1.0f, 5000.0f, "ms", 0.3f, 50.0f, 0.3f);
    attackSlope = makeParameter ("Attack Slope", -100.0f, 100.0f, "%", 1.0f, 0.0f, 0.3f);
    decaySlope = makeParameter ("Decay Slope", -100.0f, 100.0f, "%", 1.0f, 0.0f, 0.7f);
    releaseSlope = makeParameter ("Release Slope", -100.0f, 100.0f, "%", 1.0f, 0.0f, 0.7f);

    if (context != nullptr)
    {
        // The lambda holds a plain pointer; the context member keeps its target alive until the
        // destructor has cleared the tempo source.
        auto* shared = context.get();
        generator.setTempoSource (
            [shared] {
                return ADSR_Generator::TempoInfo{shared->getSharedTempo(), shared->getSharedBeatsPerBar()};
            });
    }

    // Registered only when all seven exist, because valueObjectChanged dereferences every one of
    // them on each call.
    for (auto* parameter : {attack.get(), decay.get(), sustain.get(), release.get(), attackSlope.get(),
                            decaySlope.get(), releaseSlope.get()})
        parameter->getValueObject()->addListener (this);

    applyAll();
}

ADSR_Parameters::~ADSR_Parameters()
{
    // Owners may share these value objects, which can then outlive this object; a listener left
    // registered would be called after its destruction.
    for (auto* parameter : {releaseSlope.get(), decaySlope.get(), attackSlope.get(), release.get(), sustain.get(),
                            decay.get(), attack.get()})
        parameter->getValueObject()->removeListener (this);

    generator.setTempoSource ({});
}

// Times and sustain go over as plain value plus unit, slopes as their normalised value: on the
// linear -100..100 % range, 0 % reaches the generator as 0.5. A parameter that is none of the
// seven is ignored.
void ADSR_Parameters::apply (MidiParam& parameter)
{
    const auto value = parameter.getPlainValue();

    if (&parameter == attack.get())
        generator.setTimeSetting (ADSR_Generator::attack, value, timeUnitOf (parameter));
    else if (&parameter == decay.get())
        generator.setTimeSetting (ADSR_Generator::decay, value, timeUnitOf (parameter));
    else if (&parameter == release.get())
        generator.setTimeSetting (ADSR_Generator::release, value, timeUnitOf (parameter));
    else if (&parameter == sustain.get())
        generator.setSustainSetting (value, sustainUnitOf (parameter));
    else if (&parameter == attackSlope.get())
        generator.setSlope (ADSR_Generator::attack, parameter.getNormalisedValue());
    else if (&parameter == decaySlope.get())
        generator.setSlope (ADSR_Generator::decay, parameter.getNormalisedValue());
    else if (&parameter == releaseSlope.get())
        generator.setSlope (ADSR_Generator::release, parameter.getNormalisedValue());
}

void ADSR_Parameters::applyAll()
{
    for (auto* parameter : {attack.get(), decay.get(), sustain.get(), release.get(), attackSlope.get(),
                            decaySlope.get(), releaseSlope.get()})
        apply (*parameter);
}

void ADSR_Parameters::valueObjectChanged (ParameterValueObject& changed)
{
    for (auto* parameter : {attack.get(), decay.get(), sustain.get(), release.get(), attackSlope.get(),
                            decaySlope.get(), releaseSlope.get()})
        if (parameter->getValueObject() == &changed)
            apply (*parameter);

    // Editors redraw; only from the message thread, as the broadcast posts a message.
    if (AudioThreadMark::isMessageThreadOutsideAudio())
        generator.sendChangeMessage();
}

void ADSR_Parameters::setSustainInPercent()
{
    sustain->setUnits ("%");
    setBothRanges (*sustain, 0.0f, 100.0f);
    sustain->setSkew (1.0f);
    // Hands over the value together with the new unit once range and skew are in place, without
    // relying on the steps above to notify the listener.
    apply (*sustain);
}

void ADSR_Parameters::saveState (juce::ValueTree tree)
{
    for (auto* parameter : {attack.get(), decay.get(), sustain.get(), release.get()})
        parameter->writeState (tree);
}

void ADSR_Parameters::loadState (const juce::ValueTree& tree)
{
    for (auto* parameter : {attack.get(), decay.get(), sustain.get(), release.get()})
        parameter->readState (tree);

    for (auto* parameter : {decay.get(), attack.get(), release.get()})
        if (parameter->getRangeStart() < 0.1f)
            setBothRanges (*parameter, 0.1f, parameter->getRangeEnd());

    // These replace whatever ranges the stored state brought. "Decay" and "Release" are built with
    // an upper end of 5000, so after a load they reach further than in a new object.
    setBothRanges (*attack, 0.1f, 6000.0f);
    setBothRanges (*decay, 0.1f, 6000.0f);
    setBothRanges (*release, 1.0f, 6000.0f);
    applyAll();
}
