/*
 * Builds the strip of controls above a processor's view, places everything and paints the
 * background behind it and the glare over it. The constructor creates the children and runs the
 * first layout; later changes of size, of the view or of the favourites toggle come back to
 * layOut(). That method collects the current state into a Geometry::Input, lets the pure
 * Geometry::compute() turn it into rectangles, applies them and then fits the bar to the view.
 * Clicks go on to the processor, to the main menu or to a settings window tied to the processor.
 * Both paint methods place their gradients by where the bar sits on its display, so the look
 * changes as the window moves.
 */
#include "library_ui/AP_Layout.h"

#include "library_ui/LookIcons.h"
#include "library_ui/MainMenu.h"
#include "library_ui/PresetBrowserLayout.h"
#include "library_ui/PresetQuickLaunch.h"
#include "library_ui/PresetSavePanel.h"
#include "library_ui/PresetsComboBox.h"
#include "look/Palette.h"
#include "plugin_base/ProcessorWindows.h"
#include "widgets/SettingsWindow.h"

namespace
{
constexpr int controlSize = 18;
constexpr int barTop = 4;

/** A five-pointed star centred at (10, 10), radii 5 and 10, filled yellow. */
std::unique_ptr<juce::Drawable> makeStar()
{
    juce::Path star;
    star.addStar ({10.0f, 10.0f}, 5, 5.0f, 10.0f, 0.0f);
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (star);
    drawable->setFill (juce::Colour (0xffffff00));
    drawable->setStrokeFill (juce::Colours::transparentBlack);
    drawable->setStrokeType (juce::PathStrokeType (2.0f));
    return drawable;
}

// When the look has no icon for this position, the button keeps the images it had. setImages()
// takes its own copies, so the icon may be released on return.
void setIcon (juce::DrawableButton& button, IconPosition position)
{
    if (auto icon = copyLookIcon (button, position))
        button.setImages (icon.get());
}

// Sets the colour ids of text and drawable buttons, on and off alike, so one call suits both kinds
// and the toggle state doesn't alter the background. The colour need not be transparent: the debug
// marker gets an opaque one.
void setTransparentBackground (juce::Button& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::DrawableButton::backgroundColourId, colour);
    button.setColour (juce::DrawableButton::backgroundOnColourId, colour);
}
} // namespace

//==============================================================================
AP_Layout::Geometry AP_Layout::Geometry::compute (const Input& in)
{
    Geometry g;
    const auto w = in.width;
    // The right-hand group is placed from the right edge inwards. For a width of 600 the menu
    // starts at 578, the load meter at 524 and the tempo widget at 390, with gaps of 4 between
    // them.
    g.menu = {(int) (w - 4) - controlSize, barTop, controlSize, controlSize};
    g.loadMeter = {g.menu.getX() - 54, barTop, 50, controlSize};
    auto leftmost = g.loadMeter.getX();
    if (in.tempoShown)
    {
        g.tempo = {g.loadMeter.getX() - 134, barTop, 130, controlSize};
        leftmost = g.tempo.getX();
    }

    // The left-hand group runs from the left edge. With the two switches shown, start becomes 44,
    // so the preset list spans 62 to 162 and the browse button ends at 220; without them
    // everything from the previous button on moves 40 to the left.
    auto start = 4;
    if (in.showEnableAndLive)
    {
        g.enabled = {4, barTop, controlSize, controlSize};
        g.live = {22, barTop, controlSize, controlSize};
        start = g.live.getRight() + 4;
    }

    if (in.presetControlsShown)
    {
        g.previous = {start, barTop, controlSize, controlSize};
        g.presetList = {g.previous.getRight(), barTop, 100, controlSize};
        g.next = {g.presetList.getRight(), barTop, controlSize, controlSize};
        g.save = {g.next.getRight() + 4, barTop, controlSize, controlSize};
        g.browse = {g.save.getRight(), barTop, controlSize, controlSize};
        g.favourites = {g.browse.getRight(), barTop, controlSize, controlSize};
    }

    if (in.debugShown)
        g.debugMarker = {leftmost - 35, barTop, 35, controlSize};

    // Extra items run on from the browse button and may run under the right-hand controls.
    auto x = g.browse.getRight() + 5 + 20;
    // Items keep their width and follow each other without a gap, while their height is held
    // between 5 and 20. With the switches shown the first one starts at 245, which is 7 past the
    // favourites button.
    for (const auto& size : in.extraItemSizes)
    {
        g.extraItems.push_back ({x, 5, size.x, juce::jlimit (5, 20, size.y)});
        x += size.x;
    }

    auto contentY = 26;
    if (in.quickLaunchShown)
    {
        g.quickLaunch = {4, 25, (int) (w - 8), 35};
        contentY = g.quickLaunch.getBottom() + 4;
    }

    // The view keeps its size and the bar's size follows from it. A view of 600 x 400 gives 608 x
    // 434, or 608 x 472 with the quick-launch row, where the view starts at 64 instead of 26.
    g.content = in.content.withPosition (4, contentY);
    g.size = {g.content.getWidth() + 8, g.content.getBottom() + 8};
    return g;
}

//==============================================================================
AP_Layout::AP_Layout (juce::Component* view, InternalPlugin* owner)
    : content (view), processor (owner), services (ProcessorServices::getShared())
{
    // The processor is required: the lines below, and later the layout and paint code, dereference
    // it without another check.
    jassert (processor != nullptr);

    // The windows this bar opens belong to its processor and close before it goes.
    ProcessorWindows::install ("settings windows",
                               [] (const void* owner) { SettingsWindow::deleteAllOwnedBy (owner); });

    // The overlay holds a pointer to status, so status has to be declared before it and outlive
    // it.
    notification = std::make_unique<NotificationScreen> (processor, &status);
    addChildComponent (*notification);

    enabledButton = std::make_unique<KW_Button> (&processor->getEnabledParam());
    liveButton = std::make_unique<KW_Button> (&processor->getLiveParam());
    loadMeter = std::make_unique<CPU_Monitor> (processor);
    addAndMakeVisible (*enabledButton);
    addAndMakeVisible (*liveButton);
    addAndMakeVisible (*loadMeter);
    addChildComponent (metronome);

    tooltips = std::make_unique<juce::TooltipWindow> (this);
    tooltips->setWantsKeyboardFocus (false);
    tooltips->setOpaque (false);

    // This button has no entry in buttonClicked(). Its toggle state is itself the record of
    // whether the quick-launch row is open, and layOut() reads it from there.
    favouritesButton.setImages (makeStar().get());
    favouritesButton.setClickingTogglesState (true);
    favouritesButton.onClick = [this] { layOut(); };

    quickLaunch = std::make_unique<PresetQuickLaunch> (*processor);
    addChildComponent (*quickLaunch);
    setRepaintsOnMouseActivity (true);
    setOpaque (true);

    if (content != nullptr)
        addAndMakeVisible (*content);

    presetList = std::make_unique<PresetsComboBox> (processor);
    addAndMakeVisible (*presetList);

    const auto clear = findColour (Palette::controlColourId).withAlpha ((juce::uint8) 0);
    struct Setup
    {
        juce::Button& button;
        const char* tooltip;
        int edges;
    };
    for (const auto& s :
         {Setup{previousButton, "Previous Preset", juce::Button::ConnectedOnRight},
          Setup{nextButton, "Next Preset", juce::Button::ConnectedOnLeft},
          Setup{saveButton, "Save preset", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight},
          Setup{browseButton, "Browse presets", juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom}})
    {
        s.button.setTooltip (s.tooltip);
        s.button.setConnectedEdges (s.edges);
        setTransparentBackground (s.button, clear);
        // The buttons stay in the on state, set without a notification so that no listener takes
        // it for a click.
        s.button.setToggleState (true, juce::dontSendNotification);
        s.button.addListener (this);
        addAndMakeVisible (s.button);
    }
    browseButton.setVisible (false);

    menuButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    setTransparentBackground (menuButton, juce::Colour (0x00ffd700));
    menuButton.setToggleState (true, juce::dontSendNotification);
    menuButton.addListener (this);
    addAndMakeVisible (menuButton);

    setIcon (saveButton, IconPosition::savePreset);
    setIcon (browseButton, IconPosition::list);
    setIcon (menuButton, IconPosition::menu);

    setTransparentBackground (debugMarker, juce::Colour (0xffffa500));
    addChildComponent (favouritesButton);

    showPresetControls();

    // The view's size is taken as it is here, so the view must have been given its size before it
    // is passed in.
    if (content != nullptr)
        naturalSize = {(float) content->getWidth(), (float) content->getHeight()};

    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    // setSize() reaches layOut() through resized(), and layOut() dereferences the preset list,
    // quick-launch row, load meter and overlay. A child that layOut() uses must therefore be
    // created above this line.
    setSize ((int) naturalSize.x + 8, (int) naturalSize.y + 34);
    layOut();
}

AP_Layout::~AP_Layout()
{
    // The extra items belong to the view: they leave the bar before the view deletes them.
    for (auto* item : extraItems)
        removeChildComponent (item);
    extraItems.clear();

    for (auto* button : {(juce::Button*) &previousButton, (juce::Button*) &nextButton, (juce::Button*) &saveButton,
                         (juce::Button*) &browseButton, (juce::Button*) &menuButton})
        button->removeListener (this);

    // The controls are destroyed before the view, which goes last.
    tooltips.reset();
    presetList.reset();
    quickLaunch.reset();
    liveButton.reset();
    enabledButton.reset();
    loadMeter.reset();
    notification.reset();
    content.reset();
}

// Defined here because the conversion to juce::Component& needs the full PresetQuickLaunch type,
// which the header only declares.
juce::Component& AP_Layout::getQuickLaunch() { return *quickLaunch; }

bool AP_Layout::showsEnableAndLive (InternalPlugin& p)
{
    return !p.getPluginDescription().isInstrument && p.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
}

// This changes visibility alone. The positions come from the next layOut(), which takes the preset
// list's visibility as the sign for the whole group.
void AP_Layout::showPresetControls()
{
    presetControlsShown = true;
    for (auto* c :
         {(juce::Component*) presetList.get(), (juce::Component*) &nextButton, (juce::Component*) &previousButton,
          (juce::Component*) &browseButton, (juce::Component*) &saveButton, (juce::Component*) &favouritesButton})
        c->setVisible (true);
}

void AP_Layout::showAccountWindow()
{
    if (const auto& open = MainMenu::getHooks().openAccount)
        open (*this);
}

// Give the item its size first, since the layout reads its width and height. A later change of its
// size isn't followed by childBoundsChanged() and takes effect at the next layout.
void AP_Layout::addExtraItem (juce::Component* item)
{
    if (item == nullptr)
        return;

    extraItems.add (item);
    addChildComponent (item);
    layOut();
}

void AP_Layout::menuItemChosen (int result, AP_Layout* topBar) { MainMenu::perform (result, topBar); }

void AP_Layout::showMetronome()
{
    // Visibility comes first because layOut() reads it to decide whether the tempo widget gets a
    // place.
    metronome.setVisible (true);
    layOut();
}

void AP_Layout::resized() { layOut(); }

void AP_Layout::childBoundsChanged (juce::Component* child)
{
    // The view's size determines the bar's, so a view that resizes itself resizes the bar. Other
    // children are ignored here.
    if (child == content.get() || child == quickLaunch.get())
        layOut();
}

void AP_Layout::layOut()
{
    // Moving the view or the quick-launch row calls childBoundsChanged(), and setSize() calls
    // resized(); both lead back here. The flag ends those nested calls, which would otherwise
    // recurse.
    if (layingOut)
        return;

    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    Geometry::Input in;
    in.width = getWidth();
    in.content = content != nullptr ? content->getBounds() : juce::Rectangle<int>();
    in.showEnableAndLive = showsEnableAndLive (*processor);
    in.presetControlsShown = presetList->isVisible();
    in.tempoShown = metronome.isVisible();
    in.quickLaunchShown = favouritesButton.getToggleState();
    in.debugShown = services->isDebugMode();
    for (auto* item : extraItems)
        in.extraItemSizes.push_back ({item->getWidth(), item->getHeight()});

    const auto g = Geometry::compute (in);

    menuButton.setBounds (g.menu);
    menuButton.setVisible (true);
    // Extra items may run under the right-hand controls, so the menu button is raised to stay
    // reachable. The false argument keeps it from taking the keyboard focus.
    menuButton.toFront (false);
    loadMeter->setBounds (g.loadMeter);
    if (metronome.isVisible())
        metronome.setBounds (g.tempo);

    // When the switches don't apply, these rectangles are empty, which hides the buttons without
    // touching their visibility.
    enabledButton->setBounds (g.enabled);
    liveButton->setBounds (g.live);

    if (in.presetControlsShown)
    {
        previousButton.setBounds (g.previous);
        presetList->setBounds (g.presetList);
        nextButton.setBounds (g.next);
        saveButton.setBounds (g.save);
        saveButton.setVisible (true);
        browseButton.setBounds (g.browse);
        favouritesButton.setBounds (g.favourites);
    }

    if (in.debugShown)
    {
        addAndMakeVisible (debugMarker);
        debugMarker.setBounds (g.debugMarker);
        if (content != nullptr)
            content->resized();
    }

    // The sizes were collected in the order of extraItems, so the same index names the same item
    // in both lists.
    for (size_t i = 0; i < g.extraItems.size(); ++i)
        extraItems[(int) i]->setBounds (g.extraItems[i]);

    quickLaunch->setVisible (in.quickLaunchShown);
    if (in.quickLaunchShown)
        quickLaunch->setBounds (g.quickLaunch);

    // Just the position is set. The view's size is an input to the layout and is left alone.
    if (content != nullptr)
        content->setTopLeftPosition (g.content.getPosition());

    if (getWidth() != g.size.x || getHeight() != g.size.y)
        setSize (g.size.x, g.size.y);

    // Done after setSize() so that the overlay covers the bar's final size.
    if (notification->isVisible())
        notification->setBounds (getLocalBounds());
}

void AP_Layout::buttonClicked (juce::Button* button)
{
    if (button == &previousButton)
        processor->previousPreset();
    else if (button == &nextButton)
        processor->nextPreset();
    else if (button == &saveButton)
    {
        // Naming the processor as owner lets the closer installed in the constructor, which works
        // by owner, reach this window. The same holds for the preset browser below.
        if (auto window = openSettingsWindow (new PresetSavePanel (*processor), "Save Preset"))
            window->setOwner (processor);
        layOut();
    }
    else if (button == &browseButton)
    {
        if (auto window = openSettingsWindow (new PresetBrowserLayout (*processor), processor->getName() + " Presets"))
            window->setOwner (processor);
    }
    else if (button == &menuButton)
        MainMenu::show (*this);
}

// Adds the distance from the bar's centre on screen to the display's centre onto the bar's own
// centre. With a bar centred at (304, 217) and at (700, 500) on screen, and a display centred at
// (960, 540), the result is (564, 257). Without a display it is the bar's local centre, so nothing
// is shifted.
juce::Point<float> AP_Layout::displayCentre() const
{
    const auto onScreen = getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (onScreen);
    if (display == nullptr)
        return getLocalBounds().getCentre().toFloat();

    const auto area = display->userArea;
    const juce::Point<int> centre (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
    return (centre - onScreen.getCentre() + getBounds().getCentre()).toFloat();
}

void AP_Layout::paint (juce::Graphics& g)
{
    updateShiftedColours();
    // The constructor declares the bar opaque, so paint() has to cover its whole area. This fill
    // lies under the gradient in case the gradient's colours are translucent.
    g.fillAll (findColour (Palette::backgroundColourId));

    const auto centre = displayCentre();
    // A radial gradient's radius is the distance between its two points. Subtracting the bar's
    // centre makes that half the bar's diagonal, about 373 for 608 x 434, wherever the display's
    // centre lies.
    const auto edge = centre - getBounds().getCentre().toFloat();
    const auto panel = findColour (Palette::panelColourId);
    // The hue turns further the wider the bar is: a width of 600 gives 0.04 of a full turn.
    // Brightness falls from the panel's own to about 0.9 of it at two thirds of the radius, then
    // to 0.75 at the rim.
    const auto rim = panel.withMultipliedBrightness (0.75f).withRotatedHue ((float) getWidth() / 15000.0f);
    juce::ColourGradient background (panel, centre, rim, edge, true);
    background.addColour (0.66, rim.withMultipliedBrightness (1.2f));
    g.setGradientFill (background);
    g.fillAll();
}

void AP_Layout::paintOverChildren (juce::Graphics& g)
{
    const auto backgroundColour = findColour (Palette::backgroundColourId);
    // A disabled processor has its view shaded while the strip above y = 24 stays clear. With Live
    // on the shade is about 35 % instead of 75 %, so the view remains easier to read.
    if (processor->getEnabledParam().getPlainValue() == 0.0f)
    {
        const bool live = processor->getLiveParam().getPlainValue() != 0.0f;
        g.setColour (backgroundColour.withAlpha ((juce::uint8) (live ? 89 : 191)));
        g.fillRect (0, 24, getWidth(), getHeight() - 24);
    }

    const auto inParent = getBounds().getCentre().toFloat();
    // The glare follows the display's centre by half the distance: for centres of (304, 217) and
    // (564, 257) it sits at (434, 237).
    const auto centre = inParent + (displayCentre() - inParent) * 0.5f;
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The picture is made in physical pixels so that it stays sharp on scaled displays: 608 x 434
    // at a scale of 1.5 gives 912 x 651. The lower bound of 1 keeps the image valid when the bar
    // has no size.
    const auto pw = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto ph = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));
    // These are the values the picture depends on. Anything new that affects the gradient must be
    // compared here and stored below, or an outdated picture stays in use.
    if (glare.isNull() || glare.getWidth() != pw || glare.getHeight() != ph || glareScale != scale
        || glareCentre != centre || glareColour != backgroundColour)
    {
        glare = juce::Image (juce::Image::ARGB, pw, ph, true);
        juce::Graphics picture (glare);
        // With this transform the gradient can be given in the bar's coordinates although the
        // image is in physical pixels.
        picture.addTransform (juce::AffineTransform::scale (scale));
        juce::ColourGradient gradient (
            juce::Colours::white.withAlpha ((juce::uint8) 18), centre,
            backgroundColour.withAlpha ((juce::uint8) 168).withMultipliedBrightness (0.75f).withRotatedHue (0.3f),
            centre + inParent, true);
        // The faint white at the centre fades to nothing at 30 % of the radius, and from there the
        // tint grows towards the rim.
        gradient.addColour (0.3, backgroundColour.withRotatedHue (0.25f).withAlpha ((juce::uint8) 0));
        picture.setGradientFill (gradient);
        picture.fillAll();
        glareScale = scale;
        glareCentre = centre;
        glareColour = backgroundColour;
    }
    g.setOpacity (1.0f); // the shade above leaves a translucent colour, which images take as their opacity
    g.drawImage (glare, getLocalBounds().toFloat());
}
