#pragma once

#include "look/StyleSheet.h"
#include "parameters/MidiParam.h"
#include "plugin_base/AudioNode.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/support/ViewRender.h"

#include <cmath>
#include <functional>
#include <memory>

namespace gravik::test
{
/** One effect: how to make it, how to recognise its editor and the editor's size. */
struct EffectKind
{
    const char* name;
    std::function<std::unique_ptr<InternalPlugin>()> make;
    std::function<bool (juce::Component*)> isItsEditor;
    int width, height;
};

template <typename Processor, typename Editor>
EffectKind kind (const char* name, int width, int height)
{
    return {name, [] { return std::make_unique<Processor>(); },
            [] (juce::Component* c) { return dynamic_cast<Editor*> (c) != nullptr; }, width, height};
}

/** Editor tests: the program's look installed, the shared rate known (as once a main processor has
    been prepared) and the transport playing at 120 bpm, so the effects record their histories. */
class EditorTest : public EffectTest
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        EffectTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        shared->setSampleRateAndBlockSize (rate, blockSize);
        setTransport (true);
    }

    void TearDown() override
    {
        shared->setSampleRateAndBlockSize (0.0, blockSize);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Plays the signal through the processor in pieces, calling between pieces (for views that draw
        a frame from what the audio thread left: trails, scopes, histories). */
    void playInPieces (InternalPlugin& processor, const juce::AudioBuffer<float>& signal, int piece,
                       const std::function<void()>& betweenPieces)
    {
        for (int start = 0; start < signal.getNumSamples(); start += piece)
        {
            const auto n = juce::jmin (piece, signal.getNumSamples() - start);
            juce::AudioBuffer<float> part (signal.getNumChannels(), n);
            for (int c = 0; c < signal.getNumChannels(); ++c)
                part.copyFrom (c, 0, signal, c, start, n);
            run (processor, part, {blockSize});
            if (betweenPieces)
                betweenPieces();
        }
    }

    /** Plays the signal straight through the processor in blocks, the shared transport moving on by
        each, as a host's timeline does (tempo-synced effects follow it). */
    void playWithTransport (InternalPlugin& processor, const juce::AudioBuffer<float>& signal)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> part (signal.getNumChannels(), n);
            for (int c = 0; c < signal.getNumChannels(); ++c)
                part.copyFrom (c, 0, signal, c, start, n);
            sharedPlayHead().advance (n, (float) rate);
            processor.processBlock (part, midi);
        }
    }

    /** Opens the effect's editor as a host does and checks that it shows the effect's own view at
        the kind's size; the view is handed to the extra check while the editor is open. */
    void expectOwnEditorAtItsSize (const EffectKind& k, const std::function<void (juce::Component&)>& checkView = {})
    {
        auto processor = k.make();
        prepare (*processor, rate, blockSize);
        EXPECT_EQ (processor->getName(), juce::String (k.name));

        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr) << k.name;
        auto* view = editor->getNumChildComponents() > 0 ? editor->getChildComponent (0) : nullptr;
        EXPECT_TRUE (k.isItsEditor (view)) << k.name << " shows another editor";
        EXPECT_EQ (editor->getWidth(), k.width) << k.name;
        EXPECT_EQ (editor->getHeight(), k.height) << k.name;
        if (view != nullptr && checkView)
            checkView (*view);
    }

    StyleSheet sheet;
};

/** A bar of a club beat at 120 bpm: a kick (a falling sine burst) on every beat, a hat (a short noise
    burst) between the beats and a quiet pad underneath, left and right a little apart. Loud and
    dynamic enough to make a compressor work. */
inline juce::AudioBuffer<float> clubBeat (double sampleRate, double seconds, float level = 0.8f)
{
    const auto n = (int) (sampleRate * seconds);
    const auto beat = sampleRate * 0.5;
    juce::AudioBuffer<float> out (2, n);
    juce::Random random (7);

    for (int i = 0; i < n; ++i)
    {
        const auto inBeat = std::fmod ((double) i, beat) / sampleRate;
        const auto offBeat = std::fmod ((double) i + beat * 0.5, beat) / sampleRate;
        const auto kickPitch = 50.0 + 120.0 * std::exp (-inBeat * 30.0);
        const auto kick = std::sin (juce::MathConstants<double>::twoPi * kickPitch * inBeat) * std::exp (-inBeat * 8.0);
        const auto hat = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-offBeat * 60.0) * 0.3;
        const auto t = (double) i / sampleRate;
        const auto pad = 0.12 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t);

        out.setSample (0, i, level * (float) (kick + hat + pad));
        out.setSample (1, i, level * (float) (kick + 0.8 * hat + 0.9 * pad));
    }
    return out;
}

/** Everything a user could have set on a processor's parameters: value, default, range and the
    active flag, one line each, in array order. */
inline juce::StringArray describeParameters (InternalPlugin& processor)
{
    juce::StringArray lines;
    for (int i = 0; i < processor.getNumParams(); ++i)
        if (auto* p = processor.getParamAt (i))
            lines.add (juce::String (i) + " " + p->getName (64) + " = " + juce::String (p->getPlainValue(), 6)
                       + " default " + juce::String (p->getDefaultPlainValue(), 6) + " range "
                       + juce::String (p->getRangeStart()) + ".." + juce::String (p->getRangeEnd()) + " active "
                       + juce::String ((int) p->isFlagSet()));

    auto& volume = processor.getAudioNode().getVolumeParam();
    lines.add ("strip volume = " + juce::String (volume.getPlainValue(), 6) + " default "
               + juce::String (volume.getDefaultPlainValue(), 6));
    return lines;
}
} // namespace gravik::test
