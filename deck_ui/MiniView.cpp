/*
 * Keeps buttons and panels in two parallel vectors, where equal indices belong together. Clicks,
 * and closeAll() too, go through buttonPressed(), which sets toggle states and visibility
 * together.
 */
#include "deck_ui/MiniView.h"

using namespace juce;

MiniView::~MiniView()
{
    buttons.clear();
    views.clear();
}

void MiniView::addView (std::unique_ptr<DrawableButton> button, std::unique_ptr<Component> view)
{
    const auto index = (int) buttons.size();
    addAndMakeVisible (*button);
    button->setColour (DrawableButton::backgroundColourId, Colour (0x00ADD8E6));
    button->setColour (DrawableButton::backgroundOnColourId, Colour (0x00ADD8E6));
    button->getProperties().set ("square", 1);
    // The index is captured by value and stays valid because entries are only appended until
    // destruction.
    button->onClick = [this, index] { buttonPressed (index); };
    addChildComponent (*view);
    buttons.push_back (std::move (button));
    views.push_back (std::move (view));
    resized();
}

void MiniView::buttonPressed (int index)
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        if ((int) i == index)
        {
            // The toggle is flipped here, so a button that also toggles itself on click would be
            // flipped back and its panel would not open.
            button.setToggleState (!button.getToggleState(), dontSendNotification);
            views[i]->setVisible (button.getToggleState());
        }
        else
        {
            button.setToggleState (false, dontSendNotification);
            views[i]->setVisible (false);
        }
    }
}

void MiniView::closeAll() { buttonPressed (-1); }

int MiniView::getOpenIndex() const
{
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i]->isVisible())
            return (int) i;
    return -1;
}

void MiniView::resized()
{
    const auto n = (int) buttons.size();
    if (n == 0)
        return;
    // With height 100 and three buttons, each is a 33 pixel square and the panels, sharing one
    // rectangle, start at x = 37.
    const auto a = getHeight() / n;
    for (int i = 0; i < n; ++i)
        buttons[(size_t) i]->setBounds (0, i * a, a, a);
    for (auto& view : views)
        view->setBounds (a + 4, 4, getWidth() - a - 8, getHeight() - 8);
}
