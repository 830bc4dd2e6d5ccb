/*
 * Keeps one maker for the whole process in a function-local static, which is built on first use,
 * whichever call comes first.
 */
#include "plugin_base/EditorFrameMaker.h"

namespace
{
EditorFrameMaker::Maker& installedMaker()
{
    static EditorFrameMaker::Maker maker;
    return maker;
}
} // namespace

void EditorFrameMaker::install (Maker maker) { installedMaker() = std::move (maker); }

juce::AudioProcessorEditor* EditorFrameMaker::make (InternalPlugin& processor, juce::Component* view)
{
    const auto& maker = installedMaker();
    return maker ? maker (processor, view) : nullptr;
}
