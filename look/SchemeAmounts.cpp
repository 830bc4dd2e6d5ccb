/*
 * Keeps the amounts in one process-wide map keyed by the look's address, which is never
 * dereferenced here.
 */
#include "look/SchemeAmounts.h"

#include <map>

namespace
{
std::map<const void*, SchemeAmounts>& amountsByLook()
{
    static std::map<const void*, SchemeAmounts> amounts;
    return amounts;
}
} // namespace

SchemeAmounts SchemeAmounts::of (const void* look)
{
    // Uses find, because operator[] would add an entry for an unknown look.
    const auto found = amountsByLook().find (look);
    return found != amountsByLook().end() ? found->second : SchemeAmounts{};
}

void SchemeAmounts::record (const void* look, SchemeAmounts amounts) { amountsByLook()[look] = amounts; }

void SchemeAmounts::forget (const void* look) { amountsByLook().erase (look); }
