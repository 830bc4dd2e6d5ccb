/*
 * Samples the wave shapes once per pixel column, turns them into paths and adds them as icons in
 * wave-type order. The constructor's build does nothing while the box has no size, so the first
 * resize that gives it one does the work. Later resizes keep the existing icons, so changed
 * generator settings show only after another call to buildWaveIcons.
 */
#include "widgets/WaveformComboBox.h"

#include "look/IconSet.h"

#include <array>
#include <cmath>

using namespace juce;

WaveformComboBox::WaveformComboBox (const String& name) : KW_IconComboBox (name) { buildWaveIcons(); }

void WaveformComboBox::resized()
{
    limitAspect();

    if (getNumIcons() == 0)
        buildWaveIcons();

    repaint();
}

void WaveformComboBox::buildWaveIcons()
{
    if (getWidth() == 0 || getHeight() == 0)
        return;

    clearIcons();

    constexpr float twoPi = 6.2831855f;
    constexpr float pi = MathConstants<float>::pi;
    const auto k = generator.warp.load();
    const auto phi = generator.phaseOffset.load();
    // Twelve semitones double the ratio: an offset of 12 gives 2, an offset of 0 gives 1.
    const auto u = std::pow (2.0f, generator.getPitchOffsetSemitones() / 12.0f);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    std::array<Path, 5> paths;

    for (int x = 0; x < getWidth(); ++x)
    {
        const auto a = std::fmod ((float) x / w * 25.132742f + phi, twoPi);
        // The phase was wrapped before this multiplication, so a fractional ratio restarts with
        // each base cycle instead of running on.
        const auto b = std::fmod (a * u, twoPi);
        auto p = k == 0.0f ? b + phi : generator.warpPhase (b);

        if (p < 0.0f)
            p += twoPi;
        else if (p > twoPi)
            p -= twoPi;

        const auto sine = WaveGenerator::sineAt (p);
        // The half-turn shift makes the ramp start at zero: a quarter turn gives 0.5, and the jump
        // from 1 to -1 falls at half a turn.
        const auto ramp = std::fmod (p + pi, twoPi) / pi - 1.0f;
        const std::array<float, 5> values{sine, -ramp, ramp, WaveGenerator::triangleAt (p), p >= pi ? -1.0f : 1.0f};

        for (size_t i = 0; i < paths.size(); ++i)
        {
            const auto y = -h * values[i];

            // The square starts at the sine's height and then gets a line in the same column,
            // which draws its opening vertical edge.
            if (x == 0)
                paths[i].startNewSubPath ((float) x, i == 4 ? -h * sine : y);

            if (x > 0 || i == 4)
                paths[i].lineTo ((float) x, y);
        }
    }

    if (generator.stereo.load())
    {
        const auto bounds = paths[0].getBounds();
        // The sine's height sets one shift for all shapes, so the mirrored copies line up. With h
        // = 20 a full sine is 40 high, the shift is 48 and the copy spans 28 to 68, below the
        // original.
        const auto shift = bounds.getHeight() * 1.2f;

        for (size_t i = 0; i < paths.size(); ++i)
        {
            const bool rampOrTriangle = i >= 1 && i <= 3;
            auto copy = paths[i];
            copy.applyTransform (
                AffineTransform::scale (1.0f, -1.0f)
                    .translated (rampOrTriangle ? 0.1f : 0.0f, shift + (rampOrTriangle ? 0.1f : 0.0f)));
            paths[i].addPath (copy);
        }
    }

    for (auto& path : paths)
    {
        DrawablePath icon;
        icon.setPath (path);
        addIcon (icon);
    }

    // The empty drawable keeps index 5 present when the look and feel has no icon set.
    if (auto* set = dynamic_cast<IconSet*> (&getLookAndFeel()))
        addIcon (set->noiseIcon);
    else
        addIcon (DrawablePath());

    repaint();
}
