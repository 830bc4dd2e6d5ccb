#pragma once

#include "plugin_base/InternalPlugin.h"
#include "plugin_base/ProcessorStatus.h"
#include "widgets/CPU_Monitor.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/MetronomeWidget.h"
#include "widgets/NotificationScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PresetQuickLaunch;
class PresetsComboBox;

/** The content of every editor frame: a strip of preset and utility controls across the top (enable
    and live switches, previous / preset list / next, save, browse and favourites, the processor's
    extra items, the load meter and the main menu), an optional row of quick preset slots under it,
    and the processor's own view below, on one painted background. The busy overlay lies over all
    of it while the processor is busy.

    The top bar sizes itself to the view plus a fixed margin (8 wider, 34 taller; 72 taller with the
    quick-launch row); the editor frame then scales the whole. Windows it opens (preset saver,
    browser, automation, debug view) belong to its processor, so they close when the processor goes.
    Message thread only.
*/
class AP_Layout : public ColorShiftingComponent, private juce::Button::Listener
{
public:
    /** The view passes into the top bar's ownership; the processor must outlive the top bar. */
    AP_Layout (juce::Component* content, InternalPlugin* processor);
    ~AP_Layout() override;

    //==============================================================================
    /** What the layout depends on, and where it puts everything. Pure. */
    struct Geometry
    {
        struct Input
        {
            int width = 0;
            juce::Rectangle<int> content;  // the view's current bounds (its size is kept)
            bool showEnableAndLive = true; // not an instrument and not the standalone program
            bool presetControlsShown = true;
            bool tempoShown = false;
            bool quickLaunchShown = false;
            bool debugShown = false;
            std::vector<juce::Point<int>> extraItemSizes;
        };

        juce::Rectangle<int> menu, loadMeter, tempo, enabled, live, previous, presetList, next, save, browse,
            favourites, debugMarker, quickLaunch, content;
        std::vector<juce::Rectangle<int>> extraItems;
        juce::Point<int> size; // the top bar's own size

        static Geometry compute (const Input& input);
    };

    /** Shows the preset list, previous, next, save, browse and favourites. */
    void showPresetControls();
    /** Opens the account panel (through the hook the program installs; nothing without one). */
    void showAccountWindow();
    /** Appends a control of the processor's view to the bar (not owned, visibility kept). */
    void addExtraItem (juce::Component* item);
    /** The main menu's choice for the top bar (0 and unknown ids do nothing). */
    static void menuItemChosen (int result, AP_Layout* topBar);

    /** Shows the tempo widget (the standalone program's window does). */
    void showMetronome();

    /** The status the busy overlay shows: background jobs of the processor report here. */
    ProcessorStatus& getStatus() noexcept { return status; }

    InternalPlugin* getProcessor() const noexcept { return processor; }
    juce::Component* getContent() const noexcept { return content.get(); }
    MetronomeWidget& getMetronome() noexcept { return metronome; }
    CPU_Monitor& getLoadMeter() noexcept { return *loadMeter; }
    NotificationScreen& getNotification() noexcept { return *notification; }
    juce::Button& getMenuButton() noexcept { return menuButton; }
    juce::Button& getFavouritesButton() noexcept { return favouritesButton; }
    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }
    juce::Button& getSaveButton() noexcept { return saveButton; }
    juce::Button& getBrowseButton() noexcept { return browseButton; }
    juce::Button& getDebugMarker() noexcept { return debugMarker; }
    KW_Button& getEnabledButton() noexcept { return *enabledButton; }
    KW_Button& getLiveButton() noexcept { return *liveButton; }
    juce::Component& getQuickLaunch();

    /** True when the processor's bar shows the enable and live switches. */
    static bool showsEnableAndLive (InternalPlugin& processor);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    void buttonClicked (juce::Button*) override;
    void layOut();
    /** The centre of the display that holds the bar, in the bar's coordinates. */
    juce::Point<float> displayCentre() const;

    std::unique_ptr<juce::Component> content;
    ProcessorStatus status; // before the overlay that reads it
    std::unique_ptr<NotificationScreen> notification;
    MetronomeWidget metronome;
    std::unique_ptr<CPU_Monitor> loadMeter;
    std::unique_ptr<KW_Button> enabledButton, liveButton;
    std::unique_ptr<PresetQuickLaunch> quickLaunch;
    juce::DrawableButton favouritesButton{"favorites", juce::DrawableButton::ImageOnButtonBackground};
    juce::Array<juce::Component*> extraItems; // not owned
    InternalPlugin* const processor;
    std::shared_ptr<ProcessorServices> services;
    bool presetControlsShown = false;
    std::unique_ptr<PresetsComboBox> presetList;
    juce::TextButton nextButton{">"}, previousButton{"<"};
    juce::DrawableButton menuButton{"menu", juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableButton saveButton{"save program", juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableButton browseButton{"browse presets", juce::DrawableButton::ImageOnButtonBackground};
    juce::TextButton debugMarker{"DEBUG"};
    juce::Point<float> naturalSize;
    std::unique_ptr<juce::TooltipWindow> tooltips;
    // The glare laid over the bar and its content, drawn once per size, place on the display and
    // colour: every repaint of any view inside the bar blends it in again.
    juce::Image glare;
    juce::Point<float> glareCentre;
    juce::Colour glareColour;
    float glareScale = 0.0f;
    bool layingOut = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AP_Layout)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Layout)
};
