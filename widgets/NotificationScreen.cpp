/*
 * Polls a busy state ten times a second and shows or hides a dimming overlay to match. The state
 * comes from one replaceable function, readState, which update() calls to decide on visibility and
 * paint() calls again for the content, so a paint may show newer data than the tick that asked for
 * it. The dot phase is the only animation state and moves on only while something is busy.
 */
#include "widgets/NotificationScreen.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"

NotificationScreen::NotificationScreen (InternalPlugin* owner, const ProcessorStatus* status) : processor (owner)
{
    readState = [this, status]
    {
        BusyState state;
        // Once the processor is gone the default state counts as idle, so the next tick hides the
        // overlay. status is a raw pointer read only after this test, so it has to stay valid as
        // long as the processor lives.
        if (processor == nullptr)
            return state;

        state.downloading = processor->getWebClient().isDownloading ({});
        state.loading = processor->isBusyLoading();
        if (status != nullptr)
        {
            const auto reading = status->read();
            state.statusText = reading.text;
            state.statusProgress = reading.progress;
        }
        return state;
    };

    toFront (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    setSize (10, 10);
    // The overlay is hidden most of the time and must show itself, so its timer runs while it exists.
    startTimer (100);
}

juce::Rectangle<int> NotificationScreen::boxFor (int w, int h)
{
    // An overlay of 600 x 400 gets the full 210 x 90 box at (195, 155); one of 300 x 100 gets 150
    // x 50 at (75, 25).
    const auto bw = juce::jmin (w / 2, 210), bh = juce::jmin (h / 2, 90);
    return {w / 2 - bw / 2, h / 2 - bh / 2, bw, bh};
}

juce::String NotificationScreen::messageFor (const BusyState& state, int phase)
{
    const auto dots = juce::String::repeatedString (".", juce::jlimit (0, 3, phase));
    // The order of these tests is the priority: a processor that downloads and loads at once
    // reports the download.
    if (state.downloading)
        return " Downloading " + dots;
    if (state.uploading)
        return " Uploading " + dots;
    if (state.loading)
        return " Loading " + dots;
    if (state.statusText.isNotEmpty())
        return state.statusText + " " + dots;
    return {};
}

int NotificationScreen::downloadFillWidth (int percent)
{
    const auto p = juce::jlimit (0, 100, percent) / 100.0;
    // The 116 pixels are the 120-pixel outline less 2 on each side. At 50 % the fill is 116 - 49 =
    // 67. The cast truncates the part taken away, so fractions widen the fill: 33 % gives 116 - 65
    // = 51.
    return 116 - (int) juce::jmin (116.0, 98.0 * (1.0 - p));
}

void NotificationScreen::update()
{
    if (readState == nullptr)
        return;

    const auto state = readState();
    // Progress without a status text does not count as busy and leaves the overlay hidden.
    if (!state.downloading && !state.loading && state.statusText.isEmpty() && !state.uploading)
    {
        setVisible (false);
        return;
    }

    fitToParent();
    setVisible (true);
    toFront (false);
    repaint();
    // repaint() only marks the area, so the paint that follows already sees the new phase. It
    // cycles through 0 to 3 dots and keeps its value while the overlay is hidden.
    phase = (phase + 1) % 4;
}

void NotificationScreen::fitToParent()
{
    if (auto* parent = getParentComponent())
        setSize (parent->getWidth(), parent->getHeight());
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        setSize (display->userArea.getWidth(), display->userArea.getHeight());
}

void NotificationScreen::resized() {}

void NotificationScreen::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto state = readState();
    const auto w = getWidth(), h = getHeight();

    g.fillAll (findColour (Palette::backgroundColourId).withAlpha ((juce::uint8) 128));

    const auto box = boxFor (w, h);
    drawPanel (g, box.toFloat(), findColour (Palette::panelColourId));

    const auto text = findColour (Palette::textColourId), accent = findColour (Palette::accentColourId);
    const auto message = messageFor (state, phase);
    const bool upper = state.downloading || state.uploading;
    // The line is 15 pixels high. Downloads and uploads move it up to make room for a bar below:
    // with h = 400 it starts at 185 instead of 192.
    const auto y = upper ? h / 2 - 15 : (int) (h / 2 - 7.5);
    g.setColour (text);
    g.setFont (13.0f);
    g.drawFittedText (message, box.getX(), y, box.getWidth(), 15, juce::Justification::centred, 1, 1.0f);

    if (state.downloading)
    {
        const auto p = juce::jlimit (0, 100, state.downloadPercent) / 100.0f;
        g.setColour (text.interpolatedWith (accent, p));
        g.drawRect (w / 2 - 60, h / 2 + 4, 120, 12, 1);
        g.fillRect (w / 2 - 58, h / 2 + 6, downloadFillWidth (state.downloadPercent), 8);
    }

    if (const auto v = state.statusProgress; v != 0)
    {
        g.setColour (text.interpolatedWith (accent, (float) v / 100.0f));
        const juce::Rectangle<int> outline (w / 2 - box.getWidth() / 2 + 10, h / 2 + 13, box.getWidth() - 20, 15);
        g.drawRect (outline, 2);
        // The fill keeps 4 pixels clear inside the outline. In a 210-pixel box the outline is 190
        // wide, and a progress of 50 fills 91 of the 182 pixels inside; it stays within the
        // outline for values up to 100.
        g.fillRect ((float) outline.getX() + 4.0f, (float) outline.getY() + 4.0f,
                    (float) v / 100.0f * (float) (box.getWidth() - 28), 7.0f);
    }
}
