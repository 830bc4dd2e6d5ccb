#pragma once

#include "plugin_base/PreviewSource.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

/** Decides which top-level processor of the process mixes the one preview source, and prepares the
    source at that processor's rate.

    A plug-in host may load several instances into one process; they share the shared state and with it
    the preview. Were each to mix it, the preview would be heard once per instance and would play at
    whichever rate was prepared last. So the first top-level processor that is prepared claims it; the
    others are remembered in the order they were prepared. When the claimant goes, the claim passes to
    the longest-waiting one, and the source is prepared at that processor's rate before it mixes.

    The source is made on the first claim (the shared state makes its player on first use).

    Threads: `prepare`, `release` and `prepareAgain` on the message thread or the thread that prepares
    a processor (one lock serialises them and every prepare of the source); `mixInto` on the audio
    thread, lock-free.
*/
class SharedPreview
{
public:
    using SourceMaker = std::function<PreviewSource&()>;

    explicit SharedPreview (SourceMaker makeSource);

    /** A top-level processor was prepared. The claimant (or the first to come when there is none)
        prepares the source at its rate; any other is remembered with its rate for later. */
    void prepare (const void* processor, double sampleRate, int blockSize);

    /** The processor goes: forgets it; when it held the claim, the claim passes on (see above). */
    void release (const void* processor);

    /** Prepares the source again at the claimant's rate (the audio device changed). */
    void prepareAgain();

    /** Adds the preview into the block when this processor holds the claim. Audio thread. */
    void mixInto (const void* processor, juce::AudioBuffer<float>& block) noexcept
    {
        if (claimant.load (std::memory_order_acquire) == processor && processor != nullptr)
            if (auto* source = mixedSource.load (std::memory_order_acquire))
                source->addPreviewTo (block);
    }

    bool isMixedBy (const void* processor) const noexcept
    {
        return processor != nullptr && claimant.load (std::memory_order_acquire) == processor;
    }

private:
    struct Prepared
    {
        const void* processor = nullptr;
        double sampleRate = 0.0;
        int blockSize = 0;
    };

    void claimFirst(); // lock held

    SourceMaker makeSource;
    std::mutex lock;                                  // the prepare and release paths
    std::vector<Prepared> prepared;                   // under lock; the claimant first, then in order of arrival
    std::atomic<PreviewSource*> mixedSource{nullptr}; // written under lock before the first claim; audio thread reads
    std::atomic<const void*> claimant{nullptr};       // written under lock; audio thread reads
};
