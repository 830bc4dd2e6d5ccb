#include "turntable/ControllerLights.h"

namespace
{
std::atomic<bool> outputSetting{false};
}

void ControllerLights::setOutputSetting (bool on) noexcept { outputSetting.store (on); }
bool ControllerLights::getOutputSetting() noexcept { return outputSetting.load(); }

ControllerLights::ControllerLights()
{
    MessageThreadRequests::add (*this);
    if (getOutputSetting())
        openDevice();
}

ControllerLights::~ControllerLights() { MessageThreadRequests::remove (*this); }

void ControllerLights::openDevice()
{
    // A later device of the same name replaces an earlier one.
    for (const auto& device : juce::MidiOutput::getAvailableDevices())
        if (device.name == deviceName)
            if (auto opened = juce::MidiOutput::openDevice (device.identifier))
                output = std::move (opened);

    if (output != nullptr)
        sender = [device = output.get()] (const juce::MidiBuffer& messages)
        { device->sendBlockOfMessagesNow (messages); };
}

void ControllerLights::setSender (Sender newSender)
{
    output.reset();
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
        if ((channels & (1u << channel)) != 0)
            sender (makeMessages ((lit & (1u << channel)) != 0, channel));
}
