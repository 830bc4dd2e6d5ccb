/*
 * Decides which shared context parameters get, and reads tempo and metre from its play head. An
 * installed source is asked first; without a context from it, one plain context serves the whole
 * process.
 */
#include "parameters/ParameterContext.h"

#include "core/InstalledSource.h"

namespace
{
// Built on first use, so initialisers of static objects elsewhere can already call it.
InstalledSource<std::shared_ptr<ParameterContext>>& sharedSource()
{
    static InstalledSource<std::shared_ptr<ParameterContext>> instance;
    return instance;
}
} // namespace

std::shared_ptr<ParameterContext> ParameterContext::getShared()
{
    // A source that returns null also falls through to the plain context.
    if (auto context = sharedSource().make())
        return context;

    // Never destroyed: parameters of static objects may outlive any other owner.
    static auto* plain = new std::shared_ptr<ParameterContext> (std::make_shared<ParameterContext>());
    return *plain;
}

void ParameterContext::setSharedSource (std::function<std::shared_ptr<ParameterContext>()> source)
{
    sharedSource().install (std::move (source));
}

double ParameterContext::getSharedTempo() const
{
    // Each step may yield nothing: no play head, no position, or no usable tempo. All of them end
    // at 120.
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
