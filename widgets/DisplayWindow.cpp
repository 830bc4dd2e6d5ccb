/*
 * Shows a short text that shrinks, fades and then removes itself. A posted text reaches the
 * presenter, which creates a window; the constructor sizes and centres it and starts the timer.
 * The first tick puts it on screen and starts the animation, later ticks advance the colours, and
 * the tick that finds the animation finished deletes the window. Nothing may use a window after
 * that tick.
 */
#include "widgets/DisplayWindow.h"

#include "look/Palette.h"

namespace
{
/** Opens a message window for every posted text; one per process, deleted at shutdown. */
class PostedMessagePresenter final : public DisplayMessage::Listener, private juce::DeletedAtShutdown
{
public:
    PostedMessagePresenter() { DisplayMessage::addListener (this); }
    ~PostedMessagePresenter() override
    {
        DisplayMessage::removeListener (this);
        // Clearing the pointer keeps showPostedMessages from taking a deleted presenter for a live
        // one.
        presenter = nullptr;
    }

    // The new window owns itself, so the pointer is dropped on purpose.
    void displayMessagePosted (const juce::String& text) override { new DisplayWindow (text); }

    static PostedMessagePresenter* presenter; // message thread
};

PostedMessagePresenter* PostedMessagePresenter::presenter = nullptr;

/** The colour with the hue turned by h and the brightness times the factor (0 to 1). */
juce::Colour shifted (juce::Colour colour, float hueTurn, float brightnessFactor)
{
    // The limit matters at both ends: brightness 0.8 times 1.6 would be 1.28, and paint passes
    // negative factors late in the fade.
    return colour.withRotatedHue (hueTurn).withBrightness (
        juce::jlimit (0.0f, 1.0f, colour.getBrightness() * brightnessFactor));
}
} // namespace

DisplayWindow::DisplayWindow (const juce::String& messageText) : text (messageText)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAlwaysOnTop (true);

    // A text of 16 characters gives 16 x 15 + 80 = 320 by 60 pixels.
    const auto size = sizeFor (text);
    centreWithSize (size.getWidth(), size.getHeight());
    setVisible (true);
    // Going on screen waits for the first tick, because a creator can add the window to a
    // component only after the constructor has returned.
    startTimer (50);
}

DisplayWindow::~DisplayWindow()
{
    stopTimer();
    // Passing false leaves the window where it is instead of moving it to its final bounds.
    animator.cancelAllAnimations (false);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void DisplayWindow::showPostedMessages()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (PostedMessagePresenter::presenter == nullptr)
        PostedMessagePresenter::presenter = new PostedMessagePresenter();
}

void DisplayWindow::timerCallback()
{
    if (!started)
    {
        // A window placed on a component stays there; any other goes onto the desktop.
        started = true;
        if (getParentComponent() == nullptr)
            addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        toFront (false);

        const auto b = getBounds();
        // Half the size, moved in by a quarter, keeps the centre: 320 by 60 shrinks to 160 by 30,
        // shifted by 80 and 15. No proxy image is used, so the window itself is resized and paint
        // can show the changing colours.
        animator.animateComponent (
            this, {b.getX() + b.getWidth() / 4, b.getY() + b.getHeight() / 4, b.getWidth() / 2, b.getHeight() / 2},
            0.0f, fadeMs, false, 0.1, 1.0);
        return;
    }

    ticks += 1.0f;

    // Must stay the last statement, since the object is gone after it.
    if (!animator.isAnimating (this))
        delete this;
}

void DisplayWindow::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // Reaches 0 after 15 ticks, about 0.75 s of the two second fade. From then on the background
    // stays black through the limit in shifted, while the hue turn goes on into negative values.
    const auto a = 1.0f - ticks / 15.0f;
    const auto hue = 0.2f * a;

    const auto control = findColour (Palette::controlColourId);
    g.setGradientFill (juce::ColourGradient (shifted (control, hue, 0.8f * a), (float) (w / 3), (float) (h / 3),
                                             shifted (control, hue, 0.5f * a), (float) w, (float) h, true));
    g.fillAll();

    const auto frame = findColour (Palette::contrastColourId);
    g.setGradientFill (juce::ColourGradient (shifted (frame, hue, 1.0f), (float) (w / 3), (float) (h / 3),
                                             shifted (frame, hue, 1.6f), (float) w, (float) h, true));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (findColour (Palette::textColourId).withRotatedHue (hue));
    // The font follows the shrinking height, from 30 at 60 pixels to 15 at 30; the lower limit
    // keeps its size above zero.
    g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, (float) h / 2.0f), juce::Font::bold));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1, 0.1f);
}
