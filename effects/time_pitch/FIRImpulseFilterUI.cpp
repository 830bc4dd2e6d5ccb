/*
 * Connects a load button, a panel and parameter sliders to one convolution processor. The
 * constructor creates the children before setting the size, which runs resized to place them. A
 * click only launches the file chooser; the file reaches the processor later, in the chooser's
 * callback, if editor and processor still exist.
 */
#include "effects/time_pitch/FIRImpulseFilterUI.h"

#include "effects/time_pitch/ConvolutionProcessor.h"
#include "look/IconSet.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

using namespace juce;

FIRImpulseFilterUI::FIRImpulseFilterUI (ConvolutionProcessor& p) : processor (&p), histogram (p)
{
    // Without an IconSet as default look, or without its folder icon, the button has no image but
    // still opens the chooser.
    if (auto* icons = dynamic_cast<IconSet*> (&LookAndFeel::getDefaultLookAndFeel()))
        if (auto* folder = icons->getIcon (IconPosition::folder))
            loadButton.setImages (folder);
    loadButton.setColour (TextButton::buttonColourId, Colours::black);
    loadButton.setWantsKeyboardFocus (false);
    loadButton.setTooltip ("Load IR\nLoad your own impulse responses!");
    loadButton.onClick = [this] { chooseImpulseFile(); };
    addAndMakeVisible (loadButton);
    addAndMakeVisible (histogram);

    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto slider = std::make_unique<KW_Slider> (p.getParamAt (i));
        slider->setForceRotary (true);
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }
    setSize (initialWidth, initialHeight);
}

FIRImpulseFilterUI::~FIRImpulseFilterUI() = default;

FIRImpulseFilterUI::Layout FIRImpulseFilterUI::layoutFor (int width, int height) noexcept
{
    // At 300 x 120 the button starts at x = 258, and the panel covers y 48 to 118 at a width of
    // 280.
    return {{width - 42, 2, 40, 40}, {10, 10, 20, 100}, {10, height - 72, jmax (0, width - 20), 70}};
}

void FIRImpulseFilterUI::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    loadButton.setBounds (layout.loadButton);
    histogram.setBounds (layout.histogram);
    // Later sliders get no bounds, so they keep zero size and do not show.
    if (!sliders.empty())
        sliders.front()->setBounds (layout.firstSlider);
}

void FIRImpulseFilterUI::chooseImpulseFile()
{
    // Held in a member because the dialog outlives this call; a local chooser would be destroyed
    // before a file is picked.
    chooser = std::make_unique<FileChooser> ("Load Impulse Response", File(), impulseFilePatterns);
    chooser->launchAsync (FileBrowserComponent::openMode | FileBrowserComponent::canSelectFiles,
                          [safe = SafePointer<FIRImpulseFilterUI> (this)] (const FileChooser& finished)
                          {
                              if (safe == nullptr || safe->processor.get() == nullptr)
                                  return;
                              // Cancelling gives an empty File, which fails the check below, so
                              // nothing is loaded.
                              const auto file = finished.getResult();
                              if (file.existsAsFile())
                                  safe->processor->loadImpulseFile (file);
                          });
}

void FIRImpulseFilterUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
