/*
 * Runs one turntable deck: it builds the numbered controls, prepares the audio helpers, and turns
 * control changes into commands for the sample players linked to the deck. A change is handled in
 * parameterChangedNow, which may set further controls through setNotifying; Sync alone waits for
 * parameterValueChanged. Jumps of the platter and the loop are left as requests in atomics such as
 * requestedPhase, loopLength and requestedLoopPosition. The players sit in atomic pointers filled
 * by setPlayers, and code that calls a player tests its pointer for null first. State is kept in
 * two separate branches, one for the extra state and one for the live state, each named by the
 * deck's index.
 */
#include "turntable/Turntable.h"

#include "core/DisplayMessage.h"
#include "core/StoppableMessageLock.h"
#include "effect_chain/EffectsHost.h"
#include "effect_chain/EffectsReferencer.h"
#include "look/IconPosition.h"
#include "online/ApiSettings.h"
#include "sampler/ClipMetadata.h"
#include "sampler/SamplePlayer.h"
#include "turntable/TurntableEffectsHost.h"
#include "turntable/TurntableManager.h"

#include <cmath>

namespace
{
constexpr int reservedMidiBytes = 4096;

std::unique_ptr<MidiParam> makeParam (const juce::String& name, float start = 0.0f, float end = 1.0f)
{
    return std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
}

void colour (MidiParam& parameter, juce::uint32 argb) { parameter.getValueObject()->colour = juce::Colour (argb); }

void icon (MidiParam& parameter, IconPosition position) { parameter.getValueObject()->iconIds[0] = (int) position; }

// Cues count from 1, each a twelfth of the colour circle on from pure green: cue 1 is green, cue 5
// is four twelfths further and so blue.
juce::Colour cueColour (int cue) { return juce::Colour (0xFF00FF00).withRotatedHue ((float) (cue - 1) / 12.0f); }
} // namespace

//==============================================================================
Turntable::BusesProperties Turntable::deckBuses()
{
    return BusesProperties()
        .withInput ("In", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Out", juce::AudioChannelSet::stereo(), true);
}

Turntable::Turntable (TurntableManager* owner)
    : InternalPlugin (deckBuses()), services (ProcessorServices::getShared()), manager (owner)
{
    EffectsHost::installAsProcessorChain();
    autoLoadDefaultPreset = false;

    auto& strip = getAudioNode();
    strip.getMuteParam().setMidiValueMode (2);
    // The manager reads the Volume per sample from its queue (started at the first mix).
    strip.getVolumeParam().getValueObject()->setQueueEnabled (true);

    // Kept apart from the numbered parameters: it is not added through buildParameters and has no
    // index. 1 is the motor's speed with Play Speed at 0 semitones.
    freqShift = makeParam ("FreqShift", -16.0f, 16.0f);
    freqShift->setPlainValue (1.0f);

    vinylAdaptor = std::make_unique<VinylAdaptor>();

    buildParameters();
    finishConstruction();
    midiAdaptor = std::make_unique<TurntableMidiAdaptor> (*this);

    // The deck's own kind of chain: it answers the deck's parameter numbers and names its modules.
    setEffectsHost (std::make_unique<TurntableEffectsHost> (*this));
    auto& chain = getOrCreateEffectsHost();
    // The manager's count is taken as not yet including this deck: with two decks there, this one
    // is named "Turntable 3". Without a manager it is "Turntable 1".
    const auto number = (manager != nullptr ? manager->getNumDecks() : 0) + 1;
    chain.setName ("Turntable " + juce::String (number));
    chain.setOwnerName ("Turntable " + juce::String (number));

    const StoppableMessageLock messageLock;
    // The listeners are added under the message lock only. If the wait for it is stopped, the
    // constructor ends without them.
    if (messageLock.lockWasGained())
    {
        chain.addChangeListener (this);
        vinylAdaptor->addChangeListener (this);
        finishConstruction();
    }
}

Turntable::~Turntable()
{
    stopBackgroundWork();

    // The listeners go before the members do, so that no change message reaches a deck that is
    // partly destroyed.
    if (auto* chain = getEffectsHost())
        chain->removeChangeListener (this);
    vinylAdaptor->removeChangeListener (this);

    mainPlayer.store (nullptr);
    focusedItemRef = nullptr;
}

// Adds the parameters in the order of their indices, because a parameter's number is simply its
// place in the list. A new one must be added at the point its index says, or every later number
// shifts.
void Turntable::buildParameters()
{
    auto add = [this] (int index, std::unique_ptr<MidiParam> parameter) -> MidiParam&
    {
        parameters[(size_t) index] = addParam (std::move (parameter));
        // Checks in debug builds that the parameter just added landed at its index.
        jassert (getNumParams() == index + 1);
        return *parameters[(size_t) index];
    };

    auto& play = add (playIndex, makeParam ("Play"));
    play.setPlainValue (1.0f);
    play.setDefaultValue (1.0f, true);
    play.setMidiValueMode (1);
    play.setSaveClass (1);

    add (stopIndex, makeParam ("Stop"));

    auto& sync = add (syncTriggerIndex, makeParam ("syncTrigger"));
    sync.setName ("Sync");
    sync.setMidiValueMode (1);
    sync.setSaveClass (1);
    colour (sync, 0xFFDAA520);

    auto& slip = add (slipModeIndex, makeParam ("slipMode"));
    slip.setName ("Sync Lock");
    slip.setPlainValue (1.0f);
    slip.setDefaultValue (0.0f, true);
    slip.setMidiValueMode (1);
    slip.setSaveClass (1);
    colour (slip, 0xFFB8860B);

    add (ffIndex, makeParam ("FF"));
    add (rewIndex, makeParam ("Rew"));

    const juce::NormalisableRange<float> semitones (-12.0f, 12.0f);
    auto& playSpeed = add (playSpeedIndex, makeParam ("Play Speed", -12.0f, 12.0f));
    playSpeed.setQuantisation (ParameterValueObject::pitchMode, semitones, false);
    playSpeed.setPitchMode (4095);
    playSpeed.setUnits ("semis");
    // The default is given as a normalised value: 0.5 of the range from −12 to 12 is 0 semitones,
    // the same as the plain value set next.
    playSpeed.setDefaultValue (0.5f, true);
    playSpeed.setPlainValue (0.0f);
    playSpeed.setSaveClass (1);

    auto& touch = add (touchIndex, makeParam ("Touch"));
    touch.setMidiValueMode (2);
    colour (touch, 0xFF008080);

    auto& scratch = add (scratchIndex, makeParam ("freqTarget", -16.0f, 16.0f));
    scratch.setName ("Scratch");
    scratch.setPlainValue (1.0f);
    scratch.setMeta (false);

    auto& useTicks = add (useTicksIndex, makeParam ("Use Ticks"));
    useTicks.setPlainValue (1.0f);
    useTicks.setDefaultValue (1.0f, true);
    colour (useTicks, 0xFF87CEEB);

    for (auto index : {tickForwardIndex, tickBackIndex})
    {
        auto& tick = add (index, makeParam (index == tickForwardIndex ? "Tick Forward" : "Tick Back"));
        tick.setMidiValueMode (2);
        tick.setMidiIgnored (true); // the MIDI platter input reads their mappings itself
        colour (tick, 0xFFFFA500);
    }

    auto& tempoShift = add (tempoShiftIndex, makeParam ("Tempo Shift", 0.5f, 2.0f));
    tempoShift.setSkew (0.5f);
    tempoShift.setPlainValue (1.0f);

    auto& pitchShift = add (pitchShiftIndex, makeParam ("Pitch Shift", 0.5f, 2.0f));
    pitchShift.setSkew (0.5f);
    pitchShift.setQuantisation (ParameterValueObject::pitchMode, juce::NormalisableRange<float> (-24.0f, 24.0f), false);
    pitchShift.setPlainValue (1.0f);

    for (int k = 1; k <= numCues; ++k)
    {
        auto& cue = add (firstCueIndex + k - 1, makeParam ("Cue" + juce::String (k)));
        cue.setName (juce::String (k));
        cue.setMidiValueMode (2);
        cue.getValueObject()->colour = cueColour (k);
    }

    for (int k = 1; k <= numCues; ++k)
    {
        auto& clear = add (firstClearCueIndex + k - 1, makeParam ("Clear Cue" + juce::String (k)));
        clear.setName ("X");
        clear.setMidiValueMode (2);
        // The clear button has the hue of its cue, dulled and darkened, so that the two read as a
        // pair.
        clear.getValueObject()->colour = cueColour (k).withSaturation (0.2f).withBrightness (0.2f);
    }

    colour (add (sliceTriggerIndex, makeParam ("Slice Trigger")), 0xFFFFD700);

    // In bars: parameterChangedNow multiplies the value by the samples in a bar to get the loop's
    // length.
    const juce::NormalisableRange<float> sliceRange (1.0f / 64.0f, 16.0f);
    auto& sliceLength = add (sliceLengthIndex, std::make_unique<MidiParam> ("Slice Length", sliceRange));
    sliceLength.setQuantisation (ParameterValueObject::beatMode, sliceRange, false);
    sliceLength.getValueObject()->setBeatType (3);
    sliceLength.setUnits ("meas");
    sliceLength.setSkew (0.2f);
    sliceLength.setValueFormat ("1/");
    sliceLength.setPlainValue (1.0f / 64.0f);

    add (sliceOffsetIndex, makeParam ("Slice Offset"));

    for (int k = 1; k <= numSlices; ++k)
    {
        auto& slice = add (firstSliceIndex + k - 1, makeParam ("Slice " + juce::String (k)));
        slice.setName (juce::String (k));
        slice.setMidiValueMode (2);
    }

    auto& sensitivity = add (sensitivityIndex, makeParam ("Sensitivity", 1.0f, 200.0f));
    sensitivity.setUnits ("%");
    sensitivity.setSkewFromCentre (25.0f);
    sensitivity.setPlainValue (100.0f);
    sensitivity.setDefaultValue ((100.0f - 1.0f) / (200.0f - 1.0f), true);
    sensitivity.setSaveClass (2);

    auto& friction = add (frictionIndex, makeParam ("Friction", 0.01f, 1.0f));
    friction.setSkewFromCentre (0.2f);
    friction.setPlainValue (0.5f);
    friction.setDefaultValue (0.5f, true);
    friction.setSaveClass (2);

    applyTransportLook();
}

// Sets the icons and colours of the transport controls. It runs at the end of buildParameters and
// again after loadLiveState, so that these controls keep their look whatever the state that was
// read.
void Turntable::applyTransportLook()
{
    icon (getParameter (playIndex), IconPosition::play);
    colour (getParameter (playIndex), 0xFF008000);
    icon (getParameter (stopIndex), IconPosition::stop);
    colour (getParameter (stopIndex), 0xFF0000FF);
    icon (getParameter (ffIndex), IconPosition::forward);
    icon (getParameter (rewIndex), IconPosition::back);
    colour (getParameter (ffIndex), 0xFF9ACD32);
    colour (getParameter (rewIndex), 0xFF9ACD32);
    colour (getParameter (syncTriggerIndex), 0xFFDAA520);
}

//==============================================================================
void Turntable::prepare (double sampleRate, int maximumBlockSize)
{
    // A block size of zero or less is taken as 1, so that the buffers below are never empty.
    maximumBlockSize = juce::jmax (1, maximumBlockSize);
    preparedBlockSize = maximumBlockSize;

    vinylAdaptor->prepare (sampleRate, maximumBlockSize);
    midiAdaptor->prepare ((int) sampleRate, maximumBlockSize);
    if (auto* chain = getEffectsHost())
        chain->prepare (sampleRate, maximumBlockSize, 2);

    // Five milliseconds, rounded down to whole samples: 240 at 48 kHz.
    const auto rampLength = (int) std::floor (sampleRate * 0.005);
    crossfadeGain.setRampLength (rampLength);
    // Ends a ramp left from before at its target, as its remaining steps were counted for the old
    // ramp length.
    crossfadeGain.setCurrentAndTarget (crossfadeGain.getTarget());
    for (auto* gain : {&leftGain, &rightGain})
    {
        gain->setRampLength ((int) std::floor (sampleRate * AudioNode::rampSeconds));
        // A gain resting with its target at 0 starts at unity, so that the deck can be heard; in
        // other cases the gain jumps to the target it had, which may be 0 if it was still ramping
        // there.
        gain->setCurrentAndTarget (gain->getTarget() == 0.0f && !gain->isRamping() ? 1.0f : gain->getTarget());
    }

    // Without a valid rate the filter keeps its old coefficients, since the tangent below would be
    // taken of a meaningless value.
    if (sampleRate > 0.0)
    {
        // The 25 Hz low-pass that turns the block's speed ramps into a platter's inertia (Q = 1/sqrt 8).
        const auto k = 1.0 / std::tan (25.0 * juce::MathConstants<double>::pi / sampleRate);
        // This is k / Q, as 1/Q is the square root of 8.
        const auto c = k * std::sqrt (8.0);
        const auto a = 1.0 / (1.0 + c + k * k);
        TimecodeBiquad::Coefficients coefficients;
        // The three b terms sum to 4a, and so does 1 + a1 + a2 with the values below. The gain at
        // DC is therefore 1, and a constant speed comes out of the filter unchanged.
        coefficients.b0 = a;
        coefficients.b1 = 2.0 * a;
        coefficients.b2 = a;
        coefficients.a1 = 2.0 * a * (1.0 - k * k);
        coefficients.a2 = a * (1.0 - c + k * k);
        speedFilter.setCoefficients (coefficients);
        speedFilter.reset();
        speedFilterActive = true;
    }

    // The buffer is sized again only when its shape differs, but cleared every time so that no old
    // audio is left in it.
    if (deckBuffer.getNumChannels() != 2 || deckBuffer.getNumSamples() != maximumBlockSize)
        deckBuffer.setSize (2, maximumBlockSize);
    deckBuffer.clear();

    speeds.assign ((size_t) maximumBlockSize, 0.0f);
    loopSpeeds.assign ((size_t) maximumBlockSize, 0.0f);
    mixGains.assign ((size_t) maximumBlockSize, 0.0f);
    speedsLength = -1;
    // The room is taken here, so that messages up to this size need no allocation later.
    chainMidi.ensureSize (reservedMidiBytes);
    learnOutput.ensureSize (reservedMidiBytes);
    waveformStrip.reserve (512);
}

void Turntable::setPlayHead (juce::AudioPlayHead* playHead)
{
    deckPlayHead.store (playHead);
    InternalPlugin::setPlayHead (playHead);
}

void Turntable::setPlayers (const juce::Array<SamplePlayer*>& newPlayers)
{
    // Players beyond maxPlayers are left out. The deck keeps plain pointers and does not own them.
    const auto count = juce::jmin (maxPlayers, newPlayers.size());
    // The count is 0 while the slots are rewritten and is stored again after them, so that a loop
    // starting in between finds no players rather than a half-changed list.
    numPlayers.store (0);
    for (int i = 0; i < count; ++i)
        players[(size_t) i].store (newPlayers[i]);
    numPlayers.store (count);
    // The first player takes the focus, or none does if the list is empty. No change message is
    // sent here, unlike in setFocusedPlayer.
    mainPlayer.store (count > 0 ? newPlayers[0] : nullptr);
}

juce::Array<SamplePlayer*> Turntable::getPlayers() const
{
    // The manager's list goes before the deck's own, which answers only when there is no manager.
    if (manager != nullptr)
        return manager->getPlayers();

    juce::Array<SamplePlayer*> result;
    for (int i = 0; i < numPlayers.load(); ++i)
        result.add (players[(size_t) i].load());
    return result;
}

int Turntable::getIndex() const { return manager != nullptr ? manager->indexOf (this) : -1; }

void Turntable::setFocusedItemReference (EffectsReferencer* reference) { focusedItemRef = reference; }

bool Turntable::isLinked (const SamplePlayer& player) const noexcept
{
    // The link is held by the player, not by the deck: a player in this deck's list counts as the
    // deck's only while it points back here.
    return player.getLinkedDeck() == static_cast<const LinkedDeck*> (this);
}

//==============================================================================
bool Turntable::loadTrack (const juce::String& path)
{
    // juce::File expects an absolute path, so relative ones are turned away before one is built.
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    if (!file.existsAsFile())
        return false;

    // The file's information must be readable before a player is given the file, so that a file of
    // no known kind does not take up a free player.
    if (ClipMetadata::FileInfo info; !ClipMetadata::readFileInfo (file, info))
        return false;

    // The first player that is linked to this deck and not occupied gets the track. Only the lack
    // of such a player is shown to the user; a bad path or file just returns false.
    for (int i = 0; i < numPlayers.load(); ++i)
    {
        auto* player = players[(size_t) i].load();
        if (player == nullptr || !isLinked (*player) || player->isOccupied())
            continue;

        player->setLinkedDeck (this);
        // Set before the load is asked for, so that the wish to play already stands when the load
        // ends.
        player->setPlayAfterLoad (true);
        player->loadFile (file);
        return true;
    }

    showDisplayMessage ("No Empty Players");
    return false;
}

bool Turntable::downloadTrack (const juce::URL& address)
{
    // Downloads come from the program's own web service only, over https.
    if (!address.getScheme().equalsIgnoreCase ("https") || !ApiSettings::isServiceAddress (address))
    {
        showDisplayMessage ("Not downloaded: only tracks from the web service can be fetched");
        return false;
    }

    if (!library.downloadFile)
        return false;

    library.downloadFile (address);
    // True means that the library was asked, not that the track has arrived.
    return true;
}

bool Turntable::addLibraryFolder (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path) || !juce::File (path).isDirectory())
    {
        showDisplayMessage ("Not added to the library: \"" + path + "\" is not a folder");
        return false;
    }

    if (!library.addDirectory)
    {
        showDisplayMessage ("Not added to the library: there is no library here");
        return false;
    }

    library.addDirectory (juce::File (path).getFullPathName());
    return true;
}

void Turntable::focusEffects()
{
    if (manager != nullptr)
        manager->focusChain (getEffectsHost());
}

void Turntable::setMouseTouch (bool touched)
{
    mouseTouch.store (touched);
    setNotifying (touchIndex, touched ? 1.0f : 0.0f);
    if (touched)
        getParameter (scratchIndex).beginGesture();
}

void Turntable::setMidiTouch (bool touched)
{
    // The exchange drops repeated reports of the same state, so that each beginGesture below is
    // matched by one endGesture.
    if (midiTouch.exchange (touched) == touched)
        return;

    setNotifying (touchIndex, touched ? 1.0f : 0.0f);
    if (touched)
        getParameter (scratchIndex).beginGesture();
    else
        getParameter (scratchIndex).endGesture();
}

//==============================================================================
float Turntable::plain (int index) const noexcept { return getParameter (index).getPlainValue(); }

// Takes a plain value and passes it on normalised: 0 semitones in the range from −12 to 12 goes
// out as 0.5. A value the parameter already has is not sent, which ends the rounds that start when
// parameterChangedNow sets parameters itself.
void Turntable::setNotifying (int index, float plainValue)
{
    auto& parameter = getParameter (index);
    if (parameter.getPlainValue() != plainValue)
        parameter.setValueNotifying (parameter.getNormalisableRange().convertTo0to1 (plainValue), true, 0.0);
}

void Turntable::setQuietly (int index, float plainValue)
{
    auto& parameter = getParameter (index);
    if (parameter.getPlainValue() != plainValue)
        parameter.setValueNotifying (parameter.getNormalisableRange().convertTo0to1 (plainValue), false, 0.0);
}

// The speed as a ratio, 0 while Play is off. Twelve semitones double it: +12 gives 2, 0 gives 1
// and −12 gives 0.5.
float Turntable::getMotorSpeed() const noexcept
{
    if (plain (playIndex) == 0.0f)
        return 0.0f;
    return std::pow (2.0f, plain (playSpeedIndex) / 12.0f);
}

bool Turntable::isAtMotorSpeed() const noexcept
{
    // The margin is absolute, not a share of the speed: at a motor speed of 1, anything between
    // 0.95 and 1.05 counts.
    return std::abs (freqShift->getPlainValue() - getMotorSpeed()) < 0.05f;
}

bool Turntable::isTouched() const noexcept { return plain (touchIndex) != 0.0f; }

float Turntable::getPlaySpeedSemitones() const noexcept { return plain (playSpeedIndex); }

// Gives the control's normalised position, from 0 to 1, not its plain value.
float Turntable::getFriction() const noexcept { return getParameter (frictionIndex).getNormalisedValue(); }

void Turntable::setFocusedPlayer (SamplePlayer* player)
{
    // Swaps the pointer in one step and tells the listeners only if the focus really moved.
    if (mainPlayer.exchange (player) != player)
        sendChangeMessage();
}

juce::AudioPlayHead::PositionInfo Turntable::sharedPosition() const noexcept
{
    return services->getPlayHead().getPositionInfo();
}

double Turntable::getSamplesPerBar() const noexcept
{
    return (double) services->getPlayHead().getSamplesPerMeasure (services->getSampleRate());
}

float Turntable::getMasterBarPhase() const noexcept
{
    const auto position = sharedPosition();
    const auto ppq = position.getPpqPosition();
    if (!ppq.hasValue())
        return 0.0f;

    // The limits keep the divisor at 2 or more whatever the host reports. At a position of 5 with
    // a numerator of 4, the remainder is 1 and the phase 0.25.
    const auto numerator = (double) juce::jlimit (2, 20, services->getPlayHead().getTimeSigNumerator());
    const auto phase = std::fmod (*ppq, numerator) / numerator;
    // fmod keeps the sign of its first argument, so a position before the start gives a negative
    // phase, which is reported as 0.
    return phase >= 0.0 && phase < 1.0 ? (float) phase : 0.0f;
}

// More than a test: when each speed and pitch control is neutral, slicing is off and the platter
// is in phase with the master, it also switches Sync on. It returns whether that was so.
bool Turntable::canResync()
{
    // Stored plain values pass through the parameters' normalised ranges, so "exactly 1" is taken
    // within float rounding, and the phase within about ten samples of a bar.
    auto isOne = [] (float v) { return std::abs (v - 1.0f) < 1.0e-5f; };
    const bool neutral = isOne (freqShift->getPlainValue()) && plain (playSpeedIndex) == 0.0f
                         && isOne (plain (tempoShiftIndex)) && isOne (plain (pitchShiftIndex))
                         && plain (sliceTriggerIndex) == 0.0f
                         && std::abs (getPlatterPhase() - getMasterBarPhase()) < 1.0e-4f;
    if (!neutral)
        return false;

    if (plain (syncTriggerIndex) == 0.0f)
        setNotifying (syncTriggerIndex, 1.0f);
    return true;
}

//==============================================================================
void Turntable::releaseLinkedPlayers()
{
    // Playing players are let go through their envelopes rather than cut off.
    for (int i = numPlayers.load(); --i >= 0;)
        if (auto* player = players[(size_t) i].load(); player != nullptr && isLinked (*player) && player->isPlaying())
            player->releaseEnvelope();
}

void Turntable::jumpToSlice (float fraction)
{
    const auto bar = (juce::int64) getSamplesPerBar();

    for (int i = 0; i < numPlayers.load(); ++i)
    {
        auto* player = players[(size_t) i].load();
        // A bar of no length is passed over, as the remainder below would divide by zero.
        if (player == nullptr || !isLinked (*player) || !player->isPlaying() || bar <= 0)
            continue;

        const auto p = (juce::int64) player->getRenderPosition();
        // Keeps the player in the bar it is in and moves it to the given part of that bar. With
        // bars of 96000 samples, position 250000 lies in the bar starting at 192000, and a
        // fraction of 0.25 seeks to 216000.
        const auto target = (juce::int64) ((double) (p - p % bar) + (double) bar * fraction);
        player->getShifter().requestSeek ((double) target);
    }

    // The platter is asked to move to the same part of the bar, even when no player was playing.
    requestedPhase.store (fraction);
}

void Turntable::resync()
{
    if (plain (syncTriggerIndex) != 0.0f)
        setNotifying (syncTriggerIndex, 1.0f);

    // Looping players are launched again first, even if the deck then proves to be in sync
    // already.
    for (int i = 0; i < numPlayers.load(); ++i)
        if (auto* player = players[(size_t) i].load(); player != nullptr && isLinked (*player) && player->isLooping())
            player->launch();

    // A deck that is already neutral and in phase needs no reset; canResync has switched Sync on
    // by then.
    if (canResync())
        return;

    speedValue.store (1.0f);
    getAudioNode().getMuteParam().setPlainValue (0.0f);
    setNotifying (pitchShiftIndex, 1.0f);
    setNotifying (tempoShiftIndex, 1.0f);
    // A speed of 0 leaves Sync alone; parameterChangedNow switches it off only for other speeds.
    setNotifying (playSpeedIndex, 0.0f);
    requestedPhase.store (getMasterBarPhase());
    // With Sync Lock on, this change leads back here through parameterChangedNow. The trigger is 0
    // by then, so the second pass does not send it again and the rounds end.
    setNotifying (sliceTriggerIndex, 0.0f);
}

//==============================================================================
void Turntable::parameterChangedNow (int i, float x, double time)
{
    // Every reaction here is safe on the audio thread: players are asked through their any-thread
    // commands, the slicer's fields are atomics and change messages are sent from the message thread.
    if (!juce::isPositiveAndBelow (i, (int) numParameters))
        return;

    // These four controls are dealt with in the switch and return without the change message at
    // the end. The others go on to the range tests below.
    switch (i)
    {
        case syncTriggerIndex:
            return; // on the message thread (parameterValueChanged)

        case playIndex:
            // Nothing needs to be passed on, as getMotorSpeed reads Play whenever it is asked.
            return;

        case stopIndex:
            if (plain (stopIndex) != 0.0f)
            {
                releaseLinkedPlayers();
                // Stop springs back by itself. The change this sends finds the value at 0 and does
                // nothing more.
                setNotifying (stopIndex, 0.0f);
            }
            return;

        case playSpeedIndex:
            // A speed chosen by hand leaves the master's tempo, so Sync goes off.
            if (plain (playSpeedIndex) != 0.0f)
                setNotifying (syncTriggerIndex, 0.0f);
            return;

        default:
            break;
    }

    if (i == sliceTriggerIndex || i == sliceLengthIndex)
    {
        // Also reached when the length is changed while slicing is off. The loop length goes to 0,
        // and with Sync Lock on the deck falls back in with the master at once.
        if (plain (sliceTriggerIndex) == 0.0f)
        {
            loopLength.store (0.0);
            if (plain (slipModeIndex) != 0.0f)
                resync();
            return;
        }

        const auto bar = getSamplesPerBar();
        // In samples: a bar of 96000 at a length of 1/64 makes a loop of 1500.
        const auto length = bar * plain (sliceLengthIndex);
        loopLength.store (length);

        // Only the trigger places the loop; a change of length leaves the position alone. With a
        // bar of 96000, an offset of 0.25, a platter phase of 0.5 and a loop of 48000, the sum is
        // 72000 and the position 24000. A length below one sample is left out, as the remainder
        // would divide by zero.
        if (const auto whole = (juce::int64) length; i == sliceTriggerIndex && whole > 0)
            requestedLoopPosition.store (
                (double) ((juce::int64) (plain (sliceOffsetIndex) * bar + getPlatterPhase() * bar) % whole));

        setNotifying (syncTriggerIndex, 0.0f);
    }

    // The pointer is loaded once, so that the null test and the calls below see the same player
    // even if the focus moves meanwhile. Cues go to the focused player alone.
    if (auto* player = mainPlayer.load())
    {
        if (i >= firstCueIndex && i < firstCueIndex + numCues)
        {
            // At the press's own sample: the player reads its cues as timed triggers.
            auto& cue = player->getParameter (SamplePlayer::firstCueIndex + i - firstCueIndex);
            cue.setValueNotifying (x, true, time);
        }
        else if (i >= firstClearCueIndex && i < firstClearCueIndex + numCues)
        {
            player->setCuePosition (i - firstClearCueIndex, -1.0f);
            player->sendChangeMessageFromAnyThread();
        }
    }

    if (i >= firstSliceIndex && i < firstSliceIndex + numSlices)
    {
        // Slices lie an eighth of a bar apart: the third one starts at 0.25.
        const auto fraction = (float) (i - firstSliceIndex) * 0.125f;
        jumpToSlice (fraction);
        // The offset must be set before the trigger, because the reaction to the trigger reads it
        // to place the loop.
        setNotifying (sliceOffsetIndex, fraction);
        setNotifying (sliceTriggerIndex, x != 0.0f ? 1.0f : 0.0f);
    }

    sendChangeMessageFromAnyThread();
}

void Turntable::parameterValueChanged (int i, float x)
{
    InternalPlugin::parameterValueChanged (i, x);

    // The speed pass itself switches "syncTrigger" off when the platter is touched; taken up at once,
    // the resync test would still find the deck in sync and switch it straight back on. On the
    // message thread the platter has moved by then, as the speed pass expects.
    if (i == syncTriggerIndex)
    {
        if (x != 0.0f)
            resync();
        // This also runs after Sync went off: if the deck is still neutral and in phase with the
        // master, Sync is switched on again.
        canResync();
    }
}

void Turntable::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Changes of the vinyl input are passed on as changes of the deck, so that its listeners need
    // not know the adaptor.
    if (source == vinylAdaptor.get())
        sendChangeMessage();
    InternalPlugin::changeListenerCallback (source);
}

//==============================================================================
void Turntable::saveExtraState (juce::ValueTree parent)
{
    // The name carries the deck's index, so the state returns to whichever deck has that place
    // when it is loaded.
    auto child = parent.getOrCreateChildWithName ("Turntable" + juce::String (getIndex()), nullptr);
    getAudioNode().writeState (child);
    if (auto* chain = getEffectsHost())
        chain->saveChain (child);
    getParameter (slipModeIndex).writeState (child);
    getEnabledParam().writeState (child);
}

void Turntable::loadExtraState (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName ("Turntable" + juce::String (getIndex()), nullptr);
    getAudioNode().readState (child);
    if (auto* chain = getEffectsHost())
        chain->loadChain (child);
    getParameter (slipModeIndex).readState (child);

    // A restored deck starts at its motor speed, in sync and untouched, whatever was saved.
    getEnabledParam().setPlainValue (1.0f);
    // The changes that follow do not undo this: the slice trigger and the speed switch Sync off
    // only when they leave 0, not when they return to it.
    setNotifying (syncTriggerIndex, 1.0f);
    setNotifying (sliceTriggerIndex, 0.0f);
    setNotifying (playSpeedIndex, 0.0f);
    setNotifying (touchIndex, 0.0f);
}

void Turntable::saveLiveState (juce::ValueTree parent)
{
    // The lower-case name makes this a different child from the one in saveExtraState, as tree
    // names are case-sensitive, so the two can share a parent.
    auto child = parent.getOrCreateChildWithName ("turntable" + juce::String (getIndex()), nullptr);
    midiAdaptor->writeState (child);
    vinylAdaptor->writeState (child);
    if (auto* chain = getEffectsHost())
        chain->saveSlotsState (child);
}

void Turntable::loadLiveState (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName ("turntable" + juce::String (getIndex()), nullptr);
    vinylAdaptor->readState (child);
    midiAdaptor->readState (child);
    if (auto* chain = getEffectsHost())
        chain->loadSlotsState (child);
    getAudioNode().readMidiMaps (child);
    applyTransportLook();
}

//==============================================================================
const std::vector<float>& Turntable::getWaveformStrip (int count, float bars)
{
    // The strip is a member filled anew on each call, so the reference returned shows the latest
    // call's result only.
    stripBars = bars;
    waveformStrip.assign ((size_t) juce::jmax (0, count), 0.0f);

    const auto rate = services->getSampleRate();
    if (deckPlayHead.load() == nullptr || rate <= 0.0 || count <= 0)
        return waveformStrip;

    auto span = getSamplesPerBar() * bars;
    // With no bar length or zero bars asked for, the strip spans 16 seconds.
    if (span == 0.0)
        span = rate * 16.0;
    const auto whole = (juce::int64) span;
    if (whole <= 0)
        return waveformStrip;

    const auto cell = whole / count;

    for (int i = 0; i < numPlayers.load(); ++i)
    {
        auto* player = players[(size_t) i].load();
        if (player == nullptr || !isLinked (*player) || !player->isPlaying() || player->isRecording())
            continue;

        const auto length = (juce::int64) player->getClipLengthInSamples();
        if (length <= 0)
            continue;

        // In spite of its name this is the strip's left edge, which puts the play position in the
        // middle: at position 100000 with a span of 96000, the strip starts at 52000.
        const auto centre = (juce::int64) player->getRenderPosition() - whole / 2;
        for (int j = 0; j < count; ++j)
        {
            const auto x = j * cell + centre;
            // A player that does not loop has nothing before its start or after its end, so those
            // cells get no level from it. A looping one is wrapped round instead.
            if (!player->isLooping() && (x < 0 || x > length))
                continue;

            // C++ remainders keep the sign, so lengths are added to bring positions before the
            // start into the clip: with a length of 1000, −300 becomes 700. The second round
            // covers positions more than ten lengths before the start.
            const auto t = (int) (((x + 10 * length) % length + length) % length);
            // The levels of all the deck's playing players add up in one strip.
            waveformStrip[(size_t) j] += player->getAveragedLevel (t, (int) cell, -1);
        }
    }

    for (auto& v : waveformStrip)
    {
        const auto db = v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f;
        // Maps −48 dB to 0 and +3 dB to 1, so 0 dB stands at about 0.94. Silence was set to −100
        // dB above, to avoid the logarithm of 0, and ends at 0.
        v = juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 51.0f);
    }

    return waveformStrip;
}
