#pragma once

#include "look/IconPosition.h"
#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's vector icons, each a drawable path (a path with its fill, stroke fill and stroke
    thickness).

    StyleSheet derives from this set, so views take an icon as a member of the default
    look-and-feel: they pass its address to a drawable button (which draws a copy) or copy it into
    their own component. Nothing loads icon files. Several icons take their colours from the palette
    (text, background, accent, control), so the set is rebuilt on every colour-scheme change.

    Icons drawn in the "(unchanged)" colours (the filter-shape curves, the noise and level-bar
    icons, the camera's fill) keep the framework's initial drawable colours or whatever the view
    gives its copy. Message thread only.
*/
class IconSet
{
public:
    IconSet() = default;
    virtual ~IconSet() = default;

    /** (Re)builds every icon's path, fill, stroke fill and stroke thickness. The noise icon gets
        new random points on every call. */
    void rebuildIcons (const Palette& palette);

    /** Number of positions in the icon table (0 to 82; positions 58 and 59 hold nothing). */
    static constexpr int numIconPositions = 83;

    /** The icon at a table position, or nullptr for an unused position or one out of range. */
    juce::DrawablePath* getIcon (int position);
    juce::DrawablePath* getIcon (IconPosition position) { return getIcon ((int) position); }

    juce::DrawablePath dialIcon, dialGoldIcon, lightningIcon, recordIcon, recordRimIcon, redDotIcon, redDotBlueRimIcon,
        layersIcon, playIcon, pauseIcon, playLightRimIcon, playGreyIcon, downloadIcon, stopIcon, skipToEndIcon,
        backToStartIcon, stopLightIcon, uploadTrayIcon, downloadTrayIcon, savePresetIcon, shareIcon, closeIcon,
        loopGreenIcon, loopIcon, loopYellowGreenIcon, targetIcon, targetTextIcon, targetYellowGreenIcon, noEntryIcon,
        noEntryRedIcon, rampIcon, rampGoldIcon, swapIcon, forwardIcon, forwardBlueIcon, backIcon, backBlueIcon,
        detachIcon, listIcon, listGoldIcon, menuIcon, stackIcon, stackLightIcon, arrowUpIcon, arrowRightIcon,
        arrowUpGoldIcon, arrowDownIcon, arrowDownGoldIcon, homeIcon, homeGoldIcon, starIcon, columnsIcon, speakerIcon,
        gridIcon, addIcon, crossSmallIcon, folderIcon, documentIcon, tickIcon, searchIcon, zoomIcon, cameraIcon,
        cloudIcon, bookIcon, userIcon, envelopeIcon, mixerIcon, noiseIcon, sineIcon, coloursIcon, gearIcon, refreshIcon,
        levelBarsIcon,
        emptyIcon, // position 75: nothing reads it
        resonantFallIcon, resonantRiseIcon, bumpIcon, dipIcon, stepDownIcon, stepUpIcon, plateauIcon;

private:
    JUCE_DECLARE_NON_COPYABLE (IconSet)
};
