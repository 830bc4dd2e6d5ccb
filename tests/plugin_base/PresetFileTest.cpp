/*
 * Checks how presets are written to disk and read back: the exact text of a saved file, the hex
 * form of the state, the folder a save picks and the outcome when a save or a read fails. Most
 * tests set values and metadata on a processor, call savePreset and then look at the file, at a
 * later load or at the messages shown. The coding and damage tests call PresetFile directly, with
 * hand-made texts and broken files.
 */
#include "PresetTestSupport.h"

namespace PresetFileTests
{

using namespace gravik::test;

class PresetFileTest : public PresetFixture
{
};

/** Two lower-case hex digits per byte, single spaces between, none at the ends. */
bool isSpacedLowerCaseHex (const juce::String& text)
{
    // n bytes take 2n digits and n - 1 spaces, so 3n - 1 characters, which leaves 2 when divided
    // by 3: "0a ff" has 5. An empty text leaves 0 and is refused.
    if (text.length() % 3 != 2)
        return false;

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        // Every third character, at index 2, 5, 8 and so on, must be the space; the others must be
        // digits. Upper-case A to F are not in the set and fail.
        const bool ok = (i % 3 == 2) ? c == ' ' : juce::String ("0123456789abcdef").containsChar (c);
        if (!ok)
            return false;
    }
    return true;
}

// Makes blocks comparable and readable in a failure message. The cast to uint8 matters where char
// is signed: 0xff would otherwise turn into -1 and not match the expected 255.
std::vector<int> bytesOf (const juce::MemoryBlock& block)
{
    std::vector<int> bytes;
    for (size_t i = 0; i < block.getSize(); ++i)
        bytes.push_back ((juce::uint8) block[i]);
    return bytes;
}

TEST_F (PresetFileTest, SavedFileHasTheExactFormatInTheUserPackFolder)
{
    PresetProcessor processor;
    processor.setValues ({0.25f, 0.5f, 0.75f});
    processor.nameCurrentPreset ("Lead");
    processor.getAsset(); // the save makes it; made first, the state below is the one saved
    ASSERT_TRUE (processor.savePreset());

    const auto file = folderOf().getChildFile ("User/Lead.fx");
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    // Checked on the raw text, because parsing would hide the CRLF line ends and the empty line
    // after the declaration.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset "));
    EXPECT_TRUE (text.endsWith ("</Preset>\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("product_name"), "Delay");
    EXPECT_EQ (xml->getStringAttribute ("product_version"), "8.29");
    EXPECT_EQ (xml->getStringAttribute ("preset_name"), "Lead");
    EXPECT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getChildElement (0)->hasTagName ("asset"));

    // The state is the host block as spaced lower-case hex, and it is the processor's block.
    const auto state = xml->getStringAttribute ("state");
    EXPECT_TRUE (isSpacedLowerCaseHex (state));
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The way back from the file: hex to bytes, bytes to a tree. Comparing the trees as XML shows
    // which property differs when this fails. The processor must not change between the save and
    // this point.
    const auto saved = PresetFile::decodeState (state);
    EXPECT_EQ (juce::ValueTree::readFromData (saved.getData(), saved.getSize()).toXmlString(),
               juce::ValueTree::readFromData (block.getData(), block.getSize()).toXmlString());

    // The processor's own metadata carries the saved version afterwards.
    EXPECT_EQ (processor.getCurrentPresetTree()["product_version"].toString(), "8.29");
}

TEST_F (PresetFileTest, StateTextCodingAcceptsEveryCaseAndSpacing)
{
    struct Case
    {
        const char* text;
        std::vector<int> bytes;
    };

    // Reading pairs up the hex digits and passes over the spacing. In "0af" the last f has no
    // partner and is dropped, leaving 0a. "zz" yields no bytes, just like an empty text, so bad
    // input shows up as a short or empty block and not as an error.
    const Case cases[] = {
        {"0a ff", {0x0a, 0xff}},
        {"0A FF", {0x0a, 0xff}},
        {"0aff", {0x0a, 0xff}},
        {"0a\r\nff", {0x0a, 0xff}},
        {"0af", {0x0a}},
        {"", {}},
        {"zz", {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (PresetFile::decodeState (c.text)), c.bytes) << c.text;

    // Writing has a single form, unlike reading: lower case with one space between bytes.
    EXPECT_EQ (PresetFile::encodeState (juce::MemoryBlock ("\x0a\xff", 2)), "0a ff");
}

TEST_F (PresetFileTest, SaveChangeAndLoadRestoresEveryParameter)
{
    PresetProcessor processor;
    processor.setValues ({0.1f, 0.2f, 0.3f});
    processor.nameCurrentPreset ("Lead");
    ASSERT_TRUE (processor.savePreset());

    // After the save the metadata still describes Lead. It is emptied so that Pad does not inherit
    // any of it.
    processor.getCurrentPresetTree().removeAllProperties (nullptr);
    processor.setValues ({0.9f, 0.8f, 0.7f});
    processor.nameCurrentPreset ("Pad");
    ASSERT_TRUE (processor.savePreset());

    processor.loadPreset ("Lead");
    ASSERT_TRUE (waitForLoad (processor));
    // Compared exactly, without a tolerance: the state must bring each float back unchanged.
    EXPECT_EQ (processor.values(), (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ (processor.getPresetName(), "Lead");

    // Loading Pad as well shows that each file holds its own state and that loading Lead did not
    // disturb it.
    processor.loadPreset ("Pad");
    ASSERT_TRUE (waitForLoad (processor));
    EXPECT_EQ (processor.values(), (std::array<float, 3>{0.9f, 0.8f, 0.7f}));
}

TEST_F (PresetFileTest, SavesThatCannotBeMadeWriteNothingAndSaySo)
{
    ShownMessages shown;

    struct Case
    {
        const char* name;       // the metadata's "name"
        const char* presetName; // its "preset_name"
        const char* savedAs;    // the file written, relative to the processor folder; empty: none
    };

    // An empty name gives way to preset_name. If both are empty, or the name is "*", climbs
    // upwards with ".." or contains a colon, the save is refused and nothing is written under an
    // altered name.
    const Case cases[] = {
        {"", "Fallback", "User/Fallback.fx"}, {"", "", ""},           {"*", "", ""},
        {"a/../../Escape", "", ""},           {"Bass: Deep", "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, so no metadata is left over from the one before.
        PresetProcessor processor;
        auto meta = processor.getCurrentPresetTree();
        meta.setProperty ("name", c.name, nullptr);
        meta.setProperty ("preset_name", c.presetName, nullptr);

        const bool saved = processor.savePreset();
        EXPECT_EQ (saved, juce::String (c.savedAs).isNotEmpty());
        if (saved)
            EXPECT_TRUE (folderOf().getChildFile (c.savedAs).existsAsFile());
    }

    pumpMessages (50);
    // Five cases less the one that is saved make four messages.
    EXPECT_EQ (shown.texts.size(), 4);
    EXPECT_TRUE (shown.texts.contains ("You must name the preset"));
    // The search starts at the root and not at the processor's folder, so an Escape.fx written
    // further up would be counted too.
    EXPECT_EQ (roots.root.findChildFiles (juce::File::findFiles, true, "*.fx").size(), 1);
}

TEST_F (PresetFileTest, AFailedSaveKeepsTheOtherCopiesOfTheName)
{
    // Another pack's preset of the name is moved aside only once the new file is in place.
    const auto packCopy = writePreset (folderOf().getChildFile ("Drums/Lead.fx"), "Lead", {0.5f, 0.5f, 0.5f});
    // A directory cannot be created where a plain file has its name, so the save fails at its
    // target folder while the copy in Drums is still in place.
    folderOf().getChildFile ("User").replaceWithText ("a file where the pack folder belongs");

    ShownMessages shown;
    PresetProcessor processor;
    processor.nameCurrentPreset ("Lead");
    EXPECT_FALSE (processor.savePreset());
    EXPECT_TRUE (packCopy.existsAsFile());
    pumpMessages (50);
    EXPECT_EQ (shown.texts.size(), 1);

    // Once the folder can be made, the save succeeds and the other copy is kept aside, not deleted.
    folderOf().getChildFile ("User").deleteFile();
    // The same processor saves again, so the failed attempt must have left its name and state fit
    // for use.
    ASSERT_TRUE (processor.savePreset());
    EXPECT_FALSE (packCopy.existsAsFile());
    EXPECT_TRUE (PresetIndex::setAsideFolderFor ("Delay").getChildFile ("Lead.fx").existsAsFile());
}

TEST_F (PresetFileTest, StaffSavesGoToThePresetsPackOrCore)
{
    /** The plain services, except that the signed-in account is staff. */
    class StaffServices final : public ProcessorServices
    {
    public:
        CustomPlayHead& getPlayHead() noexcept override { return plain->getPlayHead(); }
        double getSampleRate() const noexcept override { return plain->getSampleRate(); }
        int getBlockSize() const noexcept override { return plain->getBlockSize(); }
        void setSampleRateAndBlockSize (double rate, int size) noexcept override
        {
            plain->setSampleRateAndBlockSize (rate, size);
        }
        void storeRecentMidi (const juce::MidiMessage& m) noexcept override { plain->storeRecentMidi (m); }
        juce::AudioDeviceManager* getMidiDeviceManager() override { return nullptr; }
        juce::KnownPluginList& getKnownPluginList() override { return plain->getKnownPluginList(); }
        juce::AudioPluginFormatManager& getFormatManager() override { return plain->getFormatManager(); }
        void setDebugMode() noexcept override {}
        bool isStaffUser() const override { return true; }

    private:
        // Fetched while this object is being built, before the test makes it the shared source.
        // Fetched later, it could be this object itself, and every forwarded call would then call
        // itself without end.
        std::shared_ptr<ProcessorServices> plain = ProcessorServices::getShared();
    };

    auto staff = std::make_shared<StaffServices>();
    // The lambda holds its own shared pointer, so the staff services live at least until the
    // source is replaced.
    ProcessorServices::setSharedSource ([staff] { return staff; });

    for (const auto* pack : {"Drums", ""})
    {
        PresetProcessor processor;
        auto meta = processor.getCurrentPresetTree();
        meta.setProperty ("name", "Kit", nullptr);
        // The property is left out altogether when there is no pack. A staff save then goes to
        // Core, where an ordinary one goes to User.
        if (juce::String (pack).isNotEmpty())
            meta.setProperty ("pack", pack, nullptr);
        // This has to stay an EXPECT: an ASSERT would return from the test at once and leave the
        // staff services in place for the tests after it.
        EXPECT_TRUE (processor.savePreset());
    }

    // The source is shared by the whole process, so it must be put back or later tests would save
    // as staff.
    ProcessorServices::setSharedSource ({});

    EXPECT_TRUE (folderOf().getChildFile ("Core/Kit.fx").existsAsFile());
    // The later save of the name keeps the earlier pack's file aside.
    EXPECT_FALSE (folderOf().getChildFile ("Drums/Kit.fx").existsAsFile());
    EXPECT_TRUE (PresetIndex::setAsideFolderFor ("Delay").getChildFile ("Kit.fx").existsAsFile());
    EXPECT_FALSE (folderOf().getChildFile ("User").exists());
}

TEST_F (PresetFileTest, ReadingSurvivesDamagedFiles)
{
    const auto valid = presetText ("Lead", {0.1f, 0.2f, 0.3f});
    const auto file = roots.user ("damaged.fx");
    file.getParentDirectory().createDirectory();
    // The fixed seed gives the same 300 damaged texts on every run, so a failure can be repeated.
    juce::Random random (1729);
    int usable = 0;

    for (int round = 0; round < 300; ++round)
    {
        auto text = valid;
        // Makes one to three edits. The count is lowered before it is tested, so a start value of
        // 1 runs the body once, with edits at 0.
        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            // An earlier cut can leave the text empty, and nextInt needs a limit above 0, so the
            // limit is held at 1 or more.
            const auto at = random.nextInt (juce::jmax (1, text.length()));
            // Four kinds of damage: a cut-off end, one changed character, a hundred nested tags,
            // and a quote that closes an attribute early and starts another state.
            switch (random.nextInt (4))
            {
                case 0:
                    text = text.substring (0, at);
                    break;
                case 1:
                    // 32 + 0 to 89 gives the codes 32 to 121. They are printable and include
                    // quotes, "&" and "<", which can break the XML structure.
                    text = text.replaceSection (
                        at, 1, juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (90))));
                    break;
                case 2:
                    text = text.replaceSection (at, 0, juce::String::repeatedString ("<a>", 100));
                    break;
                default:
                    text = text.replaceSection (at, 0, "\" state=\"zz");
                    break;
            }
        }

        file.replaceWithText (text);
        const auto read = PresetFile::read (file);

        // Any other status is a fair outcome for a damaged file. Only a read that reports ok has
        // to deliver a valid tree.
        if (read.status == PresetFile::Status::ok)
        {
            ASSERT_TRUE (read.tree.isValid());
            // What a load would hand on: only a bounded, readable block ever reaches the processor.
            if (PresetFile::isUsableStateBlock (PresetFile::decodeState (read.tree["state"].toString())))
                ++usable;
        }
    }

    // Guards the test itself: if every round were refused, the checks inside the loop would never
    // run and it would pass without showing anything.
    EXPECT_GT (usable, 0);

    // A document nested far past the bound is refused before the parser recurses into it.
    file.replaceWithText ("<Preset a=\"1\">" + juce::String::repeatedString ("<x>", 100000) + "</Preset>");
    EXPECT_EQ (PresetFile::read (file).status, PresetFile::Status::broken);
}

} // namespace PresetFileTests
