#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The cursor of views that are dragged to scrub, scratch or move: the framework's dragging hand. On
    Linux the framework builds that hand from a GIF that its own decoder reads out of bounds, so the X
    server's pointing hand stands in for it there. */
inline juce::MouseCursor draggingHandCursor()
{
#if JUCE_LINUX
    return juce::MouseCursor::PointingHandCursor;
#else
    return juce::MouseCursor::DraggingHandCursor;
#endif
}
