/*
 * Counts the live marks on each thread separately, so nested marks keep a thread marked until its
 * outermost one is destroyed.
 */
#include "core/AudioThreadMark.h"

#include <juce_events/juce_events.h>

namespace
{
thread_local int markDepth = 0;
} // namespace

AudioThreadMark::AudioThreadMark() noexcept { ++markDepth; }

AudioThreadMark::~AudioThreadMark() { --markDepth; }

bool AudioThreadMark::isAudioThread() noexcept { return markDepth > 0; }

bool AudioThreadMark::isMessageThreadOutsideAudio() noexcept
{
    return markDepth == 0 && juce::MessageManager::existsAndIsCurrentThread();
}
