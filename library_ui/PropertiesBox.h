#pragma once

#include "library_ui/UserInfoBox.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The details box of the preset browser: the focused result's name, its tags as chips and its
    comments over a gradient panel, with the user who made it below; with no item a welcome text.
    Message thread only.
*/
class PropertiesBox : public ColorShiftingComponent
{
public:
    explicit PropertiesBox (juce::ValueTree firstItem);
    ~PropertiesBox() override;

    /** Shows another item; for a valid one the user box shows the user who made it. */
    void setItem (juce::ValueTree newItem);

    juce::ValueTree getItem() const { return item; }
    UserInfoBox& getUserInfoBox() noexcept { return *userInfoBox; }

    /** The user id an item names ("user_id", else "userId"); -1 when it names none. */
    static int userIdOf (const juce::ValueTree& item);

    /** One tag chip: its text and where the text goes. */
    struct Chip
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    /** The tags split at blanks, line breaks and tabs (text between double quotes kept together,
        without its quotes), laid out from y 38 in a box of the width: centred on one line when they
        fit in width - 20, else from x 10, wrapping 12 pixels lower. */
    static std::vector<Chip> layoutChips (const juce::String& tags, int width, const juce::Font& font);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ValueTree item;
    std::unique_ptr<UserInfoBox> userInfoBox;

private:
    static bool showsDetails (const juce::ValueTree& item) { return item.isValid() && item.getNumProperties() > 0; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesBox)
};

/** The details box's background: a gradient panel in colours 10001 and 10002, brighter under the
    mouse and brighter still when the component is a window of its own. */
void drawPanelBackground (juce::Graphics& g, juce::Component& c);
