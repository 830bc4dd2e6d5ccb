#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The two ways a parameter value can be pulled onto musically useful values, and the menus from
    which the user picks them.

    Beat quantisation pulls a length in measures onto powers of two, dotted and triplet lengths
    (`quantiseValue`); pitch quantisation pulls a value in semitones up onto the next note of a
    scale built on a base key (`snapToScale`). The parameter applies them on every write, the
    automator on its output, and the slider's right-click menu offers them.

    The functions are pure and any thread may call them; the menu builders are for the message
    thread.
*/
namespace ValueQuantiser
{
/** Beat quantisation types (a parameter's "QIndex"). Types 7 to 11 exist for stored states only. */
enum BeatType
{
    beatNone = 0,
    beatDotted = 2,
    beatStraight = 3,
    beatTriplets = 4,
    beatCommon = 5,
    beatAllInts = 6,
    beatEvenAbove = 7,
    beatOddAbove = 8,
    beatWholeNumber = 9,
    beatRatio = 10,
    beatFiveSteps = 11
};

/** One entry of the scale menu: its text and its 12-bit pitch-class mask (bit i = i semitones above
    the base key). */
struct Scale
{
    const char* name;
    int mask;
};

/** The mask that means "no pitch quantisation". */
inline constexpr int noScaleMask = 1;

/** Every scale, in menu order, "none" first. */
const std::array<Scale, 18>& scales();

/** The twelve base-key names ("C ", "C#", ... "B "), naturals padded with a blank. */
const std::array<const char*, 12>& keyNames();

/** Menu item ids, shared with the other entries of the slider's menu. */
namespace MenuIds
{
inline constexpr int scaleBase = 40000; // + mask
inline constexpr int beatBase = 50000;  // + beat type
inline constexpr int keyBase = 60000;   // + key (0..11)

inline constexpr bool isScale (int id) { return id > scaleBase && id <= scaleBase + 4095; }
inline constexpr bool isBeat (int id) { return id >= beatBase && id <= beatBase + beatFiveSteps; }
inline constexpr bool isKey (int id) { return id >= keyBase && id < keyBase + 12; }

/** The base key of a key item id; the same as id - 60000 for the twelve ids of the menu. */
inline constexpr int keyOf (int id) { return ((id - 59988) % 12 + 12) % 12; }
} // namespace MenuIds

/** 0 for 0; otherwise 2 raised to the nearest whole number (halves away from zero) of log2 |x|. */
double nearestPowerOfTwo (double x);

/** Quantises a beat length by the rule of its type, keeping the sign. Magnitudes below 1/256 count
    as 0. Type 0 returns the value unchanged; an unknown type returns the magnitude. */
double quantiseValue (double value, int beatType);

/** Moves a value in semitones up to the next note of the scale (mask) built on the base key (0..11);
    fractional semitones are dropped first. A mask of 1 or less, or a value that is not finite,
    returns the value unchanged. */
double snapToScale (int baseKey, int mask, double semitones);

/** The scale menu (pitch true; ids 40000 + mask, the current mask ticked) or the beat menu (ids
    50000 + type for none, dotted, straight, triplets, common and all ints; the current type ticked,
    "none" for anything not above 0). Message thread. */
juce::PopupMenu makeQuantizationMenu (int current, bool pitch);
} // namespace ValueQuantiser
