/*
 * Queues the prepared processors under one lock and publishes the front one as claimant, which
 * mixInto compares with its caller on the audio thread. A change of claimant or of its rate goes
 * through claimFirst. A processor's address stays queued until release, so release has to come
 * before the processor is destroyed.
 */
#include "plugin_base/SharedPreview.h"

#include <algorithm>

SharedPreview::SharedPreview (SourceMaker maker) : makeSource (std::move (maker)) {}

void SharedPreview::prepare (const void* processor, double sampleRate, int blockSize)
{
    if (processor == nullptr || sampleRate <= 0.0)
        return;

    const std::lock_guard<std::mutex> sl (lock);

    auto known = std::find_if (prepared.begin(), prepared.end(),
                               [processor] (const Prepared& p) { return p.processor == processor; });
    if (known == prepared.end())
        prepared.push_back ({processor, sampleRate, blockSize});
    else
        *known = {processor, sampleRate, blockSize};

    // A waiting processor just has its entry stored or updated in place; preparing the source here
    // would change the rate under the claimant.
    if (claimant.load (std::memory_order_relaxed) == nullptr || prepared.front().processor == processor)
        claimFirst();
}

void SharedPreview::release (const void* processor)
{
    const std::lock_guard<std::mutex> sl (lock);

    prepared.erase (std::remove_if (prepared.begin(), prepared.end(),
                                    [processor] (const Prepared& p) { return p.processor == processor; }),
                    prepared.end());

    if (claimant.load (std::memory_order_relaxed) == processor)
    {
        // Cleared first, so no processor matches while the source is prepared for the next one, or
        // when the queue is empty.
        claimant.store (nullptr, std::memory_order_release);
        claimFirst();
    }
}

void SharedPreview::prepareAgain()
{
    const std::lock_guard<std::mutex> sl (lock);

    if (claimant.load (std::memory_order_relaxed) != nullptr)
        claimFirst();
}

void SharedPreview::claimFirst()
{
    if (prepared.empty())
        return;

    auto* source = mixedSource.load (std::memory_order_relaxed);
    if (source == nullptr)
    {
        if (!makeSource)
            return;
        source = &makeSource();
        mixedSource.store (source, std::memory_order_release);
    }

    const auto& first = prepared.front();
    // Prepared before the claim is published, so the new claimant's audio thread finds the source
    // at its rate.
    source->preparePreview (first.sampleRate, first.blockSize);
    claimant.store (first.processor, std::memory_order_release);
}
