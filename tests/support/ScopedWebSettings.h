#pragma once

#include "online/ApiSettings.h"
#include "online/WebReports.h"

namespace gravik::test
{
/** Gives a test the web clients' process-wide state of a fresh process (the service address, the
    logged-out e-mail, the user data tree and the once-per-process reports) and puts it back when
    the test ends, so tests that share a process cannot see each other's settings. (Header-only:
    suites that use it link the online library.) */
class ScopedWebSettings
{
public:
    ScopedWebSettings() { reset(); }
    ~ScopedWebSettings() { reset(); }

    ScopedWebSettings (const ScopedWebSettings&) = delete;
    ScopedWebSettings& operator= (const ScopedWebSettings&) = delete;

private:
    static void reset()
    {
        ApiSettings::resetForTesting();
        WebReports::resetClaimsForTesting();
    }
};
} // namespace gravik::test
