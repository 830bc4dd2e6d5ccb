#pragma once

#include "widgets/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;
class PluginReferencer;

/** The preset selector box: it shows the name of one processor's current preset ("*name*" while the
    state differs from it) and, when clicked, a menu of the processor's presets grouped by pack, each
    entry drawn by a PresetMenuItem; choosing one loads that preset. For a hosted plug-in that is not
    one of the program's own processors the menu lists the plug-in's programs instead.

    The editor's top bar makes one for its processor; every rack row makes one for its chain slot,
    and then shows whatever the slot holds. The preset folder is read only when the menu opens, so
    a box costs nothing while presets merely change.

    Threads: the message thread. Processor notifications from other threads only post a refresh,
    which a box deleted meanwhile skips. A slot's processor is read under the slot's save lock, which
    the box only tries and holds no longer than it takes to read which processor the slot holds; the
    audio thread never waits for the box.
*/
class PresetsComboBox : public ColorShiftingComponent,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener,
                        private juce::Timer
{
public:
    /** A box for the processor (not owned; it outlives the box). */
    explicit PresetsComboBox (juce::AudioProcessor* processor);
    /** A box for a chain slot (held weakly: a box that outlives its slot shows nothing). */
    explicit PresetsComboBox (PluginReferencer& slot);
    ~PresetsComboBox() override;

    /** The processor shown: the one given, else the one the slot holds now, else null. */
    juce::AudioProcessor* getProcessor() const;

    /** The shown text and the box's state from the processor; the menu is built anew when next
        asked for. */
    void refreshPresets();

    /** The menu as it stands now (built from the preset folders when the presets changed). */
    const juce::PopupMenu& getMenu();

    /** Loads the chosen entry: the preset name at index id - 1 of the processor's name list, or for
        any other processor the program id - 1. Nothing for an id of 0 or less. */
    void presetMenuFinished (int resultId);

    const juce::String& getShownText() const noexcept { return shownText; }

    /** The menu text of a hosted plug-in's program: its name, or "program" for an unnamed one. */
    static juce::String programTextFor (const juce::String& programName)
    {
        return programName.isNotEmpty() ? programName : juce::String ("program");
    }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr const char* placeholderText = " presets ";
    static constexpr int slotRetryMs = 50;

private:
    void timerCallback() override;
    /** The processor shown, read under the slot's save lock; sets retry when that lock was busy. */
    juce::AudioProcessor* takeProcessor (bool& retry);
    void buildMenu (juce::AudioProcessor& processor);
    void followSlotProcessor (InternalPlugin* plugin);

    juce::AudioProcessor* const processor = nullptr;    // first form
    juce::WeakReference<PluginReferencer> slot;         // second form
    juce::WeakReference<InternalPlugin> listenedPlugin; // the program's processor whose changes refresh the box
    juce::PopupMenu menu;
    bool menuStale = true;
    juce::String shownText;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetsComboBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComboBox)
};

//==============================================================================
/** One preset entry of a preset box's menu: the preset's name (and, in debug mode, its version) on a
    dark, desaturated strip whose hue drifts with its place on the screen. */
class PresetMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    /** record: the preset's index record ("name", "product_version"); showVersion: debug mode. */
    PresetMenuItem (juce::ValueTree record, bool showVersion);

    juce::String getText() const;
    const juce::ValueTree& getRecord() const noexcept { return record; }

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        idealWidth = 170;
        idealHeight = 20;
    }

    void paint (juce::Graphics&) override;

private:
    juce::ValueTree record;
    const bool showVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMenuItem)
};
