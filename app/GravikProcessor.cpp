#include "app/GravikProcessor.h"
#include "app/GravikEditor.h"

#include "app/MySharedData.h"
#include "core/DisplayMessage.h"
#include "deck_ui/TurntableDebugView.h"
#include "dsp/SoftClip.h"
#include "effect_chain/EffectsHost.h"
#include "library/LibraryManager.h"
#include "library_ui/AP_Editor.h"
#include "look/StyleSheet.h"
#include "online/API_Adaptor_Deleting.h"
#include "plugin_base/PlugLoadSave.h"
#include "sampler/SamplePlayer.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableManager.h"

#include <cmath>

namespace
{
constexpr int reservedMidiBytes = 8192;
/** How long the destructor waits for a running load-save job before it goes on. */
constexpr int stopWaitMs = 3000;

/** A view of the first two channels of a block; no allocation. */
juce::AudioBuffer<float> stereoView (juce::AudioBuffer<float>& block)
{
    return juce::AudioBuffer<float> (block.getArrayOfWritePointers(), std::min (2, block.getNumChannels()),
                                     block.getNumSamples());
}
} // namespace

//==============================================================================
GravikProcessor::BusesProperties GravikProcessor::mainBuses()
{
    return BusesProperties()
        .withInput ("Vinyl In", juce::AudioChannelSet::stereo(), true)
        .withInput ("Live In", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Out", juce::AudioChannelSet::stereo(), true);
}

GravikProcessor::GravikProcessor() : InternalPlugin (mainBuses())
{
    typeId = typeIdValue;

    deckManager = std::make_unique<TurntableManager>();
    auto& deck = deckManager->addTurntable();
    deck.setPlayHead (&sharedData->getPlayHead());

    buildPlayers();
    showsAudioContent = true;
    buildParameters();
    finishConstruction();

    juce::Array<SamplePlayer*> list;
    for (auto& player : players)
        list.add (player.get());
    deck.setPlayers (list);

    // The players' browse menus and states reach the content library that the shared state owns.
    if (auto* shared = dynamic_cast<MySharedData*> (sharedData.get()))
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            const auto library = shared->getPlayerLibrary();
            for (auto& player : players)
                player->getLoadCommands().setLibrary (library);

            // The deck's drops: downloads from the web service and folders for the library's scan.
            auto& content = shared->getLibraryManager();
            deck.setLibrary ({[&content] (const juce::URL& address) { content.downloadFile (address); },
                              [&content] (const juce::String& path) { content.addDirectory (path); }});
        }

    workingMidi.ensureSize (reservedMidiBytes);
    playerMidi.ensureSize (reservedMidiBytes);
}

GravikProcessor::~GravikProcessor()
{
    // A stuck apply or settings run must not hang the host: it is asked to end and waited for a
    // bounded time before the settings are saved and the members go.
    getLoadSaveThread().stopRun (stopWaitMs);
    saveInstanceSettings();
    stopBackgroundWork();

    for (auto& player : players)
    {
        player->stopBackgroundWork();
        player->setLinkedDeck (nullptr);
    }

    for (auto& player : players)
        player.reset();

    deckManager.reset();
}

void GravikProcessor::buildPlayers()
{
    static_assert (numPlayers > 0);

    for (int i = 0; i < numPlayers; ++i)
    {
        auto player = std::make_unique<SamplePlayer>();
        player->setIndex (i);
        player->setPlayHead (&sharedData->getPlayHead());
        player->setFocusedItemReference (&deckManager->getFocusedItem());
        players[(size_t) i] = std::move (player);
    }

    juce::Array<SamplePlayer*> list;
    for (auto& player : players)
        list.add (player.get());
    deckManager->addPlayers (list);

    for (auto& player : players)
    {
        player->setDeckList (&deckManager->getLinkedDecks());
        player->linkToFirstDeck();
    }
}

void GravikProcessor::buildParameters()
{
    auto& deck = getDeck();

    auto crossfade = std::make_unique<MidiParam> ("Crossfade", deckManager->getCrossfade());
    crossfade->setName ("Crossfade");
    addParam (std::move (crossfade));

    auto scratch = std::make_unique<MidiParam> ("Scratch", deck.getParameter (Turntable::scratchIndex));
    scratch->setName ("Scratch");
    if (auto* object = scratch->getValueObject())
        object->editRecord (object->getActiveMode(),
                            [] (ParameterValueObject::ModeRecord& r)
                            {
                                r.fullRange = juce::NormalisableRange<float> (-16.0f, 16.0f, 0.0f, 0.33f, true);
                                r.currentRange = r.fullRange;
                            });
    // The host's default is where the control starts: the motor's own speed.
    scratch->setDefaultValue (scratch->getPlainValue(), false);
    scratch->setMeta (true);
    addParam (std::move (scratch));

    for (int i = 0; i < numPlayers; ++i)
    {
        auto& launch = players[(size_t) i]->getParameter (SamplePlayer::launchIndex);
        auto play = std::make_unique<MidiParam> ("Play " + juce::String (i + 1), launch);
        play->setName ("Play " + juce::String (i + 1));
        play->setMeta (true);

        // "Play 1" is a switch; the others carry a velocity, so their shared value takes fractions.
        if (i > 0)
            if (auto* object = play->getValueObject())
                object->editRecord (object->getActiveMode(),
                                    [] (ParameterValueObject::ModeRecord& r)
                                    {
                                        r.fullRange = juce::NormalisableRange<float> (0.0f, 1.0f);
                                        r.currentRange = r.fullRange;
                                    });

        addParam (std::move (play));
    }
}

Turntable& GravikProcessor::getDeck() noexcept { return *deckManager->getDeck (0); }

//==============================================================================
juce::Component* GravikProcessor::createMainView() { return new GravikEditor (*this); }

juce::AudioProcessorEditor* GravikProcessor::createEditor()
{
    // The program's own green seeds the look; the frame of the top-level processor then restores the
    // user's scheme over it.
    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        style->setColourScheme (juce::Colour (0xff2e8b57).withBrightness (0.12f), 1.0f, 0.0f);

    auto* editor = InternalPlugin::createEditor();

    if (auto* frame = dynamic_cast<AP_Editor*> (editor))
        if (auto* view = dynamic_cast<GravikEditor*> (frame->getTopBar().getContent()))
            for (auto* item : view->getTopBarItems())
                frame->addTopBarItem (item);

    // The usage session goes out once per process; the client deletes itself when done.
    (new API_Adaptor_Deleting())->startSession();
    return editor;
}

void GravikProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // The decks and players follow the shared play head, which the frame moves from this one.
    if (newPlayHead == nullptr || storedPlayHead.exchange (newPlayHead) == newPlayHead)
        return;

    InternalPlugin::setPlayHead (newPlayHead);
}

bool GravikProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    return in >= 2 && in <= 4 && out >= 2 && out <= 4;
}

const juce::String GravikProcessor::getInputChannelName (int channelIndex) const
{
    static const std::array<const char*, 4> names{"Vinyl L", "Vinyl R", "REC L", "REC R"};
    return juce::isPositiveAndBelow (channelIndex, (int) names.size()) ? names[(size_t) channelIndex] : "none";
}

const juce::String GravikProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

//==============================================================================
void GravikProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    const auto blockSize = std::max (1, maximumBlockSize);
    sharedData->setSampleRateAndBlockSize (sampleRate, blockSize);
    createEffectsHost();

    deckManager->prepare (sampleRate, blockSize);
    for (auto& player : players)
        player->prepareToPlay (sampleRate, blockSize);

    auto& deck = getDeck();
    deck.getEnabledParam().setPlainValue (1.0f);
    if (!VinylAdaptor::isStandaloneProgram())
        deck.getVinylAdaptor().setChannel (0);

    outputStrip.prepareToPlay (sampleRate, blockSize, 2);
    liveBuffer.setSize (2, blockSize);
    liveBuffer.clear();
    workingMidi.ensureSize (reservedMidiBytes);
    playerMidi.ensureSize (reservedMidiBytes);
}

int GravikProcessor::timecodePairStart (int numChannels) const noexcept
{
    if (!VinylAdaptor::isStandaloneProgram())
        return 0;

    auto c = deckManager->getDeck (0)->getVinylAdaptor().getChannel();
    if (c < 0 || c >= numChannels - 1)
        c = 0;
    return c;
}

bool GravikProcessor::isTimecodeOn() noexcept
{
    auto& vinyl = getDeck().getVinylAdaptor();
    return vinyl.isEnabled() && vinyl.getVinylType() > 0;
}

void GravikProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    const auto numChannels = block.getNumChannels();
    if (numSamples <= 0 || getSampleRate() <= 0.0)
        return;

    // The frame runs a host block longer than promised in pieces of the prepared size; only a call
    // from elsewhere could bring a longer one, and the live buffer then grows (keeping its content).
    if (liveBuffer.getNumSamples() != numSamples)
        liveBuffer.setSize (2, numSamples, true, false, true);

    auto& deck = getDeck();
    auto* firstPlayer = players[0].get();
    if (firstPlayer->isArmedToRecord() != isArmedToRecord())
        for (auto& player : players)
            player->setArmToRecord (isArmedToRecord());

    // MIDI learn and automation ran once in the frame; the output meter's controls learn here.
    workingMidi.clear();
    workingMidi.addEvents (midi, 0, numSamples, 0);
    outputStrip.applyMidiLearn (workingMidi, playerMidi);

    // The timecode pair and its meters.
    const auto pair = numChannels >= 2 ? timecodePairStart (numChannels) : -1;
    for (int side = 0; side < 2; ++side)
    {
        const auto channel = pair + side;
        vinylLevels[(size_t) side].store (
            pair >= 0 && channel < numChannels ? block.getRMSLevel (channel, 0, numSamples) : 0.0f);
    }

    const bool timecodeOn = isTimecodeOn();
    auto& scratch = *getParamAt (scratchIndex);
    if (!useAuto.load() && timecodeOn && !scratchGestureOpen)
    {
        scratch.beginGesture();
        scratchGestureOpen = true;
    }
    else if (scratchGestureOpen && !(timecodeOn && !useAuto.load()))
    {
        scratch.endGesture();
        scratchGestureOpen = false;
    }

    // Every input channel but the timecode pair (while timecode drives the deck) is live input.
    liveBuffer.clear();
    for (int c = 0; c < numChannels; ++c)
    {
        if (timecodeOn && pair >= 0 && (c == pair || c == pair + 1))
            continue;
        liveBuffer.addFrom (c % 2, 0, block, c, 0, numSamples);
    }

    workingMidi.clear();
    workingMidi.addEvents (midi, 0, numSamples, 0);
    deck.processInputs (block, workingMidi);

    block.clear();

    workingMidi.clear();
    workingMidi.addEvents (midi, 0, numSamples, 0);
    deckManager->advanceDecks (block, workingMidi);

    // Each player gets its own copy of the live input, so every one of them can record it.
    const juce::AudioBuffer<float> live (liveBuffer.getArrayOfWritePointers(), 2, numSamples);
    for (size_t i = 0; i < players.size(); ++i)
    {
        auto& player = *players[i];
        playerMidi.clear();
        playerMidi.addEvents (midi, 0, numSamples, 0);
        player.processLiveInput (live, playerMidi);

        const bool linked = player.getLinkedDeck() != nullptr;
        heardBeside[i] = !linked;
        if (linked)
            player.mixInto (block);
    }

    workingMidi.clear();
    workingMidi.addEvents (midi, 0, numSamples, 0);
    deckManager->processBlock (block, workingMidi);

    for (size_t i = 0; i < players.size(); ++i)
        if (heardBeside[i] && players[i]->getLinkedDeck() == nullptr)
            players[i]->mixInto (block);

    // In a host the track arrives on the inputs and must be heard. The standalone program does not
    // monitor its device inputs: a microphone there would feed back through the speakers.
    if (!VinylAdaptor::isStandaloneProgram())
        for (int c = 0; c < std::min (2, numChannels); ++c)
            block.addFrom (c, 0, liveBuffer, c, 0, numSamples);

    auto stereo = stereoView (block);
    outputStrip.meterOutput (stereo);
    softClipStereo (block);
}

void GravikProcessor::softClip (float* samples, int numSamples) noexcept { SoftClip::apply (samples, numSamples); }

void GravikProcessor::softClipStereo (juce::AudioBuffer<float>& buffer) noexcept
{
    buffer.setNotClear();
    for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
        softClip (buffer.getWritePointer (c), buffer.getNumSamples());
}

//==============================================================================
void GravikProcessor::setUseAuto (bool follow) noexcept
{
    useAuto.store (follow);
    getDeck().setUseAutomation (follow);
}

void GravikProcessor::setVinylType (int type)
{
    auto& vinyl = getDeck().getVinylAdaptor();
    if (type > 0)
    {
        vinyl.setEnabled (true);
        vinyl.setVinylType (type);
    }
    else
    {
        vinyl.setEnabled (false);
        vinyl.setVinylType (0);
    }
}

int GravikProcessor::getVinylType() const { return deckManager->getDeck (0)->getVinylAdaptor().getVinylType(); }

int GravikProcessor::getVinylInputPair() const { return deckManager->getDeck (0)->getVinylAdaptor().getChannel() / 2; }

//==============================================================================
bool GravikProcessor::loadAudioFile (const juce::String& path) { return loadAudioFileIntoPlayer (path) >= 0; }

int GravikProcessor::loadAudioFileIntoPlayer (const juce::String& path)
{
    for (size_t i = 0; i < players.size(); ++i)
    {
        // A player still loading the previous file of a drop is taken.
        if (auto& player = *players[i]; !player.isOccupied())
        {
            player.loadFile (path);
            player.focus();
            return (int) i;
        }
    }

    showDisplayMessage ("No Empty Players");
    return -1;
}

void GravikProcessor::saveInstanceSettings()
{
    if (!areInstanceSettingsLoaded())
        return;

    auto settings = getSettingsTree();
    deckManager->saveLiveState (settings);
    settings.setProperty ("liveScratch", liveScratch.load(), nullptr);
    for (auto& player : players)
        player->saveLiveState (settings);

    InternalPlugin::saveInstanceSettings();
}

void GravikProcessor::loadInstanceSettings()
{
    InternalPlugin::loadInstanceSettings();
    if (juce::Thread::currentThreadShouldExit())
        return;

    auto settings = getSettingsTree();
    withMessageThreadLocked (
        [this, settings]
        {
            deckManager->loadLiveState (settings);
            liveScratch.store ((bool) settings.getProperty ("liveScratch", false));

            for (auto& player : players)
                player->linkToFirstDeck();
            for (auto& player : players)
                player->loadLiveState (settings);
        });

    sendChangeMessage();
}

void GravikProcessor::saveExtraState (juce::ValueTree tree)
{
    auto gravik = tree.getOrCreateChildWithName ("gravik", nullptr);
    const bool staff = getProcessorServices().isStaffUser();
    const auto pack = getPackName();

    for (int i = 0; i < numPlayers; ++i)
    {
        auto& player = *players[(size_t) i];
        auto child = gravik.getOrCreateChildWithName ("Sampler" + juce::String (i), nullptr);
        child.removeAllChildren (nullptr);

        if (staff && pack != "User" && player.getPackName() == "User")
            player.setPackName (pack);

        InternalPlugin::copyStateTo (player, child);
    }

    deckManager->saveState (tree);
}

void GravikProcessor::loadExtraState (juce::ValueTree tree)
{
    // Only read: a host may be saving this tree meanwhile.
    const auto gravik = tree.getChildWithName ("gravik");

    for (int i = 0; i < numPlayers; ++i)
    {
        auto& player = *players[(size_t) i];
        const auto child = gravik.getChildWithName ("Sampler" + juce::String (i));

        // A player's restore takes its preset into the library's shared lists and the preset index,
        // which belong to the message thread: it runs under that thread's lock, as the rest of the
        // restore does. The player's own run is stopped first, so the lock is not held while it ends.
        player.getLoadSaveThread().stopRun (stopWaitMs);

        const bool restored = withMessageThreadLocked (
            [&player, &child]
            {
                player.stopAll();
                player.restoreStateFrom (child);

                // A stored state without a player tree leaves it on the first deck.
                if (!child.getChildWithName (player.getStateId()).isValid() && player.getLinkedDeck() == nullptr)
                    player.linkToFirstDeck();
            });

        if (!restored)
            return;
    }

    withMessageThreadLocked ([this, tree] { deckManager->loadState (tree); });
}

bool GravikProcessor::areInnerStatesApplied() const
{
    for (const auto& player : players)
        if (!player->isGivenStateApplied())
            return false;

    return true;
}

juce::Component* GravikProcessor::createDebugComponent() { return new TurntableDebugView (&getDeck()); }
