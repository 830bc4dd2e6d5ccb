#include "parameters/ParameterContext.h"

namespace
{
struct SharedSource
{
    juce::SpinLock lock;
    std::function<std::shared_ptr<ParameterContext>()> source; // guarded by lock
};

SharedSource& sharedSource()
{
    static SharedSource instance;
    return instance;
}
} // namespace

std::shared_ptr<ParameterContext> ParameterContext::getShared()
{
    std::function<std::shared_ptr<ParameterContext>()> source;
    {
        auto& shared = sharedSource();
        const juce::SpinLock::ScopedLockType sl (shared.lock);
        source = shared.source;
    }

    if (source)
        if (auto context = source())
            return context;

    // Never destroyed: parameters of static objects may outlive any other owner.
    static auto* plain = new std::shared_ptr<ParameterContext> (std::make_shared<ParameterContext>());
    return *plain;
}

void ParameterContext::setSharedSource (std::function<std::shared_ptr<ParameterContext>()> source)
{
    auto& shared = sharedSource();
    const juce::SpinLock::ScopedLockType sl (shared.lock);
    shared.source = std::move (source);
}

double ParameterContext::getSharedTempo() const
{
    if (const auto* head = getSharedPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
                return *bpm;

    return 120.0;
}

int ParameterContext::getSharedBeatsPerBar() const
{
    if (const auto* head = getSharedPlayHead())
        if (const auto position = head->getPosition())
            if (const auto signature = position->getTimeSignature(); signature.hasValue() && signature->numerator > 0)
                return signature->numerator;

    return 4;
}
