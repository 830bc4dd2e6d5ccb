#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** The constants every part of the program shares: the data folders, the audio and image file types,
    the maker's name and the three normalised value ranges with their conversion functions.

    The data folders hang off two roots, the user's and the common application-data folders. They
    are read through functions so that tests can point both roots at a temporary folder
    (`setDataRootsForTesting`); the program itself never changes them after start-up.
*/
namespace SharedConstants
{
/** The program version, which presets and host states carry as "product_version". */
constexpr float productVersion = 8.29f;

/** The two roots under which every data folder lives. */
struct DataRoots
{
    juce::File user;   // the user's application-data folder
    juce::File common; // the all-users application-data folder
};

/** The roots in force: the framework's user and common application-data locations, unless a test
    has redirected them. Thread-safe. */
DataRoots getDataRoots();

/** Points both roots elsewhere (tests only); an empty DataRoots restores the real ones. */
void setDataRootsForTesting (const DataRoots& roots);

//==============================================================================
juce::File commonDataFolder();    // common root / "Application Support" / "Veltrin Software"
juce::File commonPresetsFolder(); // commonDataFolder / "Presets"
juce::File userDataFolder();      // user root / "Application Support" / "Veltrin Software"
juce::File downloadsFolder();     // userDataFolder / "Downloads"
juce::File apiMediaFolder();      // downloadsFolder / "API" / "Media"
juce::File settingsFolder();      // userDataFolder / "Settings"
juce::File layoutsFolder();       // userDataFolder / "Layouts"
juce::File midiMapsFolder();      // userDataFolder / "Midi Maps"
juce::File testsFolder();         // userDataFolder / "Tests"
juce::File updatesFolder();       // userDataFolder / "Updates"
juce::File libraryFolder();       // userDataFolder / "Library"
juce::File presetsFolder();       // userDataFolder / "Presets"
juce::File sampleBanksFolder();   // userDataFolder / "SampleBanks"

//==============================================================================
/** ".wav", ".aif", ".aiff", ".flac", ".mp3": also the order in which a list of them is tried. */
const juce::StringArray& audioFileExtensions();
/** ".jpg", ".jpeg", ".png". */
const juce::StringArray& imageFileExtensions();

inline const char* const makerName = "Veltrin";
inline const char* const companyName = "Veltrin Software";

//==============================================================================
/** 1 from 0.5 up, else 0. */
float buttonSnap (float start, float end, float value);

/** Logarithmic spectrum mapping: frequency (20 Hz to 20 kHz) to 0..1, three decades below 20 kHz. */
float convertSpectrumNormalized (float start, float end, float frequency);
/** Its inverse: 0..1 to frequency; exact between 39.98 Hz and 20 kHz. */
float convertSpectrumFullRange (float start, float end, float normalised);

/** The mel scale's figures for the spectrum range: the mel of 20 Hz and the span up to 20 kHz. */
constexpr double melOf20Hz = 31.748415;
constexpr double melSpan = 3785.165;

/** Mel-scaled spectrum mapping, not clamped: 20 Hz is 0, 20 kHz is 1. */
float convertSpectrumNormalized_Mel (float start, float end, float frequency);
float convertSpectrumFullRange_Mel (float start, float end, float normalised);

/** 0 to 1, snapped to 0 or 1. */
const juce::NormalisableRange<float>& buttonRange();
/** 20 Hz to 20 kHz, logarithmic. */
const juce::NormalisableRange<float>& spectrumRange();
/** 20 Hz to 20 kHz, mel-scaled. */
const juce::NormalisableRange<float>& spectrumMelRange();
} // namespace SharedConstants
