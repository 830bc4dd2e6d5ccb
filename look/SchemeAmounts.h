#pragma once

/** The saturation and contrast amounts a style sheet's colour scheme was last made with, kept beside
    the style sheet (which keeps only the palette they produced), so an editor can store the user's
    look and make it again. Written by `StyleSheet::setColourScheme`. Message thread only.
*/
struct SchemeAmounts
{
    float saturation = 0.0f;
    float contrast = 0.0f;

    /** The amounts of the look (a style sheet); zeros for one that never had a scheme set. */
    static SchemeAmounts of (const void* look);
    static void record (const void* look, SchemeAmounts amounts);
    /** Forgets a look that goes. */
    static void forget (const void* look);
};
