/*
 * Shows a content component inside a layout that keeps its natural size and is scaled by a
 * transform to the editor's width. Construction restores the colours, sets the desktop scale,
 * derives the resize limits and picks the opening size; destruction stores the size and colours
 * again. Both go through the callbacks in the shared Store. Width is the leading dimension
 * throughout: resized derives the scale from it and corrects the height to match.
 */
#include "library_ui/AP_Editor.h"

#include "look/Palette.h"
#include "look/SchemeAmounts.h"
#include "look/StyleSheet.h"

namespace
{
constexpr int designWidth = 1280;

// Null when the default look is of another class; restoreLook and storeLook then do nothing.
StyleSheet* defaultStyleSheet() { return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()); }

juce::String seedText (const juce::LookAndFeel& look)
{
    // The colour is widened before conversion so it stays positive: opaque 0xff336699 becomes
    // "ff336699", which restoreLook parses back.
    return juce::String::toHexString ((juce::int64) look.findColour (Palette::seedColourId).getARGB()).toLowerCase();
}

/** The in-memory store of a process without a shared state (tests of this floor). */
juce::ValueTree& memoryUserData()
{
    static juce::ValueTree tree{"user"};
    return tree;
}
} // namespace

AP_Editor::Store& AP_Editor::getStore()
{
    // The store is returned by reference and its callbacks can be replaced or left empty, which is
    // why callers test each one before using it.
    static Store store{[] { return memoryUserData().getOrCreateChildWithName ("product", nullptr); },
                       [] (const juce::String& name)
                       {
                           // An unknown name gives an invalid tree and so a width of 0, which
                           // initialSize takes as nothing stored.
                           const auto child = memoryUserData().getChildWithName (juce::Identifier (name));
                           return juce::Rectangle<int> ((int) child.getProperty ("width", 0),
                                                        (int) child.getProperty ("height", 0));
                       },
                       [] (const juce::String& name, juce::Rectangle<int> bounds)
                       {
                           auto child = memoryUserData().getOrCreateChildWithName (juce::Identifier (name), nullptr);
                           child.setProperty ("width", bounds.getWidth(), nullptr);
                           child.setProperty ("height", bounds.getHeight(), nullptr);
                       }};
    return store;
}

//==============================================================================
float AP_Editor::globalScaleFor (const juce::Array<juce::Rectangle<int>>& userAreas)
{
    // Starting at the design width keeps the scale from going above 1. Areas 1920 and 1024 wide
    // give 1024 / 1280 = 0.8.
    auto narrowest = designWidth;
    for (const auto& area : userAreas)
        if (!area.isEmpty())
            narrowest = juce::jmin (narrowest, area.getWidth());

    return (float) narrowest / (float) designWidth;
}

AP_Editor::Limits AP_Editor::limitsFor (int w, int h)
{
    // A 900 x 600 layout may range from 600 x 400 to 1800 x 1200 at a ratio of 1.5. A height of 0
    // gives ratio 0, which the constrainer takes as no fixed ratio.
    return {2 * w / 3, 2 * h / 3, 2 * w, 2 * h, h > 0 ? juce::jmax (0.0, (double) w / (double) h) : 0.0};
}

juce::Point<int> AP_Editor::initialSize (int storedWidth, int w, int h, int tallestDisplay)
{
    if (w <= 0 || h <= 0)
        return {100, 100};

    if (storedWidth < 1)
        return {w, h};

    // Integer arithmetic keeps an exact ratio exact (1500 at 1000 x 600 is 900, not 899).
    juce::Point<int> size (storedWidth, (int) ((juce::int64) storedWidth * h / w));
    // With 1500 stored for a 1000 x 600 layout, the height 900 exceeds an 800 high display, so it
    // becomes 760 and the width 1266, which keeps the ratio.
    if (tallestDisplay > 0 && size.y > tallestDisplay)
        size = {(int) ((double) w / (double) h * 0.95 * tallestDisplay), (int) (tallestDisplay * 0.95)};

    return size;
}

//==============================================================================
AP_Editor::AP_Editor (juce::Component* content, InternalPlugin* owner)
    : juce::AudioProcessorEditor (owner), layout (content, owner), services (ProcessorServices::getShared()),
      processor (owner)
{
    addAndMakeVisible (layout);

    // The owner must not be null, as it is used here without a test. Editors of nested processors
    // leave the shared look alone at this point and get no toggle.
    if (processor->isTopLevelProcessor())
    {
        restoreLook();

        openGLToggle.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff006400));
        openGLToggle.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008000));
        openGLToggle.setColour (Palette::controlColourId, juce::Colour (0xff008000));
        openGLToggle.setClickingTogglesState (true);
        openGLToggle.setToggleState (true, juce::dontSendNotification);
        openGLToggle.onClick = [this] { setUseOpenGL (openGLToggle.getToggleState()); };
        // Added hidden; resized shows it in debug mode.
        addChildComponent (openGLToggle);
    }

    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Rectangle<int>> areas;
    int tallest = 0;
    for (const auto& display : desktop.getDisplays().displays)
    {
        areas.add (display.userArea);
        tallest = juce::jmax (tallest, display.userArea.getHeight());
    }

    const auto scale = globalScaleFor (areas);
    // The scale applies to the whole desktop, so it is set only when it differs, sparing other
    // windows a needless update.
    if (!juce::approximatelyEqual (scale, desktop.getGlobalScaleFactor()))
        desktop.setGlobalScaleFactor (scale);

    // These are the layout's own dimensions, without its transform, so the limits and the opening
    // size start from the natural size.
    const auto w = layout.getWidth(), h = layout.getHeight();
    const auto limits = limitsFor (w, h);
    setResizable (true, false);
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (limits.aspect);

    const auto stored =
        getStore().loadEditorSize ? getStore().loadEditorSize (processor->getName()) : juce::Rectangle<int>();
    const auto size = initialSize (stored.getWidth(), w, h, tallest);
    setSize (size.x, size.y);

    // The true includes nested children, so mouseDown and mouseUp also hear presses on the
    // controls inside the layout.
    addMouseListener (this, true);
}

AP_Editor::~AP_Editor()
{
    removeMouseListener (this);
    // The whole bounds are passed on, but the constructor uses only the width when it reopens the
    // editor and works out the height afresh.
    if (getStore().saveEditorSize)
        getStore().saveEditorSize (processor->getName(), getBounds());

    storeLook();
}

void AP_Editor::restoreLook()
{
    auto* look = defaultStyleSheet();
    auto userData = getStore().productUserData ? getStore().productUserData() : juce::ValueTree();
    if (look == nullptr || !userData.isValid())
        return;

    // The default is the present seed, so a store without a colour keeps it and still applies the
    // contrast and saturation read below.
    const auto seed = userData.getProperty ("UISeedColor", seedText (*look)).toString();
    const auto contrast = (float) (double) userData.getProperty ("contrast", 0.0);
    const auto saturation = (float) (double) userData.getProperty ("sat", 0.0);
    if (seed.isNotEmpty())
    {
        look->setColourScheme (juce::Colour ((juce::uint32) seed.getHexValue64()), saturation, contrast);
        look->applySchemeToJuceColours();
    }

    if (auto* top = getTopLevelComponent())
        top->sendLookAndFeelChange();
}

void AP_Editor::storeLook()
{
    auto* look = defaultStyleSheet();
    auto userData = getStore().productUserData ? getStore().productUserData() : juce::ValueTree();
    if (look == nullptr || !userData.isValid())
        return;

    const auto amounts = SchemeAmounts::of (look);
    userData.setProperty ("UISeedColor", seedText (*look), nullptr);
    userData.setProperty ("contrast", amounts.contrast, nullptr);
    userData.setProperty ("sat", amounts.saturation, nullptr);
    userData.setProperty ("useGL", isUsingOpenGL(), nullptr);
}

void AP_Editor::resized()
{
    // Prevents a division by zero while the content has no width yet.
    if (layout.getWidth() <= 0)
        return;

    // An editor 1500 wide over a 1000 wide layout gives 1.5; the layout still works in its own
    // 1000 wide coordinates.
    const auto c = (float) getWidth() / (float) layout.getWidth();
    layout.setTransform (juce::AffineTransform::scale (c));
    layout.setBounds (0, 0, layout.getWidth(), layout.getHeight());

    // Setting the height calls resized again, but the width is unchanged, so the second pass
    // arrives at the same height and stops.
    const auto scaledHeight = (int) ((float) layout.getHeight() * c);
    if (getHeight() != scaledHeight)
        setSize (getWidth(), scaledHeight);

    // The parent test is true only where the constructor added the toggle, that is for a top-level
    // processor.
    if (services->isDebugMode() && openGLToggle.getParentComponent() == this)
    {
        openGLToggle.setBounds (getWidth() / 2 - 50, 30, 60, 20);
        openGLToggle.setVisible (true);
        // Setting unchanged bounds does not trigger a layout pass, so it is run directly here.
        layout.resized();
    }
}

void AP_Editor::childBoundsChanged (juce::Component* child)
{
    // The ratio is renewed before resized runs, so the constrainer holds later resizing to the
    // layout's new shape.
    if (child == &layout && layout.getHeight() > 0)
        if (auto* constrainer = getConstrainer())
            constrainer->setFixedAspectRatio (juce::jmax (0.0, (double) layout.getWidth() / layout.getHeight()));

    resized();
}

void AP_Editor::setEnabledForLive (float value)
{
    // Only with a nonzero live parameter does a press set the enabled parameter to 1 and the
    // release set it to 0; otherwise clicks leave it alone.
    if (processor->getLiveParam().getPlainValue() != 0.0f)
        processor->getEnabledParam().setValue (value);
}

void AP_Editor::mouseDown (const juce::MouseEvent&) { setEnabledForLive (1.0f); }

void AP_Editor::mouseUp (const juce::MouseEvent&) { setEnabledForLive (0.0f); }

void AP_Editor::timerCallback()
{
    if (!showing.stillShowing())
        return;

    if (auto* top = getTopLevelComponent())
    {
        const auto position = top->getScreenPosition();
        // Comparing with the last position limits the repaint to ticks on which the window has
        // moved.
        if (position != lastWindowPosition)
        {
            lastWindowPosition = position;
            repaint();
        }
    }
}
