/*
 * Presents one item record as a name, tag chips and comments, with its maker in a user box near
 * the bottom. setItem stores the record and updates the user box; paint reads the record again
 * each time and has layoutChips place the tags anew, so no layout is kept between repaints. For an
 * invalid record, or one without properties, paint draws the welcome text instead.
 */
#include "library_ui/PropertiesBox.h"

#include "look/Palette.h"

namespace
{
juce::Font nameFont() { return juce::Font (22.0f); }
juce::Font chipFont() { return juce::Font (13.0f); }
} // namespace

PropertiesBox::PropertiesBox (juce::ValueTree firstItem)
    : item (std::move (firstItem)), userInfoBox (std::make_unique<UserInfoBox>())
{
    addAndMakeVisible (*userInfoBox);
    userInfoBox->setVisible (showsDetails (item));
}

PropertiesBox::~PropertiesBox() = default;

int PropertiesBox::userIdOf (const juce::ValueTree& item)
{
    // The first key present decides, even when its value is 0; setItem asks for a user only when
    // the id is above 0.
    for (auto* key : {"user_id", "userId"})
        if (item.hasProperty (key))
            return item[key];

    return -1;
}

void PropertiesBox::setItem (juce::ValueTree newItem)
{
    item = std::move (newItem);

    if (!item.isValid())
        return;

    // The record's own "id" is the preset's or clip's, not its maker's: the user box asks for the maker
    // only when the record names one, and otherwise shows the name the record carries.
    if (const auto userId = userIdOf (item); userId > 0)
        userInfoBox->requestUserInfo (userId);
    else
        userInfoBox->showUser (
            juce::ValueTree ("userData", {{"name", item["user_name"].toString()}, {"headline", ""}, {"url", ""}}));

    userInfoBox->setVisible (showsDetails (item));
    repaint();
}

void PropertiesBox::resized()
{
    // The user box starts 20 pixels below the two-thirds line: at a height of 300 it begins at y
    // 220 and is 72 high, leaving 8 pixels below.
    const auto y = (2 * getHeight()) / 3 + 20;
    userInfoBox->setBounds (4, y, getWidth() - 8, getHeight() - y - 8);
}

std::vector<PropertiesBox::Chip> PropertiesBox::layoutChips (const juce::String& tags, int width,
                                                             const juce::Font& font)
{
    juce::StringArray tokens;
    tokens.addTokens (tags, " \n\r\t", "\"");

    std::vector<Chip> chips;
    // Runs of blanks and an empty pair of quotes give empty tokens, which get no chip. Widths are
    // rounded up so that the text is not cut.
    for (const auto& token : tokens)
        if (auto text = token.unquoted(); text.isNotEmpty())
            chips.push_back ({text, {0, 0, (int) std::ceil (font.getStringWidthFloat (text)), 12}});

    // First pass: adds up the widths with 10 pixels for each chip to see whether one line is
    // enough. The sum is used for centring only if the loop was not broken off, since otherwise it
    // is incomplete.
    int sum = 0;
    int startX = 10;
    bool wide = false;

    for (const auto& chip : chips)
    {
        sum += chip.area.getWidth() + 10;
        if (sum > width - 20)
        {
            wide = true;
            break;
        }
    }

    // In a width of 200, chips of 40 and 60 add up to 120, so the line starts at x 40 and the
    // second chip at x 85, the step between chips being 5.
    if (!wide && !chips.empty())
        startX = width / 2 - sum / 2;

    int x = startX, y = 38;

    for (auto& chip : chips)
    {
        const auto w = chip.area.getWidth();
        // With a width of 200, a chip of 60 at x 130 would end at 190, which no longer counts as
        // fitting, so it goes to x 10 on the next line.
        if (x + w >= width - 10)
        {
            x = 10;
            y += 12;
        }

        chip.area.setPosition (x, y);
        x += w + 5;
    }

    return chips;
}

void PropertiesBox::paint (juce::Graphics& g)
{
    updateShiftedColours();
    drawPanelBackground (g, *this);

    const auto w = getWidth(), h = getHeight();
    const auto text = findColour (Palette::textColourId);
    g.setColour (text);

    if (!showsDetails (item))
    {
        g.setFont (juce::Font (16.0f));
        g.drawFittedText (
            "Welcome to the Preset Browser! \n\n Search for the latest presets from Veltrin users worldwide!\n\n",
            {10, 45, w - 20, h}, juce::Justification::centredTop, 10);
        return;
    }

    auto name = item["preset_name"].toString();
    if (name.isEmpty())
        name = item["name"].toString();

    g.setFont (nameFont());
    g.drawText (name, juce::Rectangle<int> (10, 8, w - 20, 20), juce::Justification::centred, true);

    g.setFont (chipFont());
    for (const auto& chip : layoutChips (item["tags"].toString(), w, chipFont()))
    {
        g.setColour (text.withAlpha ((juce::uint8) 0x80));
        // The plate is slightly larger than the text area: a chip of 40 by 12 gets one of 42 by
        // 15, reaching one pixel above and two below.
        g.fillRoundedRectangle (chip.area.expanded (1).withHeight (15).toFloat(), 2.0f);
        g.setColour (text);
        g.drawText (chip.text, chip.area, juce::Justification::centred, true);
    }

    // The bare word "comments" is treated as no comment and is not drawn.
    if (const auto comments = item["comments"].toString(); comments != "comments")
    {
        g.setFont (juce::Font (14.0f));
        g.drawFittedText (comments, {10, 100, w - 20, h}, juce::Justification::centredTop, 10);
    }
}

void drawPanelBackground (juce::Graphics& g, juce::Component& c)
{
    const auto w = (float) c.getWidth(), h = (float) c.getHeight();
    // The hue shift across the gradient grows with the size: 400 by 350 gives a twentieth of a
    // turn.
    const auto k = (w + h) / 15000.0f;

    auto a1 = c.findColour (Palette::panelColourId);
    const auto a2 = a1.withRotatedHue (k);
    auto b1 = c.findColour (Palette::contrastColourId);
    auto b2 = b1.withRotatedHue (k);

    // Counts the mouse over child components too. The end colours were derived above, so hovering
    // brightens just the top left end of the fill and outline. On the desktop the factors
    // multiply, 1.3 times 1.5 giving 1.95.
    if (c.isMouseOver (true))
    {
        a1 = a1.withMultipliedBrightness (1.3f);
        b1 = b1.withMultipliedBrightness (1.3f);
    }

    if (c.isOnDesktop())
    {
        a1 = a1.withMultipliedBrightness (1.5f);
        b1 = b1.withMultipliedBrightness (1.5f);
        b2 = b2.withMultipliedBrightness (1.5f);
    }

    g.setGradientFill (juce::ColourGradient (a1, 0.0f, 0.0f, a2, w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setGradientFill (juce::ColourGradient (b1, 0.0f, 0.0f, b2, w, h, false));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.0f);
}
