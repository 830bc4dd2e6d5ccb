/*
 * Shows sample players as pads that launch, load by menu or drop, and draw their own level, and
 * lays those pads out in a grid. A left press in the launch zone drives the player's launch
 * parameter, or opens the load menu when there is nothing to play or record. Drops end in a load
 * or in a refusal message that the timer later removes. The timer compares a small snapshot of the
 * player with the last one, so a resting pad is not repainted. Menus finish later than the click
 * that opened them, so their callbacks look up the pad and the player again.
 */
#include "sampler_ui/SamplerPad.h"

#include "core/CustomPlayHead.h"
#include "effect_chain/EffectsHost.h"
#include "library_ui/PropertiesBox.h"
#include "look/IconSet.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/ClipDrops.h"
#include "sampler_ui/SamplePlayerRackViews.h"
#include "sampler_ui/SamplerViewMaths.h"

#include <cmath>

using namespace juce;

namespace
{
// The product is held at 1, so a factor above 1 cannot push the value out of range; a factor below
// 1 darkens, and paint uses it that way too.
Colour brighter (Colour c, float k) { return c.withBrightness (jmin (1.0f, c.getBrightness() * k)); }
Colour saturated (Colour c, float k) { return c.withSaturation (jmin (1.0f, c.getSaturation() * k)); }

// The menu takes ownership of its icons, so it gets a copy and the icon set keeps the original.
// Null, for a look without icons, gives an entry with no picture.
std::unique_ptr<Drawable> iconCopy (IconPosition position)
{
    if (auto* icons = dynamic_cast<IconSet*> (&LookAndFeel::getDefaultLookAndFeel()))
        if (auto* icon = icons->getIcon (position))
            return icon->createCopy();
    return nullptr;
}

// A menu result goes to the load commands and is then compared with these two ids, so they must
// stay apart from the ids of the browse menu and agree with the learn menu's entries.
constexpr int startLearningId = 221, clearShortcutsId = 222;

/** The cursor over a pad that takes a dragged file. On Linux the framework builds its copying arrow
    from a GIF that its own decoder reads out of bounds, so the pointing hand stands in for it there. */
MouseCursor copyingCursor()
{
#if JUCE_LINUX
    return MouseCursor::PointingHandCursor;
#else
    return MouseCursor::CopyingCursor;
#endif
}
} // namespace

//==============================================================================
SamplerPad::SamplerPad (SamplePlayer* p) : player (p), attached (p)
{
    if (p != nullptr)
        p->addChangeListener (this);

    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);

    // Menus and outgoing drags go through replaceable functions. showMenu is called without a
    // check for an empty function, so a replacement must be callable. The safe pointer matters
    // because a stored function holds no claim on the pad's lifetime.
    showMenu = [safe = Component::SafePointer<SamplerPad> (this)] (PopupMenu menu, std::function<void (int)> done)
    {
        if (safe != nullptr)
            menu.showMenuAsync (PopupMenu::Options().withMousePosition(), std::move (done));
    };

    // The false tells the receiving program that it may copy the clip's file but not move it away.
    startExternalDrag = [] (const File& file)
    { DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName()}, false); };
}

SamplerPad::~SamplerPad()
{
    // The timer stops first, so no tick runs while the rest of the pad is being taken down.
    stopTimer();
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

MidiParam* SamplerPad::getLaunchParameter() const noexcept
{
    auto* p = player.get();
    return p != nullptr && p->getNumParams() > 0 ? &p->getParameter (SamplePlayer::launchIndex) : nullptr;
}

void SamplerPad::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;

    auto changed = false;
    // The message is cleared here and not in paint, so its end counts as a change and triggers the
    // repaint that removes it.
    if (dropMessage.isNotEmpty() && Time::getMillisecondCounter() - dropMessageTime > dropMessageMs)
    {
        dropMessage = {};
        changed = true;
    }

    // A pad whose player went shows its empty face once more, then rests.
    auto* p = player.get();
    const auto shown = p != nullptr ? currentlyShown (*p) : Shown{};
    // Hovering, dragging, playing and recording repaint on each tick even when the snapshot is
    // equal, because the launch-zone tint follows the mouse and the level shape follows the render
    // position, and neither is part of the snapshot.
    changed = changed || shown != lastShown || dragOver || isMouseOver (true)
              || (p != nullptr && (p->isPlaying() || p->isRecording()));
    lastShown = shown;

    if (changed)
        repaint();
}

SamplerPad::Shown SamplerPad::currentlyShown (SamplePlayer& p) const
{
    const SamplePlayer::PadColours look{findColour (Palette::backgroundColourId), findColour (Palette::panelColourId),
                                        findColour (Palette::controlColourId)};
    // The level is rounded to 256 steps, so 0.25 becomes 64 and changes too small to see cause no
    // repaint. Anything else that should wake a resting pad has to be added to this snapshot.
    return {p.getPadColour (look).getARGB(), (int) p.getStateFill(),
            roundToInt (255.0f * jlimit (0.0f, 1.0f, p.getAudioNode().getMeanLevel())), p.isFocused()};
}

//==============================================================================
void SamplerPad::mouseDown (const MouseEvent& e)
{
    auto* p = player.get();
    if (p == nullptr)
        return;

    // The right button only opens the menu: it neither launches nor moves the focus to this
    // player.
    if (e.mods.isRightButtonDown())
    {
        if (getLaunchParameter() != nullptr)
            showRightClickMenu();
        return;
    }

    // The gesture opens before the value changes, so the press belongs to it. An armed player
    // counts as launchable without a clip, since its launch is what starts the recording; only an
    // empty, unarmed one gets the browse menu.
    if (auto* launch = getLaunchParameter();
        launch != nullptr && SamplerViewMaths::isInLaunchZone (e.position.x, e.position.y, getWidth(), getHeight()))
    {
        launch->beginGesture();

        if (p->hasClip() || p->isArmedToRecord())
            launch->setValueNotifying (1.0f, true, 1.0);
        else
            showBrowseMenu();
    }

    // Reached by a left press anywhere on the pad, so a click outside the launch zone selects the
    // player without launching it.
    p->focus();
}

void SamplerPad::mouseUp (const MouseEvent&)
{
    if (auto* launch = getLaunchParameter())
    {
        // A press that opened the browse menu never raised the value, so there is nothing to bring
        // back to zero and no needless release is sent.
        if (launch->getValue() > 0.0f)
            launch->setValueNotifying (0.0f, true, 0.0);
        launch->endGesture();
    }
}

void SamplerPad::mouseExit (const MouseEvent& e)
{
    // With no button held there is no release to come, so a gesture that is still open has to be
    // closed here.
    if (auto* launch = getLaunchParameter(); launch != nullptr && launch->getValueObject()->isGestureActive())
    {
        // A press that leaves the pad still ends with its release, which mouseUp delivers.
        if (!e.mods.isAnyMouseButtonDown())
            launch->endGesture();
    }

    setMouseCursor (MouseCursor::NormalCursor);
    dragOver = false;
    repaint();
}

void SamplerPad::mouseDrag (const MouseEvent& e)
{
    auto* p = player.get();
    if (p == nullptr
        || !SamplerViewMaths::startsExternalDrag (isMouseOver(), e.getMouseDownPosition(), e.getPosition()))
        return;

    // The function may be empty, which turns outgoing drags off. The drag carries the clip's file,
    // not the audio in memory.
    if (startExternalDrag)
        startExternalDrag (p->getClipFile());
}

void SamplerPad::showRightClickMenu()
{
    auto* p = player.get();
    auto* launch = getLaunchParameter();
    if (p == nullptr || launch == nullptr)
        return;

    // The learn entries come from the launch parameter itself, so what is learned here controls
    // the same value as a press on the pad.
    PopupMenu learn;
    launch->getLearnMenu (learn);

    PopupMenu menu;
    menu.addSubMenu ("Load", p->getLoadCommands().createBrowseMenu(), true, iconCopy (IconPosition::folder));
    menu.addSubMenu ("Midi Learn", learn, true, iconCopy (IconPosition::dial));

    // The menu is asynchronous: the pad or its player may be gone when a choice arrives, so both
    // are checked anew. The parameter is fetched again after the load commands have run instead of
    // keeping the pointer from before the menu opened.
    showMenu (std::move (menu),
              [safe = Component::SafePointer<SamplerPad> (this)] (int result)
              {
                  if (safe == nullptr)
                      return;
                  auto* chosen = safe->player.get();
                  if (chosen == nullptr)
                      return;

                  chosen->getLoadCommands().handleBrowserMenuResult (result);

                  if (auto* param = safe->getLaunchParameter())
                  {
                      if (result == startLearningId)
                          param->startLearning();
                      else if (result == clearShortcutsId)
                          param->clearMappings();
                  }
              });
}

void SamplerPad::showBrowseMenu()
{
    auto* p = player.get();
    if (p == nullptr)
        return;

    showMenu (p->getLoadCommands().createBrowseMenu(),
              [safe = Component::SafePointer<SamplerPad> (this)] (int result)
              {
                  if (safe != nullptr)
                      if (auto* chosen = safe->player.get())
                          chosen->getLoadCommands().handleBrowserMenuResult (result);
              });
}

//==============================================================================
bool SamplerPad::isInterestedInFileDrag (const StringArray& files)
{
    // This answer also has visible effects: accepting turns on the drag highlight and the cursor,
    // and refusing starts the message. The highlight therefore stays on until fileDragExit,
    // filesDropped or mouseExit clears it.
    if (files.size() != 1)
    {
        refuseDrop ("Drop one file at a time");
        return false;
    }

    dragOver = true;
    setMouseCursor (copyingCursor());
    repaint();
    return true;
}

void SamplerPad::fileDragExit (const StringArray&) { endDrag(); }

void SamplerPad::filesDropped (const StringArray& files, int, int)
{
    if (files.size() == 1)
        loadLocalFile (File (files[0]));
    else
        refuseDrop ("Drop one file at a time");

    // Ending the drag resets only the cursor and the highlight, so a refusal raised just before
    // stays readable.
    endDrag();
}

void SamplerPad::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void SamplerPad::itemDragExit (const SourceDetails&) { endDrag(); }

// The dragged text decides the kind of drop, from the most recognisable form to the least: a web
// link, then an absolute path such as /music/kick.wav, and last a plug-in identifier, which has no
// form to test and must be looked up. The link and file loaders report their own refusals;
// loadEffect only returns false, so its message is given here.
void SamplerPad::itemDropped (const SourceDetails& details)
{
    const auto text = details.description.toString();

    if (player.get() == nullptr)
        refuseDrop ("No sampler to load into");
    else if (URL::isProbablyAWebsiteURL (text))
        loadLink (text);
    else if (File::isAbsolutePath (text))
        loadLocalFile (File (text));
    else if (!loadEffect (text))
        refuseDrop ("Nothing here this pad can load");

    endDrag();
}

bool SamplerPad::loadLocalFile (const File& file)
{
    auto* p = player.get();
    if (p == nullptr)
        return false;

    return takeDrop (ClipDrops::loadFile (*p, file));
}

bool SamplerPad::loadLink (const String& link)
{
    auto* p = player.get();
    return p != nullptr && takeDrop (ClipDrops::loadLink (*p, link));
}

// Both loaders answer with a reason for refusing, and an empty string means the drop was taken.
// Success also removes an older refusal, which would otherwise stay beside the newly loaded clip
// until its time ran out.
bool SamplerPad::takeDrop (const String& refusal)
{
    if (refusal.isNotEmpty())
    {
        refuseDrop (refusal);
        return false;
    }

    dropMessage = {};
    return true;
}

bool SamplerPad::loadEffect (const String& identifier)
{
    auto* p = player.get();
    if (p == nullptr || services == nullptr)
        return false;

    // A drop carries only the identifier string, so the full description is found by comparing it
    // with each known plug-in. An identifier that is not in the list returns false.
    for (const auto& description : services->getKnownPluginList().getTypes())
    {
        if (description.createIdentifierString() == identifier)
        {
            // Called for its effect on the chain; the result is not used.
            p->getChain().getFirstEmptySlot (description);
            dropMessage = {};
            return true;
        }
    }

    return false;
}

void SamplerPad::refuseDrop (const String& reason)
{
    // A new refusal replaces the old one and restarts its display time.
    dropMessage = reason;
    dropMessageTime = Time::getMillisecondCounter();
    repaint();
}

void SamplerPad::endDrag()
{
    setMouseCursor (MouseCursor::NormalCursor);
    dragOver = false;
    repaint();
}

//==============================================================================
void SamplerPad::rebuildLevelShape()
{
    auto* p = player.get();
    const auto w = getWidth(), h = getHeight();
    levelShape.clear();
    levelShape.setUsingNonZeroWinding (true);

    if (p == nullptr || w <= 0 || h <= 0)
        return;

    // The pad's width stands for a quarter of a measure. With 88200 samples in a measure, that is
    // 22050 samples, and on a pad 100 pixels wide each reading averages 220 of them. Without the
    // services the span is zero.
    const auto beat =
        services != nullptr ? services->getPlayHead().getSamplesPerMeasure (services->getSampleRate()) * 0.25 : 0.0;
    // A clip that is still loading counts as having no length.
    const auto length = p->getClip().isLoading() ? 0 : p->getClipLengthInSamples();
    const auto window = (int) (beat / w);
    const auto render = p->getRenderPosition();
    const auto looping = p->isLooping();

    // This lone starting point draws nothing but widens the path's bounds to the top of the pad.
    // The scaling below then works from the full height, so a quiet passage stays low instead of
    // being stretched to fill the space.
    levelShape.startNewSubPath (0.0f, 0.0f);
    levelShape.startNewSubPath ((float) w, (float) h);

    // One reading for every second pixel, from right to left: a width of 100 gives 51 readings. A
    // level height of 1 reaches the top, and 0 lies on the bottom edge.
    for (float x = (float) w; x >= 0.0f; x -= 2.0f)
    {
        const auto position = SamplerViewMaths::levelPosition (render, beat, x, w, looping, length);
        const auto t = SamplerViewMaths::levelToHeight (p->getAveragedLevel (position, window, -1));
        levelShape.lineTo (x, (1.0f - t) * (float) h);
    }

    levelShape.lineTo (0.0f, (float) h);

    if (levelShape.getBounds().getHeight() <= 0.0f)
        return;

    const auto fw = (float) w, fh = (float) h;
    // On a pad 80 high, the outline is scaled to 0 to 20 and its flipped copy to 20 to 30, half as
    // tall. The final shift by 40 puts them at 40 to 60 and 60 to 70, meeting at the silence line.
    // The copy must be taken after the first scaling and before the shift.
    levelShape.applyTransform (levelShape.getTransformToScaleToFit (0.0f, 0.0f, fw, fh * 0.25f, false));

    auto mirror = levelShape;
    const auto bounds = mirror.getBounds();
    mirror.applyTransform (AffineTransform::verticalFlip (bounds.getHeight()).translated (0.0f, fh * 0.25f));
    mirror.applyTransform (mirror.getTransformToScaleToFit (0.0f, fh * 0.25f, fw, fh * 0.125f, false));
    levelShape.addPath (mirror);
    levelShape.applyTransform (AffineTransform::translation (0.0f, fh * 0.5f));
}

void SamplerPad::paint (Graphics& g)
{
    updateShiftedColours();
    auto* p = player.get();
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (p == nullptr)
    {
        g.setColour (findColour (Palette::backgroundColourId).withMultipliedBrightness (0.6f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
        return;
    }

    const SamplePlayer::PadColours look{findColour (Palette::backgroundColourId), findColour (Palette::panelColourId),
                                        findColour (Palette::controlColourId)};
    auto base = p->getPadColour (look);
    if (isMouseOver (true))
        base = brighter (base, 1.3f);

    // The light spot leans towards the centre of the monitor showing the pad.
    {
        // The distance from the monitor's centre, as a share of the monitor's width, sets how far
        // the spot moves. A pad 100 wide and 480 pixels left of the centre of a 1920-pixel monitor
        // gets a reach of 25, so the spot moves from x = 50 to 75. A pad that is not showing keeps
        // it in the middle.
        auto spot = Point<float> (w / 2.0f, h / 2.0f);
        if (isShowing())
            if (const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
            {
                const auto centre = getScreenBounds().getCentre().toFloat();
                const auto monitor = display->userArea.getCentre().toFloat();
                const auto angle = std::atan2 (centre.x - monitor.x, monitor.y - centre.y) + MathConstants<float>::pi;
                const auto reach =
                    w * (float) (int) centre.getDistanceFrom (monitor) / (float) display->userArea.getWidth();
                spot = {w / 2.0f + std::sin (angle) * reach, h / 2.0f - std::cos (angle) * reach};
            }

        g.setGradientFill (ColourGradient (brighter (base, 0.8f), spot, brighter (base, 0.4f).withRotatedHue (0.1f),
                                           spot + Point<float> (w / 2.0f, h / 2.0f), true));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    }

    const Colour gold (0xFFFFD700);
    // The two tints add up: a pad that is both focused and under a drag keeps only about 0.4 * 0.4
    // = 0.16 of its own colour. They come after the background fill, so they colour the border,
    // the icon and a focused level shape, but not the face.
    if (dragOver)
        base = base.interpolatedWith (gold, 0.6f);
    if (p->isFocused())
        base = base.interpolatedWith (gold, 0.6f);

    g.setGradientFill (
        ColourGradient (base, w / 2.0f, h / 2.0f, brighter (base, 1.5f).withRotatedHue (0.1f), w, h, true));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.5f);

    // Clearing the path when the clip goes makes the next clip start with a new shape instead of
    // the old outline.
    if (!p->hasClip())
        levelShape.clear();
    else
        paintLevelShape (g, *p, base);

    // Asking where the mouse is goes to the window system, so only a pad under it asks.
    if (isMouseOver (true))
        if (const auto mouse = getMouseXYRelative().toFloat();
            SamplerViewMaths::isInLaunchZone (mouse.x, mouse.y, getWidth(), getHeight()))
            base = saturated (brighter (base, 1.6f), 1.6f).withRotatedHue (0.05f);

    // The state icon in the launch zone.
    if (auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel()))
    {
        // The numeric value of StateFill is the index, so the order must match that enum and the
        // table in the launch button.
        static constexpr IconPosition fills[] = {
            IconPosition::redDot,        IconPosition::add,       IconPosition::record,
            IconPosition::redDotBlueRim, IconPosition::playGrey,  IconPosition::forward,
            IconPosition::play,          IconPosition::loopGreen, IconPosition::loop};
        if (auto* icon = icons->getIcon (fills[(int) p->getStateFill()]); icon != nullptr && !icon->getPath().isEmpty())
        {
            DrawablePath shape;
            shape.setPath (icon->getPath());
            // An empty pad is dark: its icon keeps enough light to be seen.
            const auto face = brighter (base, 1.5f);
            shape.setFill (face.withBrightness (jmax (0.45f, face.getBrightness())));
            const auto edge = brighter (base, 0.6f);
            shape.setStrokeFill (edge.withBrightness (jmax (0.3f, edge.getBrightness())));
            shape.setStrokeType (PathStrokeType (4.0f));
            shape.drawWithin (g, Rectangle<int> (4, 4, (int) (0.4f * w), (int) (0.4f * h)).toFloat(),
                              RectanglePlacement::stretchToFit, 1.0f);
        }
    }

    // Staff see which clips were never uploaded.
    if (services != nullptr && services->isStaffUser() && p->hasClip()
        && !p->getCurrentPresetTree().getChildWithName ("asset").hasProperty ("id"))
    {
        g.setColour (Colour (0xFFFF0000));
        g.setFont (Font (15.0f));
        g.drawText ("!", Rectangle<float> (w - 20.0f, 5.0f, 15.0f, 15.0f), Justification::centred, false);
    }

    if (dropMessage.isNotEmpty())
    {
        // The message covers the lower two fifths of the pad on a dark strip, after the level
        // shape and icon have been drawn, so it stays legible over both.
        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (2.0f, h * 0.6f, w - 4.0f, h * 0.4f - 2.0f, 3.0f);
        g.setColour (Colour (0xFFFFD700));
        g.setFont (Font (jmin (12.0f, h * 0.15f)));
        g.drawFittedText (dropMessage, Rectangle<int> (4, (int) (h * 0.6f), getWidth() - 8, (int) (h * 0.4f) - 2),
                          Justification::centred, 2, 0.8f);
    }

    drawScreenGlare (g, *this);
}

void SamplerPad::paintLevelShape (Graphics& g, SamplePlayer& p, Colour base)
{
    // A resting player keeps the outline it has, which spares the level readings on each repaint;
    // only an empty path forces a rebuild then.
    if (p.isPlaying() || p.isRecording() || levelShape.isEmpty())
        rebuildLevelShape();

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto level = jlimit (0.0f, 1.0f, p.getAudioNode().getMeanLevel());
    const SamplePlayer::PadColours look{findColour (Palette::backgroundColourId), findColour (Palette::panelColourId),
                                        findColour (Palette::controlColourId)};
    // The pad colour is read afresh because base already carries the hover and gold tints. Base is
    // used only for a focused player, whose shape is meant to share the tint.
    const auto pad = p.getPadColour (look);

    auto c =
        pad.interpolatedWith (pad.withBrightness (1.0f), 0.5f).interpolatedWith (Colour (0xFF008000), level / 3.0f);
    c = c.withBrightness (level * 0.2f + 0.8f);

    // The order decides which colour wins: a bright theme replaces even the focused fill, and
    // recording or layering then turns nine tenths of the result red.
    auto fill = p.isFocused() ? brighter (base, 0.6f) : brighter (c, 0.4f);
    if (findColour (Palette::tintedSeedColourId).getBrightness() >= 0.5f)
        fill = brighter (c, 1.3f);
    if (p.isRecording() || (p.getStateCode() == SamplePlayer::stackingState && p.isPlaying()))
        fill = fill.interpolatedWith (Colour (0xFFFF0000), 0.9f);

    // The centre darkens as the level rises: 0.5 in silence, 0.3 at a level of 0.2, and black from
    // 0.5 upwards. Towards the sides the fill fades almost to nothing.
    g.setGradientFill (ColourGradient (fill.withBrightness (jmax (0.0f, 0.5f - level)), w / 2.0f, h / 2.0f,
                                       fill.withAlpha ((uint8) 13), w, h / 2.0f, true));
    g.fillPath (levelShape);

    const auto edge = saturated (brighter (fill, 1.3f).withRotatedHue (0.1f), 1.3f);
    g.setGradientFill (ColourGradient (edge, w / 2.0f, h / 2.0f, edge.withAlpha ((uint8) 13), w, h / 2.0f, true));
    g.strokePath (levelShape, PathStrokeType (1.7f, PathStrokeType::curved, PathStrokeType::butt));
}

//==============================================================================
PadsContainer::PadsContainer (const Array<SamplePlayer*>& playerList)
    : DynamicControl ("Samplers"), players (playerList)
{
    // A null player still gets a pad, which keeps its place in the grid and shows the empty face.
    // The rack views are installed only for real players.
    for (auto* p : players)
    {
        addAndMakeVisible (pads.add (new SamplerPad (p)));
        if (p != nullptr)
            SamplePlayerRackViews::installFor (*p);
    }

    // Listening to itself with nested children included lets the container receive the mouse
    // events of its pads too; the destructor takes the listener off again.
    addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);
    setWantsKeyboardFocus (false);
    getConstrainer().setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // Setting the size triggers the first layout, so it follows the creation of the pads and the
    // size limits.
    setSize (minimumWidth, minimumHeight);
}

PadsContainer::~PadsContainer() { removeMouseListener (this); }

void PadsContainer::setNumRows (int newRows)
{
    // Zero and negative counts become one row, so the layout is never asked to divide the pads
    // over none.
    rows = jmax (1, newRows);
    resized();
}

void PadsContainer::resized()
{
    DynamicControl::resized();

    if (pads.isEmpty())
        return;

    const auto grid = SamplerViewMaths::layOutPads (pads.size(), rows, getWidth(), getHeight());
    for (int i = 0; i < pads.size(); ++i)
        pads[i]->setBounds (grid.pads[(size_t) i]);

    // Setting the size calls resized again. That ends only because the layout, given the size it
    // asked for, asks for the same one; a change to layOutPads must keep this or the calls would
    // not settle.
    if (grid.neededSize != Point<int> (getWidth(), getHeight()))
        setSize (grid.neededSize.x, grid.neededSize.y);
}

void PadsContainer::paint (Graphics& g)
{
    // At a height of 100 or less the container draws neither panel nor title, leaving just the
    // pads.
    if (getHeight() <= 100)
        return;

    drawPanelBackground (g, *this);
    // Focus on a pad inside counts as well, so the title is at full strength while any of the pads
    // has the keyboard and at about half otherwise.
    const bool focused = hasKeyboardFocus (true);
    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) (focused ? 255 : 128)));
    g.setFont (Font (12.0f, Font::italic));
    g.drawText (getName(), Rectangle<int> (5, 2, 100, 12), Justification::centredLeft, false);
}
