/*
 * Switches one panel between a grid of module buttons and a single module, told apart by whether
 * content is null. Clicks and selectControl work through setControl or clearControl, which change
 * content and then call resized, where the visibility and bounds of both states are worked out.
 * The index of a button is also the index passed to createModule, so the buttons must keep the
 * order of getModuleNames. A setBounds inside resized calls resized again, so its width tests must
 * settle.
 */
#include "rack_ui/ControlsContainer.h"

#include "library_ui/LookIcons.h"
#include "look/CaptionFit.h"
#include "look/Palette.h"
#include "rack_ui/RackLayout.h"
#include "rack_ui/RackOwnerViews.h"
#include "widgets/DraggingHand.h"

ControlsContainer::ControlsContainer (EffectsHost* chain) : DynamicControl ("Controls")
{
    if (chain != nullptr)
        referencer->setHost (chain);

    setShiftFactors (-0.05f, 1.01f);
    getConstrainer().setSizeLimits (200, 120, 600, 400);
    removeKeyListener (this);

    loadButton.setEdgeIndent (3);
    loadButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                  | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    if (auto icon = copyLookIcon (*this, IconPosition::downloadTray))
        loadButton.setImages (icon.get());
    loadButton.setAlwaysOnTop (true);
    loadButton.setWantsKeyboardFocus (false);
    loadButton.addListener (this);
    addAndMakeVisible (loadButton);

    setName ("Control");
    setShiftFactors (0.1f, 1.06f);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setMouseCursor (draggingHandCursor());
    addKeyListener (this);
    setRememberedWidth (120);

    if (chain != nullptr)
    {
        const auto names = RackOwnerViews::forChain (*chain).getModuleNames();
        const auto base = findColour (Palette::controlColourId).withSaturation (0.2f);

        for (int i = 0; i < names.size(); ++i)
        {
            auto button = std::make_unique<juce::TextButton> (names[i]);
            button->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
            button->setWantsKeyboardFocus (false);
            button->addListener (this);
            // The hue moves on by 0.02 per button, so the sixth is turned by 0.1 from the base;
            // the off colour is the same hue at 0.8 of the brightness.
            const auto colour = base.withRotatedHue (0.02f * (float) i);
            button->setColour (juce::TextButton::buttonColourId,
                               colour.withBrightness (juce::jmin (1.0f, colour.getBrightness() * 0.8f)));
            button->setColour (juce::TextButton::buttonOnColourId, colour);
            addAndMakeVisible (*button);
            moduleButtons.push_back (std::move (button));
        }
    }

    referencer->addChangeListener (this);
    // The size is set last because it runs resized, which needs the finished buttons and may
    // replace the width of 120 with the one the grid asks for.
    setBounds (getX(), getY(), 120, 150);
}

ControlsContainer::~ControlsContainer()
{
    referencer->removeChangeListener (this);
    content.reset();
}

void ControlsContainer::setControl (std::unique_ptr<juce::Component> component)
{
    if (component == nullptr)
        return;

    setComponentID (component->getName());
    setName (component->getName());
    component->setWantsKeyboardFocus (true);
    component->setFocusContainerType (FocusContainerType::focusContainer);

    if (content != nullptr)
        removeChildComponent (content.get());

    content = std::move (component);
    addAndMakeVisible (*content);
    setBounds (getX(), getY(), content->getWidth() + 25, getHeight());

    // findColour does not look at parent components by default, so colours set on the panel itself
    // have to be copied to the module.
    for (const auto id : ColorShiftingComponent::getShiftedColourIds())
        if (isColourSpecified (id))
            content->setColour (id, findColour (id));

    // setBounds does not call resized when the size stays the same, and the new module still has
    // to be placed.
    resized();
}

void ControlsContainer::clearControl()
{
    if (content != nullptr)
        removeChildComponent (content.get());

    content.reset();
    setName ("Control");
    resized();
    repaint();
}

void ControlsContainer::selectControl (const juce::String& controlName)
{
    auto* chain = referencer->getHost();
    if (chain == nullptr)
    {
        clearControl();
        return;
    }

    auto& views = RackOwnerViews::forChain (*chain);
    const auto index = views.getModuleNames().indexOf (controlName);

    if (index < 0)
        clearControl();
    else
        setControl (views.createModule (index));
}

juce::String ControlsContainer::getTooltip()
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (content.get()))
        return client->getTooltip();

    return DynamicControl::getTooltip();
}

void ControlsContainer::buttonClicked (juce::Button* button)
{
    if (button == &loadButton)
    {
        clearControl();
        resized();
        return;
    }

    for (size_t i = 0; i < moduleButtons.size(); ++i)
        if (moduleButtons[i].get() == button)
            if (auto* chain = referencer->getHost())
                setControl (RackOwnerViews::forChain (*chain).createModule ((int) i));
}

bool ControlsContainer::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != this || !isRemoveKey (key))
        return false;

    // Removal goes one step at a time: the first press closes the module, a second removes the
    // panel. Inside a collapsing row the bare list stays, though the key still counts as handled.
    if (content != nullptr)
        clearControl();
    else if (!isInCollapsingRow())
        removeAndDeleteSoon();

    return true;
}

void ControlsContainer::resized()
{
    DynamicControl::resized();
    const auto w = getWidth(), h = getHeight();

    if (content == nullptr && moduleButtons.empty())
        return;

    if (content == nullptr)
    {
        loadButton.setSize (0, 0);
        const auto grid = RackLayout::moduleGrid ((int) moduleButtons.size(), w, h);

        for (size_t i = 0; i < moduleButtons.size(); ++i)
        {
            moduleButtons[i]->setBounds (grid.buttons[i]);
            moduleButtons[i]->setVisible (w >= 51);
        }

        shareCaptionHeight();

        // Widths up to 25 are left alone so that a collapsed strip stays a strip. Above that the
        // call re-enters resized and ends once the grid returns the width it was given.
        if (w > 25 && grid.containerWidth != w)
            setBounds (getX(), getY(), grid.containerWidth, h);
        return;
    }

    loadButton.setBounds (w - 14, 2, 12, 12);
    content->setBounds (20, 20, w - 30, h - 25);

    for (auto& button : moduleButtons)
        button->setVisible (false);

    // The module was just given w - 30, so this holds only if it changed its own size in response:
    // one that insists on 300 in a panel of 280 widens the panel to 320.
    if (w > 50 && w < content->getWidth() + 25)
        setBounds (getX(), getY(), content->getWidth() + 20, h);
}

void ControlsContainer::shareCaptionHeight()
{
    if (moduleButtons.empty())
        return;

    // All buttons of the grid have one size; the look draws a caption in the button less 4 pixels
    // on each side, at most 0.7 of its height.
    const auto& first = *moduleButtons.front();
    juce::StringArray names;
    for (auto& button : moduleButtons)
        names.add (button->getButtonText());

    // Needs the bounds resized has just set. A button of 60 by 30 gives a width of 52 and a height
    // limit of 16, since 0.7 of 30 is 21.
    const auto height = CaptionFit::commonHeight (juce::Font (12.0f), names, (float) first.getWidth() - 8.0f,
                                                  juce::jmin ((float) first.getHeight() * 0.7f, 16.0f));

    for (auto& button : moduleButtons)
        button->getProperties().set (CaptionFit::captionHeightProperty, height);
}
