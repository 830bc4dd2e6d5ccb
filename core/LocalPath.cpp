/*
 * Rewrites path texts by string operations alone, without asking the disk.
 */
#include "core/LocalPath.h"

juce::String toLocalPath (const juce::String& path)
{
    auto result = path;

    // Repeated because one pass only halves a run: four backslashes become two, then one.
    while (result.contains ("\\\\"))
        result = result.replace ("\\\\", "\\");

#if JUCE_WINDOWS
    if (result.startsWithChar ('/'))
        result = "C:" + result;
#endif

    return result;
}

juce::String baseNameOf (const juce::String& path)
{
    const auto name = path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}
