#pragma once

#include <juce_core/juce_core.h>

namespace gravik::test
{
/** The built standalone program, when this build makes it (its path comes from the build); an empty
    file otherwise, and the tests that need it skip. */
inline juce::File standaloneProgram()
{
#ifdef GRAVIK_STANDALONE_PATH
    return juce::File (GRAVIK_STANDALONE_PATH);
#else
    return {};
#endif
}

/** The built VST3 bundle, when this build makes it; an empty file otherwise. */
inline juce::File vst3Bundle()
{
#ifdef GRAVIK_VST3_BUNDLE_PATH
    return juce::File (GRAVIK_VST3_BUNDLE_PATH);
#else
    return {};
#endif
}
} // namespace gravik::test
