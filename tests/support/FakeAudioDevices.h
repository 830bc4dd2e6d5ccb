/*
 * Stands in for audio hardware, so code built on a JUCE device manager can be tested with chosen
 * input channels and no sound card. The manager wrapper registers the fake type and asks for a
 * setup; the manager then has the type create the device and opens it with the requested channel
 * sets. The input names given to the wrapper pass through the type into the device, where they
 * decide how many input channels can be active. Opening and starting only record state, so no
 * audio block is ever delivered.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace gravik::test
{
/** An audio device that exists only in the test: named input channels, the channels the manager
    opened it with as its active ones, and no audio thread. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& name, juce::StringArray inputs)
        : AudioIODevice (name, "Fake"), inputNames (std::move (inputs))
    {
    }

    juce::StringArray getOutputChannelNames() override { return {"Out 1", "Out 2"}; }
    juce::StringArray getInputChannelNames() override { return inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double rate,
                       int) override
    {
        // Requested bits beyond the existing channels are cleared, so the active set never names a
        // missing input. With two inputs and bits 0 to 3 requested, the highest bit is 3, so four
        // bits from bit 2 on are cleared and bits 0 and 1 remain. An empty request has highest bit
        // -1, which makes the range zero long.
        activeInputs = inputChannels;
        activeInputs.setRange (inputNames.size(), juce::jmax (0, activeInputs.getHighestBit() + 1), false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (2, juce::jmax (0, activeOutputs.getHighestBit() + 1), false);
        sampleRate = rate > 0.0 ? rate : 44100.0;
        opened = true;
        // JUCE takes an empty string as success, so opening cannot fail here.
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped: it gets neither blocks nor the notice that the device is about to
    // start.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::StringArray inputNames;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 44100.0;
    bool opened = false, playing = false;
};

/** A device type "Fake" with one device, "Fake Interface", of the given input channels. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (juce::StringArray inputs)
        : AudioIODeviceType ("Fake"), inputNames (std::move (inputs))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return {"Fake Interface"}; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr && device->getName() == "Fake Interface" ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    // A match on either name is enough, and the caller owns the new device. Any other pair of
    // names yields null.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (outputName != "Fake Interface" && inputName != "Fake Interface")
            return nullptr;
        return new FakeAudioDevice ("Fake Interface", inputNames);
    }

private:
    juce::StringArray inputNames;
};

/** A device manager that knows only the fake device (never the machine's), opened with the given
    input channels active. */
struct FakeDeviceManager
{
    FakeDeviceManager (juce::StringArray inputs, juce::BigInteger activeInputs)
    {
        // Registering comes first: the manager creates the platform's own device types only while
        // its list is empty.
        manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (std::move (inputs)));
        manager.setCurrentAudioDeviceType ("Fake", true);
        setActiveInputs (activeInputs);
    }

    ~FakeDeviceManager() { manager.closeAudioDevice(); }

    /** Reopens the device with these input channels active. */
    void setActiveInputs (juce::BigInteger activeInputs)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = setup.inputDeviceName = "Fake Interface";
        setup.sampleRate = 44100.0;
        setup.bufferSize = 512;
        // With defaults on, the manager would pick the input channels itself and ignore the set
        // below.
        setup.useDefaultInputChannels = false;
        setup.inputChannels = activeInputs;
        setup.useDefaultOutputChannels = true;
        manager.setAudioDeviceSetup (setup, true);
    }

    juce::AudioDeviceManager manager;
};
} // namespace gravik::test
