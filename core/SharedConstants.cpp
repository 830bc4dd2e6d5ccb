/*
 * Composes the data folder paths and holds the shared extension lists and value ranges. Each
 * folder call starts again from getDataRoots, which reads the override under a mutex, so
 * redirected roots show up in the next path asked for. The paths are only put together here; no
 * folder is created. Lists and ranges are local statics, built on first use and handed out by
 * reference. The spectrum conversions ignore their start and end arguments, which are there to fit
 * the signature the range class expects.
 */
#include "core/SharedConstants.h"

#include <cmath>
#include <mutex>

namespace SharedConstants
{
namespace
{
struct RootsHolder
{
    // Guards override: a File holds a string, so copying it while another thread assigns it would
    // be a data race.
    std::mutex lock;
    DataRoots override;
};

// A local static is built on the first call, so the roots can be asked for even while other
// globals are still being initialised.
RootsHolder& rootsHolder()
{
    static RootsHolder holder;
    return holder;
}

juce::File userFolder (const char* name) { return userDataFolder().getChildFile (name); }

using SharedConstants::melOf20Hz;
using SharedConstants::melSpan;

// Gives about 31.748 at 20 Hz and 3816.91 at 20 kHz; melOf20Hz and melSpan come from these figures
// and must change with the formula.
double mel (double frequency) { return 2595.0 * std::log10 (1.0 + frequency / 700.0); }
} // namespace

DataRoots getDataRoots()
{
    {
        auto& holder = rootsHolder();
        std::lock_guard<std::mutex> guard (holder.lock);
        // One root set is enough to return the pair as it stands, so the other may be handed out
        // empty. The copy is made before the guard lets go.
        if (holder.override.user != juce::File() || holder.override.common != juce::File())
            return holder.override;
    }

    // Queried each time: the framework caches nothing costly here, and when a location cannot be
    // found it gives the empty path, below which the folders become relative paths of the same names.
    return {juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
            juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)};
}

void setDataRootsForTesting (const DataRoots& roots)
{
    auto& holder = rootsHolder();
    std::lock_guard<std::mutex> guard (holder.lock);
    holder.override = roots;
}

juce::File commonDataFolder()
{
    return getDataRoots().common.getChildFile ("Application Support").getChildFile (companyName);
}

juce::File userDataFolder()
{
    return getDataRoots().user.getChildFile ("Application Support").getChildFile (companyName);
}

juce::File commonPresetsFolder() { return commonDataFolder().getChildFile ("Presets"); }
juce::File downloadsFolder() { return userFolder ("Downloads"); }
juce::File apiMediaFolder() { return downloadsFolder().getChildFile ("API").getChildFile ("Media"); }
juce::File settingsFolder() { return userFolder ("Settings"); }
juce::File layoutsFolder() { return userFolder ("Layouts"); }
juce::File midiMapsFolder() { return userFolder ("Midi Maps"); }
juce::File testsFolder() { return userFolder ("Tests"); }
juce::File updatesFolder() { return userFolder ("Updates"); }
juce::File libraryFolder() { return userFolder ("Library"); }
juce::File presetsFolder() { return userFolder ("Presets"); }
juce::File sampleBanksFolder() { return userFolder ("SampleBanks"); }

const juce::StringArray& audioFileExtensions()
{
    static const juce::StringArray extensions{".wav", ".aif", ".aiff", ".flac", ".mp3"};
    return extensions;
}

const juce::StringArray& imageFileExtensions()
{
    static const juce::StringArray extensions{".jpg", ".jpeg", ".png"};
    return extensions;
}

float buttonSnap (float, float, float value) { return value >= 0.5f ? 1.0f : 0.0f; }

float convertSpectrumNormalized (float, float, float frequency)
{
    const auto a = juce::jlimit (0.0, 1.0, ((double) frequency - 20.0) / 19980.0);
    // The logarithm is taken of a * 10000: 20 kHz gives (4 - 1) / 3 = 1, and a = 0.001, which is
    // 39.98 Hz, gives 0, as does everything below it.
    const auto n = (std::log10 (a * 20000.0 * 0.5) - 1.0) / 3.0; // log10(0) is -inf: clamps to 0
    return (float) juce::jlimit (0.0, 1.0, n);
}

float convertSpectrumFullRange (float, float, float normalised)
{
    const auto a = juce::jlimit (0.0f, 1.0f, normalised);
    // Runs from 10 to 10000, so c runs from 0.001 to 1: an input of 0 gives 39.98 Hz, 0.5 about
    // 652 Hz and 1 gives 20 kHz.
    const auto b = std::pow (10.0f, 3.0f * a + 1.0f);
    const auto c = juce::jlimit (0.0f, 1.0f, 2.0f * b / 20000.0f);
    return c * 19980.0f + 20.0f;
}

float convertSpectrumNormalized_Mel (float, float, float frequency)
{
    return (float) ((mel (frequency) - melOf20Hz) / melSpan);
}

float convertSpectrumFullRange_Mel (float, float, float normalised)
{
    // Solves the mel formula for the frequency; an input of 0.5 gives about 3.16 kHz.
    return 700.0f * (std::pow (10.0f, (normalised * (float) melSpan + (float) melOf20Hz) / 2595.0f) - 1.0f);
}

const juce::NormalisableRange<float>& buttonRange()
{
    static const juce::NormalisableRange<float> range (
        0.0f, 1.0f, [] (float s, float e, float v) { return juce::jmap (v, s, e); },
        [] (float s, float e, float v) { return juce::jmap (v, s, e, 0.0f, 1.0f); }, buttonSnap);
    return range;
}

const juce::NormalisableRange<float>& spectrumRange()
{
    // The constructor takes the conversion from 0..1 first. Both functions have the same
    // signature, so swapping them would still compile.
    static const juce::NormalisableRange<float> range (20.0f, 20000.0f, convertSpectrumFullRange,
                                                       convertSpectrumNormalized);
    return range;
}

const juce::NormalisableRange<float>& spectrumMelRange()
{
    static const juce::NormalisableRange<float> range (20.0f, 20000.0f, convertSpectrumFullRange_Mel,
                                                       convertSpectrumNormalized_Mel);
    return range;
}
} // namespace SharedConstants
