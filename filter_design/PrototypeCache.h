#pragma once

#include "filter_design/AnalogPrototype.h"
#include "filter_design/BilinearTransform.h"
#include "filter_design/DesignValues.h"

namespace Dsp
{
enum class PoleFamily;

/** The analogue prototype of a pole-placement design, kept from one design to the next. A prototype depends on
    the family, the order and the values that shape the response (a shelf's gain, the ripple, the stop-band
    attenuation, the transition width), never on the frequency, bandwidth or sample rate; so a glide of those
    (the usual one) maps the same prototype again instead of building it at every step, which for an elliptic
    design costs several times the mapping itself.

    Each smoothed design owns one and uses it only on the thread that filters (and in its constructor).
*/
class PrototypeCache
{
public:
    /** The prototype for the values, built only when one of the values it depends on differs from the last
        call's. */
    const AnalogPrototype& get (PoleFamily family, PassType pass, const DesignValues& values, int order);

    /** How many prototypes were built so far. */
    int getNumBuilds() const { return builds; }

private:
    struct Shape
    {
        int family = -1;
        bool shelf = false;
        int order = 0;
        double gain = 0.0, ripple = 0.0, stop = 0.0, width = 0.0;

        bool operator== (const Shape& o) const
        {
            return family == o.family && shelf == o.shelf && order == o.order && gain == o.gain && ripple == o.ripple
                   && stop == o.stop && width == o.width;
        }
    };

    AnalogPrototype prototype;
    Shape shape;
    int builds = 0;
};
} // namespace Dsp
