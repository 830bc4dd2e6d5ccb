#pragma once

#include "look/IconSet.h"
#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The program's one look-and-feel: its palette, its two embedded typefaces, its icon set and the
    drawing of the framework's own widgets in the program's colours.

    The shared state installs one as the framework's default look-and-feel (the framework deletes it
    at shutdown), so every editor and panel draws through it and reads its palette ids and icons
    from it. Callers change the colour scheme with setColourScheme and repaint; the palette is then
    published under the ids of Palette::ColourIds and copied onto the framework's colour ids.

    Both typefaces live in one process-wide cache shared by every live StyleSheet; they are built
    again when a StyleSheet is made after the last one has gone.

    Message thread only (the typeface cache alone is guarded, by a spin lock).
*/
class StyleSheet : public juce::LookAndFeel_V4, public juce::DeletedAtShutdown, public IconSet
{
public:
    /** The embedded upright and italic faces of one family, weight 600. */
    struct Typefaces
    {
        juce::Typeface::Ptr regular;
        juce::Typeface::Ptr italic;
    };

    /** Starts with a dark sky-blue scheme and makes the upright face the default sans-serif one. */
    StyleSheet();
    ~StyleSheet() override;

    /** Derives the palette from a seed colour, a saturation and a contrast, publishes it under the
        palette ids, rebuilds the icons and copies the palette onto the framework's colour ids.
        Components see the change at their next paint. */
    void setColourScheme (juce::Colour seed, float saturation, float contrast);

    /** Copies the current palette onto the framework's colour ids. */
    void applySchemeToJuceColours();

    /** Rebuilds every icon in the current palette's colours. */
    void buildIcons();

    /** The palette of the current scheme. */
    const Palette& getPalette() const noexcept { return palette; }

    /** The process-wide typeface cache: the live faces, or new ones when none is alive. */
    static std::shared_ptr<Typefaces> getSharedTypefaces();

    /** True when the component holds a password: its name contains "password" in any letter case. */
    static bool holdsPassword (const juce::Component& component);

    /** The text as it may be shown for a component: one "*" per character when the component
        holds a password, whatever the text says; otherwise the text itself. */
    static juce::String getTextToDraw (const juce::Component& component, const juce::String& text);

    //==============================================================================
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }

    /** The italic face for fonts whose style names italic or oblique, the upright face for all
        others (bold included). */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Alerts make no sound. */
    void playAlertSound() override {}

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;

    /** Draws nothing: the program's rotary sliders paint themselves. */
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    std::shared_ptr<Typefaces> typefaces;
    Palette palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};
