#pragma once

#include "core/DisplayMessage.h"

namespace gravik::test
{
/** Records every text shown to the user (showDisplayMessage) while it exists. The texts arrive on
    the message thread, so a test pumps messages before it reads them. (Header-only: suites that
    use it link the core.) */
struct ShownMessages : DisplayMessage::Listener
{
    ShownMessages() { DisplayMessage::addListener (this); }
    ~ShownMessages() override { DisplayMessage::removeListener (this); }
    void displayMessagePosted (const juce::String& text) override { texts.add (text); }
    juce::StringArray texts;
};
} // namespace gravik::test
