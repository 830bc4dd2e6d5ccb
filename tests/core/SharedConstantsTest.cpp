/*
 * Checks the shared value mappings, folder paths and extension lists against fixed numbers and
 * names. The spectrum tests pin each forward mapping at known frequencies, feed its result to the
 * matching inverse, then look at the ranges built on them. The folder test swaps the shared data
 * roots and has to put them back.
 */
#include "core/SharedConstants.h"

#include <gtest/gtest.h>

namespace SharedConstantsTests
{

using namespace SharedConstants;

struct SpectrumCase
{
    float frequency;
    float normalised;
};

// The expected values follow log10((f - 20) / 19.98) / 3: for 651.8 Hz that is log10(31.62) / 3 =
// 0.5, and at 39.98 Hz the quotient is 1 and the result 0. At 20 Hz the quotient would be 0, which
// has no finite logarithm, hence the floor.
TEST (SpectrumRange, LogMappingClampsBelowItsOriginAndAboveTwentyKilohertz)
{
    // From 20 Hz to 39.98 Hz the mapping sits at its floor; 20 kHz and above at its ceiling.
    const SpectrumCase cases[] = { { 0.0f, 0.0f },      { 20.0f, 0.0f },     { 30.0f, 0.0f },
                                   { 39.98f, 0.0f },    { 20000.0f, 1.0f },  { 25000.0f, 1.0f },
                                   { 651.8f, 0.5f },    { 2017.99f, 2.0f / 3.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (convertSpectrumNormalized (20.0f, 20000.0f, c.frequency), c.normalised, 2.0e-4f) << c.frequency;
}

TEST (SpectrumRange, LogInverseClampsItsInputAndRoundTrips)
{
    EXPECT_NEAR (convertSpectrumFullRange (20.0f, 20000.0f, -0.5f), 39.98f, 1.0e-3f);
    EXPECT_NEAR (convertSpectrumFullRange (20.0f, 20000.0f, 0.0f), 39.98f, 1.0e-3f);
    EXPECT_NEAR (convertSpectrumFullRange (20.0f, 20000.0f, 0.5f), 651.8f, 0.1f);
    EXPECT_FLOAT_EQ (convertSpectrumFullRange (20.0f, 20000.0f, 1.0f), 20000.0f);
    EXPECT_FLOAT_EQ (convertSpectrumFullRange (20.0f, 20000.0f, 2.0f), 20000.0f);

    // Both range ends are passed as 0 and the frequencies must still come back, so the mappings
    // may not depend on those arguments. Frequencies beyond the clamped ends are left out, since
    // they could not return.
    for (float f : { 39.98f, 100.0f, 440.0f, 1000.0f, 5000.0f, 19999.0f })
        EXPECT_NEAR (convertSpectrumFullRange (0, 0, convertSpectrumNormalized (0, 0, f)), f, f * 1.0e-4f) << f;
}

TEST (SpectrumRange, MelMappingIsUnclampedAndItsOwnInverse)
{
    EXPECT_NEAR (convertSpectrumNormalized_Mel (0, 0, 20.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (convertSpectrumNormalized_Mel (0, 0, 20000.0f), 1.0f, 1.0e-6f);
    EXPECT_LT (convertSpectrumNormalized_Mel (0, 0, 10.0f), 0.0f);
    EXPECT_GT (convertSpectrumNormalized_Mel (0, 0, 22050.0f), 1.0f);

    for (float f : { 20.0f, 100.0f, 1000.0f, 8000.0f, 20000.0f })
        EXPECT_NEAR (convertSpectrumFullRange_Mel (0, 0, convertSpectrumNormalized_Mel (0, 0, f)), f, f * 1.0e-5f) << f;
}

TEST (SpectrumRange, FrameworkRangesUseTheMappings)
{
    EXPECT_NEAR (spectrumRange().convertFrom0to1 (0.5f), 651.8f, 0.1f);
    EXPECT_NEAR (spectrumRange().convertTo0to1 (20000.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (spectrumMelRange().convertFrom0to1 (0.0f), 20.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (buttonRange().snapToLegalValue (0.4999f), 0.0f);
    EXPECT_FLOAT_EQ (buttonRange().snapToLegalValue (0.5f), 1.0f);
}

TEST (DataFolders, HangOffTheTwoRootsWithTheirFixedNames)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("gravik-roots-test");
    setDataRootsForTesting ({ temp.getChildFile ("user"), temp.getChildFile ("common") });

    const auto user = temp.getChildFile ("user/Application Support/Veltrin Software");
    EXPECT_EQ (userDataFolder(), user);
    EXPECT_EQ (commonPresetsFolder(), temp.getChildFile ("common/Application Support/Veltrin Software/Presets"));
    EXPECT_EQ (apiMediaFolder(), user.getChildFile ("Downloads/API/Media"));
    EXPECT_EQ (midiMapsFolder(), user.getChildFile ("Midi Maps"));
    EXPECT_EQ (sampleBanksFolder(), user.getChildFile ("SampleBanks"));
    EXPECT_FALSE (user.exists()) << "naming a folder must not create it";

    // Puts the default roots back for whatever runs next in this process. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    setDataRootsForTesting ({});
    EXPECT_EQ (getDataRoots().user, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

TEST (FileTypes, AudioExtensionsKeepTheirSearchOrder)
{
    // StringArray equality compares position by position, so a reordered list fails as well as a
    // changed one.
    EXPECT_EQ (audioFileExtensions(), juce::StringArray ({ ".wav", ".aif", ".aiff", ".flac", ".mp3" }));
    EXPECT_EQ (imageFileExtensions(), juce::StringArray ({ ".jpg", ".jpeg", ".png" }));
}

} // namespace SharedConstantsTests
