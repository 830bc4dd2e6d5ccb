#pragma once

#include <juce_events/juce_events.h>

/** The program's one way to show a short text to the user from any thread: the text is posted to the
    message thread, where every subscribed view (the transient message window) shows it.

    Callers never wait for the text to appear. Posting allocates, so the audio thread hands its texts
    to the message thread by its own means first (the MIDI learner does).
*/
class DisplayMessage
{
public:
    /** A view that shows posted texts. Message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void displayMessagePosted (const juce::String& text) = 0;
    };

    /** Message thread. A listener is added once. */
    static void addListener (Listener* listener);
    static void removeListener (Listener* listener);

    /** Posts the text; the listeners get it on the message thread. Any thread but the audio thread. */
    static void post (const juce::String& text);

private:
    static void deliver (const juce::String& text);
};

/** Shows a short text to the user (see DisplayMessage::post). */
void showDisplayMessage (const juce::String& text);
