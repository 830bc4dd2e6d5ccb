/*
 * Scores a block's messages from their raw bytes, folds the last usable score into the stored
 * level and writes that level back once per block.
 */
#include "plugin_base/MidiActivityLevel.h"

float MidiActivityLevel::valueOf (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 3)
        return -1.0f;

    constexpr float controllerScale = 1.0f / 127.0f;
    constexpr float pitchWheelScale = 1.0f / 16129.0f;

    switch (data[0] & 0xf0)
    {
        case 0x90:
            return data[2] > 0 ? (float) data[2] * controllerScale : -1.0f;
        case 0xb0:
        case 0xa0:
            return (float) data[2] * controllerScale;
        case 0xe0:
            // The second data byte holds the high seven bits: a centred wheel is 64 * 128 + 0 =
            // 8192, which gives about 0.51.
            return (float) (data[2] * 128 + data[1]) * pitchWheelScale;
        default:
            return -1.0f;
    }
}

void MidiActivityLevel::addBlock (const juce::MidiBuffer& midi) noexcept
{
    auto current = level.load (std::memory_order_relaxed);

    if (midi.isEmpty())
    {
        if (current > 0.0f)
        {
            current *= 0.9f;
            if (current < 0.1f)
                current = 0.0f;
        }
        level.store (current, std::memory_order_relaxed);
        return;
    }

    float v = 0.0f;
    for (const auto metadata : midi)
    {
        const auto value = valueOf (metadata.data, metadata.numBytes);
        // Negative scores are skipped, but a controller at 0 counts: a loud note followed by one
        // leaves v at 0.
        if (value >= 0.0f)
            v = value;
    }

    if (v > current)
        current = v;
    else
        current = current * 0.9f + v * 0.1f;

    if (current < 0.05f)
        current = 0.0f;

    level.store (current, std::memory_order_relaxed);
}
