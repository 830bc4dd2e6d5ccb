#pragma once

#include "effects/dynamics/GainComputer.h"
#include "parameters/MidiParam.h"

#include <algorithm>
#include <cmath>

/** Small value readings the compressor family's processors and views share. */
namespace DynamicsMaths
{
/** A level in dB, floored at -100 dB (silence included). */
inline float toDb (float level) noexcept
{
    return level > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
}

/** True for the modes that raise quiet signals rather than lower loud ones. */
inline bool isUpward (int mode) noexcept
{
    return mode == GainComputer::compressUpward || mode == GainComputer::expandUpward;
}

/** A switch parameter's state. */
inline bool isOn (const MidiParam& parameter) noexcept { return parameter.getPlainValue() != 0.0f; }
} // namespace DynamicsMaths
