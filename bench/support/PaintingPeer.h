#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravik::bench
{
/** A window of the benchmarks' own: it does what the framework's window does on Linux, without a
    display. It collects the areas the views invalidate and, at each vertical blank (a timer at the
    frame rate, as the framework's window uses), paints them through the look's software renderer into
    one image kept between frames. Nothing reaches a screen; the cost of drawing is the program's.

    It counts the frames it painted and the pixels they covered, so a benchmark can say how much of
    the window its views really repaint. Message thread only.
*/
class PaintingPeer : public juce::ComponentPeer, private juce::Timer
{
public:
    PaintingPeer (juce::Component& owner, int styleFlags, int framesPerSecond)
        : juce::ComponentPeer (owner, styleFlags), bounds (owner.getBounds())
    {
        startTimerHz (framesPerSecond);
    }

    ~PaintingPeer() override { stopTimer(); }

    /** Whether anything was invalidated since the last frame. */
    bool hasPendingRepaints() const noexcept { return !regions.isEmpty(); }
    int getFramesPainted() const noexcept { return framesPainted; }
    double getPixelsPainted() const noexcept { return pixelsPainted; }
    void resetCounts() noexcept
    {
        framesPainted = 0;
        pixelsPainted = 0.0;
    }

    //==============================================================================
    void repaint (const juce::Rectangle<int>& area) override
    {
        regions.add (area.getIntersection (bounds.withZeroOrigin()));
    }

    void performAnyPendingRepaintsNow() override
    {
        auto region = regions;
        regions.clear();
        const auto total = region.getBounds();
        if (total.isEmpty())
            return;

        if (image.isNull() || image.getWidth() < total.getWidth() || image.getHeight() < total.getHeight())
            image = juce::Image (juce::Image::ARGB, juce::jmax (total.getWidth(), bounds.getWidth()),
                                 juce::jmax (total.getHeight(), bounds.getHeight()), true);

        juce::RectangleList<int> clip (region);
        clip.offsetAll (-total.getX(), -total.getY());
        for (auto& r : region)
        {
            image.clear (r - total.getPosition());
            pixelsPainted += (double) r.getWidth() * (double) r.getHeight();
        }

        {
            auto context = getComponent().getLookAndFeel().createGraphicsContext (image, -total.getPosition(), clip);
            handlePaint (*context);
        }
        ++framesPainted;
    }

    //==============================================================================
    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool shouldBeVisible) override { visible = shouldBeVisible; }
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool isNowFullScreen) override
    {
        const auto resized = newBounds.getWidth() != bounds.getWidth() || newBounds.getHeight() != bounds.getHeight();
        bounds = newBounds;
        fullScreen = isNowFullScreen;
        handleMovedOrResized();
        if (resized)
            repaint (bounds.withZeroOrigin());
    }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool shouldBeFullScreen) override { fullScreen = shouldBeFullScreen; }
    bool isFullScreen() const override { return fullScreen; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

private:
    void timerCallback() override { performAnyPendingRepaintsNow(); }

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> regions;
    juce::Image image;
    bool visible = false, fullScreen = false;
    int framesPainted = 0;
    double pixelsPainted = 0.0;
};

/** A top-level component that goes on the desktop in a PaintingPeer, opaque like the program's main
    window, filling its background as that window does. */
class PaintingWindow : public juce::Component
{
public:
    explicit PaintingWindow (int framesPerSecondToPaint) : framesPerSecond (framesPerSecondToPaint)
    {
        setOpaque (true);
    }

    PaintingPeer* getPaintingPeer() const { return dynamic_cast<PaintingPeer*> (getPeer()); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new PaintingPeer (*this, styleFlags, framesPerSecond);
    }

private:
    const int framesPerSecond;
};
} // namespace gravik::bench
