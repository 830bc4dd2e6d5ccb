#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CaptureAudioDevice;

/** What an unattended run of the standalone program tells the one who runs it, on its standard
    output: where the first pad's launch zone lies on the screen once it shows ("Pad 1 launch zone at
    <x>,<y>", physical pixels), when the capture device first hears the program ("Output heard at
    frame <n>") and when a second has played since ("A second played since the output was first
    heard"). Only made when a capture file is named. Message thread; it reads the device's
    published counters only.
*/
class UnattendedReport : private juce::Timer
{
public:
    using DeviceGetter = std::function<CaptureAudioDevice*()>;

    UnattendedReport (juce::Component& window, DeviceGetter device);
    ~UnattendedReport() override { stopTimer(); }

    /** The point inside the launch zone of a pad of that size, relative to the pad. */
    static juce::Point<int> launchPoint (int width, int height) noexcept { return {width / 4, height / 4}; }

private:
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> window;
    DeviceGetter device;
    bool padReported = false, heardReported = false;
};
