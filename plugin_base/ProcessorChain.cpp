#include "plugin_base/ProcessorChain.h"

namespace
{
struct Maker
{
    juce::SpinLock lock;
    std::function<std::unique_ptr<ProcessorChain>()> make; // guarded by lock
};

Maker& maker()
{
    static Maker instance;
    return instance;
}
} // namespace

std::unique_ptr<ProcessorChain> ProcessorChain::make()
{
    std::function<std::unique_ptr<ProcessorChain>()> make;
    {
        const juce::SpinLock::ScopedLockType sl (maker().lock);
        make = maker().make;
    }

    return make ? make() : nullptr;
}

void ProcessorChain::setMaker (std::function<std::unique_ptr<ProcessorChain>()> newMaker)
{
    const juce::SpinLock::ScopedLockType sl (maker().lock);
    maker().make = std::move (newMaker);
}
