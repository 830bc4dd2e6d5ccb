// The deck's audio-thread half: the input stage, the speed pass, the slicer loop and platter phase,
// and the deck's own audio path with its mix gains. Nothing here allocates once the deck is prepared.

#include "core/AudioThreadMark.h"
#include "effect_chain/EffectsHost.h"
#include "sampler/SamplePlayer.h"
#include "turntable/CrossfaderLaw.h"
#include "turntable/Turntable.h"

#include <cmath>
#include <limits>
#include <tuple>

//==============================================================================
void Turntable::processInputs (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const AudioThreadMark audioThread;
    const auto numSamples = block.getNumSamples();

    // The deck's own MIDI learn and automation come first, so their presses act in this block.
    processMidiAndAutomation (numSamples, midi);

    // Decoded timecode drives the deck only for the block it was decoded for.
    if (vinylAdaptor->processInput (block, midi))
        setDecodedSpeeds (vinylAdaptor->getSpeeds(), numSamples);

    midiAdaptor->processBlock (midi, numSamples);
    setPlatterSpeeds (midiAdaptor->getOutput(), midiAdaptor->getOutputLength());

    if (deckBuffer.getNumSamples() != numSamples)
        deckBuffer.setSize (2, numSamples, false, false, true);
    deckBuffer.clear();
}

void Turntable::setDecodedSpeeds (const float* values, int numSamples) noexcept
{
    decodedSpeeds = values;
    decodedLength = values != nullptr ? numSamples : 0;
}

void Turntable::setPlatterSpeeds (const float* values, int numSamples) noexcept
{
    platterSpeeds = values;
    platterLength = values != nullptr ? numSamples : 0;
}

const float* Turntable::getBlockSpeeds (int numSamples) const noexcept
{
    return numSamples > 0 && numSamples == speedsLength ? speeds.data() : nullptr;
}

//==============================================================================
void Turntable::advance (int numSamples)
{
    // Hosts send empty blocks to flush parameters; they must not bring the platter to a stand.
    if (numSamples <= 0)
    {
        setDecodedSpeeds (nullptr, 0);
        setPlatterSpeeds (nullptr, 0);
        return;
    }

    startSpeed = speedValue.load();
    const auto m = (double) getMotorSpeed();
    const bool touched = isTouched();
    const auto friction = (double) getFriction();
    auto& scratch = getParameter (scratchIndex);

    double t;
    if (mouseTouch.load())
    {
        t = touched ? plain (sensitivityIndex) / 200.0 * scratch.getPlainValue() * m : 0.0;
    }
    else if (getEnabledParam().getPlainValue() != 0.0f)
    {
        t = lastRawSpeed + friction * (m - lastRawSpeed);
        if (std::abs (t - lastRawSpeed) < 0.001)
            t = lastRawSpeed;

        if (!touched && scratch.getValueObject()->isGestureActive() && isAtMotorSpeed())
            scratch.endGesture();
    }
    else
    {
        t = startSpeed - (double) 0.1f * friction * startSpeed;
        setNotifying (syncTriggerIndex, 0.0f);
    }

    if (plain (rewIndex) != 0.0f)
        t = -4.0;
    if (plain (ffIndex) != 0.0f)
        t = 4.0;

    if (touched && plain (syncTriggerIndex) != 0.0f)
        setNotifying (syncTriggerIndex, 0.0f);

    if (std::abs (m - t) < 0.001)
        t = m;
    targetSpeed = t;

    computeSpeeds (numSamples);

    // The inputs' arrays belong to the block they were handed over for.
    setDecodedSpeeds (nullptr, 0);
    setPlatterSpeeds (nullptr, 0);
}

void Turntable::computeSpeeds (int n)
{
    // A host block beyond the prepared size: one allocation rather than a broken platter.
    if ((int) speeds.size() < n)
    {
        speeds.resize ((size_t) n);
        loopSpeeds.resize ((size_t) n);
    }

    const bool automated = useAuto.load();
    if (automated)
        targetSpeed = getParameter (scratchIndex).getPlainValue();

    const auto m = getMotorSpeed();
    if (std::abs ((double) m - targetSpeed) < 0.025)
        targetSpeed = m;

    const auto from = (float) startSpeed;
    const auto to = (float) targetSpeed;
    for (int i = 0; i < n; ++i)
    {
        const auto fraction = (float) i / (float) n;
        auto v = from * (1.0f - fraction) + to * fraction;
        if (std::abs (m - v) < 0.025f)
            v = m;
        speeds[(size_t) i] = v;
    }

    lastRawSpeed = speeds[(size_t) n - 1];

    if (speedFilterActive)
        for (int i = 0; i < n; ++i)
            speeds[(size_t) i] = (float) speedFilter.processSample (speeds[(size_t) i]);

    speedValue.store (speeds[(size_t) n - 1]);

    if (!automated)
    {
        // Decoded timecode speeds count only for the block they were decoded for.
        if (decodedSpeeds != nullptr && decodedLength == n)
            juce::FloatVectorOperations::multiply (speeds.data(), decodedSpeeds, n);

        if (midiTouch.load() && platterSpeeds != nullptr && platterLength == n)
            juce::FloatVectorOperations::add (speeds.data(), platterSpeeds, n);
    }

    for (int k = 0; k < n / DeckSpeedHistory::samplesPerValue; ++k)
        speedHistory.push (speeds[(size_t) (k * DeckSpeedHistory::samplesPerValue)]);

    const auto first = speeds[0];
    if (first > 1.05f || first < 0.95f)
    {
        if (plain (syncTriggerIndex) == 1.0f)
            setNotifying (syncTriggerIndex, 0.0f);
        stillSamples = 0.0;
    }
    else
    {
        stillSamples += n;
    }

    const auto last = speeds[(size_t) n - 1];
    freqShift->getValueObject()->setValue (juce::jlimit (-16.0f, 16.0f, last));

    // Slip mode: a deck left alone for an eighth of a bar finds the master again on its next
    // even beat.
    if (plain (slipModeIndex) != 0.0f && plain (syncTriggerIndex) == 0.0f && plain (sliceTriggerIndex) == 0.0f)
    {
        const auto ppq = sharedPosition().getPpqPosition();
        const auto beat = ppq.hasValue() ? *ppq : 0.0;

        if ((juce::int64) beat / 2 != (juce::int64) lastBeat / 2 && stillSamples > 0.125 * getSamplesPerBar())
            setNotifying (syncTriggerIndex, 1.0f);

        lastBeat = beat;
    }

    std::copy (speeds.begin(), speeds.begin() + n, loopSpeeds.begin());
    advanceLoopAndPhase (loopSpeeds.data(), n);
    speedsLength = n;

    // While the user still holds the "Scratch" control after letting go of the record, it shows the
    // speed on its way back to the motor.
    auto& scratch = getParameter (scratchIndex);
    if (!mouseTouch.load() && !automated && (double) last != targetSpeed && scratch.getValueObject()->isGestureActive()
        && scratch.getPlainValue() != last)
        setNotifying (scratchIndex, last);
}

void Turntable::advanceLoopAndPhase (const float* s, int n)
{
    const auto length = loopLength.load();
    auto position = loopPosition.load();
    double sum = 0.0;
    double travelled = 0.0; // deck samples before sample k, without the wraps

    for (int k = 0; k < n; ++k)
    {
        const auto before = travelled;
        travelled += s[k];
        sum += s[k];
        position += s[k];

        if (length == 0.0)
            continue;

        if (position >= length)
        {
            for (int i = 0; i < numPlayers.load(); ++i)
                if (auto* player = players[(size_t) i].load())
                    queueLoopJump (*player, before, length, k);
            position -= length;
            sum -= length;
        }
        else if (position < 0.0)
        {
            // Backwards as forwards: only the players that follow this deck move.
            for (int i = 0; i < numPlayers.load(); ++i)
                if (auto* player = players[(size_t) i].load())
                    queueLoopJump (*player, before, -length, k);
            position += length;
            sum += length;
        }
    }

    loopPosition.store (position);

    // Backwards play and long blocks must still leave the phase in [0, 1).
    auto phase = (double) platterPhase.load() + sum / getSamplesPerBar();
    phase -= std::floor (phase);
    if (phase >= 1.0)
        phase = 0.0;
    platterPhase.store ((float) phase);
}

void Turntable::queueLoopJump (SamplePlayer& player, double travelled, double loopSamples, int blockOffset) noexcept
{
    if (!isLinked (player) || !player.isPlaying())
        return;

    const auto length = (double) player.getClipLengthInSamples();
    if (length <= 0.0)
        return;

    const auto tempo = (double) player.getParameter (SamplePlayer::tempoIndex).getPlainValue();
    // The jump lands one loop back from where the player is at that sample, so the loop keeps its
    // length whatever sample of the block the wrap falls on.
    auto p = std::trunc (player.getRenderPosition() + tempo * travelled) - tempo * loopSamples;
    if (p < 0.0)
        p += length;
    if (p >= length)
        p -= length;

    player.getShifter().addMarker (p, (double) blockOffset);
}

//==============================================================================
std::pair<float, float> Turntable::panGains (float p) noexcept
{
    auto cut = [] (float amount) { return std::pow (10.0f, -12.0f * amount * amount * amount / 20.0f); };
    const auto left = p > 0.5f ? cut ((p - 0.5f) * 2.0f) : 1.0f;
    const auto right = p < 0.5f ? cut ((0.5f - p) * 2.0f) : 1.0f;
    return {left, right};
}

void Turntable::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    auto& strip = getAudioNode();

    chainMidi.clear();
    chainMidi.addEvents (midi, 0, -1, 0);
    learnOutput.clear();

    auto* chain = getEffectsHost();
    if (chain != nullptr)
        chain->applyMidiLearn (chainMidi, learnOutput);
    // The main player applies its own strip's mappings in its block; applied here too, a toggling
    // Mute or Solo mapping would flip twice and cancel.
    strip.applyMidiLearn (chainMidi, learnOutput);

    if (deckBuffer.getNumSamples() != numSamples)
        deckBuffer.setSize (2, numSamples, true, true, true);

    if (chain != nullptr)
    {
        chain->process (deckBuffer, chainMidi);
        midi.addEvents (chainMidi, 0, numSamples, 0);
    }

    float left = 0.0f, right = 0.0f;
    if (strip.getMuteParam().getPlainValue() == 0.0f)
        std::tie (left, right) = panGains (strip.getPanParam().getNormalisedValue());

    const auto left0 = leftGain.getCurrent();
    leftGain.setTarget (left);
    const auto left1 = leftGain.skip (numSamples);
    const auto right0 = rightGain.getCurrent();
    rightGain.setTarget (right);
    const auto right1 = rightGain.skip (numSamples);

    if (!deckBuffer.hasBeenCleared())
    {
        deckBuffer.applyGainRamp (0, 0, numSamples, left0, left1);
        deckBuffer.applyGainRamp (1, 0, numSamples, right0, right1);
    }
}

void Turntable::computeMixGains (const float* crossfade, int n, float offset, float curve)
{
    if ((int) mixGains.size() < n)
        mixGains.resize ((size_t) n);

    const auto index = getIndex();
    auto* volumeObject = getAudioNode().getVolumeParam().getValueObject();
    if (!mixStarted)
    {
        volumeObject->addTimedValue (volumeObject->getValue(), 0.0);
        mixStarted = true;
    }
    const auto* volume = volumeObject->fillBlockValues (n, (int) services->getSampleRate());

    auto lastDb = std::numeric_limits<float>::quiet_NaN();
    auto volumeGain = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        crossfadeGain.setTarget (CrossfaderLaw::deckGain (index, crossfade[i], offset, curve));
        const auto current = crossfadeGain.skip (1);

        if (volume[i] != lastDb)
        {
            lastDb = volume[i];
            volumeGain = lastDb > CrossfaderLaw::silenceDb ? std::pow (10.0f, lastDb / 20.0f) : 0.0f;
        }

        mixGains[(size_t) i] = volumeGain * current;
    }
}

void Turntable::applyMixGains (int numSamples) noexcept
{
    numSamples = juce::jmin (numSamples, deckBuffer.getNumSamples(), (int) mixGains.size());
    for (int c = 0; c < juce::jmin (2, deckBuffer.getNumChannels()); ++c)
        juce::FloatVectorOperations::multiply (deckBuffer.getWritePointer (c), mixGains.data(), numSamples);
}

void Turntable::clearDeckBuffer() noexcept
{
    if (!deckBuffer.hasBeenCleared())
        deckBuffer.clear();
}
