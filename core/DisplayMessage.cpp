/*
 * Passes texts through the message queue to one process-wide listener list; a text that arrives
 * while nobody listens is dropped.
 */
#include "core/DisplayMessage.h"

namespace
{
juce::ListenerList<DisplayMessage::Listener>& listeners()
{
    static juce::ListenerList<DisplayMessage::Listener> list; // message thread only
    return list;
}
} // namespace

void DisplayMessage::addListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners().add (listener);
}

void DisplayMessage::removeListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners().remove (listener);
}

void DisplayMessage::post (const juce::String& text)
{
    // The text is captured by value because the lambda runs later, when the caller's string may be
    // gone.
    juce::MessageManager::callAsync ([text] { deliver (text); });
}

void DisplayMessage::deliver (const juce::String& text)
{
    listeners().call ([&text] (Listener& l) { l.displayMessagePosted (text); });
}

void showDisplayMessage (const juce::String& text) { DisplayMessage::post (text); }
