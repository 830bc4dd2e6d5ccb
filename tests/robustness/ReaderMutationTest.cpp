#include "FuzzGuards.h"
#include "RobustnessSupport.h"
#include "StateMutator.h"

#include "app/SettingsFile.h"
#include "app/UserDataStore.h"
#include "parameters/MidiMapping.h"
#include "plugin_base/InstanceSettingsFile.h"
#include "core/SafeValueTreeReader.h"
#include "core/SafeXmlReader.h"

#include <gtest/gtest.h>

namespace ReaderMutationTests
{

using namespace gravik::test;

constexpr int hangBoundMs = 5000;

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::String describe (const char* seedName, int caseIndex)
{
    return juce::String (seedName) + ", "
           + StateMutator::kindName ((StateMutator::Kind) (caseIndex % StateMutator::numKinds)) + ", case "
           + juce::String (caseIndex);
}

juce::String describe (const char* seedName, int caseIndex, const char* fixedCase)
{
    return caseIndex < 0 ? juce::String (seedName) + ", " + fixedCase : describe (seedName, caseIndex);
}

/** The deepest element level of a parsed document (text is no level: the parser makes it in place). */
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        if (!child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));
    return deepest + 1;
}

/** A top-level processor whose parameters have MIDI maps, with its instance settings saved. */
class MappedProcessor : public ChainedTestProcessor
{
public:
    MappedProcessor()
    {
        for (int i = 0; i < processor.getNumParams(); ++i)
            processor.param (i).addMapping (
                MidiMapping (juce::MidiMessage::controllerEvent (1 + i, 20 + i, 64), "Controller " + juce::String (i)));

        processor.getFavorites().set (3, "Scratch Set");
        processor.saveInstanceSettings();
    }

    juce::File settingsFile() const { return InstanceSettingsFile::fileFor (processor.getName()); }
};

class ReaderMutation : public ::testing::Test
{
protected:
    TempDataRoot roots;
    HangWatchdog watchdog{hangBoundMs};
};

// Whenever the bounded reader takes a damaged stream, the stream is well-formed, so the framework's
// reader (safe on it then) must read the same tree: the bounded reader refuses only what is broken and
// changes nothing it accepts. Seeds: a host block, the chain state inside it, instance settings with
// MIDI maps.
TEST_F (ReaderMutation, DamagedStreamsReadAsTheFrameworkReadsThemOrNotAtAll)
{
    MappedProcessor mapped;
    const auto hostBlock = mapped.hostBlock();
    const auto stateTree = SafeValueTreeReader::read (hostBlock.getData(), hostBlock.getSize());
    ASSERT_TRUE (stateTree.getChildWithName ("effectsChain").isValid());

    juce::MemoryBlock settings;
    ASSERT_TRUE (mapped.settingsFile().loadFileAsData (settings));

    const std::pair<const char*, juce::MemoryBlock> seeds[] = {
        {"host block", hostBlock},
        {"chain state", streamOf (stateTree.getChildWithName ("effectsChain"))},
        {"instance settings", settings}};

    for (const auto& [seedName, seed] : seeds)
    {
        const StateMutator mutator (seed, 11);
        int accepted = 0;

        for (int i = 0; i < 1000; ++i)
        {
            const auto bytes = mutator.make (i);
            const auto what = describe (seedName, i);
            const ScopedHangBound bound (watchdog, what);

            const auto ours = SafeValueTreeReader::read (bytes.getData(), bytes.getSize());
            if (!ours.isValid())
                continue;

            ++accepted;
            const auto rewritten = streamOf (ours);
            ASSERT_EQ (rewritten, streamOf (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()))) << what;
            ASSERT_LE (rewritten.getSize(), bytes.getSize()) << what;
        }

        EXPECT_GT (accepted, 20) << seedName << ": some damage leaves a well-formed stream, which must still read";
    }
}

// The XML scan must never count fewer levels than the parser enters: for damaged texts that the scan
// lets through and the parser still reads, the parsed depth is beyond every limit the scan refuses.
// Seeds: a real settings file, and a text full of what the scan must read as the parser does (quoted
// tags, comments, character data, processing instructions, references, empty tags).
TEST_F (ReaderMutation, XmlScanNeverCountsFewerLevelsThanTheParserEnters)
{
    juce::PropertiesFile source (SettingsFile::getFile ("Gravik"), SettingsFile::getOptions ("Gravik"));
    source.setValue ("lastFolder", "/home/dj/Crates");
    source.setValue (SettingsFile::deviceSetupKey,
                     "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"a &amp; b\"><MIDIINPUT name=\"Jog\"/>"
                     "</DEVICESETUP>");
    ASSERT_TRUE (source.save());

    const juce::String tricky ("<?xml version=\"1.0\"?>\n<!-- head --><r a=\"1\" b='<x><y>' c=\"/>\">\n"
                               "  <s><t><u v=\"&amp;&lt;&#60;&#x3e;\"><w/><w x='>'/><w y=\"</u>\"></w></u></t></s>\n"
                               "  <!-- <hidden><deeper> --><![CDATA[<a><b><c>]]>\n"
                               "  <k>text &quot;quoted&quot; <l><m><n/><o p='&apos;'>&#1234;</o></m></l></k>\n</r>\n");

    const std::pair<const char*, juce::String> seeds[] = {
        {"settings text", SettingsFile::getFile ("Gravik").loadFileAsString()}, {"tricky text", tricky}};

    for (const auto& [seedName, text] : seeds)
    {
        const StateMutator mutator (juce::MemoryBlock (text.toRawUTF8(), std::strlen (text.toRawUTF8())), 13);
        int parsed = 0;

        for (int i = 0; i < 3000; ++i)
        {
            const auto bytes = mutator.make (i);
            const auto what = describe (seedName, i);
            const auto damaged =
                juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
            if (!SafeXmlReader::isWithinBounds (damaged, 64))
                continue;

            const ScopedHangBound bound (watchdog, what);
            if (const auto xml = juce::parseXML (damaged))
            {
                ++parsed;
                const auto depth = depthOf (*xml);
                ASSERT_FALSE (SafeXmlReader::isWithinBounds (damaged, depth - 1))
                    << what << ", depth " << depth << ":\n"
                    << damaged;
            }
        }

        EXPECT_GT (parsed, 100) << seedName;
    }
}

// A damaged user data file loads as far as it is well-formed, or leaves the store empty (logged
// out); never a crash, a hang or a half-read tree.
TEST_F (ReaderMutation, DamagedUserDataFilesLoadWholeOrLeaveTheStoreEmpty)
{
    const auto file = roots.user ("Settings/user");
    {
        UserDataStore store;
        store.getTree().setProperty ("email", "dj@example.com", nullptr).setProperty ("id", 42, nullptr);
        store.saveEditorSize ("Deck A", {0, 0, 800, 600});
        store.getOrCreateChild ("KW Gravik").setProperty ("colour", "ff202020", nullptr);
        ASSERT_TRUE (store.save (file));
    }

    juce::MemoryBlock seed;
    ASSERT_TRUE (file.loadFileAsData (seed));
    const StateMutator mutator (seed, 17);

    for (int i = 0; i < 1000; ++i)
    {
        const auto bytes = mutator.make (i);
        const auto what = describe ("user data", i);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const ScopedHangBound bound (watchdog, what);
        UserDataStore store;
        const auto read = store.load (file, "KW Gravik", 8.29);
        const auto expected = SafeValueTreeReader::read (bytes.getData(), bytes.getSize());

        ASSERT_EQ (read, expected.hasType (UserDataStore::userDataType)) << what;
        if (!read)
            ASSERT_EQ (store.getTree().getNumProperties(), 0) << what;
    }
}

// Damaged instance settings (MIDI maps, favourites, Live) load into the processor or are ignored; the
// processor keeps working and its parameters stay in range.
TEST_F (ReaderMutation, DamagedInstanceSettingsLoadIntoAWorkingProcessor)
{
    MappedProcessor mapped;
    auto& processor = mapped.processor;
    const auto file = mapped.settingsFile();

    juce::MemoryBlock seed;
    ASSERT_TRUE (file.loadFileAsData (seed));
    const StateMutator mutator (seed, 19);

    for (int i = 0; i < 600; ++i)
    {
        const auto bytes = mutator.make (i);
        const auto what = describe ("instance settings", i);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        {
            const ScopedHangBound bound (watchdog, what);
            processor.loadInstanceSettings();
            ASSERT_TRUE (settle (processor, hangBoundMs)) << what;
        }

        ASSERT_EQ (processor.getSettingsTree()["pluginName"].toString(), processor.getName()) << what;
        ASSERT_TRUE (parametersInRange (processor)) << what;
        ASSERT_TRUE (processesFinite (processor, 1)) << what;
    }
}

// A damaged settings file is either read (it is still the framework's properties form within bounds)
// or set aside whole; the program then opens empty settings and saves them to the usual place.
TEST_F (ReaderMutation, DamagedSettingsFilesAreReadOrSetAsideWhole)
{
    const auto file = SettingsFile::getFile ("Gravik");
    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    {
        juce::PropertiesFile source (file, SettingsFile::getOptions ("Gravik"));
        source.setValue (SettingsFile::deviceSetupKey,
                         "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"Jog\"/></DEVICESETUP>");
        source.setValue ("lastFolder", "/home/dj/Crates");
        ASSERT_TRUE (source.save());
    }

    juce::MemoryBlock seed;
    ASSERT_TRUE (file.loadFileAsData (seed));
    const StateMutator mutator (seed, 23);
    int setAside = 0;

    // The framework's binary forms are never this program's: a file in the compressed one (unbounded
    // once inflated) is set aside unparsed.
    juce::MemoryOutputStream binary;
    binary.write ("CPRP", 4);
    binary.writeInt (0x7fffffff);

    for (int i = -1; i < 600; ++i)
    {
        const auto bytes = i < 0 ? binary.getMemoryBlock() : mutator.make (i);
        const auto what = describe ("settings", i, "the compressed binary form");
        aside.deleteFile();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const ScopedHangBound bound (watchdog, what);
        const auto settings = SettingsFile::open ("Gravik");
        ASSERT_NE (settings, nullptr) << what;

        if (aside.existsAsFile())
        {
            ++setAside;
            juce::MemoryBlock kept;
            ASSERT_TRUE (aside.loadFileAsData (kept)) << what;
            ASSERT_EQ (kept, bytes) << what << ": the damaged file is kept whole";
            ASSERT_EQ (settings->getAllProperties().size(), 0) << what;
        }
        else
        {
            ASSERT_TRUE (bytes.getSize() == 0 || SafeXmlReader::parseFile (file) != nullptr) << what;
        }

        // The device set-up text is parsed again when the devices open.
        SafeXmlReader::parse (settings->getValue (SettingsFile::deviceSetupKey));
    }

    EXPECT_GT (setAside, 0);
}

} // namespace ReaderMutationTests
