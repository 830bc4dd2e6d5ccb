#pragma once

#include "dsp/BPMShifter.h"
#include "parameters/MidiParam.h"
#include "parameters/ParameterContext.h"

#include <memory>

/** The eight parameters of a clip engine and their binding to it: "looping", "Freq" (the read
    increment of a jump's tail), "syncedLength_Measures", "Tempo", "PitchSemis" (shown as "Pitch"),
    "Key", "Speed" and "sync lock". "looping", "Freq", "Tempo" and "PitchSemis" drive the engine on
    the thread that changed them; the sample player reads and sets the others.

    "Tempo" follows the engine's rules: values outside 0.0125..8 are ignored, a value within
    0.00001 of 1 counts as 1, and nothing changes while the shared play head reports a tempo of 0
    or less.
*/
class BPMShifterParameters : private ParameterValueObject::Listener
{
public:
    explicit BPMShifterParameters (BPMShifter& shifter,
                                   std::shared_ptr<ParameterContext> context = ParameterContext::getShared());
    ~BPMShifterParameters() override;

    /** "Freq" 1, "Tempo" 1, "PitchSemis" 0 (with notification) and the engine's own defaults. Not
        the audio thread. */
    void resetToDefaults();

    /** Gives the engine a new clip; a different one resets the defaults. Not the audio thread. */
    bool setSourceBuffer (const juce::AudioBuffer<float>* buffer);

    MidiParam& getLooping() noexcept { return *looping; }
    MidiParam& getFreq() noexcept { return *freq; }
    MidiParam& getSyncedLength() noexcept { return *syncedLength; }
    MidiParam& getTempo() noexcept { return *tempo; }
    MidiParam& getPitch() noexcept { return *pitch; }
    MidiParam& getKey() noexcept { return *key; }
    MidiParam& getSpeed() noexcept { return *speed; }
    MidiParam& getSyncLock() noexcept { return *syncLock; }

private:
    void valueObjectChanged (ParameterValueObject& changed) override;
    bool hostTempoIsStopped() const;

    BPMShifter& shifter;
    std::shared_ptr<ParameterContext> context;

    std::unique_ptr<MidiParam> looping, freq, syncedLength, tempo, pitch, key, speed, syncLock;
};
