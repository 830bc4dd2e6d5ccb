/*
 * Looks up an icon in a component's look-and-feel and gives the caller a copy of its own. Drawing
 * goes through the same copy, so recolouring it leaves the look's icon as it was.
 */
#include "library_ui/LookIcons.h"

#include "look/IconSet.h"

std::unique_ptr<juce::DrawablePath> copyLookIcon (const juce::Component& c, IconPosition position)
{
    // A component without a look of its own takes its parent's, or else the default one.
    if (auto* icons = dynamic_cast<IconSet*> (&c.getLookAndFeel()))
        if (auto* icon = icons->getIcon (position))
            return std::unique_ptr<juce::DrawablePath> (
                dynamic_cast<juce::DrawablePath*> (icon->createCopy().release()));

    return {};
}

void drawLookIcon (juce::Graphics& g, const juce::Component& c, IconPosition position, juce::Rectangle<float> area,
                   juce::RectanglePlacement placement, float opacity, std::optional<juce::Colour> fill,
                   juce::Colour outline)
{
    auto icon = copyLookIcon (c, position);
    if (icon == nullptr || area.isEmpty())
        return;

    if (fill.has_value())
    {
        icon->setFill (*fill);
        icon->setStrokeFill (outline);
        icon->setStrokeThickness (0.75f);
    }

    icon->drawWithin (g, area, placement, opacity);
}
