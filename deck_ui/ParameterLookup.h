#pragma once

#include "parameters/MidiParam.h"

/** The parameter at an index of a deck or player, or null when there is no owner or the index is past
    its list: the deck views bind their controls through it and go inert without an owner. */
template <typename Owner>
MidiParam* parameterAt (Owner* owner, int index)
{
    return owner != nullptr && index < owner->getNumParams() ? &owner->getParameter (index) : nullptr;
}
