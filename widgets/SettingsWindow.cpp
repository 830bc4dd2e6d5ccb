/*
 * Frames one panel in a window that can leave its veil for the desktop, and manages the lifetimes
 * of both. Sizes flow both ways: a panel that resizes itself resizes the window, and resized()
 * lays the panel out again. A list of live windows, kept by the constructor and destructor, lets
 * the static methods reach all of them. Closing runs through deleteSoon(), which also sets off the
 * veil's own deletion.
 */
#include "widgets/SettingsWindow.h"

#include "look/IconSet.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "widgets/Screen.h"

namespace
{
/** Every live settings window, and which of them were lifted onto the desktop. Message thread. */
struct OpenWindows
{
    // A window stays in onDesktop until its destructor runs, even after it is taken off the
    // desktop, so users of the list check isOnDesktop() as well.
    juce::Array<SettingsWindow*> all, onDesktop;
};

OpenWindows& openWindows()
{
    static OpenWindows windows;
    return windows;
}
} // namespace

SettingsWindow::SettingsWindow (const juce::String& titleText, juce::Component* panel) : title (titleText)
{
    jassert (panel != nullptr);
    openWindows().all.add (this);

    content = panel;
    addAndMakeVisible (panel);
    panel->addComponentListener (this);

    addAndMakeVisible (closeButton);
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton.onClick = [this] { deleteSoon(); };

    addAndMakeVisible (desktopButton);
    if (auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel()))
        if (auto* icon = icons->getIcon (IconPosition::detach))
            desktopButton.setImages (icon);
    desktopButton.onClick = [this] { moveToDesktop(); };

    setOpaque (false);
    // The panel needs its size before it is handed over. A 300 x 200 panel gives a 320 x 240
    // window, and panelBoundsFor() turns that back into 300 x 200 at (10, 30).
    const auto size = windowSizeFor (panel->getBounds());
    setSize (size.getWidth(), size.getHeight());
}

SettingsWindow::~SettingsWindow()
{
    auto& windows = openWindows();
    windows.all.removeFirstMatchingValue (this);
    windows.onDesktop.removeFirstMatchingValue (this);
    windows.onDesktop.minimiseStorageOverheads();

    if (auto* panel = content)
    {
        releaseContent();
        delete panel;
    }
}

//==============================================================================
void SettingsWindow::moveToDesktop()
{
    auto* parent = getParentComponent();
    if (isOnDesktop() || parent == nullptr)
        return;

    // Read before the window leaves its parent, because its own bounds are relative to the veil,
    // whose origin need not be the screen's.
    const auto onScreen = getScreenBounds();
    // This triggers the veil's childrenChanged(), which gives up ownership of the window and
    // schedules the veil's deletion.
    parent->removeChildComponent (this);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setBounds (onScreen);
    setVisible (true);
    openWindows().onDesktop.addIfNotAlreadyThere (this);
    // setBounds() calls resized() only when the size changes, which it does not here; the explicit
    // call hides the Desktop button.
    resized();
}

void SettingsWindow::removeAllFromDesktop()
{
    for (auto* window : openWindows().onDesktop)
        if (window->isOnDesktop())
            window->removeFromDesktop();
}

void SettingsWindow::deleteAllOwnedBy (const void* owningObject)
{
    if (owningObject == nullptr)
        return;

    // Works on a copy, because each destructor removes its window from the shared list.
    const auto all = openWindows().all;
    for (auto* window : all)
        if (openWindows().all.contains (window) && window->owner == owningObject)
            delete window;
}

//==============================================================================
void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || e.y >= titleBarHeight)
        return;

    // Lifting comes before dragging, and as the window keeps its place on screen, the press
    // position in the event still fits. On a window already on the desktop this call does nothing.
    moveToDesktop();
    dragger.startDraggingComponent (this, e);
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (isOnDesktop())
        dragger.dragComponent (this, e, nullptr);
}

void SettingsWindow::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    drawPanel (g, getLocalBounds().toFloat(), findColour (Palette::panelColourId));

    g.setColour (findColour (Palette::controlColourId).withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) titleBarHeight, 4.0f);

    g.setColour (findColour (Palette::accentColourId));
    g.setFont (juce::Font (20.0f));
    g.drawText (title, juce::Rectangle<int> (0, 0, w, titleBarHeight), juce::Justification::centred, true);
}

void SettingsWindow::resized()
{
    if (content != nullptr)
        content->setBounds (panelBoundsFor (getLocalBounds()));

    closeButton.setBounds (getWidth() - 25, 5, 20, 20);
    desktopButton.setVisible (!isOnDesktop());
    // In a 320-pixel window the close button starts at 295 and this one at 273, which leaves a gap
    // of 2.
    desktopButton.setBounds (closeButton.getX() - 22, 5, 20, 20);
}

void SettingsWindow::childBoundsChanged (juce::Component* child)
{
    // A panel that changes its own size carries the window with it.
    if (child != nullptr && child == content)
    {
        // A panel that grows to 400 x 250 makes the window 420 x 290. resized() then gives the
        // panel the size it already has, which ends the exchange.
        const auto size = windowSizeFor (child->getBounds());
        setSize (size.getWidth(), size.getHeight());
    }
}

//==============================================================================
void SettingsWindow::componentVisibilityChanged (juce::Component& panel)
{
    if (&panel == content && !panel.isVisible())
        deleteSoon();
}

void SettingsWindow::componentBeingDeleted (juce::Component& panel)
{
    if (&panel == content)
    {
        releaseContent();
        deleteSoon();
    }
}

void SettingsWindow::releaseContent()
{
    if (content != nullptr)
        content->removeComponentListener (this);

    content = nullptr;
}

void SettingsWindow::deleteSoon()
{
    if (std::exchange (deletionPending, true))
        return;

    // On a veil, hiding the window makes the veil queue its own deletion first. The veil then
    // deletes this window, and the call queued below finds a null pointer. On the desktop no veil
    // holds the window, so that call deletes it.
    setVisible (false);
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<SettingsWindow> (this)]
                                     { delete self.getComponent(); });
}

juce::Component::SafePointer<SettingsWindow> openSettingsWindow (juce::Component* panel, const juce::String& title)
{
    if (panel == nullptr)
        return {};

    auto* window = new SettingsWindow (title, panel);
    // The pointer is not kept: the veil takes ownership of the window and deletes itself.
    new Screen (window);
    return window;
}
