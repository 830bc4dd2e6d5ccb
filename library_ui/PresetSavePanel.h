#pragma once

#include "library_ui/UserInfoBox.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_ComboBox.h"
#include "widgets/SettingsWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The small form with which the user saves a processor's current state as a named preset: title,
    pack, tags and comments go into the preset's metadata, the processor's preset saver writes the
    ".fx" file (through a temporary file: a save that fails keeps the old preset and says why), and
    the new preset joins the processor's lists, so the preset menus and the browser offer it.

    The title becomes a legal single file name inside the preset folder (the characters a file name
    cannot hold are dropped). A user who is not staff always saves into the pack "User". Saving needs
    a logged-in user, shown at the bottom ("Preset by "). The preset (with the clip it depends on) is
    uploaded to the web service only when the user ticks "share online" before saving.

    The panel hides itself after a save that worked (its settings window then closes), and also when
    its processor goes away. Message thread only.
*/
class PresetSavePanel : public ColorShiftingComponent,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener,
                        private juce::ValueTree::Listener
{
public:
    explicit PresetSavePanel (InternalPlugin& processor);
    ~PresetSavePanel() override;

    /** Opens a save panel for the processor in a new settings window on a veil. */
    static juce::Component::SafePointer<SettingsWindow> open (InternalPlugin& processor);

    /** What a press of "save" did. */
    enum class Outcome
    {
        saved,
        unnamed, // no title, or the untouched word "name": nothing written
        busy,    // the processor is loading or saving: nothing written, try again
        notLoggedIn,
        failed, // the saver refused or could not write; the old preset and metadata stay
        processorGone
    };

    /** Saves as the form says (see the class comment). */
    Outcome save();

    /** The name a title is saved under: the title without the characters a file name cannot hold,
        at most 128 characters, trimmed; empty when nothing usable is left. */
    static juce::String presetNameFor (const juce::String& title);

    /** Where the controls go in a panel of the size. */
    struct Layout
    {
        juce::Rectangle<int> title, pack, tags, comments, share, save, userBox;
    };
    static Layout layoutFor (int width, int height);

    juce::TextEditor& getTitleEditor() noexcept { return titleEditor; }
    juce::TextEditor& getTagsEditor() noexcept { return tagsEditor; }
    juce::TextEditor& getCommentsEditor() noexcept { return commentsEditor; }
    KW_ComboBox& getPackBox() noexcept { return packBox; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::ToggleButton& getShareToggle() noexcept { return shareToggle; }
    UserInfoBox& getUserBox() noexcept { return userBox; }

    static constexpr int initialWidth = 300, initialHeight = 420;

    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override { toFront (true); }
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void fillPackBox (bool staff);
    void updateForUser();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { updateForUser(); }
    void valueTreeRedirected (juce::ValueTree&) override { updateForUser(); }

    juce::WeakReference<InternalPlugin> processor;
    juce::ValueTree presetTree; // the processor's current metadata when the panel opened
    juce::ValueTree userData;   // the shared user data, listened to for logging in and out

    KW_ComboBox packBox{"pack"};
    juce::TextEditor titleEditor{"name"}, tagsEditor{"tags"}, commentsEditor{"comments"};
    juce::TextButton saveButton{"save"};
    juce::ToggleButton shareToggle{"share online"};
    UserInfoBox userBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
