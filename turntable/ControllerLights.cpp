#include "turntable/ControllerLights.h"

#include <algorithm>

namespace
{
std::atomic<bool> outputSetting{false};

// The two messages of a light only need their order: at this rate they leave within a millisecond.
constexpr double lightMessageRate = 44100.0;
} // namespace

void ControllerLights::setOutputSetting (bool on) noexcept { outputSetting.store (on); }
bool ControllerLights::getOutputSetting() noexcept { return outputSetting.load(); }

ControllerLights::ControllerLights()
{
    MessageThreadRequests::add (*this);
    if (getOutputSetting())
        openDevice();
}

ControllerLights::~ControllerLights()
{
    MessageThreadRequests::remove (*this);
    closeOutput();
}

void ControllerLights::openDevice()
{
    // A later device of the same name replaces an earlier one (whose sending thread stops as it closes).
    for (const auto& device : juce::MidiOutput::getAvailableDevices())
        if (device.name == deviceName)
            if (auto opened = juce::MidiOutput::openDevice (device.identifier))
            {
                output = std::move (opened);
                outputIdentifier = device.identifier;
            }

    if (output == nullptr)
        return;

    output->startBackgroundThread();
    sender = [this] (const juce::MidiBuffer& messages) { return sendToDevice (messages); };
}

bool ControllerLights::sendToDevice (const juce::MidiBuffer& messages)
{
    // An unplugged controller is let go rather than written to at every light.
    const auto devices = juce::MidiOutput::getAvailableDevices();
    if (std::none_of (devices.begin(), devices.end(),
                      [this] (const auto& device) { return device.identifier == outputIdentifier; }))
        return false;

    // The output's own thread writes to the driver, so a slow one never holds up the message thread.
    output->sendBlockOfMessages (messages, juce::Time::getMillisecondCounterHiRes(), lightMessageRate);
    return true;
}

void ControllerLights::closeOutput()
{
    sender = nullptr;
    outputIdentifier.clear();
    if (output == nullptr)
        return;

    // A deck destroyed elsewhere still has its device closed on the message thread.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::MessageManager::existsAndIsCurrentThread())
    {
        output.reset();
        return;
    }

    std::shared_ptr<juce::MidiOutput> closing (std::move (output));
    juce::MessageManager::callAsync ([closing] {});
}

void ControllerLights::setSender (Sender newSender)
{
    closeOutput();
    sender = std::move (newSender);
}

void ControllerLights::request (bool on, int channel) noexcept
{
    const auto bit = 1u << (juce::uint32) juce::jlimit (0, 15, channel);
    if (on)
        states.fetch_or (bit);
    else
        states.fetch_and (~bit);
    pending.fetch_or (bit, std::memory_order_release);
    raiseRequest();
}

juce::MidiBuffer ControllerLights::makeMessages (bool on, int channel)
{
    const auto status = (juce::uint8) (0x90 + juce::jlimit (0, 15, channel));
    const auto velocity = (juce::uint8) (on ? 127 : 0);
    juce::MidiBuffer messages;
    messages.addEvent (juce::MidiMessage (status, 0x07, velocity), 2);
    messages.addEvent (juce::MidiMessage (status, 0x7F, velocity), 4);
    return messages;
}

void ControllerLights::handleRaisedRequests()
{
    const auto channels = pending.exchange (0, std::memory_order_acquire);
    if (sender == nullptr)
        return;

    const auto lit = states.load();
    for (int channel = 0; channel < 16; ++channel)
        if ((channels & (1u << channel)) != 0 && !sender (makeMessages ((lit & (1u << channel)) != 0, channel)))
        {
            closeOutput(); // quietly: the lights simply stay as the controller shows them
            return;
        }
}
