#pragma once

#include "parameters/ObjectWithParamArray.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** A bare processor that owns an array of parameters and registers them with the framework, so that
    parameters belong to a processor (index, host notifications, change gestures) in tests. */
class ParameterTestProcessor : public juce::AudioProcessor, public ObjectWithParamArray
{
public:
    /** Adds a parameter to the array and registers it with the framework, which then owns it. */
    MidiParam* addRegistered (std::unique_ptr<MidiParam> parameter)
    {
        auto* raw = addParam (std::move (parameter));
        addParameter (releaseOwnership (getNumParams() - 1).release());
        return raw;
    }

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** Records what the framework tells a processor's listeners about parameters. Message thread. */
struct HostEventRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        enum Kind
        {
            valueChanged,
            gestureBegin,
            gestureEnd
        };

        Kind kind;
        int index;
        float value;
        juce::uint32 timeMs;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({Event::valueChanged, index, value, juce::Time::getMillisecondCounter()});
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({Event::gestureBegin, index, 0.0f, juce::Time::getMillisecondCounter()});
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({Event::gestureEnd, index, 0.0f, juce::Time::getMillisecondCounter()});
    }

    int count (Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    const Event* last (Event::Kind kind) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }

    std::vector<Event> events;
};
