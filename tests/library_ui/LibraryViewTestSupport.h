#pragma once

#include "library/AudioPlayer.h"
#include "library/LibraryManager.h"
#include "library_ui/BrowserResults.h"
#include "library_ui/ContentLink.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/PreviewRequests.h"
#include "look/Palette.h"
#include "look/StyleSheet.h"
#include "online/ApiSettings.h"
#include "plugin_base/InternalPlugin.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"
#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace gravik::test
{
/** Renders a view as it sits in the browser window: on the window's background (colour 10000). */
inline juce::Image renderOnWindow (juce::Component& view, const juce::String& name)
{
    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (findColour (Palette::backgroundColourId)); }
    } window;

    auto* oldParent = view.getParentComponent();
    const auto oldBounds = view.getBounds();
    window.setBounds (view.getLocalBounds());
    window.addAndMakeVisible (view);
    view.setTopLeftPosition (0, 0);

    auto image = renderToPng (window, name);

    window.removeChildComponent (&view);
    if (oldParent != nullptr)
        oldParent->addChildComponent (view);
    view.setBounds (oldBounds);
    return image;
}

/** A processor that records what a browser asks it to load. */
class RecordingOwner : public InternalPlugin
{
public:
    RecordingOwner() { finishConstruction(); }
    ~RecordingOwner() override { stopBackgroundWork(); }

    const juce::String getName() const override { return "Test Gain"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
    void loadPreset (const juce::String& name) override { loadedPresets.add (name); }
    void loadFile (const juce::String& path) override { loadedFiles.add (path); }

    juce::StringArray loadedPresets, loadedFiles;
};

/** The world of a library view for one test: the look, fresh web settings, temporary data folders,
    the stand-in service as the configured one, and the views' services over a library and a
    prepared preview player of the test's own (staff or not, as the test says). */
class LibraryViewTest : public ::testing::Test
{
protected:
    using Answer = StandInWebService::Answer;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));

        parts = std::make_shared<Parts>();
        parts->player.prepareToPlay (512, 44100.0);
        LibraryServices::setSharedSource (
            [this] {
                return std::make_shared<LibraryServices> (parts, parts->library, parts->player,
                                                          [this] { return staff; });
            });
        services = LibraryServices::getShared();
    }

    void TearDown() override
    {
        services.reset();
        LibraryServices::setSharedSource ({});
        parts.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    LibraryManager& library() { return parts->library; }
    AudioPlayer& player() { return parts->player; }
    PreviewRequests& preview() { return services->getPreview(); }
    API_Adaptor& libraryClient() { return parts->library.getWebClient(); }

    /** An address on the stand-in service. */
    juce::String address (const juce::String& path) const { return service.getBaseAddress() + path; }

    /** Writes bytes at the local file the address maps to (as a finished download would). */
    juce::File putDownloaded (const juce::String& link, const juce::MemoryBlock& bytes)
    {
        const auto file = localFileOfLink (juce::URL (link));
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    /** Waits until the stand-in has received a request to the path. */
    bool waitForRequestTo (const juce::String& path, int timeoutMs = 10000)
    {
        return pumpUntil ([&] { return !service.getRequestsTo (path).empty(); }, timeoutMs);
    }

public:
    /** A short stereo WAV file (a sine), as bytes. */
    static juce::MemoryBlock wavBytes (double seconds = 0.5)
    {
        juce::MemoryBlock block;
        {
            auto out = std::make_unique<juce::MemoryOutputStream> (block, false);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
            if (writer != nullptr)
            {
                out.release();
                const auto n = (int) (seconds * 44100.0);
                juce::AudioBuffer<float> buffer (2, n);
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));
                writer->writeFromAudioSampleBuffer (buffer, 0, n);
            }
        }
        return block;
    }

    /** A PNG of two colours split diagonally, with a letter on it. */
    static juce::MemoryBlock pngBytes (int size, juce::Colour a, juce::Colour b, const juce::String& letter = {})
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (a, 0.0f, 0.0f, b, (float) size, (float) size, false));
            g.fillAll();
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            g.setFont (juce::Font ((float) size * 0.6f, juce::Font::bold));
            g.drawText (letter, image.getBounds(), juce::Justification::centred);
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

protected:
    struct Parts
    {
        AudioPlayer player;
        LibraryManager library;
    };

    StyleSheet sheet;
    ScopedWebSettings webSettings;
    TempDataRoot roots;
    StandInWebService service;
    std::shared_ptr<Parts> parts;
    std::shared_ptr<LibraryServices> services;
    bool staff = false;
};

/** A results tree filled as a search would fill it from a library of generated records: the pack
    "All" with every record, then the packs, each with its records. A fifth of the online records are
    on disk already, some records are library samples with a local file, a few have no link at all. */
struct GeneratedLibrary
{
    static juce::StringArray packNames()
    {
        return {"Vinyl Cuts",  "Scratch Tools", "Break Beats",  "Transformer FX", "Baby Scratch",
                "Crab Chops",  "Tear Drops",    "Flare Loops",  "Orbit Pack",     "Chirp Kit",
                "Hydroplane",  "Boom Bap",      "Dusty Keys",   "Sub Drops",      "Horn Stabs",
                "Vocal Chops", "Air Horns",     "Fader Tricks", "Juggle Beats",   "Tape Stops"};
    }

    /** The record i of the library (0 to 199). */
    static juce::ValueTree record (int i, const juce::String& base, const juce::File& samplesFolder)
    {
        const auto packs = packNames();
        const auto packIndex = i % packs.size();
        const auto pack = packs[packIndex];
        static const char* words[] = {"Kick", "Stab", "Chirp", "Scratch", "Horn",  "Cut", "Loop", "Break",
                                      "Crab", "Tear", "Flare", "Drop",    "Vocal", "Hit", "Roll", "Spin"};
        const auto title = juce::String (words[i % 16]) + " " + juce::String (words[(i / 16) % 16]) + " "
                           + juce::String (i + 1).paddedLeft ('0', 3);

        juce::ValueTree r ("preset");
        r.setProperty ("id", 1000 + i, nullptr);
        r.setProperty ("pack", pack, nullptr);
        r.setProperty ("pack_id", packIndex + 1, nullptr);
        r.setProperty ("user_name", "dj_" + juce::String (words[(i * 7) % 16]).toLowerCase(), nullptr);

        if (i % 13 == 12)
        {
            r.setProperty ("name", title + " (missing)", nullptr); // no link, no file
        }
        else if (i % 7 == 6)
        {
            // A library sample: a local file and no links.
            const auto file = samplesFolder.getChildFile (title + ".wav");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("not really audio");
            r.removeProperty ("id", nullptr);
            r.setProperty ("title", title, nullptr);
            r.setProperty ("name", title, nullptr);
            r.setProperty ("path", file.getFullPathName(), nullptr);
            r.setProperty ("producer", "Local", nullptr);
        }
        else if (i % 2 == 0)
        {
            r.setProperty ("name", title, nullptr);
            r.setProperty ("preset_name", title, nullptr);
            r.setProperty ("product_name", "Gravik", nullptr);
            r.setProperty ("tags", "scratch \"battle ready\" dj", nullptr);
            r.setProperty ("comments", "Made for the battle set.", nullptr);
            r.setProperty ("download_link", base + "presets/files/" + juce::String (1000 + i) + ".fx", nullptr);
            juce::ValueTree asset ("asset");
            asset.setProperty ("preview_link", base + "clips/previews/" + juce::String (1000 + i) + "_p.mp3", nullptr);
            r.appendChild (asset, nullptr);
        }
        else
        {
            r.setProperty ("name", title.toLowerCase(), nullptr);
            r.setProperty ("title", title, nullptr);
            r.setProperty ("producer", "Crate " + juce::String (packIndex + 1), nullptr);
            r.setProperty ("bpm", 80 + (i * 3) % 60, nullptr);
            r.setProperty ("length", 3 + (i * 11) % 400, nullptr);
            r.setProperty ("download_link", base + "clips/" + juce::String (1000 + i) + ".wav", nullptr);
            r.setProperty ("preview_link", base + "clips/" + juce::String (1000 + i) + "_p.mp3", nullptr);
        }

        return r;
    }

    /** The results of every record, filed into "All" and their packs; records whose index is a
        multiple of 5 are on disk (their link's local file exists). Pack covers are written into the
        download folder for every pack but the last two (which wait for theirs). */
    static juce::ValueTree makeResults (const juce::String& base, const juce::File& samplesFolder, int numRecords = 200)
    {
        juce::ValueTree results ("Results");
        BrowserResults::getOrCreateAllPack (results);
        auto packs = BrowserResults::getOrCreatePacks (results);

        const auto names = packNames();
        for (int p = 0; p < names.size(); ++p)
        {
            juce::ValueTree pack ("pack");
            pack.setProperty ("id", p + 1, nullptr);
            pack.setProperty ("name", names[p], nullptr);
            pack.setProperty ("image_link", base + "covers/pack" + juce::String (p + 1) + ".png", nullptr);
            if (p % 3 == 0)
                pack.setProperty ("installer_link_win", base + "installers/pack" + juce::String (p + 1) + ".exe",
                                  nullptr);
            if (p % 4 == 1)
                pack.setProperty ("producer", "Crate " + juce::String (p + 1), nullptr);
            packs.appendChild (pack, nullptr);

            if (p < names.size() - 2)
            {
                const auto hue = (float) p / (float) names.size();
                const auto cover = LibraryViewTest::pngBytes (160, juce::Colour::fromHSV (hue, 0.7f, 0.8f, 1.0f),
                                                              juce::Colour::fromHSV (hue + 0.15f, 0.8f, 0.4f, 1.0f),
                                                              names[p].substring (0, 1));
                const auto file = localFileOfLink (juce::URL (pack["image_link"].toString()));
                file.getParentDirectory().createDirectory();
                file.replaceWithData (cover.getData(), cover.getSize());
            }
        }

        auto all = BrowserResults::getRows (BrowserResults::findPack (packs, BrowserResults::allPackName));

        for (int i = 0; i < numRecords; ++i)
        {
            const auto r = record (i, base, samplesFolder);

            if (i % 5 == 0)
                if (const auto local = localFileOfLink (getContentLink (r)); local != juce::File())
                {
                    local.getParentDirectory().createDirectory();
                    local.replaceWithText ("downloaded");
                }

            all.appendChild (r.createCopy(), nullptr);
            BrowserResults::getOrCreateRows (BrowserResults::findPack (packs, r["pack"].toString()))
                .appendChild (r.createCopy(), nullptr);
        }

        return results;
    }
};
} // namespace gravik::test
