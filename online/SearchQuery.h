#pragma once

#include <juce_core/juce_core.h>

/** The paged search a web client keeps for the preset browser: the browser fills it, the preset and
    clip requests read it and update the page count from each answer. Message thread. */
struct SearchQuery
{
    /** What is searched for; the values are stored with requests and never change. */
    enum Kind
    {
        audioClips = 0,
        presets = 2
    };

    juce::String search;
    juce::String productName;
    juce::String artistName; // used when artistId is -1
    int artistId = -1;
    juce::String genre;
    int packId = -1;
    float bpmLow = 0.0f;  // 0 for no lower limit
    float bpmHigh = 0.0f; // 0 for no upper limit
    juce::String type;
    int page = 1;
    int pages = 1; // as the last answer reported
    int kind = audioClips;
};
