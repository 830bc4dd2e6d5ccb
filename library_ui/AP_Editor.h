#pragma once

#include "library_ui/AP_Layout.h"
#include "plugin_base/InternalPlugin.h"
#include "widgets/ShowingTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The editor every processor gives its host or the standalone window: the processor's view in the
    top bar (`AP_Layout`), scaled uniformly to whatever size the host gives, at the top bar's aspect
    ratio. The frame of the top-level processor restores the user's colour scheme when it opens; every
    frame stores the scheme and its width (per processor name) when it closes.

    Opening or closing the frame changes no parameter and no processor state. While the processor's
    "Live" switch is on, holding the mouse down anywhere inside switches "Enabled" on, releasing it
    off. The frame repaints when its window moves (the look depends on where a view sits).

    Rendering is the framework's software renderer: the OpenGL switch is kept (and stored as off), so
    the editor draws the same under a virtual display. Message thread only.
*/
class AP_Editor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    /** Where the frame keeps what outlives it: the product's user data (look settings) and the
        editor widths per processor name. The program installs its shared state's; the default keeps
        them in memory for the process. */
    struct Store
    {
        std::function<juce::ValueTree()> productUserData;
        std::function<juce::Rectangle<int> (const juce::String&)> loadEditorSize;
        std::function<void (const juce::String&, juce::Rectangle<int>)> saveEditorSize;
    };
    static Store& getStore();

    /** The content passes into the ownership of the top bar. */
    AP_Editor (juce::Component* content, InternalPlugin* processor);
    ~AP_Editor() override;

    /** Appends a control of the processor's view to the top bar (not owned). */
    void addTopBarItem (juce::Component* item) { layout.addExtraItem (item); }

    /** Asks for OpenGL rendering; without the GL module the software renderer stays in use. */
    void setUseOpenGL (bool on) { openGLWanted = on; }
    bool isUsingOpenGL() const noexcept { return false; }

    AP_Layout& getTopBar() noexcept { return layout; }
    juce::Button& getOpenGLToggle() noexcept { return openGLToggle; }

    //==============================================================================
    // The frame's size maths, pure.

    /** The desktop scale: the narrowest display user area (at most 1280 wide) divided by 1280. */
    static float globalScaleFor (const juce::Array<juce::Rectangle<int>>& userAreas);

    struct Limits
    {
        int minWidth, minHeight, maxWidth, maxHeight;
        double aspect;
    };
    /** Two thirds to twice the top bar's size, at its aspect ratio. */
    static Limits limitsFor (int width, int height);

    /** The first size: the stored width at the top bar's aspect ratio (95 % of the tallest display
        when that would be taller than it), else the top bar's own size (100 x 100 when that has a
        side that is not positive). */
    static juce::Point<int> initialSize (int storedWidth, int width, int height, int tallestDisplay);

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void restoreLook();
    void storeLook();
    void setEnabledForLive (float value);

    AP_Layout layout;
    std::shared_ptr<ProcessorServices> services;
    InternalPlugin* const processor;
    juce::TextButton openGLToggle{"openGL"};
    bool openGLWanted = true;
    juce::Point<int> lastWindowPosition;
    ShowingTimer showing{*this, *this, 100};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};
