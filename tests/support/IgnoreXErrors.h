#pragma once

#include <dlfcn.h>

namespace gravik::test
{
/** The framework ignores the X errors its own requests cause on an X server without a window manager
    (the test display), through the error handler it installs; when another handler has been put back
    (a plug-in module with its own copy of the framework does so when it loads, and windows set always
    on top ask for atoms the bare display lacks) such an error ends the process. Tests that open
    windows call this to ignore them again. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
} // namespace gravik::test
