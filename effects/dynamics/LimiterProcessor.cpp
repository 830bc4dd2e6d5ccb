/*
 * Builds a limiter from three compressors in series and publishes fourteen of their parameters as
 * its own. The constructor adds those parameters, sets the Comp stage's starting values and gives
 * the other two stages their modes. When audio arrives, process passes one block through the
 * stages in place, so each works on the output of the one before.
 */
#include "effects/dynamics/LimiterProcessor.h"

#include "effects/dynamics/LimiterUI.h"
#include "parameters/MidiParam.h"

LimiterProcessor::LimiterProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = limiterTypeId;
    getEnabledParam().setValueNotifying (1.0f, true, 0.0);

    auto reexpose = [this] (const juce::String& name, CompressorProcessor& stage, CompressorProcessor::ParamIndex index)
    {
        // addParam takes ownership and returns a plain pointer, which lets the caller go on
        // setting the new parameter.
        auto* parameter = addParam (std::make_unique<MidiParam> (name, stage.getParam (index)));
        parameter->setName (name);
        return parameter;
    };

    using C = CompressorProcessor;
    reexpose ("Pregain", comp, C::preGainParam)->setValueNotifying (0.0f, true, 0.0);
    // getParam looks parameters up by position, so this order has to match ParamIndex: with
    // Pregain at 0, Exp Ratio lands at 1 + 4 + 1 = 6.
    for (auto [prefix, stage] : {std::pair<const char*, C*>{"Comp ", &comp}, {"Exp ", &exp}, {"Gate ", &gate}})
    {
        const juce::String p (prefix);
        reexpose ((p + "Threshold"), *stage, C::thresholdParam);
        reexpose ((p + "Ratio"), *stage, C::ratioParam);
        reexpose ((p + "Attack"), *stage, C::attackParam);
        reexpose ((p + "Release"), *stage, C::releaseParam);
    }
    reexpose ("Post Gain", comp, C::postGainParam);

    comp.getParam (C::attackParam).setPlainValue (1.0f);
    comp.getParam (C::thresholdParam).setPlainValue (-15.0f);
    comp.getParam (C::ratioParam).setValueNotifying (0.6f, true, 0.0);
    comp.getParam (C::releaseParam).setPlainValue (70.0f);
    comp.getParam (C::lookaheadParam).setPlainValue (0.0f);
    comp.getParam (C::windowParam).setPlainValue (256.0f);
    comp.getParam (C::kneeParam).setValueNotifying (0.7f, true, 0.0);
    comp.getParam (C::softClipParam).setPlainValue (1.0f);
    comp.getParam (C::autoReleaseParam).setPlainValue (1.0f);

    // Comp gets no call here and keeps the mode it was constructed with.
    exp.setCompressorMode (GainComputer::compressUpward);
    gate.setCompressorMode (GainComputer::expandDownward);

    finishConstruction();
}

LimiterProcessor::~LimiterProcessor() { stopBackgroundWork(); }

void LimiterProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    for (auto* stage : {&comp, &exp, &gate})
        stage->setPlayHead (playHead);
}

void LimiterProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    for (auto* stage : {&comp, &exp, &gate})
        stage->prepareToPlay (sampleRate, maximumBlockSize);
}

void LimiterProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // A disabled limiter, or a block with fewer than two channels, leaves the audio unchanged.
    if (getEnabledParam().getPlainValue() == 0.0f || block.getNumChannels() < 2)
        return;

    // Gate runs before Exp here, unlike in the parameter order.
    for (auto* stage : {&comp, &gate, &exp})
    {
        // A stage without a play head would silence the block.
        if (stage->getPlayHead() == nullptr)
            stage->setPlayHead (getPlayHead());
        stage->processBlock (block, subBlockMidi.of (midi, 0, block.getNumSamples()));
    }
}

juce::Component* LimiterProcessor::createEffectUI() { return new LimiterUI (*this); }
