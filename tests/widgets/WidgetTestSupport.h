#pragma once

#include "look/StyleSheet.h"
#include "parameters/MidiParam.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace gravik::test
{
/** Installs a StyleSheet as the default look for the test, as the shared state does in the program. */
class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&sheet); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    StyleSheet sheet;
};

/** A mouse event on a component, as the framework delivers it (position relative to the
    component; the press at pressAt). */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> pressAt,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pressAt, now, clicks,
                             position != pressAt);
}

inline std::unique_ptr<MidiParam> makeParam (const juce::String& name, float start = 0.0f, float end = 1.0f)
{
    return std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
}

/** Counts the change messages a broadcaster sends. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The component drawn into an image of its own size (its children included). */
inline juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }
} // namespace gravik::test
