#include "FuzzGuards.h"
#include "RobustnessSupport.h"
#include "StateMutator.h"

#include "library/LibrarySectionFiles.h"
#include "plugin_base/PresetFile.h"

#include <gtest/gtest.h>

namespace ContentFileMutationTests
{

using namespace gravik::test;

constexpr int hangBoundMs = 5000;

juce::String describe (const char* seedName, int caseIndex)
{
    return juce::String (seedName) + ", "
           + StateMutator::kindName ((StateMutator::Kind) (caseIndex % StateMutator::numKinds)) + ", case "
           + juce::String (caseIndex);
}

class ContentFileMutation : public ::testing::Test
{
protected:
    TempDataRoot roots;
    HangWatchdog watchdog{hangBoundMs};
};

// A damaged preset file reads as a preset tree or is refused with a status; a state text that
// survives the damage is handed to a processor only when it is a usable block, and the processor then
// keeps making finite sound with its parameters in range.
TEST_F (ContentFileMutation, DamagedPresetFilesReadWholeOrAreRefused)
{
    ChainedTestProcessor chained;
    auto& processor = chained.processor;

    juce::ValueTree meta ("Preset");
    meta.setProperty ("author", "DJ Test", nullptr).setProperty ("bpm", 92, nullptr);
    meta.appendChild (juce::ValueTree ("asset").setProperty ("id", 7, nullptr), nullptr);

    const auto file = roots.user ("Presets/Test/Scratch.fx");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (PresetFile::write (file, PresetFile::makePresetTree (meta, PresetFile::encodeState (chained.hostBlock()),
                                                                      "Scratch")));

    juce::MemoryBlock seed;
    ASSERT_TRUE (file.loadFileAsData (seed));
    const StateMutator mutator (seed, 29);
    int usableStates = 0;

    for (int i = 0; i < 1500; ++i)
    {
        const auto bytes = mutator.make (i);
        const auto what = describe ("preset file", i);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const ScopedHangBound bound (watchdog, what);
        const auto read = PresetFile::read (file);

        if (read.status != PresetFile::Status::ok)
        {
            ASSERT_FALSE (read.tree.isValid()) << what;
            continue;
        }

        ASSERT_TRUE (read.tree.isValid()) << what;
        const auto state = PresetFile::decodeState (read.tree["state"].toString());
        if (!PresetFile::isUsableStateBlock (state))
            continue;

        ++usableStates;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (settle (processor, hangBoundMs)) << what;
        ASSERT_TRUE (parametersInRange (processor)) << what;
        ASSERT_TRUE (processesFinite (processor, 1)) << what;
    }

    // The damage must leave some files whose state still loads, or the processor path went untested.
    EXPECT_GT (usableStates, 50);
}

// A damaged library section is read whole or moved aside as ".bad" (never parsed in part, never
// deleted), so the library rebuilds it and the user's damaged file stays for inspection.
TEST_F (ContentFileMutation, DamagedLibrarySectionsAreReadWholeOrSetAside)
{
    ASSERT_TRUE (LibrarySectionFiles::prepareFolder());

    juce::ValueTree section ("Samples");
    for (int i = 0; i < 20; ++i)
        section.appendChild (juce::ValueTree ("Sample")
                                 .setProperty ("name", "Break " + juce::String (i), nullptr)
                                 .setProperty ("bpm", 88.0 + i, nullptr)
                                 .setProperty ("tags", juce::StringArray{"drums", "vinyl"}.joinIntoString (","), nullptr),
                             nullptr);
    ASSERT_TRUE (LibrarySectionFiles::write ("Samples", section));

    const auto file = LibrarySectionFiles::fileFor ("Samples");
    juce::MemoryBlock seed;
    ASSERT_TRUE (file.loadFileAsData (seed));
    const StateMutator mutator (seed, 31);

    for (int i = 0; i < 1500; ++i)
    {
        const auto bytes = mutator.make (i);
        const auto what = describe ("library section", i);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const ScopedHangBound bound (watchdog, what);
        const auto read = LibrarySectionFiles::read ("Samples");

        if (read.status == LibrarySectionFiles::Status::read)
        {
            ASSERT_TRUE (read.tree.isValid()) << what;
            ASSERT_TRUE (file.existsAsFile()) << what;
            continue;
        }

        ASSERT_EQ (read.status, LibrarySectionFiles::Status::damaged) << what;
        ASSERT_FALSE (file.existsAsFile()) << what;
        juce::MemoryBlock setAside;
        ASSERT_TRUE (read.setAsideAs.loadFileAsData (setAside)) << what;
        ASSERT_EQ (setAside, bytes) << what;
        ASSERT_TRUE (read.setAsideAs.deleteFile()) << what;
    }
}

} // namespace ContentFileMutationTests
