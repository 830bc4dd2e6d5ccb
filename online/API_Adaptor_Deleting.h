#pragma once

#include "online/API_Adaptor.h"

#include <juce_events/juce_events.h>

/** A web client for fire-and-forget requests (the usage session): made with new, given its
    requests, it deletes itself at the first timer tick that finds its worker idle, or at shutdown
    through the framework's deleted-at-shutdown list if the program ends first. Message thread. */
class API_Adaptor_Deleting : public API_Adaptor, public juce::DeletedAtShutdown
{
public:
    API_Adaptor_Deleting() = default;

protected:
    void onIdle() override
    {
        if (getNumQueuedRequests() > 0)
        {
            API_Adaptor::onIdle();
            return;
        }

        delete this;
    }

    JUCE_DECLARE_NON_COPYABLE (API_Adaptor_Deleting)
};
