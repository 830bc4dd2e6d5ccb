#pragma once

#include <dlfcn.h>

namespace gravik::test
{
/** The framework puts in an X error handler that ignores errors only in a standalone application;
    in any other program (a test, a plug-in) Xlib's default handler ends the process on the first
    error. On the test display, which has no window manager, the framework's window set-up asks for
    window-manager atoms that do not exist yet (BadAtom on a property change), which the program
    itself never notices. Tests that open windows ignore X errors as the standalone program does. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    // The same library the framework loads for its windows; Xlib's handler is process-wide.
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
} // namespace gravik::test
