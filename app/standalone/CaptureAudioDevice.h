#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

/** An audio device of our own for unattended runs of the standalone program: it has no hardware,
    runs the program's audio callback from its own thread at the pace of a real device (44.1 kHz,
    512-sample blocks, two silent inputs and two outputs) and keeps what the program plays, so a test
    can hear the program from outside. It is chosen only when the environment names a capture file
    ("GRAVIK_CAPTURE_OUTPUT"); what was played is written there as a WAV file when the device closes.

    Threads: the device's thread runs the callback and writes the capture (allocated when the device
    opens); the message thread opens, starts, stops and closes it and reads the published counters.
*/
class CaptureAudioDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr double maxSeconds = 120.0;
    /** Any output sample beyond this counts as sound. */
    static constexpr float heardLevel = 0.01f;

    explicit CaptureAudioDevice (juce::File captureFile);
    ~CaptureAudioDevice() override;

    /** The first frame at which the output carried sound, or -1 so far. Any thread. */
    juce::int64 getFirstHeardFrame() const noexcept { return firstHeard.load (std::memory_order_acquire); }
    juce::int64 getFramesPlayed() const noexcept { return framesPlayed.load (std::memory_order_acquire); }

    juce::StringArray getOutputChannelNames() override { return {"Out 1", "Out 2"}; }
    juce::StringArray getInputChannelNames() override { return {"In 1", "In 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override;
    /** Writes the capture (temporary file, then replace). Message thread. */
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** The file the environment names, or none. */
    static juce::File requestedCaptureFile();

private:
    void run() override;
    void writeCapture();

    const juce::File captureFile;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr; // set before the thread starts, cleared after it ends
    juce::AudioBuffer<float> capture;                // the device's thread writes below framesPlayed
    juce::AudioBuffer<float> inputs, outputs;        // the device's thread only
    std::atomic<juce::int64> framesPlayed{0};        // device thread writes; message thread reads
    std::atomic<juce::int64> firstHeard{-1};         // device thread writes; message thread reads
};

/** The device type "Capture" with its one device, "Capture Output". */
class CaptureAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit CaptureAudioDeviceType (juce::File file) : AudioIODeviceType ("Capture"), captureFile (std::move (file)) {}

    static constexpr const char* deviceName = "Capture Output";

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return {deviceName}; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr && device->getName() == deviceName ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (outputName != deviceName && inputName != deviceName)
            return nullptr;
        return new CaptureAudioDevice (captureFile);
    }

private:
    juce::File captureFile;
};
