/*
 * Turns one seed colour into a complete JUCE look and draws the widgets with it. setColourScheme
 * is the centre: it derives the palette, publishes it under the look's own colour ids, rebuilds
 * the icons and then fills in JUCE's ids, in that order, because the last step reads the published
 * ids back. The constructor runs it once, so a new look has a scheme from the start. The drawing
 * methods hold no state of their own; they look colours up when they paint, through the look or
 * the component, and the column headers also read the palette directly. The typefaces are shared
 * between all living style sheets.
 */
#include "look/StyleSheet.h"

#include "look/CaptionFit.h"
#include "look/PaintHelpers.h"
#include "look/SchemeAmounts.h"

#include "LookFonts.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

using namespace juce;

namespace
{
/** A fill with every colour in it set to a brightness; image fills stay as they are. */
FillType withBrightness (FillType fill, float brightness)
{
    // Hue, saturation and alpha are kept. The fill came in by value, so the caller's own fill is
    // untouched until it stores the result.
    if (fill.isColour())
    {
        fill.setColour (fill.colour.withBrightness (brightness));
    }
    else if (fill.isGradient())
    {
        // The stops are changed on a copy, which is then set back into the fill; their positions
        // stay the same.
        ColourGradient gradient (*fill.gradient);

        for (int i = 0; i < gradient.getNumColours(); ++i)
            gradient.setColour (i, gradient.getColour (i).withBrightness (brightness));

        fill.setGradient (gradient);
    }

    return fill;
}

// Tells drawLinearSliderBackground which way the groove runs. A style that is not listed here
// counts as vertical.
bool isHorizontalStyle (Slider::SliderStyle style)
{
    return style == Slider::LinearHorizontal || style == Slider::LinearBar || style == Slider::TwoValueHorizontal
           || style == Slider::ThreeValueHorizontal;
}

// The result can be null when the data cannot be loaded as a font, so users of the typefaces test
// for that.
Typeface::Ptr makeTypeface (const char* data, int size)
{
    return Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

//==============================================================================
StyleSheet::StyleSheet() : typefaces (getSharedTypefaces())
{
    // Only the hue, saturation and alpha of this blue are used. Its own brightness of about 0.92
    // would give a light scheme, while the 0.1 put in its place gives a dark one.
    const Colour skyBlue (0xff87ceeb);
    setColourScheme (Colour (skyBlue.getHue(), skyBlue.getSaturation(), 0.1f, skyBlue.getAlpha()), 1.0f, 0.0f);
    buildIcons();

    // If the upright face did not load, JUCE's own default sans serif stays in use.
    if (typefaces->regular != nullptr)
        setDefaultSansSerifTypeface (typefaces->regular);
}

// The amounts are filed under this object's address. Without this call, a later style sheet
// created at the same address could be taken for this one.
StyleSheet::~StyleSheet() { SchemeAmounts::forget (this); }

// Returns the one set of typefaces that all living style sheets share, and loads it only when no
// set is alive. The cache is weak: once the last owner lets go the fonts are freed, and the next
// call loads them again.
std::shared_ptr<StyleSheet::Typefaces> StyleSheet::getSharedTypefaces()
{
    static SpinLock lock;
    static std::weak_ptr<Typefaces> cache;

    // The lock is held while the fonts load, so two callers arriving together cannot each make a
    // set.
    const SpinLock::ScopedLockType sl (lock);

    // Locking the weak pointer yields an owning one, so the set cannot vanish between the test and
    // the return.
    if (auto live = cache.lock())
        return live;

    auto made = std::make_shared<Typefaces>();
    made->regular = makeTypeface (LookFonts::UprightFace_ttf, LookFonts::UprightFace_ttfSize);
    made->italic = makeTypeface (LookFonts::ItalicFace_ttf, LookFonts::ItalicFace_ttfSize);
    // The cache does not keep the set alive, so the caller must hold on to the returned pointer.
    cache = made;
    return made;
}

// Goes by the component's name, not its text, and ignores case: a field named "newPassword"
// counts. Renaming such a component therefore switches its masking off in drawLabel and
// fillTextEditorBackground.
bool StyleSheet::holdsPassword (const Component& component)
{
    return component.getName().containsIgnoreCase ("password");
}

// Gives one star per character, so "abcd" is drawn as "****" and an empty text stays empty. Only
// the drawn string changes, not what the component holds.
String StyleSheet::getTextToDraw (const Component& component, const String& text)
{
    // A password is masked even when it happens to contain the word "password" itself.
    return holdsPassword (component) ? String::repeatedString ("*", text.length()) : text;
}

//==============================================================================
void StyleSheet::setColourScheme (Colour seed, float saturation, float contrast)
{
    // The palette comes first, since every later step reads it.
    palette = Palette::fromSeed (seed, saturation, contrast);
    // The amounts are recorded as passed in, before fromSeed clamps them: a saturation of 1.0 is
    // stored as 1.0 although the palette uses 0.25.
    SchemeAmounts::record (this, {saturation, contrast});

    for (auto& [id, colour] : palette.getIdColours())
        setColour (id, colour);

    buildIcons();
    // Must follow the loop above. It looks up text, background, control, accent and link by id,
    // and would otherwise pick up the previous scheme's colours.
    applySchemeToJuceColours();
}

void StyleSheet::buildIcons() { rebuildIcons (palette); }

// Maps the palette onto the ids JUCE's own components look up. The whole table is applied at every
// scheme change, so a colour set on this look for one of these ids lasts only until the next
// change.
void StyleSheet::applySchemeToJuceColours()
{
    const auto c0 = palette.background;
    const auto c1 = palette.deepBackground;
    const auto c2 = palette.panel;
    const auto c3 = palette.control;
    const auto c4 = palette.contrast;
    const auto c6 = palette.text;
    const auto c8 = palette.accent;
    const Colour transparent (0x00000000);

    // Some entries take a palette id back from this look-and-feel rather than from the palette.
    const auto text = findColour (Palette::textColourId);
    const auto background = findColour (Palette::backgroundColourId);
    const auto control = findColour (Palette::controlColourId);

    // Hues are fractions of a full turn: the odd and even tree rows lie 0.02, about 7 degrees, to
    // either side of the panel's hue. Entries that are transparent leave the painting to what lies
    // behind or to the drawing methods below, as with the popup menu's background.
    const std::initializer_list<std::pair<int, Colour>> table{
        {ResizableWindow::backgroundColourId, c3},
        {DocumentWindow::textColourId, c6},
        {AlertWindow::backgroundColourId, c0},
        {AlertWindow::textColourId, c6},
        {AlertWindow::outlineColourId, c3},
        {ProgressBar::backgroundColourId, c0},
        {CaretComponent::caretColourId, c6},
        {TextEditor::backgroundColourId, c0},
        {TextEditor::textColourId, c6},
        {TextEditor::highlightColourId, c6.withAlpha (0.4f)},
        {TextEditor::highlightedTextColourId, c6},
        {TextEditor::outlineColourId, c3},
        {TextEditor::focusedOutlineColourId, c4},
        {ListBox::backgroundColourId, c1},
        {ListBox::outlineColourId, c4},
        {ListBox::textColourId, c6},
        {FileChooserDialogBox::titleTextColourId, c6},
        {FileSearchPathListComponent::backgroundColourId, c3},
        {TreeView::backgroundColourId, c2},
        {TreeView::selectedItemBackgroundColourId, c3},
        {TreeView::oddItemsColourId, c2.withRotatedHue (0.02f)},
        {TreeView::evenItemsColourId, c2.withRotatedHue (-0.02f)},
        {DirectoryContentsDisplayComponent::highlightColourId, c2},
        {DirectoryContentsDisplayComponent::textColourId, c6.withBrightness (0.8f)},
        {ScrollBar::backgroundColourId, transparent},
        {ScrollBar::thumbColourId, c3},
        {ScrollBar::trackColourId, transparent},
        {ComboBox::backgroundColourId, c1},
        {ComboBox::textColourId, text.withBrightness (0.8f)},
        {ComboBox::outlineColourId, c4},
        {ComboBox::buttonColourId, c4},
        {ComboBox::arrowColourId, control},
        {TabbedButtonBar::tabOutlineColourId, c2},
        {TabbedButtonBar::tabTextColourId, text},
        {TabbedButtonBar::frontOutlineColourId, c2.withMultipliedBrightness (1.3f)},
        {TabbedButtonBar::frontTextColourId, findColour (Palette::accentColourId)},
        {TabbedComponent::backgroundColourId, transparent},
        {TabbedComponent::outlineColourId, transparent},
        {Label::backgroundColourId, c0},
        {Label::textColourId, c6},
        {Label::outlineColourId, transparent},
        {PopupMenu::backgroundColourId, transparent},
        {PopupMenu::textColourId, c6},
        {PopupMenu::headerTextColourId, c6.brighter()},
        {PopupMenu::highlightedBackgroundColourId, c4.withAlpha (0.5f)},
        {PopupMenu::highlightedTextColourId, c6.brighter()},
        {Slider::thumbColourId, background.withBrightness (0.8f)},
        {Slider::trackColourId, background.withBrightness (0.66f)},
        {Slider::rotarySliderFillColourId, c2.brighter()},
        {Slider::rotarySliderOutlineColourId, c2.brighter()},
        {Slider::textBoxTextColourId, text.darker().withAlpha (0.85f)},
        {Slider::textBoxBackgroundColourId, background.darker().withAlpha (0.85f)},
        {Slider::textBoxHighlightColourId, text.darker().withAlpha (0.85f)},
        {Slider::textBoxOutlineColourId, control.darker().withAlpha (0.85f)},
        {TextButton::buttonColourId, c3.withAlpha (0.33f)},
        {TextButton::buttonOnColourId, c3.withAlpha (0.66f)},
        {TextButton::textColourOffId, c6},
        {TextButton::textColourOnId, c6},
        {MidiKeyboardComponent::whiteNoteColourId, c3.withBrightness (0.75f)},
        {MidiKeyboardComponent::blackNoteColourId, c3.withBrightness (0.1f)},
        {MidiKeyboardComponent::keySeparatorLineColourId, c1.withAlpha (0.5f)},
        {MidiKeyboardComponent::mouseOverKeyOverlayColourId, c8.withAlpha (0.66f)},
        {MidiKeyboardComponent::keyDownOverlayColourId, c8},
        {MidiKeyboardComponent::shadowColourId, c1.withAlpha (0.5f)},
        {KeyboardComponentBase::upDownButtonBackgroundColourId, c2},
        {KeyboardComponentBase::upDownButtonArrowColourId, c6},
        {TooltipWindow::backgroundColourId, c0},
        {TooltipWindow::textColourId, c6},
        {TooltipWindow::outlineColourId, c6},
        {HyperlinkButton::textColourId, findColour (Palette::linkColourId)},
    };

    for (auto& [id, colour] : table)
        setColour (id, colour);
}

//==============================================================================
Typeface::Ptr StyleSheet::getTypefaceForFont (const Font& font)
{
    // While the shared faces are loaded, the font's own typeface name is ignored and only its
    // italic flag matters; a bold font gets the upright face too. A face that failed to load falls
    // through to the base class.
    if (typefaces != nullptr)
        if (auto face = font.isItalic() ? typefaces->italic : typefaces->regular)
            return face;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void StyleSheet::drawScrollbar (Graphics& g, ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                                int thumbStart, int thumbSize, bool, bool)
{
    // Paints from back to front: background, track, track shading, thumb, thumb shading, thumb
    // outline. Moving a step changes what covers what.
    g.setColour (getOwnColour (bar, ScrollBar::backgroundColourId));
    g.fillRect (bar.getLocalBounds());

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    Path track;
    // The radius is half the track's thickness, which makes the ends half circles: a bar 12 wide
    // has a track 10 wide with a radius of 5.
    track.addRoundedRectangle (fx + 1.0f, fy + 1.0f, fw - 2.0f, fh - 2.0f, (isVertical ? fw - 2.0f : fh - 2.0f) / 2.0f);

    Path thumb;
    const auto thumbArea =
        isVertical ? Rectangle<float> (fx + 2.0f, (float) thumbStart + 2.0f, fw - 4.0f, (float) thumbSize - 4.0f)
                   : Rectangle<float> ((float) thumbStart + 2.0f, fy + 2.0f, (float) thumbSize - 4.0f, fh - 4.0f);

    // The thumb is inset by 2 on each side, so a size of 4 or less leaves no area. The path then
    // stays empty and the fills and the stroke below draw nothing.
    if (thumbSize > 0 && !thumbArea.isEmpty())
        thumb.addRoundedRectangle (thumbArea, (isVertical ? fw - 4.0f : fh - 4.0f) / 2.0f);

    g.setColour (getOwnColour (bar, ScrollBar::trackColourId));
    g.fillPath (track);

    // Shading runs across the bar's thickness, from 60 % of it to the far edge.
    const auto shade = [&] (Colour from, Colour to)
    {
        // For a bar 10 wide at x = 0 the gradient runs from x = 6 to x = 10. Before its start the
        // first colour holds unchanged.
        return isVertical ? ColourGradient (from, fx + 0.6f * fw, 0.0f, to, fx + fw, 0.0f, false)
                          : ColourGradient (from, 0.0f, fy + 0.6f * fh, to, 0.0f, fy + fh, false);
    };

    // The track goes from clear to about 10 % black at its far edge.
    g.setGradientFill (shade (Colour (0x00000000), Colour (0x19000000)));
    g.fillPath (track);

    g.setColour (getOwnColour (bar, ScrollBar::thumbColourId));
    g.fillPath (thumb);

    {
        // The clip applies to the thumb's shading only. The scope ends before the outline is
        // stroked, otherwise just half of that outline would show.
        Graphics::ScopedSaveState state (g);
        // Subtracting the half instead of halving again keeps the odd pixel: a width of 11 skips 5
        // and shades the other 6.
        g.reduceClipRegion (isVertical ? Rectangle<int> (x + width / 2, y, width - width / 2, height)
                                       : Rectangle<int> (x, y + height / 2, width, height - height / 2));
        // Runs the other way from the track's shading: about 6 % black from the middle up to the
        // 60 % mark, then fading to clear at the far edge.
        g.setGradientFill (shade (Colour (0x10000000), Colour (0x00000000)));
        g.fillPath (thumb);
    }

    g.setColour (Colour (0x4c000000));
    g.strokePath (thumb, PathStrokeType (0.4f));
}

//==============================================================================
void StyleSheet::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool highlighted, bool down)
{
    drawButtonShape (g, button, highlighted, down, button.getToggleState());
}

Font StyleSheet::getTextButtonFont (TextButton& button, int buttonHeight)
{
    // A list of buttons can ask for one height for all its captions, so that a short name does not
    // come out larger than a long one beside it.
    const auto& shared = button.getProperties()[CaptionFit::captionHeightProperty];
    // A button without the property yields a void value and goes on to a height worked out from
    // its own size.
    if (!shared.isVoid())
        return Font ((float) shared);

    // The caption takes 70 % of the button's height up to a limit of 16: a button 20 high gets 14,
    // one 30 high gets 16 instead of 21.
    return Font (jmin ((float) buttonHeight * 0.7f, 16.0f));
}

void StyleSheet::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    // The caption is inset by 4 on each side, so at 12 pixels a box of just 4 remains; anything
    // smaller gets no caption.
    if (button.getWidth() < 12 || button.getHeight() < 12)
        return;

    // The "on" colour serves both toggle states. The scheme gives both text ids the same colour,
    // but one set on a button must use textColourOnId to show here.
    auto colour = getOwnColour (button, TextButton::textColourOnId).withRotatedHue (getPositionTint (button));

    if (!button.isEnabled())
        colour = colour.withAlpha (0.5f);

    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (colour);
    // The caption may wrap onto two lines. A minimum scale of 0 asks JUCE for its default squeeze
    // limit rather than for unlimited squeezing.
    g.drawFittedText (button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                      Justification::centred, 2, 0.0f);
}

void StyleSheet::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool)
{
    // There is no tick box, so the colour of the frame and caption carries the state: gold when
    // on, a faint and greyer text colour when off.
    const auto colour =
        button.getToggleState()
            ? Colour (0xffffd700)
            : getOwnColour (button, Palette::textColourId).withAlpha (0.33f).withMultipliedSaturation (0.5f);

    g.setColour (colour);
    // The inset of 1 keeps the whole thickness of the stroke inside the button.
    g.drawRoundedRectangle (1.0f, 1.0f, (float) button.getWidth() - 2.0f, (float) button.getHeight() - 2.0f, 5.0f,
                            0.7f);
    g.setFont (Font (jmin ((float) button.getHeight() * 0.75f, 12.0f)));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), Justification::centred, 10);
}

void StyleSheet::drawDrawableButton (Graphics& g, DrawableButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    // The shape uses the button's live mouse state, not the two flags JUCE passes in.
    drawButtonShape (g, button, button.isOver(), button.isDown(), on);

    // The cast gives null both for a missing image and for a drawable that is not a shape. Such a
    // button keeps its background, and its image is not recoloured.
    auto* image = dynamic_cast<DrawableShape*> (button.getNormalImage());

    if (image == nullptr)
        return;

    // Icons are lightened or darkened against the background so they stay readable on any scheme.
    const auto b = std::fmod (findColour (Palette::backgroundColourId).getBrightness() + 0.33f, 1.0f);
    // A background brightness of 0.1 gives b = 0.43, hence an icon at 0.54 when off and 0.66 when
    // on. At 0.9 the sum wraps round to b = 0.23, hence 0.38 and 0.54.
    const auto fillBrightness = on ? b * 0.6f + 0.4f : b * 0.8f + 0.2f;
    // The brightness is set, not multiplied, so painting the button again and again does not make
    // the icon drift lighter or darker.
    image->setFill (withBrightness (image->getFill(), fillBrightness));
    image->setStrokeThickness (1.5f);

    // The stroke lies half the range away from the fill, with a floor of 0.2, so the two stay
    // apart: a fill of 0.54 wraps round to a stroke of about 0.24, and one of 0.38 gives about
    // 0.91.
    const auto strokeBrightness = std::fmod (fillBrightness + 0.5f, 1.0f) * 0.8f + 0.2f;
    image->setStrokeFill (withBrightness (image->getStrokeFill(), strokeBrightness));
}

//==============================================================================
void StyleSheet::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor& editor)
{
    // The look draws every password field masked, also one whose owner forgot to ask for it. The
    // editor paints its text after this background, so the first frame is masked already.
    if (holdsPassword (editor) && editor.getPasswordCharacter() == 0)
        editor.setPasswordCharacter ('*');

    g.setColour (editor.isEnabled() ? getOwnColour (editor, TextEditor::backgroundColourId)
                                    : getOwnColour (editor, Palette::panelColourId));
    g.fillRect (0, 0, width, height);
}

void StyleSheet::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    auto colour = getOwnColour (editor, TextEditor::outlineColourId);

    // Being disabled wins over focus. A read-only editor never gets the focus colour, even while
    // it holds the keyboard; the argument true also counts focus held by a child component.
    if (!editor.isEnabled())
        colour = colour.withAlpha (0.5f);
    else if (!editor.isReadOnly() && editor.hasKeyboardFocus (true))
        colour = getOwnColour (editor, TextEditor::focusedOutlineColourId);

    g.setColour (colour);
    g.drawRect (0, 0, width, height);
}

//==============================================================================
void StyleSheet::drawTreeviewPlusMinusBox (Graphics& g, const Rectangle<float>& area, Colour backgroundColour,
                                           bool isOpen, bool isMouseOver)
{
    Path triangle;
    // Built in a unit square. Open gives the corners (0,0), (1,0) and (0.5,1), pointing down;
    // closed gives (0,0), (1,0.5) and (0,1), pointing right.
    triangle.addTriangle (0.0f, 0.0f, 1.0f, isOpen ? 0.0f : 0.5f, isOpen ? 0.5f : 0.0f, 1.0f);

    // An area of 16 by 16 leaves a target of 12 by 8. The triangle keeps its proportions when
    // scaled, so it comes out 8 by 8.
    const auto target = area.reduced (2.0f, area.getHeight() / 4.0f);
    triangle.applyTransform (triangle.getTransformToScaleToFit (target, true));

    // The brightness is forced to 0.5 last, so hovering shows through the alpha alone.
    g.setColour (backgroundColour.contrasting (1.0f).withAlpha (isMouseOver ? 0.8f : 0.5f).withBrightness (0.5f));
    g.fillPath (triangle);
}

//==============================================================================
void StyleSheet::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    const auto w = (float) width, h = (float) height;
    // The hue shift grows with the menu's size: 200 by 300 gives 550 / 15000, about 0.037 of a
    // turn.
    const auto tint = (w + h) * 1.1f / 15000.0f;
    const auto darkEnd = findColour (Palette::backgroundColourId).darker().withRotatedHue (tint);

    // The gradient is radial, centred on the top left corner and reaching its dark end at the
    // bottom right.
    ColourGradient gradient (findColour (Palette::panelColourId), 0.0f, 0.0f, darkEnd, w, h, true);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto edge = findColour (Palette::contrastColourId);
    // The same gradient serves the outline: its two stops get new colours while its centre and
    // radius stay. It must be handed to the graphics context again for the change to take effect.
    gradient.setColour (0, edge);
    gradient.setColour (1, edge.withRotatedHue (tint));
    g.setGradientFill (gradient);
    // Half a pixel of inset puts the line of width 1 exactly on the outermost pixels instead of
    // half outside them.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);
}

void StyleSheet::drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area, const String& sectionName)
{
    // The shift follows the header's place in the menu, so headers further down differ slightly:
    // at x = 0 and y = 150 it is 75 / 15000 = 0.005.
    const auto tint = (float) (area.getX() / 2 + area.getY() / 2) / 15000.0f;

    g.setColour (findColour (Palette::panelColourId).withRotatedHue (tint));
    g.fillRect (area);

    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (PopupMenu::headerTextColourId).withRotatedHue (tint));
    // The name sits at the bottom of the upper 80 % of the area. In a header 25 high that is a box
    // of 20, leaving 5 pixels free below the text.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), Justification::bottomLeft, 1);
}

//==============================================================================
void StyleSheet::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int, ComboBox& box)
{
    // The fill is partly transparent, so what lies behind the box shows through. The calls after
    // it paint over one another in their order, the glare last.
    g.setColour (getOwnColour (box, Palette::deepBackgroundColourId).withAlpha (0.66f));
    g.fillRect (0, 0, width, height);

    drawUpDownArrows (g, box);
    drawControlOutline (g, box);
    drawScreenGlare (g, box);
}

//==============================================================================
void StyleSheet::drawLabel (Graphics& g, Label& label)
{
    // The label's in-place editor takes its text colour from the label.
    label.setColour (TextEditor::textColourId, findColour (TextEditor::textColourId));

    const auto width = label.getWidth();
    const auto height = label.getHeight();

    // A label under 10 pixels wide shows neither outline nor text.
    if (width < 10)
        return;

    // The scheme's outline colour for labels is transparent, so a frame appears only where another
    // colour has been set.
    g.setColour (getOwnColour (label, Label::outlineColourId));
    g.drawRect (0, 0, width, height);

    // The in-place editor shows the text during editing; drawing it here as well would let the old
    // text appear behind it. The outline is already painted and stays.
    if (label.isBeingEdited())
        return;

    auto colour = getOwnColour (label, Label::textColourId);

    if (!label.isEnabled())
        colour = colour.withMultipliedAlpha (0.25f);

    g.setColour (colour);
    g.setFont (label.getFont());
    // The line limit equals the box's height in pixels, 14 for a label 20 high, so in practice the
    // height limits the lines and not the count. At least one line is allowed in a very flat
    // label.
    g.drawFittedText (getTextToDraw (label, label.getText()), 3, 3, width - 6, height - 6, label.getJustificationType(),
                      jmax (1, height - 6), label.getMinimumHorizontalScale());
}

//==============================================================================
void StyleSheet::drawLinearSlider (Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float minSliderPos, float maxSliderPos, Slider::SliderStyle style, Slider& slider)
{
    // Only the two-value styles are drawn here. All others, the three-value ones included, go to
    // the base class.
    if (style != Slider::TwoValueHorizontal && style != Slider::TwoValueVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // These colours come from the look itself, so a colour set on a single slider does not reach
    // its range display.
    const auto text = findColour (Palette::textColourId);
    const auto trackColour = findColour (Palette::deepBackgroundColourId).withAlpha (0.5f);
    const auto rangeColour = text.withAlpha (slider.isEnabled() ? 0.5f : 0.25f);
    const auto markerColour = slider.isEnabled() ? text : text.withMultipliedBrightness (0.5f);

    // The framework gives a vertical slider's positions as y coordinates, so its range is drawn
    // along the vertical axis, mirroring the horizontal layout.
    if (style == Slider::TwoValueHorizontal)
    {
        // The bar takes the middle half of the height, 5 to 15 in a slider 20 high, while the two
        // markers span all of it.
        const auto top = (float) (y + height / 4);
        const auto depth = (float) (height / 2);

        g.setColour (trackColour);
        g.fillRoundedRectangle ((float) x, top, (float) width, depth, 4.0f);
        g.setColour (rangeColour);
        g.fillRoundedRectangle (minSliderPos, top, maxSliderPos - minSliderPos, depth, 4.0f);
        g.setColour (markerColour);
        g.drawLine (minSliderPos, (float) y, minSliderPos, (float) (y + height), 3.0f);
        g.drawLine (maxSliderPos, (float) y, maxSliderPos, (float) (y + height), 3.0f);
    }
    else
    {
        const auto left = (float) (x + width / 4);
        const auto depth = (float) (width / 2);
        // Because y grows downwards, the minimum value has the larger coordinate. With the minimum
        // at 180 and the maximum at 40, sorting gives a range from 40 with a height of 140 instead
        // of a negative one.
        const auto low = jmin (minSliderPos, maxSliderPos);
        const auto high = jmax (minSliderPos, maxSliderPos);

        g.setColour (trackColour);
        g.fillRoundedRectangle (left, (float) y, depth, (float) height, 4.0f);
        g.setColour (rangeColour);
        g.fillRoundedRectangle (left, low, depth, high - low, 4.0f);
        g.setColour (markerColour);
        g.drawLine ((float) x, minSliderPos, (float) (x + width), minSliderPos, 3.0f);
        g.drawLine ((float) x, maxSliderPos, (float) (x + width), maxSliderPos, 3.0f);
    }
}

void StyleSheet::drawLinearSliderBackground (Graphics& g, int x, int y, int width, int height, float, float, float,
                                             Slider::SliderStyle style, Slider& slider)
{
    // The groove's thickness follows the thumb: a thumb radius of 10 gives a groove of 8.
    const auto r = (float) (getSliderThumbRadius (slider) - 2);
    const auto track = getOwnColour (slider, Slider::trackColourId);
    // An enabled groove is darkened by half at its first edge and by about 8 % at the other, which
    // makes it look sunken. At 13 % a disabled one is nearly flat.
    const auto first = track.overlaidWith (Colours::black.withAlpha (slider.isEnabled() ? 0.5f : 0.13f));
    const auto second = track.overlaidWith (Colour (0x14000000));

    Path path;

    if (isHorizontalStyle (style))
    {
        // Centres the groove across the slider: 24 high with r = 8, it begins 8 below y.
        const auto iy = (float) y + (float) height * 0.5f - r * 0.5f;
        g.setGradientFill (ColourGradient::vertical (first, iy, second, iy + r));
        // The groove runs past each end by half its thickness, so a range of 100 with r = 8 is
        // drawn 108 long.
        path.addRoundedRectangle ((float) x - r * 0.5f, iy, (float) width + r, r, 5.0f);
    }
    else
    {
        const auto ix = (float) x + (float) width * 0.5f - r * 0.5f;
        g.setGradientFill (ColourGradient::horizontal (first, ix, second, ix + r));
        path.addRoundedRectangle (ix, (float) y - r * 0.5f, r, (float) height + r, 5.0f);
    }

    g.fillPath (path);
    g.setColour (getOwnColour (slider, Palette::contrastColourId));
    g.strokePath (path, PathStrokeType (0.5f));
}

void StyleSheet::drawLinearSliderThumb (Graphics& g, int, int, int width, int height, float sliderPos, float, float,
                                        Slider::SliderStyle style, Slider& slider)
{
    // The hue shifts with the slider's position in its parent, so sliders in a row change colour
    // gradually: x = 300 gives 330 / 15000 = 0.022 of a turn.
    const auto tint = (float) slider.getX() * 1.1f / 15000.0f;
    const auto b = getOwnColour (slider, Palette::backgroundColourId).withRotatedHue (tint);
    const auto c = getOwnColour (slider, Palette::controlColourId).withRotatedHue (tint);
    const auto p = getOwnColour (slider, Palette::panelColourId).withRotatedHue (tint);
    const auto t = getOwnColour (slider, Palette::textColourId).withRotatedHue (tint);

    // Every other style, not only the vertical ones, falls through to the thumb drawn after this
    // block.
    if (style == Slider::LinearHorizontal)
    {
        const auto q = height / 4;
        // The thumb is half as wide as it is high and q is half of that width, so the clamp keeps
        // it inside the slider. With a height of 24 and a slider 200 wide, the centre stays
        // between 6 and 194.
        const auto centre = jlimit ((float) q, (float) (slider.getWidth() - q), sliderPos);
        const auto h = (float) height;
        const auto left = (float) ((int) centre - q);

        ColourGradient body = ColourGradient::vertical (c, 0.0f, p, h);
        body.addColour (0.3, b);
        body.addColour (0.6, b);
        g.setGradientFill (body);
        g.fillRoundedRectangle (left, 0.0f, (float) (height / 2), h, 6.0f);

        // Spacing of the five grip lines: a height of 24 gives 2, so they stand at the centre and
        // 2 and 4 to each side. Below a height of 12 the integer division gives 0 and they fall
        // together.
        const auto d = (float) ((height / 2) / 6);
        g.setGradientFill (ColourGradient::vertical (b, 0.0f, c, h));

        for (auto gx : {centre + d, centre + 2.0f * d, centre, centre - d, centre - 2.0f * d})
            g.drawLine (gx, 4.0f, gx, h - 4.0f, 0.7f);

        g.setGradientFill (ColourGradient (t, centre + (float) q, 0.0f, b, centre + (float) q, h, true));
        // Inset by half the line, so a thumb at either end of the track keeps its outline inside.
        g.drawRoundedRectangle (Rectangle<float> (left, 1.0f, (float) (height / 2), h - 2.0f).reduced (0.25f, 0.0f),
                                6.0f, 0.5f);
        return;
    }

    const auto sliderHeight = slider.getHeight();
    // The thumb is at most 35 wide, and q is half its height: a width of 40 gives v = 35 and q =
    // 8, a thumb 16 high.
    const auto v = jmin (width, 35);
    const auto q = v / 4;

    // Keeps the clamp below valid, as its lower limit must not pass its upper one. With q = 8, a
    // slider of 16 or less gets no thumb.
    if (q >= sliderHeight - q)
        return;

    // Placed from the slider's value and full height, not from the position passed in. The
    // conversion takes the slider's skew into account.
    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    // The top of the slider is its maximum, hence the inversion: at 200 high a proportion of 0.75
    // lands on 50, while 0 would land on 200 and is held at 192 when q is 8.
    const auto centre =
        (int) jlimit ((float) q, (float) (sliderHeight - q), (1.0f - proportion) * (float) sliderHeight);
    const auto e = (float) (width / 2 - v / 2);
    const auto fc = (float) centre, fq = (float) q, fv = (float) v;

    // Two halves meet at the centre line, both with the background colour there, so the thumb
    // looks folded along its middle.
    g.setGradientFill (ColourGradient::vertical (t, fc - fq, b, fc));
    g.fillRoundedRectangle (e, fc - fq, fv, fq, 4.0f);

    g.setGradientFill (ColourGradient::vertical (b, fc, p, fc + fq));
    g.fillRoundedRectangle (e, fc, fv, fq, 4.0f);

    g.setColour (b);
    // The frame is q high and centred on the value, marking the exact position inside the thumb.
    g.drawRoundedRectangle (e + 3.0f, fc - (float) (q / 2), fv - 6.0f, fq, 4.0f, 1.0f);
}

//==============================================================================
void StyleSheet::drawCornerResizer (Graphics& g, int w, int h, bool, bool)
{
    // The two lines stop 2 pixels short of the middle, one coming from the top and one from the
    // left, and so suggest a corner without touching.
    const auto w2 = (float) (w / 2), h2 = (float) (h / 2);

    g.setColour (findColour (Palette::textColourId));
    g.drawLine (w2, 0.0f, w2, h2 - 2.0f, 0.5f);
    g.drawLine (0.0f, h2, w2 - 2.0f, h2, 0.5f);
}

void StyleSheet::drawResizableFrame (Graphics& g, int w, int h, const BorderSize<int>& border)
{
    if (border.isEmpty())
        return;

    // A window of 200 by 100 with borders of 4 gives an inner area of 192 by 92, and a frame of
    // 194 by 94 starting at (3, 3).
    const Rectangle<int> inner (border.getLeft(), border.getTop(), w - border.getLeftAndRight(),
                                h - border.getTopAndBottom());
    auto frame = inner.expanded (1);
    // A window smaller than its borders would give a negative size here.
    frame.setSize (jmax (0, frame.getWidth()), jmax (0, frame.getHeight()));

    // A side without a border would put its line outside the window; it stays on the window's edge.
    frame = frame.getIntersection ({0, 0, w, h});

    Graphics::ScopedSaveState state (g);
    // The line may not touch the content area, even where the intersection has moved the frame
    // onto its edge.
    g.excludeClipRegion (inner);
    g.setColour (findColour (Palette::backgroundColourId));
    g.drawRect (frame);
}

//==============================================================================
int StyleSheet::getTabButtonBestWidth (TabBarButton& button, int tabDepth)
{
    const auto textWidth = Font ((float) tabDepth * 0.6f).getStringWidthFloat (button.getButtonText().trim());
    const auto width = (int) std::ceil (textWidth) + 2 * getTabButtonOverlap (tabDepth);
    // The 20 is added after the clamp: a depth of 30 gives widths from 80 to 260, not 60 to 240.
    return jlimit (2 * tabDepth, 8 * tabDepth, width) + 20;
}

void StyleSheet::drawTableHeaderBackground (Graphics& g, TableHeaderComponent& header)
{
    const auto width = header.getWidth();
    const auto height = header.getHeight();

    g.setGradientFill (ColourGradient::vertical (findColour (Palette::panelColourId), 0.0f,
                                                 findColour (Palette::controlColourId), (float) height));
    g.fillRect (0, 0, width, height);

    // The bottom line sits on the last row of pixels, inside the header.
    g.setColour (findColour (Palette::panelColourId));
    g.fillRect (0, height - 1, width, 1);
}

void StyleSheet::drawTableHeaderColumn (Graphics& g, TableHeaderComponent&, const String& columnName, int, int width,
                                        int height, bool, bool, int columnFlags)
{
    // Only the heading shown is changed; the header keeps the column's name. The comparison is
    // exact, including case.
    const auto text = columnName == "User_Name" ? String ("User") : capitaliseFirstLetter (columnName);

    g.setFont (Font (Font::getDefaultSansSerifFontName(), "Italic", 13.0f));
    // Read from the palette and not by id, so a later setColour on the text id does not change the
    // headings.
    g.setColour (palette.text.withMultipliedAlpha (0.5f));
    g.drawText (text, 4, 4, width - 8, height - 8, Justification::centredLeft, false);

    // The flags are a bit mask in which other bits may be set too, so each one is tested by
    // itself.
    const bool forwards = (columnFlags & TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        const auto h = (float) height;
        const auto o = (float) (width - height);
        // Swapping the two heights flips the arrow. In a column 100 by 20 the base runs from x =
        // 80 to 90; forwards puts it at y = 13 with the tip at 7, pointing up, and backwards the
        // reverse.
        const auto t = h * (forwards ? 0.35f : 0.65f);
        const auto b = h - t;

        Path arrow;
        arrow.addTriangle (o, b, o + h / 4.0f, t, o + h / 2.0f, b);
        g.setColour (palette.accent);
        g.fillPath (arrow);
    }

    // The divider leaves 3 pixels free at the top and bottom, so a header needs more than 6 pixels
    // of height to have one.
    if (height - 3 > 3)
    {
        g.setColour (findColour (Palette::panelColourId));
        g.drawVerticalLine (width - 1, 3.0f, (float) (height - 3));
    }
}
