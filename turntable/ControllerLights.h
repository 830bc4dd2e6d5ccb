#pragma once

#include "core/MessageThreadRequests.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

/** The toggle lights of the one DJ controller whose messages the platter input knows.

    The platter input flips a light on the audio thread when the controller's toggle note arrives;
    sending MIDI to a device allocates and may block, so the audio thread only records which
    channel's light should now be on or off, and the message thread sends the latest state of each
    channel. A light shows a state, so two flips between sends collapse into the last one.

    The output is opened only when the controller-output setting is on (off by default) and only
    when the lights are built, on the message thread; it is closed there too. Without the device
    nothing is ever sent, and a controller unplugged later is closed quietly at its next light.
*/
class ControllerLights : private MessageThreadRequests::Client
{
public:
    /** Hands one channel's light messages to the output; false when the output has gone, which
        closes it for good. Message thread. */
    using Sender = std::function<bool (const juce::MidiBuffer&)>;

    static constexpr const char* deviceName = "DJControl Inpulse T7";

    /** Opens the controller's output when the setting is on. Message thread. */
    ControllerLights();
    ~ControllerLights() override;

    /** Where the lights go instead of the device (or nowhere when empty). Message thread. */
    void setSender (Sender newSender);
    bool hasOutput() const noexcept { return sender != nullptr; }

    /** Asks for the light of a channel (limited to 0..15) to show a state. Audio thread; lock-free. */
    void request (bool on, int channel) noexcept;

    /** The two note messages that set a channel's lights, at samples 2 and 4. */
    static juce::MidiBuffer makeMessages (bool on, int channel);

    /** The controller-output setting, read when lights are built. Any thread. */
    static void setOutputSetting (bool on) noexcept;
    static bool getOutputSetting() noexcept;

private:
    void handleRaisedRequests() override;
    void openDevice();
    bool sendToDevice (const juce::MidiBuffer& messages);
    void closeOutput();

    Sender sender;                            // message thread
    std::unique_ptr<juce::MidiOutput> output; // message thread
    juce::String outputIdentifier;            // message thread

    // The audio thread sets a channel's bit in `pending` after its state bit; the message thread
    // takes the pending bits and sends each channel's state.
    std::atomic<juce::uint32> states{0}, pending{0};

    JUCE_DECLARE_NON_COPYABLE (ControllerLights)
};
