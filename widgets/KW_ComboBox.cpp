/*
 * Provides a combo box that hands its colours on to its children, and a second kind of box that
 * offers drawings instead of text. The icon box copies each drawing it is given, and a click
 * builds a menu with one CustomMenuItem per icon. The menu answers later with an item number,
 * which handleMenuResult turns back into an index for setSelectedIndex, and that repaints and
 * notifies the listeners. Item numbers are the icon index plus one throughout, because 0 stands
 * for a menu closed without a choice.
 */
#include "widgets/KW_ComboBox.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"

using namespace juce;

KW_ComboBox::KW_ComboBox (const String& name) : ComboBox (name)
{
    nameLabel = std::make_unique<Label> ("namelabel", name);
    nameLabel->setJustificationType (Justification::centred);
    nameLabel->setFont (Font (Font::getDefaultSansSerifFontName(), "Italic", 11.0f));
    nameLabel->setColour (Label::textColourId, findColour (Palette::textColourId));
    // The box usually has no size yet at this point, so the label's width follows whatever
    // getWidth gives now; resizing the box does not update it here. The label starts hidden.
    nameLabel->setBounds (0, 0, getWidth(), 10);
    nameLabel->setVisible (false);
    nameLabel->setWantsKeyboardFocus (false);
    setName (componentName);
}

void KW_ComboBox::colourChanged()
{
    ComboBox::colourChanged();

    // Only colours set on the box itself are copied, not those that come from the look, and only
    // to direct children.
    for (auto* child : getChildren())
        copyAllExplicitColoursTo (*child);
}

//==============================================================================
CustomMenuItem::CustomMenuItem (const DrawablePath& source, const String& itemName, bool isTicked)
    : PopupMenu::CustomComponent (true), name (itemName), ticked (isTicked)
{
    // The item copies the path, fills and stroke instead of keeping a reference, since the menu
    // stays open after the call that built it and the box's icons may be cleared meanwhile. Only
    // the thickness changes; joints and line ends stay as in the source.
    icon.setPath (source.getPath());
    icon.setStrokeFill (source.getStrokeFill());
    icon.setFill (source.getFill());
    auto stroke = source.getStrokeType();
    stroke.setStrokeThickness (1.0f);
    icon.setStrokeType (stroke);
}

void CustomMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // This is just a request: the menu can make the item wider, so paint works from the actual
    // size.
    idealWidth = 100;
    idealHeight = 25;
}

void CustomMenuItem::paint (Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const Rectangle<float> inner (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f);
    const auto contrast = findColour (Palette::contrastColourId);

    if (isMouseOver (true) || isItemHighlighted())
    {
        g.setColour (contrast.withAlpha ((uint8) 128));
        g.fillRect (inner);
    }

    // Both tints are half transparent, so a ticked item under the mouse shows the two mixed.
    if (ticked)
    {
        g.setColour (contrast.withRotatedHue (0.15f).withAlpha ((uint8) 128));
        g.fillRect (inner);
    }

    if (name.isNotEmpty())
    {
        // With a name, the icon gets a square at the left and the text starts one item height in:
        // at height 25 the square is 13 pixels wide and the text begins at x = 25. Without a name
        // the icon is stretched over the item, 80 x 19 pixels at the ideal size.
        const auto side = (float) jmax (h - 12, 0);
        icon.drawWithin (g, {6.0f, 6.0f, side, side}, RectanglePlacement::centred, 1.0f);
        g.setColour (findColour (Palette::textColourId));
        g.drawText (name, Rectangle<int> (h, 0, w - h, h), Justification::centredLeft, true);
    }
    else
    {
        icon.drawWithin (g, {10.0f, 3.0f, (float) jmax (w - 20, 0), (float) jmax (h - 6, 0)},
                         RectanglePlacement::stretchToFit, 1.0f);
    }
}

//==============================================================================
KW_IconComboBox::KW_IconComboBox (const String& name)
{
    setName (name);
    setMouseCursor (MouseCursor::PointingHandCursor);
}

KW_IconComboBox::~KW_IconComboBox() { removeAllChangeListeners(); }

void KW_IconComboBox::addIcon (const DrawablePath& source)
{
    // The order of these calls gives each icon its index. The fill is made transparent, so
    // whatever the source looks like, only its outline shows, two pixels thick.
    auto* icon = icons.add (new DrawablePath());
    icon->setPath (source.getPath());
    auto stroke = source.getStrokeType();
    stroke.setStrokeThickness (2.0f);
    icon->setStrokeType (stroke);
    icon->setStrokeFill (FillType (findColour (Palette::tintedSeedColourId).withBrightness (0.8f)));
    icon->setFill (FillType (Colour (0x00000000)));
}

// The selected index stays as it is; paint checks it against the number of icons and draws just
// the face while there are none.
void KW_IconComboBox::clearIcons() { icons.clear(); }

void KW_IconComboBox::setSelectedIndex (int index)
{
    // Choosing the present icon again sends no message. The index is not checked here, as paint
    // copes with one out of range. Listeners are told asynchronously, so several quick changes may
    // reach them as one message and they should read the index then.
    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();
    sendChangeMessage();
}

PopupMenu KW_IconComboBox::buildMenu() const
{
    PopupMenu menu;

    for (int i = 0; i < icons.size(); ++i)
    {
        PopupMenu::Item item ("title");
        // Menu results use 0 for "nothing chosen", so the icon at index 2 gets the number 3 and
        // handleMenuResult subtracts the one again.
        item.itemID = i + 1;
        item.customComponent = new CustomMenuItem (*icons[i], {}, false);
        menu.addItem (item);
    }

    return menu;
}

PopupMenu::Options KW_IconComboBox::menuOptions()
{
    return PopupMenu::Options()
        .withTargetComponent (this)
        .withMinimumWidth (getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (getMenuItemHeight());
}

void KW_IconComboBox::handleMenuResult (int result)
{
    if (result != 0)
        setSelectedIndex (result - 1);
}

void KW_IconComboBox::mouseDown (const MouseEvent&)
{
    // The box may be deleted while its menu is open; the weak reference is then null and the
    // answer is dropped.
    WeakReference<KW_IconComboBox> weakThis (this);
    buildMenu().showMenuAsync (menuOptions(),
                               [weakThis] (int result)
                               {
                                   if (auto* box = weakThis.get())
                                       box->handleMenuResult (result);
                               });
}

bool KW_IconComboBox::limitAspect()
{
    // Keeps the box at least twice as wide as high. setBounds calls resized and so this method
    // once more, but rounding down ends it there: 101 x 80 becomes 101 x 50, and 50 is not above
    // 50.5.
    if ((float) getHeight() > (float) getWidth() * 0.5f)
    {
        setBounds (getX(), getY(), getWidth(), (int) ((float) getWidth() * 0.5f));
        return true;
    }

    return false;
}

void KW_IconComboBox::resized() { limitAspect(); }

void KW_IconComboBox::colourChanged()
{
    const auto stroke = findColour (Palette::textColourId).withBrightness (0.8f);
    bool changed = false;

    for (auto* icon : icons)
    {
        // Comparing first avoids a repaint when a colour change does not affect the icons.
        if (icon->getStrokeFill().colour != stroke)
        {
            icon->setStrokeFill (FillType (stroke));
            changed = true;
        }
    }

    if (changed)
        repaint();
}

void KW_IconComboBox::paint (Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w < 10 || h < 10)
        return;

    const auto face = findColour (Palette::deepBackgroundColourId);
    const Rectangle<float> inner (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f);
    g.setColour (face);
    g.fillRect (inner);

    // A box too small for the icon, or without a valid selection, shows only the plain face.
    if (icons.isEmpty() || w <= 14 || h <= 9 || !isPositiveAndBelow (selectedIndex, icons.size()))
        return;

    icons[selectedIndex]->drawWithin (g, {10.0f, 6.0f, (float) jmax (w - 20, 0), (float) jmax (h - 12, 0)},
                                      RectanglePlacement::stretchToFit, 1.0f);

    // Painted over the icon, this fades it into the face towards the left and right ends. The
    // radius is half the width, so in a 100 x 50 box the top and bottom edges, 25 pixels from the
    // centre, are covered only halfway. Outline and glare follow so that they are not faded.
    g.setGradientFill (
        ColourGradient (Colour (0x00000000), (float) (w / 2), (float) (h / 2), face, (float) w, (float) (h / 2), true));
    g.fillRect (inner);

    drawControlOutline (g, *this);
    drawScreenGlare (g, *this);
}
