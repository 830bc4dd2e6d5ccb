/*
 * Builds the account panel and switches it between the log-in form and the signed-in sections. The
 * selector, the form and the profile page report to one callback, which runs resized() again;
 * resized() reads the log-in state and the chosen index afresh and shows what fits them. The panel
 * owns the sections, while the viewport only borrows the one on show.
 */
#include "library_ui/AccountUI.h"

#include "library_ui/NewsList.h"
#include "library_ui/SearchLayout.h"
#include "library_ui/UserProfileLayout.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"
#include "widgets/SettingsWindow.h"

AccountUI::AccountUI (InternalPlugin* processor) : selector (std::make_unique<SectionSelector>())
{
    auto* profile = new UserProfileLayout();
    // The order must match the Section enum and rowTexts(), because the selector's index is used
    // directly as the index into this array.
    sections.add (new NewsList());
    sections.add (profile);
    sections.add (new SearchLayout (processor));

    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);
    addAndMakeVisible (*selector);
    addAndMakeVisible (loginForm);

    selector->addChangeListener (this);
    loginForm.addChangeListener (this);
    profile->addChangeListener (this);

    // The size given here is not kept: resized() sees that it is not 640 x 422, corrects it and
    // lays the panel out.
    setSize (400, 300);
    setRepaintsOnMouseActivity (true);
}

AccountUI::~AccountUI()
{
    selector->removeChangeListener (this);
    loginForm.removeChangeListener (this);
    if (auto* profile = dynamic_cast<UserProfileLayout*> (sections[myAccount]))
        profile->removeChangeListener (this);

    // The false keeps the viewport from deleting the section, which belongs to the sections array.
    viewport.setViewedComponent (nullptr, false);
}

juce::Component::SafePointer<SettingsWindow> AccountUI::showAccountWindow (InternalPlugin* processor)
{
    return openSettingsWindow (new AccountUI (processor), "My Account");
}

bool AccountUI::isLoggedOut() { return ApiSettings::getUserId() == -1; }

AccountUI::Layout AccountUI::layoutFor (int width, int height)
{
    // At 640 x 422 the section gets 380 x 382 and the viewport 380 x 372.
    return {{20, 140, 200, height - 100},
            {20, 50, 200, height - 70},
            {0, 0, width - 260, height - 40},
            {250, 40, width - 260, height - 50}};
}

void AccountUI::resized()
{
    // The panel keeps its size whatever its window does.
    if (getWidth() != panelWidth || getHeight() != panelHeight)
    {
        // This calls resized() again with the right size, and that inner call does the layout, so
        // the outer one returns.
        setSize (panelWidth, panelHeight);
        return;
    }

    const bool loggedOut = isLoggedOut();
    const auto l = layoutFor (getWidth(), getHeight());

    loginForm.setVisible (loggedOut);
    selector->setVisible (!loggedOut);
    loginForm.setBounds (l.loginForm);
    selector->setBounds (l.selector);

    if (!loggedOut)
    {
        if (auto* section = sections[selector->getSelectedIndex()])
        {
            if (viewport.getViewedComponent() != section)
                viewport.setViewedComponent (section, false);

            // A section taller than the panel keeps its height so that it can scroll: one of 900
            // stays 900, one of 200 grows to 382.
            section->setBounds (l.section.withHeight (juce::jmax (l.section.getHeight(), section->getHeight())));
            section->setVisible (true);
            viewport.setBounds (l.viewport);
        }
    }

    viewport.setVisible (!loggedOut);
}

void AccountUI::paint (juce::Graphics& g) { g.fillAll (findColour (Palette::backgroundColourId)); }

void AccountUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
    repaint();
    selector->repaint();
}

//==============================================================================
const juce::StringArray& AccountUI::SectionSelector::rowTexts()
{
    static const juce::StringArray texts{"NEWS", "MY ACCOUNT", "LATEST PRESETS"};
    return texts;
}

void AccountUI::SectionSelector::selectAt (int y)
{
    const auto rowHeight = getHeight() / numSections;
    if (rowHeight <= 0)
        return;

    // The clamp catches the pixels left over by the whole-number division: at height 352 a row is
    // 117 high, and y = 351 would give row 3.
    selectedIndex = juce::jlimit (0, numSections - 1, y / rowHeight);
    repaint();
    sendChangeMessage();
}

void AccountUI::SectionSelector::mouseDown (const juce::MouseEvent& e) { selectAt (juce::roundToInt (e.position.y)); }

void AccountUI::SectionSelector::paint (juce::Graphics& g)
{
    const auto rowHeight = getHeight() / numSections;
    g.setFont (juce::Font (17.0f, juce::Font::plain));

    for (int i = 0; i < numSections; ++i)
    {
        const auto top = i * rowHeight;

        if (i == selectedIndex)
        {
            g.setColour (findColour (Palette::controlColourId).withAlpha ((juce::uint8) 0x80));
            g.fillRect (4, top, getWidth(), rowHeight);
            g.setColour (findColour (Palette::accentColourId));
            g.fillRoundedRectangle (4.0f, (float) top, 4.0f, (float) rowHeight, 10.0f);
        }
        else
        {
            g.setColour (findColour (Palette::textColourId));
        }

        if (i == selectedIndex)
            g.setColour (findColour (Palette::accentColourId));

        g.drawText (rowTexts()[i], 24, top, getWidth(), rowHeight, juce::Justification::centredLeft, true);
    }
}
