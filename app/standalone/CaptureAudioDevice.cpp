/*
 * Plays the program's audio into memory instead of hardware and writes it out as a WAV file on
 * closing. Opening allocates the buffers, starting launches a thread that calls the audio callback
 * block by block, and stopping joins that thread before the capture is read. The thread publishes
 * its progress through two atomics, so another thread can follow the run without a lock.
 */
#include "app/standalone/CaptureAudioDevice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace juce;

CaptureAudioDevice::CaptureAudioDevice (File file)
    : AudioIODevice (CaptureAudioDeviceType::deviceName, "Capture"), Thread ("Capture Output"),
      captureFile (std::move (file))
{
}

CaptureAudioDevice::~CaptureAudioDevice()
{
    stop();
    close();
}

File CaptureAudioDevice::requestedCaptureFile()
{
    const auto path = SystemStats::getEnvironmentVariable ("GRAVIK_CAPTURE_OUTPUT", {});
    // An unset or relative path gives an empty File, which writeCapture() takes as nothing to
    // write.
    return File::isAbsolutePath (path) ? File (path) : File();
}

String CaptureAudioDevice::open (const BigInteger& inputChannels, const BigInteger& outputChannels, double, int)
{
    activeInputs = inputChannels;
    // Drops every channel above the first two; for an empty set the highest bit is -1, so the
    // range length is 0.
    activeInputs.setRange (2, jmax (0, activeInputs.getHighestBit() + 1), false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (2, jmax (0, activeOutputs.getHighestBit() + 1), false);

    // All the memory the device's thread will touch, made here.
    inputs.setSize (2, blockSize);
    inputs.clear();
    outputs.setSize (2, blockSize);
    // Allocated once only: after a reopen framesPlayed carries on, so new sound follows the old
    // and closing writes both.
    if (capture.getNumSamples() == 0)
        capture.setSize (2, (int) (rate * maxSeconds));
    opened = true;
    return {};
}

void CaptureAudioDevice::close()
{
    if (!opened)
        return;

    stop();
    opened = false;
    writeCapture();
}

void CaptureAudioDevice::start (AudioIODeviceCallback* newCallback)
{
    if (!opened || newCallback == nullptr || isThreadRunning())
        return;

    callback = newCallback;
    // Called before the thread exists, so the callback is prepared before its first block.
    callback->audioDeviceAboutToStart (this);
    startThread (Priority::high);
}

void CaptureAudioDevice::stop()
{
    if (!isThreadRunning())
        return;

    stopThread (5000);
    if (auto* stopped = std::exchange (callback, nullptr))
        stopped->audioDeviceStopped();
}

void CaptureAudioDevice::run()
{
    const double blockMs = 1000.0 * blockSize / rate;
    auto due = Time::getMillisecondCounterHiRes();

    while (!threadShouldExit())
    {
        // Cleared before the pointers are taken: taking them tells the buffer it holds sound again.
        outputs.clear();
        const float* in[] = {inputs.getReadPointer (0), inputs.getReadPointer (1)};
        float* out[] = {outputs.getWritePointer (0), outputs.getWritePointer (1)};
        callback->audioDeviceIOCallbackWithContext (in, 2, out, 2, blockSize, {});

        const auto done = framesPlayed.load (std::memory_order_relaxed);
        // The capture holds 44100 * 120 = 5292000 frames, so the 10336th block has room for only
        // 480; after that the callback still runs but nothing is stored.
        const auto room = (int) jmin ((int64) blockSize, (int64) capture.getNumSamples() - done);
        if (room > 0)
        {
            for (int c = 0; c < 2; ++c)
                capture.copyFrom (c, (int) done, outputs, c, 0, room);

            if (firstHeard.load (std::memory_order_relaxed) < 0)
                for (int i = 0; i < room; ++i)
                    if (std::abs (outputs.getSample (0, i)) > heardLevel
                        || std::abs (outputs.getSample (1, i)) > heardLevel)
                    {
                        firstHeard.store (done + i, std::memory_order_release);
                        break;
                    }

            // Published after the samples are copied, so a reader that acquires this count sees
            // finished frames below it.
            framesPlayed.store (done + room, std::memory_order_release);
        }

        // At the pace of a real device; a late block is not made up for with a burst.
        due = jmax (due + blockMs, Time::getMillisecondCounterHiRes() - blockMs);
        // A block lasts about 11.61 ms: if the callback took 2 ms, this waits 9.61, rounded up to
        // 10, and the next due time absorbs the excess.
        const auto wait = due - Time::getMillisecondCounterHiRes();
        if (wait > 0.0)
            Thread::wait ((int) std::ceil (wait));
    }
}

void CaptureAudioDevice::writeCapture()
{
    const auto frames = (int) framesPlayed.load (std::memory_order_acquire);
    if (captureFile == File() || frames == 0)
        return;

    // The file appears whole or not at all.
    TemporaryFile temporary (captureFile);
    {
        // The inner scope destroys the writer, which completes the file before it replaces the
        // target.
        WavAudioFormat format;
        std::unique_ptr<AudioFormatWriter> writer (
            format.createWriterFor (temporary.getFile().createOutputStream().release(), rate, 2, 32, {}, 0));
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer (capture, 0, frames))
            return;
    }
    temporary.overwriteTargetFileWithTemporary();
}
