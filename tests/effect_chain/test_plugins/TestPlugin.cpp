// The test plug-ins the hosting tests load, one source in three kinds (GRAVIK_TEST_PLUGIN_KIND):
//   1 "Gravik Test Gain": a stereo gain with thirteen parameters of every text shape ("-24.0".."24.0"
//     with the label "dB", words, falling numbers, plain 0..1), fourteen with the bypass switch the
//     framework's wrapper adds, and a state block; no editor; a note 60 switches its "Mode" on from
//     inside its audio callback, as a plug-in's own control would.
//   2 "Gravik Test Synth": an instrument (no input) that plays a steady 441 Hz sine at "Level", with
//     an editor of its own.
//   3 "Gravik Test Six Out": stereo in, six outputs; channels 0 and 1 pass the input, 2 to 5 carry a
//     loud constant that must never reach the host's stereo block.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr int kind = GRAVIK_TEST_PLUGIN_KIND;

class TestEditor : public juce::AudioProcessorEditor
{
public:
    explicit TestEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) { setSize (240, 120); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgreen); }
};

class TestPlugin : public juce::AudioProcessor
{
public:
    TestPlugin() : juce::AudioProcessor (busesForKind())
    {
        if (kind == 1)
        {
            addParameter (gain = new juce::AudioParameterFloat (
                              juce::ParameterID ("gain", 1), "Gain", juce::NormalisableRange<float> (-24.0f, 24.0f),
                              0.0f,
                              juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (
                                  [] (float value, int) { return juce::String (value, 1); })));
            addParameter (mode = new juce::AudioParameterBool (juce::ParameterID ("mode", 1), "Mode", false));
            addParameter (new juce::AudioParameterFloat (
                juce::ParameterID ("falling", 1), "Falling", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f,
                juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                    [] (float value, int) { return juce::String (juce::roundToInt (10.0f - 8.0f * value)); })));
            for (int i = 4; i <= 13; ++i)
                addParameter (new juce::AudioParameterFloat (juce::ParameterID ("aux" + juce::String (i), 1),
                                                             "Aux " + juce::String (i), 0.0f, 1.0f, 0.0f));
        }
        else
        {
            addParameter (level = new juce::AudioParameterFloat (juce::ParameterID ("level", 1), "Level", 0.0f, 1.0f,
                                                                 kind == 2 ? 0.5f : 1.0f));
        }
    }

    static BusesProperties busesForKind()
    {
        const auto stereo = juce::AudioChannelSet::stereo();
        if (kind == 2)
            return BusesProperties().withOutput ("Out", stereo, true);
        if (kind == 3)
            return BusesProperties()
                .withInput ("In", stereo, true)
                .withOutput ("Out", juce::AudioChannelSet::create5point1(), true);
        return BusesProperties().withInput ("In", stereo, true).withOutput ("Out", stereo, true);
    }

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        // Each kind keeps the layout it was made with.
        const auto own = busesForKind();
        if (layouts.outputBuses.size() != own.outputLayouts.size()
            || layouts.inputBuses.size() != own.inputLayouts.size())
            return false;
        for (int i = 0; i < own.outputLayouts.size(); ++i)
            if (layouts.outputBuses[i] != own.outputLayouts[i].defaultLayout)
                return false;
        for (int i = 0; i < own.inputLayouts.size(); ++i)
            if (layouts.inputBuses[i] != own.inputLayouts[i].defaultLayout)
                return false;
        return true;
    }

    void prepareToPlay (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        phase = 0.0;
    }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const auto numSamples = buffer.getNumSamples();

        if (kind == 1)
        {
            for (const auto event : midi)
                if (event.getMessage().isNoteOn() && event.getMessage().getNoteNumber() == 60 && !mode->get())
                    mode->setValueNotifyingHost (1.0f);

            buffer.applyGain (juce::Decibels::decibelsToGain (gain->get()));
        }
        else if (kind == 2)
        {
            const auto step = juce::MathConstants<double>::twoPi * 441.0 / sampleRate;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto value = (float) (level->get() * std::sin (phase));
                phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.setSample (channel, i, value);
            }
        }
        else
        {
            for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, numSamples);
        }
    }

    bool hasEditor() const override { return kind == 2; }
    juce::AudioProcessorEditor* createEditor() override { return kind == 2 ? new TestEditor (*this) : nullptr; }

    void getStateInformation (juce::MemoryBlock& block) override
    {
        juce::MemoryOutputStream stream (block, false);
        stream.writeInt (stateMagic);
        const auto& parameters = getParameters();
        stream.writeInt (parameters.size());
        for (auto* parameter : parameters)
            stream.writeFloat (parameter->getValue());
    }

    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        if (size < 8 || stream.readInt() != stateMagic)
            return;
        const auto& parameters = getParameters();
        const auto count = juce::jmin (stream.readInt(), parameters.size());
        // Restored without telling the host, as many plug-ins do: the host reads the values back.
        for (int i = 0; i < count && !stream.isExhausted(); ++i)
            parameters[i]->setValue (juce::jlimit (0.0f, 1.0f, stream.readFloat()));
    }

private:
    static constexpr int stateMagic = 0x47545354;

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterBool* mode = nullptr;
    juce::AudioParameterFloat* level = nullptr;
    double sampleRate = 44100.0;
    double phase = 0.0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TestPlugin(); }
