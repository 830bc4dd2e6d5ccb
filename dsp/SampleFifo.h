#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

/** The ring of float samples that carries display data from an effect's audio processing to the
    views that draw it: level and gain histories, oscilloscopes, spectra, wave views, goniometers.

    Exactly one writer (the owning processor's audio thread) calls push(); exactly one reader (a
    view's timer or paint on the message thread, or the FFT block's spectrum read) calls one of the
    read operations. Neither side locks: each side publishes its own position with one atomic store
    after copying, so the other side never sees a position ahead of the data.

    The ring holds at most capacity - 1 samples; a push drops what does not fit (the newest part).
    Only the owner resizes it, from construction or its prepare step while neither side runs; the
    readers never resize it and clamp what they ask for instead.
*/
class SampleFifo
{
public:
    static constexpr int defaultCapacity = 512;

    SampleFifo() { setSize (defaultCapacity); }

    /** Owner only, while no push or read runs (construction, prepare). Empties the ring; the
        samples of the store are zeroed and the store never shrinks. A capacity below 1 counts as 1. */
    void setSize (int newCapacity)
    {
        newCapacity = std::max (1, newCapacity);
        fifo.setTotalSize (newCapacity); // also resets both positions

        if ((int) store.size() < newCapacity)
            store.resize ((size_t) newCapacity);

        std::fill (store.begin(), store.begin() + newCapacity, 0.0f);
        history.assign ((size_t) newCapacity, 0.0f);
        historyEnd = 0;
        historyCount = 0;
    }

    int getCapacity() const noexcept { return fifo.getTotalSize(); }

    /** Samples written and not yet read. Either side. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** How many samples a push could store right now. Either side. */
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

    /** Writer (audio thread). Stores what fits and returns that count; the rest is dropped.
        No allocation, no lock, at most two copies. */
    int push (const float* samples, int numSamples) noexcept
    {
        if (samples == nullptr || numSamples <= 0)
            return 0;

        int start1, size1, start2, size2;
        fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

        if (size1 > 0)
            std::copy (samples, samples + size1, store.data() + start1);

        if (size2 > 0)
            std::copy (samples + size1, samples + size1 + size2, store.data() + start2);

        fifo.finishedWrite (size1 + size2);
        return size1 + size2;
    }

    /** Writer (audio thread): one sample. Returns false when the ring was full. */
    bool push (float sample) noexcept { return push (&sample, 1) == 1; }

    /** Reader. Copies up to numSamples of the oldest ready samples into dest, oldest first, and
        returns how many were copied. */
    int read (float* dest, int numSamples) noexcept
    {
        if (dest == nullptr || numSamples <= 0)
            return 0;

        int start1, size1, start2, size2;
        fifo.prepareToRead (numSamples, start1, size1, start2, size2);

        if (size1 > 0)
            std::copy (store.data() + start1, store.data() + start1 + size1, dest);

        if (size2 > 0)
            std::copy (store.data() + start2, store.data() + start2 + size2, dest + size1);

        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    /** Reader, for scrolling views that keep their own circular history of destSize samples.

        When more samples are ready than dest holds, the oldest are skipped so that the newest fill
        it. The ready samples are then written into dest as into a ring starting at startIndex
        (wrapping to index 0). Returns the count written; the caller advances its own index by that
        count modulo destSize. A negative startIndex writes nothing and returns 0; a startIndex past
        the end wraps. An empty dest drops everything ready and returns 0. */
    int readInto (float* dest, int destSize, int startIndex) noexcept
    {
        if (startIndex < 0)
            return 0;

        if (dest == nullptr || destSize <= 0)
        {
            fifo.finishedRead (fifo.getNumReady());
            return 0;
        }

        // The writer may add while we skip, so look again until the surplus is gone.
        for (int ready = fifo.getNumReady(); ready > destSize; ready = fifo.getNumReady())
            fifo.finishedRead (ready - destSize);

        int start1, size1, start2, size2;
        fifo.prepareToRead (destSize, start1, size1, start2, size2);

        // Copy the (at most two) ready blocks into the destination ring, splitting at its end.
        int destPos = startIndex % destSize;
        auto copyOut = [&] (int from, int count)
        {
            while (count > 0)
            {
                const int chunk = std::min (count, destSize - destPos);
                std::copy (store.data() + from, store.data() + from + chunk, dest + destPos);
                from += chunk;
                count -= chunk;
                destPos = (destPos + chunk) % destSize;
            }
        };

        copyOut (start1, size1);
        copyOut (start2, size2);

        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    /** Reader: readInto() for a framework array, which keeps its size. */
    int readInto (juce::Array<float>& dest, int startIndex) noexcept
    {
        return readInto (dest.getRawDataPointer(), dest.size(), startIndex);
    }

    /** Reader, for views that want the newest window of samples: consumes everything ready and
        copies the newest samples, older ones seen by earlier calls included, into the start of dest
        (oldest first), and returns how many it copied: at most count, the capacity, and the number
        of samples ever pushed since the ring was sized. Nothing that was never pushed is handed out
        (a view asking for more than exists draws what it gets, not zeros standing in for audio);
        the rest of dest is left as it was. With nothing new the call returns the same window as
        the previous one. Views call only this read operation on such a ring. */
    int readLatest (float* dest, int count) noexcept
    {
        if (dest == nullptr || count <= 0)
            return 0;

        const int historySize = (int) history.size();

        // Move what is ready into the reader's own history, so that the window never touches
        // slots the writer may be refilling.
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

        auto append = [this, historySize] (int from, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                history[(size_t) historyEnd] = store[(size_t) (from + i)];
                historyEnd = (historyEnd + 1) % historySize;
            }

            historyCount = std::min (historySize, historyCount + n);
        };

        append (start1, size1);
        append (start2, size2);
        fifo.finishedRead (size1 + size2);

        const int n = std::min (count, historyCount);
        const int first = (historyEnd - n + historySize) % historySize;

        for (int i = 0; i < n; ++i)
            dest[i] = history[(size_t) ((first + i) % historySize)];

        return n;
    }

private:
    // Positions: the writer stores the write position, the reader the read position (atomics
    // inside the framework's FIFO); the capacity changes only in setSize.
    juce::AbstractFifo fifo{defaultCapacity};

    // Slots in the free part are written by the writer, slots in the ready part read by the reader.
    std::vector<float> store;

    // Reader only: the newest samples consumed by readLatest, as a ring ending at historyEnd.
    std::vector<float> history;
    int historyEnd = 0;
    int historyCount = 0; // samples of history that were really pushed
};
