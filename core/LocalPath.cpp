#include "core/LocalPath.h"

juce::String toLocalPath (const juce::String& path)
{
    auto result = path;

    while (result.contains ("\\\\"))
        result = result.replace ("\\\\", "\\");

#if JUCE_WINDOWS
    if (result.startsWithChar ('/'))
        result = "C:" + result;
#endif

    return result;
}
