#pragma once

#include <juce_core/juce_core.h>

/** A stored path text in this system's form: doubled backslashes collapse to one. On Windows a
    path that begins with "/" is rewritten to begin with "C:/"; elsewhere such a path is an
    ordinary absolute path and stays as it is. A pure text operation. */
juce::String toLocalPath (const juce::String& path);

/** A file's name without its extension: the text after the last path separator ("\" on Windows,
    "/" elsewhere) up to its last ".", when at least one character stands before that "."; otherwise
    the whole name (".wav" stays ".wav"). A pure text operation. */
juce::String baseNameOf (const juce::String& path);
