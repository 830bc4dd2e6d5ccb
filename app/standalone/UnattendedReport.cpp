/*
 * A 50 ms timer polls the component tree and the capture device, printing each finding once. The
 * two searches are independent, so their lines can come in either order. Polling ends with the
 * last audio line, even if no pad was found by then.
 */
#include "app/standalone/UnattendedReport.h"

#include "app/standalone/CaptureAudioDevice.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/SamplerPad.h"

#include <iostream>

using namespace juce;

namespace
{
SamplerPad* firstShowingPad (Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        // A showing container without pads ends the search of its siblings too; the caller then
        // goes on with the parent's next sibling.
        if (auto* pads = dynamic_cast<PadsContainer*> (child); pads != nullptr && pads->isShowing())
            return pads->getNumPads() > 0 ? pads->getPad (0) : nullptr;
        if (auto* found = firstShowingPad (*child))
            return found;
    }
    return nullptr;
}
} // namespace

UnattendedReport::UnattendedReport (Component& shownWindow, DeviceGetter getter)
    : window (&shownWindow), device (std::move (getter))
{
    startTimer (50);
}

void UnattendedReport::timerCallback()
{
    // A pad not yet laid out has zero width, so it is tried again on the next tick.
    if (!padReported && window != nullptr)
        if (auto* pad = firstShowingPad (*window); pad != nullptr && pad->getWidth() > 0)
        {
            // A 200 by 100 pad gives (50, 25).
            const auto inPad = launchPoint (pad->getWidth(), pad->getHeight());
            const auto onScreen =
                Desktop::getInstance().getDisplays().logicalToPhysical (pad->localPointToGlobal (inPad));
            std::cout << "Pad 1 launch zone at " << onScreen.x << "," << onScreen.y << std::endl;
            padReported = true;
        }

    // A negative frame means nothing has been heard yet.
    if (auto* d = device(); d != nullptr && d->getFirstHeardFrame() >= 0)
    {
        if (!heardReported)
            std::cout << "Output heard at frame " << d->getFirstHeardFrame() << std::endl;
        heardReported = true;

        if (d->getFramesPlayed() >= d->getFirstHeardFrame() + (int64) CaptureAudioDevice::rate)
        {
            std::cout << "A second played since the output was first heard" << std::endl;
            stopTimer();
        }
    }
}
