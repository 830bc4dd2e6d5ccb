#pragma once

#include <juce_graphics/juce_graphics.h>

/** The arithmetic of the waveform viewer, its cue markers and its zoom strip: pure functions of
    sizes, clip positions and levels, so that the views only apply them and tests check them by
    table. Positions along a clip are fractions (0 start, 1 end) or samples; the visible window is
    a start and a width as fractions of the clip.
*/
namespace WaveformViewerMaths
{
/** The sample under x in a view of the given width showing the window of a clip of length samples. */
double sampleAt (double x, double width, float windowStart, float windowWidth, double length) noexcept;

/** Left edge of a 20-pixel cue marker at clip fraction value inside a viewer of the given width: the
    marker is centred on the position, inside the viewer's 4-pixel margin. */
int markerX (int viewerWidth, float value, float windowStart, float windowWidth) noexcept;

/** Whether a cue value shows: set (not exactly -1) and inside the visible window. */
bool markerInWindow (float value, float windowStart, float windowWidth) noexcept;

/** A marker dragged to x (relative to the viewer): the cue value, the fraction of the viewer's width
    clamped to 0..1 and mapped into the window. */
float markerValueAt (double x, int viewerWidth, float windowStart, float windowWidth) noexcept;

/** How far an outline column reaches from the centre line, 0..1: the level on a decibel scale from
    -60 dB (0) to +3 dB (1); 0 dB reaches 60/63. */
float outlineReach (float level) noexcept;

/** The cue waveform's own scale: (log2 level + 9) / 15, at least 0; 0 for silence. */
float cueOutlineReach (float level) noexcept;

/** Minimum visible stretch of clip, in samples, for an outline to be drawn. */
constexpr double minimumOutlineSamples = 100.0;

/** One step of the scrub steering: where the clip is (render position) against where the mouse
    wants it (target). The distance in quarter seconds d sets the speed factor "Freq": beyond 32
    (8 s) the clip jumps to the target and runs at d limited to +-4; nearer it runs towards it at d
    limited to +-16. */
struct ScrubStep
{
    float freq = 1.0f;
    bool jump = false;
};
ScrubStep scrubStep (double target, double renderPosition, double sampleRate) noexcept;

/** The zoom strip shows for clips longer than a minute. */
bool showsNavigator (double lengthInSamples, double sampleRate) noexcept;

/** The load button: 18 x 18 at the top right while the player holds a clip, else a square of side
    max(height / 4, 15) centred across, its top at height / 2 - side. */
juce::Rectangle<int> loadButtonBounds (int width, int height, bool holdsClip) noexcept;

/** The zoom strip along the bottom quarter. */
juce::Rectangle<int> navigatorBounds (int width, int height) noexcept;

/** A window dragged in the zoom strip: width = the width at the press - vertical drag / 150 (up
    widens), limited to 0.05..1; start = x / strip width - width / 2, limited to 0..1 - width. */
struct Window
{
    double start = 0.0;
    double width = 1.0;
};
Window draggedWindow (double widthAtPress, double dragDownPixels, double x, double stripWidth) noexcept;

/** The clip's title as the viewer writes it: the preset's title, else the file's name without its
    extension; a preview copy's "_p" ending is dropped. */
juce::String clipTitle (const juce::String& presetTitle, const juce::String& fileNameWithoutExtension);
} // namespace WaveformViewerMaths
