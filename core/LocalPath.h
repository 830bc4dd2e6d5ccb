#pragma once

#include <juce_core/juce_core.h>

/** A stored path text in this system's form: doubled backslashes collapse to one. On Windows a
    path that begins with "/" is rewritten to begin with "C:/"; elsewhere such a path is an
    ordinary absolute path and stays as it is. A pure text operation. */
juce::String toLocalPath (const juce::String& path);
