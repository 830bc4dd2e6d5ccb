#pragma once

#include "tests/effects/filter_modulation/EditorTestSupport.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/ViewRender.h"

#include <cmath>
#include <functional>
#include <memory>

namespace gravik::test
{
/** Tests of the modulation effects' editors, which also show their editors on the screen. */
class ModulationEditorTest : public EditorTest
{
protected:
    /** Shows the editor in a window on the (virtual) screen, so its timers run, while a beat plays
        through the processor in 40 ms pieces and the transport moves on with it; then renders it. */
    juce::Image renderWhilePlaying (InternalPlugin& processor, juce::Component& editor, const juce::String& picture,
                                    double seconds = 2.0)
    {
        ignoreXErrors();
        editor.addToDesktop (0);
        editor.setVisible (true);

        const auto signal = clubBeat (rate, seconds);
        double beats = 0.0;
        auto play = [&] (int from, int to)
        {
            const auto piece = (int) (rate * 0.04);
            for (int start = from; start < to; start += piece)
            {
                const auto n = juce::jmin (piece, to - start);
                juce::AudioBuffer<float> part (2, n);
                for (int c = 0; c < 2; ++c)
                    part.copyFrom (c, 0, signal, c, start, n);
                run (processor, part, {blockSize});
                beats += 0.04 * 2.0;
                setTransport (true, 120.0, beats);
                pumpMessages (40);
            }
        };

        // The knobs' value labels go back to their names in the pause; the last quarter of the beat
        // then plays on, so scopes and histories show the music rather than a faded trail.
        const auto quarter = signal.getNumSamples() * 3 / 4;
        play (0, quarter);
        pumpMessages (1200);
        play (quarter, signal.getNumSamples());
        auto image = renderToPng (editor, picture);
        editor.removeFromDesktop();
        return image;
    }

};

/** Every parameter's value, range and flag, and the processor's saved state, as one text: two
    snapshots are equal when nothing a user set has moved. */
inline juce::String describeProcessor (InternalPlugin& processor)
{
    juce::String text;
    for (int i = 0; i < processor.getNumParams(); ++i)
        if (auto* p = processor.getParamAt (i))
            text << i << " " << p->getName (64) << " = " << juce::String (p->getPlainValue(), 6) << " range "
                 << p->getRangeStart() << ".." << p->getRangeEnd() << " flag " << (int) p->isFlagSet() << "\n";
    return text + processor.createStateTree (false).toXmlString();
}

/** Bounds of a named part, for layout tables. */
struct PlacedPart
{
    const char* what;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

inline void expectPlaced (const std::vector<PlacedPart>& parts)
{
    for (const auto& p : parts)
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.what;
}
} // namespace gravik::test
