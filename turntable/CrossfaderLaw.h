#pragma once

/** The crossfader's cut law: how loud a deck is for a crossfader position, given where the cut
    begins ("CrossfadeOffset") and how steep it is ("CrossfadeCurve").

    The first deck (index 0) sits on the left and fades as the crossfader moves past the offset
    towards 1; the second (index 1) mirrors it; any other deck, or one outside the manager (-1), is
    never attenuated. Used by the deck manager per sample and by the crossfader curve view.

    Pure functions; any thread.
*/
struct CrossfaderLaw
{
    /** The cut amount 0..1 of a deck at crossfader position b (0 = no cut, 1 = silent). */
    static float cutAmount (int deckIndex, float position, float offset) noexcept;

    /** The deck's linear gain 0..1: 10^(-100 u^curve / 20), with -100 dB and below as silence. */
    static float deckGain (int deckIndex, float position, float offset, float curve) noexcept;

    /** Gains in dB at or below this are silence. */
    static constexpr float silenceDb = -100.0f;
};
