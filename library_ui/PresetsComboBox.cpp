/*
 * Shows one processor's current preset name and turns a click into a menu whose chosen id selects
 * a preset or program. Notifications lead to refreshPresets, which rewrites the text and marks the
 * menu stale; getMenu rebuilds a stale menu when it is next asked for. Menu ids are a list index
 * plus one, and presetMenuFinished takes the one off again, so it and buildMenu must change
 * together. The processor comes from a fixed pointer or from a weakly held slot; takeProcessor
 * hides the difference and reports a busy slot through its retry flag.
 */
#include "library_ui/PresetsComboBox.h"

#include "effect_chain/PluginReferencer.h"
#include "library_ui/LookIcons.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "plugin_base/InternalPlugin.h"

#include <unordered_map>

namespace
{
constexpr const char* noPackGroup = "No Pack";

bool debugModeOf (InternalPlugin& plugin) { return plugin.getProcessorServices().isDebugMode(); }

/** The index records of the processor by name, for the menu's entries. */
std::unordered_map<juce::String, juce::ValueTree> recordsByName (InternalPlugin& plugin)
{
    std::unordered_map<juce::String, juce::ValueTree> records;
    // emplace keeps the first record of a name, so a later record with the same name is ignored.
    for (const auto& record : plugin.getPresetIndex())
        records.emplace (record["name"].toString(), record);
    return records;
}
} // namespace

PresetsComboBox::PresetsComboBox (juce::AudioProcessor* processorToShow) : processor (processorToShow)
{
    if (processor != nullptr)
    {
        processor->addListener (this);

        if (auto* plugin = dynamic_cast<InternalPlugin*> (processor))
        {
            // The fixed processor is registered with here, once. The weak reference lets the
            // destructor unregister without a second cast, and skip that if the object has gone.
            plugin->addChangeListener (this);
            listenedPlugin = plugin;
        }
    }

    setRepaintsOnMouseActivity (true);
    refreshPresets();
}

// Leaves the processor member null, which is how the other methods tell the two forms apart. The
// slot's processor is not listened to here: refreshPresets does that through followSlotProcessor,
// because the slot's content can change later.
PresetsComboBox::PresetsComboBox (PluginReferencer& slotToShow) : slot (&slotToShow)
{
    slotToShow.addChangeListener (this);
    setRepaintsOnMouseActivity (true);
    refreshPresets();
}

PresetsComboBox::~PresetsComboBox()
{
    stopTimer();

    // A plain pointer, so the processor must still exist at this point; the slot and the listened
    // plug-in are held weakly and may already be gone.
    if (processor != nullptr)
        processor->removeListener (this);

    if (auto* s = slot.get())
        s->removeChangeListener (this);

    if (auto* plugin = listenedPlugin.get())
        plugin->removeChangeListener (this);

    // From here on the weak references held by posted refreshes and by an open menu's callback
    // give null, so neither calls into a box that is being destroyed.
    masterReference.clear();
}

//==============================================================================
juce::AudioProcessor* PresetsComboBox::getProcessor() const
{
    if (processor != nullptr)
        return processor;

    auto* s = slot.get();
    return s != nullptr ? s->getEffect().getProcessor() : nullptr;
}

// A null result has two meanings: with retry true the save lock was busy and nothing is known
// about the slot, with retry false there is nothing to show. Check retry before treating null as
// an empty slot.
juce::AudioProcessor* PresetsComboBox::takeProcessor (bool& retry)
{
    retry = false;
    if (processor != nullptr)
        return processor;

    auto* s = slot.get();
    if (s == nullptr)
        return nullptr;

    // Held only to read what the slot holds: exchanges happen on this thread, so the processor stays
    // for the rest of this call, and the folder work below runs without any lock.
    const juce::ScopedTryLock sl (s->getEffect().getSaveLock());
    if (!sl.isLocked())
    {
        retry = true;
        return nullptr;
    }

    return s->getEffect().getProcessor();
}

// Moves the change listener from the slot's previous processor to the present one. A null plugin,
// for an empty slot or a hosted plug-in, just ends the old registration. The early return also
// leaves the first form alone, whose registration is made in the constructor.
void PresetsComboBox::followSlotProcessor (InternalPlugin* plugin)
{
    if (processor != nullptr || plugin == listenedPlugin.get())
        return;

    if (auto* previous = listenedPlugin.get())
        previous->removeChangeListener (this);

    listenedPlugin = plugin;
    if (plugin != nullptr)
        plugin->addChangeListener (this);
}

void PresetsComboBox::refreshPresets()
{
    bool retry = false;
    auto* shown = takeProcessor (retry);

    if (retry)
    {
        // A save of the slot is under way: the box tries again shortly rather than wait for it.
        startTimer (slotRetryMs);
        // Text, enablement and menu stay as they were until the retry succeeds.
        return;
    }

    menuStale = true;
    // The cast of a null pointer gives null, so an emptied slot also passes through
    // followSlotProcessor and drops its old listener before the early return below.
    auto* plugin = dynamic_cast<InternalPlugin*> (shown);
    followSlotProcessor (plugin);

    if (shown == nullptr)
    {
        shownText.clear();
        setEnabled (false);
        repaint();
        return;
    }

    setEnabled (true);

    if (plugin != nullptr)
    {
        shownText = plugin->getPresetName();
        // An altered preset "Lead" reads "*Lead*", and in debug mode with version 1.2 "*Lead* -
        // 1.2". paint looks for the asterisk to choose the text colour, so the mark and that test
        // belong together.
        if (plugin->isDirty())
            shownText = "*" + shownText + "*";
        if (debugModeOf (*plugin))
            shownText << " - " << plugin->getCurrentPresetTree()["product_version"].toString();

        if (plugin->takeFirstPresetFolderScan())
        {
            plugin->scanPresetFolder (true);
            plugin->scanPresetFolder (false);
        }
    }
    else
    {
        shownText = shown->getProgramName (shown->getCurrentProgram());
    }

    repaint();
}

void PresetsComboBox::timerCallback()
{
    // Makes the timer fire once per request. Stopping must come first: refreshPresets starts the
    // timer again if the lock is still busy, and a later stop would cancel that retry.
    stopTimer();
    refreshPresets();
}

// Only a successful build clears the stale mark. With no processor the menu is emptied but stays
// stale, so the next call looks again; with a busy slot the previous menu is returned, also still
// stale.
const juce::PopupMenu& PresetsComboBox::getMenu()
{
    if (!menuStale)
        return menu;

    bool retry = false;
    if (auto* shown = takeProcessor (retry))
    {
        buildMenu (*shown);
        menuStale = false;
    }
    else if (!retry)
    {
        menu.clear();
    }

    return menu;
}

void PresetsComboBox::buildMenu (juce::AudioProcessor& shown)
{
    menu.clear();

    if (auto* plugin = dynamic_cast<InternalPlugin*> (&shown))
    {
        const auto names = plugin->getPresetNames();
        const auto records = recordsByName (*plugin);
        const bool showVersion = debugModeOf (*plugin);

        auto packs = plugin->listPacks();
        packs.add ({});

        // Presets lying outside any pack folder form the last group, "No Pack", also when there is
        // no pack folder at all.
        for (const auto& pack : packs)
        {
            const auto files = plugin->listPresetFiles (pack);
            if (files.isEmpty())
                continue;

            juce::PopupMenu group;
            for (const auto& name : files)
            {
                // The id comes from the place in the full name list, not from the place in the
                // group: with names A, B, C, a pack holding just C gives it id 3, and
                // presetMenuFinished loads index 2. The match is case-sensitive, and a file
                // missing from the list gets no entry because it has no index to load.
                const auto k = names.indexOf (name, false);
                if (k < 0)
                    continue;

                // A preset without an index record gets a stand-alone one holding just its name,
                // so its entry can still be drawn, with an empty version.
                const auto found = records.find (name);
                const auto record =
                    found != records.end() ? found->second : juce::ValueTree ("preset", {{"name", name}});
                group.addCustomItem (k + 1, std::make_unique<PresetMenuItem> (record, showVersion), nullptr, name);
            }

            // Reached with no items when every file of the pack was skipped above; an empty
            // submenu is not added.
            if (group.getNumItems() == 0)
                continue;

            std::unique_ptr<juce::Drawable> icon = copyLookIcon (*this, IconPosition::stack);
            menu.addSubMenu (pack.isNotEmpty() ? pack : juce::String (noPackGroup), group, true, std::move (icon),
                             false, 0);
        }

        return;
    }

    const auto current = shown.getCurrentProgram();
    for (int i = 0; i < shown.getNumPrograms(); ++i)
    {
        juce::PopupMenu::Item item (programTextFor (shown.getProgramName (i)));
        // Starts at 1 because JUCE reports 0 for a menu closed without a choice.
        item.itemID = i + 1;
        // The hue turns by a five-hundredth of the circle per program, so program 50 is a tenth of
        // a turn away from the first.
        item.colour = juce::Colours::lightblue.withRotatedHue ((float) i / 500.0f);
        item.isTicked = i == current;
        menu.addItem (std::move (item));
    }
}

void PresetsComboBox::presetMenuFinished (int resultId)
{
    if (resultId <= 0)
        return;

    bool retry = false;
    auto* shown = takeProcessor (retry);

    if (auto* plugin = dynamic_cast<InternalPlugin*> (shown))
        plugin->loadPresetByIndex (resultId - 1);
    else if (shown != nullptr)
        shown->setCurrentProgram (resultId - 1);

    repaint();
}

//==============================================================================
void PresetsComboBox::mouseDown (const juce::MouseEvent&)
{
    if (!isEnabled())
        return;

    auto shownMenu = getMenu(); // a copy: the entries are shared, the menu may be rebuilt while it shows
    // Standard rows follow the box's height between 12 and 24 pixels: a box 18 high gets 18, one
    // 40 high gets 24. The call returns at once, so the choice arrives later through the callback.
    shownMenu.showMenuAsync (juce::PopupMenu::Options()
                                 .withTargetComponent (this)
                                 .withMinimumWidth (getWidth())
                                 .withMaximumNumColumns (1)
                                 .withStandardItemHeight (juce::jlimit (12, 24, getHeight())),
                             [self = juce::WeakReference<PresetsComboBox> (this)] (int result)
                             {
                                 if (auto* box = self.get())
                                     box->presetMenuFinished (result);
                             });
}

void PresetsComboBox::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // Posted even when the call is already on the message thread, so the refresh runs after the
    // processor's own notification has returned.
    juce::MessageManager::callAsync (
        [self = juce::WeakReference<PresetsComboBox> (this)]
        {
            if (auto* box = self.get())
                box->refreshPresets();
        });
}

// Serves the slot as well as the listened plug-in. JUCE delivers change messages on the message
// thread, so no posting is needed here.
void PresetsComboBox::changeListenerCallback (juce::ChangeBroadcaster*) { refreshPresets(); }

//==============================================================================
void PresetsComboBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (Palette::deepBackgroundColourId).withAlpha ((juce::uint8) 168));

    auto textColour = findColour (Palette::textColourId);
    const juce::Rectangle<int> textArea (4, 3, getWidth() - 8, getHeight() - 6);
    const juce::Font textFont (juce::jlimit (10.0f, 16.0f, h * 0.6f));

    if (getProcessor() != nullptr && isEnabled())
    {
        // A processor with an empty preset name gets the placeholder in small italics at full
        // strength; without a processor the same words are drawn faintly below.
        if (shownText.isEmpty())
        {
            g.setColour (textColour);
            g.setFont (juce::Font (12.0f, juce::Font::italic));
            g.drawText (placeholderText, textArea, juce::Justification::centredLeft, true);
        }
        else
        {
            if (shownText.contains ("*"))
                textColour = textColour.withRotatedHue (0.3f);

            g.setColour (textColour);
            g.setFont (textFont);
            g.drawText (shownText, textArea, juce::Justification::centredLeft, true);
        }
    }
    else
    {
        g.setColour (textColour.withAlpha ((juce::uint8) 76));
        g.setFont (textFont);
        g.drawText (placeholderText, textArea, juce::Justification::centredLeft, true);
    }

    juce::Path arrows;
    // Two triangles, pointing up and down, placed from the right edge in parts of the height. In a
    // box of 200 by 20 the upper one has its tip at (190, 5) and its base at y 9 from x 186 to
    // 194; the lower one mirrors it with its tip at y 15.
    arrows.addTriangle (w - 0.5f * h, 0.25f * h, w - 0.3f * h, 0.45f * h, w - 0.7f * h, 0.45f * h);
    arrows.addTriangle (w - 0.5f * h, 0.75f * h, w - 0.3f * h, 0.55f * h, w - 0.7f * h, 0.55f * h);
    g.setColour (findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrows);

    drawControlOutline (g, *this);
    drawMouseHighlight (g, *this);
}

void PresetsComboBox::resized()
{
    // Keeps the height to at most half the width: 100 by 80 becomes 100 by 50. setSize calls
    // resized again, and that second call ends here because the height now fits.
    if (getHeight() > getWidth() / 2)
        setSize (getWidth(), getWidth() / 2);
}

//==============================================================================
PresetMenuItem::PresetMenuItem (juce::ValueTree presetRecord, bool showVersionText)
    : juce::PopupMenu::CustomComponent (true), record (std::move (presetRecord)), showVersion (showVersionText)
{
}

juce::String PresetMenuItem::getText() const
{
    auto text = record["name"].toString();
    if (showVersion)
        text << " : " << record["product_version"].toString();
    return text;
}

void PresetMenuItem::paint (juce::Graphics& g)
{
    const auto onScreen = getScreenPosition();
    const auto c = findColour (Palette::textColourId)
                       .withSaturation (0.1f)
                       .withRotatedHue ((float) (onScreen.x + onScreen.y) / 10000.0f)
                       .interpolatedWith (juce::Colour (128, 128, 128), 0.5f);

    // The entry under the mouse stands out a little more than the others.
    const auto depth = isItemHighlighted() ? 0.45f : 0.2f;
    // Text and strip share one colour, the strip at a fraction of its brightness: for a text
    // brightness of 0.6 it has 0.12, or 0.27 under the mouse, so it stays darker than the text.
    g.fillAll (c.withBrightness (juce::jmin (1.0f, c.getBrightness() * depth)));

    g.setColour (c);
    g.setFont (juce::Font (14.0f));
    g.drawText (getText(), juce::Rectangle<int> (2, 2, getWidth() - 4, getHeight() - 4),
                juce::Justification::centredLeft, true);
}
