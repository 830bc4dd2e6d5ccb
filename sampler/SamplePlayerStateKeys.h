#pragma once

/** The keys a sample player keeps in its state trees, in one place for its state writer and
    reader, the main processor (which reads "linkedTT") and the player itself. */
namespace SamplePlayerStateKeys
{
inline constexpr const char* player = "samplePlayer";       // the player's child (live state: + index)
inline constexpr const char* trackData = "trackData";       // a deck's track data held by the player
inline constexpr const char* playMode = "playMode";         // 0 Loop, 1 Sample, 2 Drum, 3 Track
inline constexpr const char* linkedDeck = "linkedTT";       // 1 + the linked deck's index, 0 unlinked
inline constexpr const char* fileToLoad = "fileToLoad";     // full path of the clip's file
inline constexpr const char* cuePrefix = "playPoint";       // + cue index 0..7
inline constexpr const char* loopPointPrefix = "loopPoint"; // + 0 ("In") or 1 ("Out")
inline constexpr const char* entranceType = "entranceType";
inline constexpr const char* soloEntranceType = "soloEntranceType";
inline constexpr const char* tempoEntranceType = "tempoEntranceType";
} // namespace SamplePlayerStateKeys
