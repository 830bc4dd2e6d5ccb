#pragma once

#include <memory>

class InternalPlugin;

/** Makes a built-in effect from its type id: the ids stored in presets, sessions and effect-chain
    trees, which never change.

    The result is constructed and finished (its parameters are registered with the framework); it is
    an inner processor with no chain, no default preset and no per-instance settings. An id that names
    no built-in effect gives null and nothing else happens. Message thread (the chain slot's change
    handling); the caller owns the result.
*/
std::unique_ptr<InternalPlugin> createInternalPlugin (int typeId);
