/*
 * Runs a convolution room as an effect: a copy of the input passes through convolution, pre-delay,
 * equaliser and compressor, is mixed with the dry block, scaled by the out gain and soft-clipped.
 * Blocks are cut into chunks no longer than the pre-delay can take, and the mix ramp and last out
 * gain carry over between chunks. Preparing sets the chunk length, and processing outputs silence
 * while that is 0. Saved state holds the impulse's path and the equaliser's state, and a separate
 * call uploads the impulse when its preset is shared.
 */
#include "effects/time_pitch/CavernixProcessor.h"

#include "core/DisplayMessage.h"
#include "dsp/SoftClip.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/time_pitch/CavernixUI.h"
#include "effects/time_pitch/ImpulseResponseReader.h"
#include "online/ApiSettings.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
constexpr juce::int64 maximumUploadBytes = 200000000;
// This name is written into saved states, so changing it would keep existing states from finding
// their impulse.
const juce::Identifier convFileKey ("convFile");
} // namespace

CavernixProcessor::CavernixProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = cavernixTypeId;
    getEnabledParam().setPlainValue (1.0f);

    auto* mix = addParam (std::make_unique<MidiParam> (getMixParam()));
    mix->setDefaultValue (0.85f, true);
    mix->getValueObject()->setBeatType (6); // whole percent

    using C = CompressorProcessor;
    using EQ = MultiBandEQProcessor;
    addParam (std::make_unique<MidiParam> (compressor.getParam (C::preGainParam)))->setName ("Push");

    auto* preDelayMs =
        addParam (std::make_unique<MidiParam> ("PreDelay", juce::NormalisableRange<float> (0.0f, maximumPreDelayMs)));
    preDelayMs->setUnits ("ms");
    // Half of the control's travel lies at 15 ms, whatever the maximum is.
    preDelayMs->setSkewFromCentre (15.0f);
    preDelayMs->setPlainValue (0.0f);
    preDelayMs->setDefaultValue (0.0f, true);

    addParam (std::make_unique<MidiParam> (equaliser.getParam (EQ::hiParam)));
    addParam (std::make_unique<MidiParam> (equaliser.getParam (EQ::midHiParam)));
    addParam (std::make_unique<MidiParam> (equaliser.getParam (EQ::midParam)));
    addParam (std::make_unique<MidiParam> (equaliser.getParam (EQ::lowParam)))->setName ("Lo");

    auto* out = addParam (std::make_unique<MidiParam> (getAudioNode().getVolumeParam()));
    out->setName ("Out");

    // The room's level held in check: a gentle, automatically released compressor on the wet path.
    compressor.getParam (C::thresholdParam).setPlainValue (-16.0f);
    compressor.getParam (C::ratioParam).setPlainValue (0.75f);
    compressor.getParam (C::postGainParam).setPlainValue (0.0f);
    compressor.getParam (C::autoReleaseParam).setPlainValue (1.0f);
    compressor.getParam (C::feedbackModeParam).setPlainValue (1.0f);
    compressor.getParam (C::softClipParam).setPlainValue (1.0f);

    // The room starts on its own preset, never on a "Default" one; the inner stages are never top
    // level, so they load none on their own.
    autoLoadDefaultPreset = false;
    finishConstruction();

    // The starting room, when it is installed here; a missing one is not fetched from construction.
    if (getPresetFile (startPresetName).existsAsFile())
        loadPreset (startPresetName);
}

// Background work stops while the members still exist; by the time the base destructor runs, the
// inner stages are already gone.
CavernixProcessor::~CavernixProcessor() { stopBackgroundWork(); }

void CavernixProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    // The inner stages are driven from here and not by the host, so they need the play head handed
    // on.
    InternalPlugin::setPlayHead (playHead);
    convolution.setPlayHead (playHead);
    compressor.setPlayHead (playHead);
    equaliser.setPlayHead (playHead);
}

float CavernixProcessor::getOutGain() const noexcept
{
    const auto decibels = getParam (outParam).getPlainValue();
    // At -100 dB and below the gain is a true 0, so the output can be shut off fully; 0 dB gives 1
    // and -6 dB about 0.5.
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

int CavernixProcessor::getPreDelaySamples() const noexcept
{
    return preDelay.samplesFor (getParam (preDelayParam).getPlainValue());
}

void CavernixProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    // The convolution is prepared for the full block size, while the equaliser and compressor
    // below are prepared for the chunk length.
    convolution.prepareToPlay (rate, blockSize);

    preDelay.prepare (rate, ringSeconds, maximumPreDelayMs);
    // The pre-delay is prepared first and then sets the upper limit. If it takes 512 samples and
    // the host sends 2048, the block runs as four chunks.
    chunkLength = juce::jlimit (1, preDelay.getMaximumChunk(), blockSize);
    compressor.prepareToPlay (rate, chunkLength);
    equaliser.prepareToPlay (rate, chunkLength);
    wet.setSize (2, chunkLength);
    wet.clear();

    mixRamp.setRampLength (0);
    // The mix and the out gain start at their present settings, so the first chunk does not ramp
    // from values left by an earlier run.
    mixRamp.setCurrentAndTarget (getParam (mixParam).getNormalisedValue());
    lastOutGain = getOutGain();

    // Just the convolution's latency is reported; the pre-delay is part of the sound, and the host
    // must not compensate for it.
    if (getLatencySamples() != convolution.getLatencySamples())
        setLatencySamples (convolution.getLatencySamples());
}

void CavernixProcessor::clearTails() noexcept
{
    // Used when a block is silenced as non-finite: samples left in the delay line would otherwise
    // come back in later blocks.
    preDelay.clear();
    wet.clear();
}

void CavernixProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    if (feedbackFlag.load() || chunkLength == 0)
    {
        block.clear();
        return;
    }

    // Bad input is caught before it reaches the stages that hold past samples, where it could last
    // beyond this block.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearTails();
        return;
    }

    const auto numSamples = block.getNumSamples();
    for (int done = 0; done < numSamples;)
    {
        // The last chunk takes the remainder: 1100 samples with a chunk length of 512 run as 512,
        // 512 and 76.
        const auto length = juce::jmin (chunkLength, numSamples - done);
        processChunk (block, done, length, midi);
        done += length;
    }

    // The levels are taken after the out gain but before the soft clip, so they can read higher
    // than what leaves the effect.
    followLevels (block);

    // The stages can themselves turn finite input into non-finite output, so the result is checked
    // again before the clip.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearTails();
        return;
    }

    for (int channel = 0; channel < juce::jmin (2, block.getNumChannels()); ++channel)
        SoftClip::apply (block.getWritePointer (channel), numSamples);
}

void CavernixProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                      juce::MidiBuffer& midi) noexcept
{
    // Channels from the third on are left as they came in.
    const auto channels = juce::jmin (2, block.getNumChannels());

    // The last argument keeps the memory from prepare, so a shorter chunk does not allocate. The
    // size must match the chunk because the stages process the whole buffer.
    wet.setSize (2, numSamples, false, false, true);
    // With a mono block nothing is copied to channel 1, which would otherwise still hold the last
    // chunk's wet signal.
    wet.clear();
    for (int channel = 0; channel < channels; ++channel)
        wet.copyFrom (channel, 0, block, channel, start, numSamples);

    convolution.processBlock (wet, subBlockMidi.of (midi, start, numSamples));
    // Delaying the convolved signal moves the whole room back against the dry sound. The time is
    // read anew for each chunk.
    preDelay.process (wet, numSamples, getPreDelaySamples());

    // Stages without a play head would silence the wet path.
    for (InternalPlugin* stage :
         {static_cast<InternalPlugin*> (&equaliser), static_cast<InternalPlugin*> (&compressor)})
    {
        // A stage that already has a play head keeps it. The equaliser runs before the compressor,
        // which therefore reacts to the level after the tone controls.
        if (stage->getPlayHead() == nullptr)
            stage->setPlayHead (getPlayHead());
        stage->processBlock (wet, subBlockMidi.of (midi, start, numSamples));
    }

    // A view of this chunk of the block: no allocation for up to 32 channels.
    juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), channels, start, numSamples);
    // While the effect is busy the target is fully dry, but the wet stages above keep running. The
    // change goes through the mix ramp.
    const auto mix = isBusy() ? 0.0f : juce::jlimit (0.0f, 1.0f, getParam (mixParam).getNormalisedValue());
    mixRamp.mixIntoDry (part, wet, channels, numSamples, mix);

    const auto outGain = getOutGain();
    // The ramp starts at the gain the last chunk ended on, which avoids a step at the border. It
    // acts on the mixed signal, so dry and wet are scaled alike.
    for (int channel = 0; channel < channels; ++channel)
        part.applyGainRamp (channel, 0, numSamples, lastOutGain, outGain);
    lastOutGain = outGain;
}

void CavernixProcessor::followLevels (const juce::AudioBuffer<float>& block) noexcept
{
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto level = channel < block.getNumChannels() && block.getNumSamples() > 0
                               ? block.getRMSLevel (channel, 0, block.getNumSamples())
                               : 0.0f;
        auto& follower = levels[channel];
        const auto previous = follower.load (std::memory_order_relaxed);
        // A rise shows at once, and a fall closes a tenth of the gap per block: 1.0 followed by
        // silence reads 0.9, then 0.81. The fall therefore takes longer in time with larger
        // blocks. A missing second channel counts as silence.
        follower.store (level > previous ? level : 0.9f * previous + 0.1f * level, std::memory_order_relaxed);
    }
}

//==============================================================================
void CavernixProcessor::saveExtraState (juce::ValueTree tree)
{
    // An impulse whose file no longer exists leaves no path in the state.
    if (const auto file = convolution.getImpulseFile(); file.existsAsFile())
        tree.setProperty (convFileKey, file.getFullPathName(), nullptr);

    InternalPlugin::copyStateTo (equaliser, tree);
}

void CavernixProcessor::loadExtraState (juce::ValueTree tree)
{
    // This comes first because the asset branch below returns early, and the equaliser must be
    // restored on that path too.
    equaliser.restoreStateFrom (tree);

    // The preset's downloaded asset first; otherwise the impulse the state names, with the block's
    // checks (the stored path is outside input).
    const auto assetPath = getDownloadLink();
    // The link may be something other than a local path, and a juce::File should be built from an
    // absolute one. If the file is missing or does not load, the stored path below is tried.
    if (assetPath.isNotEmpty() && juce::File::isAbsolutePath (assetPath))
        if (const juce::File asset (assetPath); asset.existsAsFile() && convolution.loadImpulseFile (asset).wasOk())
        {
            sendChangeMessage();
            return;
        }

    if (tree.hasProperty (convFileKey))
    {
        // The path is repacked under the names the convolution reads, so it is loaded through that
        // class's own state code.
        juce::ValueTree stored ("state");
        stored.setProperty ("file", tree[convFileKey], nullptr);
        stored.setProperty ("preset_name", getPresetName(), nullptr);
        convolution.loadExtraState (stored);
    }

    // Listeners are told even when no impulse was named, since the equaliser may have changed.
    sendChangeMessage();
}

juce::Component* CavernixProcessor::createEffectUI() { return new CavernixUI (*this); }

juce::String CavernixProcessor::findPresetFile (const juce::String& name)
{
    // The preset index knows where saved presets lie and refuses names no file can carry.
    const auto file = getPresetFile (name);
    // An empty string means that no saved preset has this name.
    return file.existsAsFile() ? file.getFullPathName() : juce::String();
}

bool CavernixProcessor::uploadImpulseAsset (bool userChoseToShare)
{
    const auto file = convolution.getImpulseFile();
    // Without an impulse file there is nothing to share, which counts as success, so the caller
    // can go on.
    if (!file.existsAsFile())
        return true;

    // Shows the reason and returns false, so a refusal below is a single return statement.
    auto stop = [] (const juce::String& message)
    {
        showDisplayMessage (message);
        return false;
    };

    // Both consent and a login are required before the file is examined or sent.
    if (!userChoseToShare || !ApiSettings::isLoggedIn())
        return stop ("The impulse was not shared: log in and choose to share it to upload the preset");

    // The size is tested before the content check, so an oversized file is refused without being
    // examined. Exactly 200000000 bytes still passes.
    if (file.getSize() > maximumUploadBytes)
        return stop ("The impulse cannot be uploaded: " + file.getFileName());

    if (const auto fault = ImpulseResponseReader::check (file); fault.isNotEmpty())
        return stop ("The impulse cannot be uploaded. " + fault);

    const auto address = ApiSettings::endpoint ("audioclip/upload_audio/")
                             .withParameter ("user_id", juce::String (ApiSettings::getUserId()))
                             .withParameter ("title", file.getFileNameWithoutExtension())
                             .withParameter ("pack", ConvolutionProcessor::mediaPack)
                             .withFileToUpload ("audio_file", file, "audio/wav");

    // The answer is used on the next lines, so this call holds up its thread until the upload has
    // finished or failed.
    const auto result = getWebClient().performRequest (address, true);
    const auto& answer = result.tree;
    // A request can succeed and still carry an error message or an empty tree; both count as
    // failure, and the preset info stays as it was.
    if (!result.succeeded || !answer.isValid() || answer.getNumProperties() == 0
        || answer.hasProperty ("error_message"))
        return stop ("The impulse upload failed; the preset was not uploaded");

    applyPresetInfo (answer);
    return true;
}
