/*
 * Fills a form from the processor's current preset metadata and, on saving, builds new metadata
 * from the form and hands it to PresetSaver. `save` runs its checks first, then writes the file,
 * then uploads if asked, and rescans the preset folder last; an early return leaves the form open
 * with its text. The processor is held weakly and looked up again when needed, since it can go
 * away while the panel is open. Changes in the shared user data arrive through the ValueTree
 * listener and end in `updateForUser`, which enables or disables the save button.
 */
#include "library_ui/PresetSavePanel.h"

#include "core/DisplayMessage.h"
#include "core/LocalWebFiles.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetSaver.h"

namespace
{
constexpr const char* untouchedTitle = "name";
constexpr const char* userPack = "User";
constexpr const char* productVersion = "8.29";

// A missing property reads as an empty string, so missing and empty values both give the fallback.
juce::String textOr (const juce::ValueTree& tree, const char* key, const juce::String& fallback)
{
    const auto text = tree[key].toString();
    return text.isNotEmpty() ? text : fallback;
}
} // namespace

PresetSavePanel::PresetSavePanel (InternalPlugin& processorToSave)
    : processor (&processorToSave), presetTree (processorToSave.getCurrentPresetTree()),
      userData (ApiSettings::getUserData())
{
    // An invalid ValueTree cannot hold properties and its copy is invalid too, so `save` would
    // have nothing to write into. An empty "meta" tree takes its place.
    if (!presetTree.isValid())
        presetTree = juce::ValueTree ("meta");

    // The preset's web record tells who made it; it is asked for (queued, never on this thread) when
    // the metadata does not say.
    if (!presetTree.hasProperty ("userId") && processorToSave.getPresetName().isNotEmpty())
        processorToSave.requestPresetByName (false);

    // Looks for "preset_name" first, then "name", and otherwise shows the placeholder word, which
    // `save` refuses as a title.
    titleEditor.setText (textOr (presetTree, "preset_name", textOr (presetTree, "name", untouchedTitle)), false);
    tagsEditor.setText (textOr (presetTree, "tags", "tags"), false);
    commentsEditor.setMultiLine (true, true);
    commentsEditor.setReturnKeyStartsNewLine (true);
    commentsEditor.setText (textOr (presetTree, "comments", "comments"), false);

    for (auto* editor : {&titleEditor, &tagsEditor, &commentsEditor})
        addAndMakeVisible (editor);
    titleEditor.addListener (this);

    fillPackBox (processorToSave.getProcessorServices().isStaffUser());
    addAndMakeVisible (packBox);

    saveButton.addListener (this);
    addAndMakeVisible (saveButton);

    // Sharing is the user's own choice, made visibly for each save; a preset shared before comes up
    // ticked.
    shareToggle.setToggleState ((bool) presetTree.getProperty ("shared", false), juce::dontSendNotification);
    addAndMakeVisible (shareToggle);

    addAndMakeVisible (userBox);
    // JUCE attaches listeners to the ValueTree object itself, not to the data it shares, so the
    // listener sits on the member, which lives as long as the panel.
    userData.addListener (this);
    updateForUser();

    // Sizing comes after the children are set up, because it calls `resized`, which places them
    // all.
    setSize (initialWidth, initialHeight);
    setRepaintsOnMouseActivity (true);
    setVisible (true);
}

PresetSavePanel::~PresetSavePanel()
{
    userData.removeListener (this);
    titleEditor.removeListener (this);
    saveButton.removeListener (this);
}

juce::Component::SafePointer<SettingsWindow> PresetSavePanel::open (InternalPlugin& processorToSave)
{
    auto window =
        openSettingsWindow (new PresetSavePanel (processorToSave), processorToSave.getName() + " Save Preset");
    if (auto* w = window.getComponent())
        w->setOwner (&processorToSave);
    return window;
}

//==============================================================================
void PresetSavePanel::fillPackBox (bool staff)
{
    packBox.clear (juce::dontSendNotification);

    if (auto* p = processor.get())
    {
        const auto packs = p->listPacks();
        for (int i = 0; i < packs.size(); ++i)
            if (packs[i].isNotEmpty())
                packBox.addItem (packs[i], i + 1);
    }

    packBox.addItem (userPack, packBox.getNumItems() + 1);

    if (!staff)
    {
        // Only staff choose where a preset goes: everybody else saves into "User".
        packBox.setEditableText (false);
        packBox.setEnabled (false);
        packBox.setSelectedItemIndex (packBox.getNumItems() - 1, juce::dontSendNotification);
        return;
    }

    packBox.setEditableText (true);
    packBox.setEnabled (true);

    const auto pack = presetTree.getProperty ("pack", userPack).toString();
    // Runs from the end of the list, so of two entries with the same text the later one is taken.
    // A pack that is not in the list leaves the loop without a choice.
    for (int i = packBox.getNumItems(); --i >= 0;)
    {
        if (packBox.getItemText (i) == pack)
        {
            packBox.setSelectedItemIndex (i, juce::dontSendNotification);
            break;
        }
    }
}

void PresetSavePanel::updateForUser()
{
    // A user id of -1 means nobody is logged in. `save` repeats this test because it is public and
    // can be called without the button.
    saveButton.setEnabled (ApiSettings::getUserId() != -1);
    userBox.showUser (userData);
}

void PresetSavePanel::visibilityChanged()
{
    // The login state is read again each time the panel is shown; hiding it needs no update.
    if (isVisible())
        updateForUser();
}

juce::String PresetSavePanel::presetNameFor (const juce::String& title) { return makeLegalSingleName (title); }

//==============================================================================
PresetSavePanel::Outcome PresetSavePanel::save()
{
    auto* p = processor.get();
    if (p == nullptr)
        return Outcome::processorGone;

    // Three titles are refused: an empty one, the untouched placeholder, and one made only of
    // characters that a file name cannot hold, which leaves `name` empty. Spaces around the title
    // are dropped before the comparison, so " name " is refused too.
    const auto title = titleEditor.getText().trim();
    const auto name = presetNameFor (title);
    if (title.isEmpty() || title == untouchedTitle || name.isEmpty())
    {
        showDisplayMessage ("You must name the preset");
        return Outcome::unnamed;
    }

    if (ApiSettings::getUserId() == -1)
        return Outcome::notLoggedIn;

    // Tested before any metadata is built, so a save attempted while the processor is busy changes
    // nothing and can simply be repeated.
    if (p->isBusy())
        return Outcome::busy;

    // The preset is saved under new metadata of its own: the current metadata may be the index
    // record of the preset that was loaded, which must keep its name.
    auto metadata = presetTree.createCopy();
    // Both keys get the same file-safe name. The constructor reads "preset_name" first, so leaving
    // the old value there would bring the old title back into the form.
    metadata.setProperty ("name", name, nullptr);
    metadata.setProperty ("preset_name", name, nullptr);
    metadata.setProperty ("tags", tagsEditor.getText(), nullptr);
    metadata.setProperty ("group", juce::String(), nullptr);
    metadata.setProperty ("comments", commentsEditor.getText(), nullptr);
    // An empty pack box falls back to "User". Pack, "product_name" and "name" are the three parts
    // from which `PresetItem::localFileOf` builds a preset's path, so they have to agree with
    // where the file is stored.
    metadata.setProperty ("pack", packBox.getText().isNotEmpty() ? packBox.getText() : juce::String (userPack),
                          nullptr);
    metadata.setProperty ("product_name", p->getName(), nullptr);
    metadata.setProperty ("product_version", productVersion, nullptr);
    metadata.setProperty ("shared", shareToggle.getToggleState(), nullptr);

    // The saver writes through a temporary file; on failure it has told the user why and the old
    // preset and metadata stay.
    const auto outcome = PresetSaver::saveAs (*p, metadata);
    if (!outcome.saved)
        return Outcome::failed;

    // Taken over only after the file is written, so a failed save leaves the panel with the
    // metadata it had. A later save from this panel starts from the new values.
    presetTree = metadata;

    // Sent only on the user's choice, after the file exists, with the bytes that were written.
    if (shareToggle.getToggleState() && ApiSettings::isLoggedIn())
    {
        p->uploadAssets();
        // `presetTree` and `metadata` now share the same data, so the upload gets a copy that
        // later changes to either cannot reach.
        p->getWebClient().uploadPreset (metadata.createCopy(), outcome.file.getFullPathName());
    }

    // The scan has to follow the write, or the new file would not be found.
    p->scanPresetFolder (false);
    setVisible (false);
    return Outcome::saved;
}

void PresetSavePanel::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        save();
}

//==============================================================================
PresetSavePanel::Layout PresetSavePanel::layoutFor (int w, int h)
{
    // The first four controls start 45 pixels apart, leaving room for a caption above each. Share
    // and save hang below the comments, which end at 225: share starts at 227 and save runs from
    // 251 to 281. The user box is measured from the bottom instead, at 316 in a panel 420 high.
    // Its caption starts 16 pixels above it, so the height must be at least 401 for the caption to
    // clear the save button.
    Layout layout;
    layout.title = {0, 30, w, 20};
    layout.pack = {0, 75, w, 20};
    layout.tags = {0, 120, w, 20};
    layout.comments = {0, 165, w, 60};
    layout.share = {0, layout.comments.getBottom() + 2, w, 20};
    layout.save = {0, layout.share.getBottom() + 4, w, 30};
    layout.userBox = {4, h - 104, w - 8, 100};
    return layout;
}

void PresetSavePanel::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    titleEditor.setBounds (layout.title);
    packBox.setBounds (layout.pack);
    tagsEditor.setBounds (layout.tags);
    commentsEditor.setBounds (layout.comments);
    shareToggle.setBounds (layout.share);
    saveButton.setBounds (layout.save);
    userBox.setBounds (layout.userBox);
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    // Uses the same layout as `resized`, so the captions move with their controls when a position
    // changes in `layoutFor`.
    const auto layout = layoutFor (getWidth(), getHeight());
    g.fillAll (findColour (Palette::panelColourId));
    g.setFont (juce::Font (15.0f, juce::Font::italic));
    g.setColour (findColour (Palette::textColourId).withAlpha ((juce::uint8) 168));

    // Makes a 15-pixel-high caption strip starting `gap` pixels above a control. A gap of 15 puts
    // it directly on top, as for the pack at 75 - 15 = 60; the title's 17 leaves two pixels
    // between.
    const auto above = [] (juce::Rectangle<int> r, int gap)
    { return juce::Rectangle<int> (r.getX(), r.getY() - gap, r.getWidth(), 15); };
    g.drawText ("Title ", above (layout.title, 17), juce::Justification::centredLeft, true);
    g.drawText ("Pack", above (layout.pack, 15), juce::Justification::centredLeft, true);
    g.drawText ("Tags", above (layout.tags, 15), juce::Justification::centredLeft, true);
    g.drawText ("Comments ", above (layout.comments, 15), juce::Justification::centredLeft, true);
    g.drawText ("Preset by ", juce::Rectangle<int> (4, layout.userBox.getY() - 16, getWidth() - 8, 15),
                juce::Justification::centredLeft, true);

    if (getWidth() > 0)
    {
        g.setColour (findColour (Palette::controlColourId));
        // The separator takes the one pixel row between the "Preset by" caption and the user box:
        // at height 420 the caption covers 300 to 314, the line is at 315 and the box starts at
        // 316.
        g.drawHorizontalLine (layout.userBox.getY() - 1, 0.0f, (float) getWidth());
    }
}
