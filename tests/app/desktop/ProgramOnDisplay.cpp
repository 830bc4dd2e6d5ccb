/*
 * Runs programs as child processes on a private X server and looks at and clicks their windows
 * through Xlib. OwnDisplay starts the server as a SpawnedProgram and reads the display number from
 * its output file; DisplayProbe then connects to a display by name. The probe has to exist before
 * the program under test starts, because it creates the atoms which that program looks up at its
 * start. A child's end is noticed only in isRunning(), which the waiting and stopping methods all
 * go through.
 */
#include "tests/app/desktop/ProgramOnDisplay.h"

#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable; no header is bound to do so.
extern char** environ;

namespace gravik::test
{
namespace ProgramOnDisplayHelpers
{
Display* xDisplay (void* d) { return static_cast<Display*> (d); }

// Xlib's default handler ends the process on a protocol error. With this one the failed call just
// reports through its own result; Xlib ignores the value returned here.
int quietErrors (Display*, XErrorEvent*) { return 0; }
} // namespace ProgramOnDisplayHelpers

using ProgramOnDisplayHelpers::quietErrors;
using ProgramOnDisplayHelpers::xDisplay;

//==============================================================================
SpawnedProgram::SpawnedProgram (const juce::File& program, const juce::StringArray& arguments,
                                const juce::StringPairArray& environment, const juce::File& output)
    : outputFile (output)
{
    // These strings own the bytes that the argument pointers below refer to, so they have to live
    // until posix_spawn has returned.
    std::vector<std::string> argStrings{program.getFullPathName().toStdString()};
    for (const auto& a : arguments)
        argStrings.push_back (a.toStdString());

    // The test's environment with the given variables replaced or added.
    std::vector<std::string> envStrings;
    // An inherited "DISPLAY=:0" is left out when the caller supplies DISPLAY, so the child does
    // not get two entries of one name, of which it might read the wrong one.
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        if (!environment.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            envStrings.push_back (*e);
    }
    for (const auto& key : environment.getAllKeys())
        envStrings.push_back ((key + "=" + environment[key]).toStdString());

    // The pointers are taken only once both string lists are complete: a growing vector moves its
    // strings, and with them the characters of short ones. Both arrays end in a null pointer, as
    // posix_spawn requires.
    std::vector<char*> argv, envp;
    for (auto& a : argStrings)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : envStrings)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // Truncating keeps the output of an earlier run from being read as this one's. If the file
    // cannot be opened, the program is not started.
    const auto fd = ::open (outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Standard output and error share one open file and so one write position; they interleave and
    // do not overwrite each other.
    posix_spawn_file_actions_adddup2 (&actions, fd, 1);
    posix_spawn_file_actions_adddup2 (&actions, fd, 2);
    pid_t child = -1;
    // posix_spawn does not search PATH, so the program must be given by its path. It returns an
    // error number, and zero means that the child exists.
    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        pid = (int) child;
    posix_spawn_file_actions_destroy (&actions);
    ::close (fd);
}

SpawnedProgram::~SpawnedProgram()
{
    // Asking first makes sure that the child has not been reaped yet; after that its pid could
    // belong to another process. The wait then collects the killed child, so no zombie stays
    // behind.
    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        waitForExit (10000);
    }
}

bool SpawnedProgram::isRunning()
{
    // A child can be reaped only once, so the stored exit code answers every later call without
    // another waitpid.
    if (pid <= 0 || exitCode.has_value())
        return false;

    int status = 0;
    const auto result = ::waitpid (pid, &status, WNOHANG);
    if (result == 0)
        return true;

    // A child that calls exit (3) gives 3; one ended by a signal, or a failed waitpid, gives -1.
    exitCode = result == pid && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return false;
}

juce::String SpawnedProgram::getOutput() const { return outputFile.loadFileAsString(); }

// Polls every 20 ms. An empty result means that the program is still running at the deadline, or
// that it was never started.
std::optional<int> SpawnedProgram::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);
    return isRunning() ? std::nullopt : exitCode;
}

// Only asks the program to end, and it may take its time or ignore the signal; follow with
// waitForExit() to know that it is gone.
void SpawnedProgram::terminate()
{
    if (isRunning())
        ::kill (pid, SIGTERM);
}

//==============================================================================
OwnDisplay::OwnDisplay (const juce::File& folder)
{
    // The server picks a free number and writes it on its standard output once it accepts clients.
    const auto numberFile = folder.getChildFile ("xvfb-display.txt");
    // "-displayfd 1" sends the chosen number to standard output, which SpawnedProgram directs into
    // numberFile.
    server = std::make_unique<SpawnedProgram> (
        juce::File ("/usr/bin/Xvfb"),
        juce::StringArray{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        juce::StringPairArray(), numberFile);

    // Gives up after 30 seconds, or at once when the server ends; the name is then left unset.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (server->isRunning() && juce::Time::getMillisecondCounter() < deadline)
    {
        // Its warnings share the file; the number stands on a line of its own.
        for (const auto& line : juce::StringArray::fromLines (numberFile.loadFileAsString()))
            if (line.isNotEmpty() && line.containsOnly ("0123456789"))
            {
                name = ":" + line;
                return;
            }
        juce::Thread::sleep (20);
    }
}

OwnDisplay::~OwnDisplay()
{
    if (server != nullptr)
    {
        // SIGTERM lets the server remove its lock file and socket. If it does not end in time, the
        // SpawnedProgram's destructor kills it.
        server->terminate();
        server->waitForExit (10000);
    }
}

//==============================================================================
DisplayProbe::DisplayProbe (const juce::String& displayName)
{
    display = XOpenDisplay (displayName.toRawUTF8());
    if (display == nullptr)
        return;

    // The handler is one for the whole process, so it also covers other X connections of the test.
    XSetErrorHandler (quietErrors); // a window may go while it is looked at

    // The display has no window manager, so the window-manager atoms do not exist yet; a program
    // started later only answers the close request when they existed at its start.
    for (const auto* name :
         {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE"})
        XInternAtom (xDisplay (display), name, False);
    XSync (xDisplay (display), False);
}

DisplayProbe::~DisplayProbe()
{
    if (display != nullptr)
        XCloseDisplay (xDisplay (display));
}

// Looks only at the root's direct children, which is enough without a window manager, as nothing
// puts the windows into frames. The result is the lowest match in the stacking order, or 0 if
// there is none.
unsigned long DisplayProbe::findWindow (int pid, int minimumWidth, int minimumHeight)
{
    auto* d = xDisplay (display);
    // True means do not create: if no program has made this atom yet, no window can carry the
    // property.
    const auto pidAtom = XInternAtom (d, "_NET_WM_PID", True);
    if (pidAtom == 0)
        return 0;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
        return 0;

    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                &data)
                == Success
            && data != nullptr)
        {
            // Xlib returns 32-bit property values as an array of long, even where a long has 64
            // bits, so the data must be read as unsigned long.
            const auto windowPid = items == 1 ? (int) *reinterpret_cast<unsigned long*> (data) : -1;
            XFree (data);

            XWindowAttributes attributes{};
            // The window must be mapped and large enough, which passes over hidden or tiny helper
            // windows of the same process.
            if (windowPid == pid && XGetWindowAttributes (d, children[i], &attributes) != 0
                && attributes.map_state == IsViewable && attributes.width >= minimumWidth
                && attributes.height >= minimumHeight)
                found = children[i];
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

juce::Rectangle<int> DisplayProbe::getBounds (unsigned long window)
{
    auto* d = xDisplay (display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (d, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent window; translating the window's own
    // corner (0, 0) to the root gives screen coordinates.
    XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// Anything that covers the window is captured too, so call raise() first when the window itself is
// wanted.
juce::Image DisplayProbe::capture (unsigned long window)
{
    auto* d = xDisplay (display);
    const auto bounds = getBounds (window);
    if (bounds.isEmpty())
        return {};

    // From the root window: what the screen shows there, as a user sees it.
    auto* shot = XGetImage (d, DefaultRootWindow (d), bounds.getX(), bounds.getY(), (unsigned) bounds.getWidth(),
                            (unsigned) bounds.getHeight(), AllPlanes, ZPixmap);
    // XGetImage fails when part of the area lies outside the screen, so a window that is partly
    // off it gives an empty image.
    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
    for (int y = 0; y < bounds.getHeight(); ++y)
        for (int x = 0; x < bounds.getWidth(); ++x)
        {
            // The shifts fit 8 bits per channel with red on top, as on a usual 24-bit screen:
            // 0x336699 gives red 0x33, green 0x66 and blue 0x99.
            const auto pixel = XGetPixel (shot, x, y);
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) ((pixel & shot->red_mask) >> 16),
                                            (juce::uint8) ((pixel & shot->green_mask) >> 8),
                                            (juce::uint8) (pixel & shot->blue_mask)));
        }
    XDestroyImage (shot);
    return image;
}

void DisplayProbe::raise (unsigned long window)
{
    XRaiseWindow (xDisplay (display), window);
    XSync (xDisplay (display), False);
}

// Takes screen coordinates and leaves the left button down until release(). The sync between the
// two events has the pointer in place before the button goes down.
void DisplayProbe::press (juce::Point<int> at)
{
    auto* d = xDisplay (display);
    XTestFakeMotionEvent (d, -1, at.x, at.y, CurrentTime);
    XSync (d, False);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XSync (d, False);
}

void DisplayProbe::release (juce::Point<int> at)
{
    auto* d = xDisplay (display);
    // Moves before letting go, so a point other than the pressed one makes the gesture a drag.
    XTestFakeMotionEvent (d, -1, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XSync (d, False);
}

// Sends the message a window manager sends when its close button is clicked. The program decides
// what to do with it, so the window may still be there on return.
void DisplayProbe::requestClose (unsigned long window)
{
    auto* d = xDisplay (display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client has selected.
    XSendEvent (d, window, False, NoEventMask, &event);
    XSync (d, False);
}
} // namespace gravik::test
