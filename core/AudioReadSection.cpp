#include "core/AudioReadSection.h"

namespace
{
std::atomic<std::uint32_t> phase{0};     // writers flip it; sections read it on entry
std::atomic<int> openSections[2]{{0}, {0}}; // sections count in and out
} // namespace

AudioReadSection::AudioReadSection() noexcept : counter ((int) (phase.load (std::memory_order_seq_cst) & 1u))
{
    openSections[counter].fetch_add (1, std::memory_order_seq_cst);
}

AudioReadSection::~AudioReadSection() { openSections[counter].fetch_sub (1, std::memory_order_seq_cst); }

AudioReadSection::Retirement AudioReadSection::retire() noexcept
{
    // New sections go to the other counter from now on, so the one in use drains.
    phase.fetch_add (1, std::memory_order_seq_cst);
    return {};
}

bool AudioReadSection::hasEnded (Retirement& retirement) noexcept
{
    // A section that began before the retirement is counted in one of the two counters until it
    // ends, so seeing each counter at zero once, at any time after the retirement, proves it over.
    // A section counted in after such a look reads only the copies published in its place.
    for (int i = 0; i < 2; ++i)
        if (!retirement.drained[i] && openSections[i].load (std::memory_order_seq_cst) == 0)
            retirement.drained[i] = true;

    if (!(retirement.drained[0] && retirement.drained[1]))
        phase.fetch_add (1, std::memory_order_seq_cst);

    return retirement.drained[0] && retirement.drained[1];
}
