#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The main processor that the standalone program and the plug-ins run.

    For now it owns only its buses ("Vinyl In", "Live In", "Out") and passes the live input to the
    output; the decks, samplers and effect chains join it as they are built.
*/
class GravikProcessor : public juce::AudioProcessor
{
public:
    GravikProcessor();
    ~GravikProcessor() override = default;

    static juce::String getProcessorName() { return "KW Gravik"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return getProcessorName(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The stored state; message thread. */
    juce::ValueTree getState() const { return state.createCopy(); }

private:
    juce::ValueTree state { "KW_Gravik" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravikProcessor)
};
