/*
 * Turns MIDI arrival times into sample positions. push writes a stamped message to a ring slot;
 * popBlock takes the time since its previous call as a window and scales each stamp in it to the
 * block. reset starts the first window.
 */
#include "plugin_base/DirectMidiQueue.h"

namespace
{
double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
} // namespace

void DirectMidiQueue::reset (double newSampleRate)
{
    const juce::SpinLock::ScopedLockType lock (producerLock);
    sampleRate.store (newSampleRate > 0.0 ? newSampleRate : 44100.0, std::memory_order_relaxed);
    fifo.reset();
    lastPopSeconds = nowSeconds();
}

void DirectMidiQueue::push (const juce::MidiMessage& message)
{
    const auto numBytes = message.getRawDataSize();
    if (numBytes <= 0 || numBytes > maxMessageBytes)
        return;

    const juce::SpinLock::ScopedLockType lock (producerLock);
    // The scope publishes the slot when it is destroyed: after the fields are filled and, being
    // declared after the lock, while the lock is still held.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return;

    auto& slot = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    std::copy (message.getRawData(), message.getRawData() + numBytes, slot.bytes.begin());
    slot.numBytes = numBytes;
    slot.timeStampSeconds = message.getTimeStamp() > 0.0 ? message.getTimeStamp() : nowSeconds();
}

void DirectMidiQueue::popBlock (juce::MidiBuffer& destination, int numSamples, int maxBytes)
{
    const auto now = nowSeconds();
    const auto blockStart = lastPopSeconds;
    // Moves on even if the call returns early below, so the next window starts at this call.
    lastPopSeconds = now;

    const auto ready = fifo.getNumReady();
    if (ready == 0 || numSamples <= 0)
        return;

    // The messages arrived while the previous block played; they are spread over this one in the
    // same proportion, so their spacing survives at block resolution.
    const auto span = juce::jmax (now - blockStart, (double) numSamples / sampleRate.load (std::memory_order_relaxed));

    // A MidiBuffer stores each event as its sample position, its size and its bytes.
    auto bytesFree = maxBytes;
    int numToMove = 0;
    {
        // This pass only counts, because the read scope below frees as many slots as it asked for.
        // A 3-byte note needs 4 + 2 + 3 = 9 bytes, so 20 free bytes take two; stopping at the
        // first misfit keeps the order.
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (ready, start1, size1, start2, size2);
        for (int n = 0; n < size1 + size2; ++n)
        {
            const auto& slot = slots[(size_t) (n < size1 ? start1 + n : start2 + n - size1)];
            const auto needed = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + slot.numBytes;
            if (needed > bytesFree)
                break;
            bytesFree -= needed;
            ++numToMove;
        }
    }

    if (numToMove == 0)
        return;

    const auto scope = fifo.read (numToMove);
    auto place = [&] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& slot = slots[(size_t) i];
            const auto offset = (slot.timeStampSeconds - blockStart) / span;
            // With 512 samples an offset of 0.5 lands on 256; 1.0 would give 512 and is held at
            // 511, and a stamp from before the window goes to 0.
            const auto position = juce::jlimit (0, numSamples - 1, juce::roundToInt (offset * numSamples));
            destination.addEvent (slot.bytes.data(), slot.numBytes, position);
        }
    };
    place (scope.startIndex1, scope.blockSize1);
    place (scope.startIndex2, scope.blockSize2);
}
