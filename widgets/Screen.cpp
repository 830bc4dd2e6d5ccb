/*
 * Puts a panel on a dark window over the work area and ties their lifetimes together. A panel that
 * is hidden, moved to another parent or deleted is noticed through the listener or
 * childrenChanged(), and each route ends in deleteSoon(). content marks ownership: whoever clears
 * it through releaseContent() keeps the destructor from deleting the panel.
 */
#include "widgets/Screen.h"

Screen::Screen (juce::Component* panel)
{
    if (panel == nullptr)
        return;

    content = panel;
    addAndMakeVisible (panel);
    panel->addComponentListener (this);

    panel->toFront (true);
    panel->setAlwaysOnTop (true);

    if (panel->getWidth() == 0)
        panel->setSize (defaultPanelWidth, defaultPanelHeight);

    panel->setRepaintsOnMouseActivity (true);

    setOpaque (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (true, true);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setBounds (display->userArea);
    else
        setBounds (0, 0, 1280, 1024);

    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);
    toFront (false);

    centrePanel();
    repaint();
}

Screen::~Screen()
{
    if (auto* panel = content)
    {
        // Must come before the delete: the panel's destructor notifies its listeners and its
        // parent, and those callbacks should find content already null.
        releaseContent();
        delete panel;
    }
}

void Screen::centrePanel()
{
    if (content != nullptr)
        content->setCentrePosition (getLocalBounds().getCentre());
}

void Screen::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xB2000000)); }

void Screen::resized()
{
    centrePanel();
    repaint();
}

void Screen::releaseContent()
{
    if (content != nullptr)
        content->removeComponentListener (this);

    content = nullptr;
}

void Screen::childrenChanged()
{
    // The panel now belongs elsewhere, so it is released first; otherwise the veil would delete it
    // along with itself.
    if (content != nullptr && content->getParentComponent() != this)
    {
        releaseContent();
        deleteSoon();
    }
}

void Screen::componentVisibilityChanged (juce::Component& panel)
{
    if (&panel == content && !panel.isVisible())
        deleteSoon();
}

void Screen::componentBeingDeleted (juce::Component& panel)
{
    // Deleted elsewhere: the panel's own destructor takes it out of this veil.
    if (&panel == content)
    {
        releaseContent();
        deleteSoon();
    }
}

void Screen::deleteSoon()
{
    // Several events can report the same departure, and only the first may queue a deletion.
    if (std::exchange (deletionPending, true))
        return;

    setVisible (false);
    // The safe pointer turns null if the veil is deleted before the message arrives, and the
    // delete then does nothing.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<Screen> (this)]
                                     { delete self.getComponent(); });
}
