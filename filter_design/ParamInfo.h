#pragma once

#include <array>
#include <cstddef>

namespace Dsp
{
/** The kinds of design parameter. The numbers are stored and looked up by the effects, so they never change. */
enum ParamID
{
    idSampleRate = 0,
    idFrequency = 1,
    idQ = 2,
    idBandwidth = 3, // octaves
    idBandwidthHz = 4,
    idGain = 5,  // dB
    idSlope = 6, // shelf slope
    idOrder = 7,
    idRippleDb = 8, // pass-band ripple
    idStopDb = 9,   // stop-band attenuation
    idTransitionWidth = 10,
    idPoleRho = 11,
    idPoleTheta = 12,
    idZeroRho = 13,
    idZeroTheta = 14,
    idPoleReal = 15,
    idZeroReal = 16
};

constexpr int numParamIDs = 17;

/** Largest number of parameters any design has. */
constexpr int maxParameters = 8;

/** Highest order of the pole-placement families (Bessel and Legendre stop at maxOrderBesselLegendre). */
constexpr int maxOrderAnyDesign = 50;
constexpr int maxOrderBesselLegendre = 25;

/** A design's parameter values in its own parameter order (native units: Hz, dB, octaves ...). */
struct Params
{
    std::array<double, maxParameters> value{};

    double& operator[] (int index) { return value[(std::size_t) index]; }
    double operator[] (int index) const { return value[(std::size_t) index]; }
    bool operator== (const Params& other) const { return value == other.value; }
    bool operator!= (const Params& other) const { return value != other.value; }
};

/** Metadata of one parameter kind: names, range, default and the mapping between a control value 0..1 and
    the native value. Editors use the mapping to drive a design from a normalised slider position.
*/
class ParamInfo
{
public:
    /** The metadata of a kind; maxOrder bounds the range of idOrder. */
    static ParamInfo forKind (ParamID id, int maxOrder = 2);

    ParamID getId() const { return id; }
    /** Short name shown on controls, e.g. "Fc". */
    const char* getLabel() const { return label; }
    /** Descriptive name, e.g. "Frequency". */
    const char* getName() const { return name; }

    double getMin() const { return minimum; }
    double getMax() const { return maximum; }
    double getDefaultValue() const { return defaultValue; }

    /** Native value for a control value (clamped to 0..1). */
    double toNativeValue (double controlValue) const;
    /** Control value 0..1 for a native value; the inverse of toNativeValue. */
    double toControlValue (double nativeValue) const;
    /** The native value limited to the range (orders are also rounded to whole numbers). */
    double clamp (double nativeValue) const;

private:
    ParamInfo (ParamID, const char* label, const char* name, double minimum, double maximum, double defaultValue);

    ParamID id;
    const char* label;
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
};
} // namespace Dsp
