#pragma once

#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The framework's text combo box with the program's component name ("LT combobox") and a hidden
    name label that owners may place themselves. Its explicit colours are copied to its children,
    so its own text follows them. Message thread only.
*/
class KW_ComboBox : public juce::ComboBox
{
public:
    static constexpr const char* componentName = "LT combobox";

    explicit KW_ComboBox (const juce::String& name);

    /** The label with the given name: italic, height 11, centred, hidden, not added as a child. */
    juce::Label& getNameLabel() noexcept { return *nameLabel; }

    void colourChanged() override;

private:
    std::unique_ptr<juce::Label> nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KW_ComboBox)
};

/** A row of an icon menu: an icon, a name (empty in the icon menus) and a tick. Always 100 x 25. */
class CustomMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    CustomMenuItem (const juce::DrawablePath& icon, const juce::String& name, bool ticked);

    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    juce::DrawablePath icon;
    juce::String name;
    bool ticked = false;
};

/** A chooser whose items are icons: it shows the selected icon stretched over its face and opens a
    one-column menu of icon rows. Owners add the icons, set the selection and listen to its change
    messages (sent asynchronously when the selection changes). Message thread only.
*/
class KW_IconComboBox : public ColorShiftingComponent, public juce::ChangeBroadcaster
{
public:
    explicit KW_IconComboBox (const juce::String& name);
    ~KW_IconComboBox() override;

    /** Appends a copy of the icon, stroked 2 pixels wide in the box's colour 10021 at brightness 0.8
        and not filled. */
    void addIcon (const juce::DrawablePath& icon);
    void clearIcons();
    int getNumIcons() const noexcept { return icons.size(); }
    const juce::DrawablePath* getIcon (int index) const noexcept { return icons[index]; }

    /** Selects an icon; a different index repaints and sends a change message. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** The popup menu and its options, as mouseDown shows them. */
    juce::PopupMenu buildMenu() const;
    juce::PopupMenu::Options menuOptions();
    /** What the menu's result does: 0 nothing, r selects r - 1. */
    void handleMenuResult (int result);

    /** The standard item height of the menu: the box's height clamped to 12..24. */
    int getMenuItemHeight() const noexcept { return juce::jlimit (12, 24, getHeight()); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

protected:
    /** Keeps the height at most half the width; returns true when it had to change the bounds. */
    bool limitAspect();

private:
    int selectedIndex = -1;
    juce::OwnedArray<juce::DrawablePath> icons;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KW_IconComboBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KW_IconComboBox)
};
