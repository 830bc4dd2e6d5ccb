/*
 * Lets a user pick a recently received MIDI message and map it to a parameter. The monitor polls
 * the shared ring into its own copy, which painting and clicks both read; the picked message stays
 * in the monitor until learnSelected hands it to the parameter. The mapping list and the editor
 * reach the parameter through weak references, so each use fetches the pointer again and checks it
 * for null.
 */
#include "widgets/MidiLearnViews.h"

#include "look/Palette.h"

using namespace juce;

namespace
{
bool isNote (const MidiMessage& m) { return m.isNoteOnOrOff(); }
} // namespace

//==============================================================================
MidiMonitor::MidiMonitor (std::shared_ptr<ProcessorServices> servicesToRead) : services (std::move (servicesToRead))
{
    refresh();
}

MidiMonitor::~MidiMonitor() { stopTimer(); }

bool MidiMonitor::refresh()
{
    if (services == nullptr)
        return false;

    auto latest = services->readRecentMidi();
    // An equal write index is not taken as proof of an equal ring, so the bytes are compared as
    // well. Time stamps are not: a message differing only in its time counts as unchanged.
    bool changed = latest.writeIndex != ring.writeIndex;

    for (size_t i = 0; !changed && i < latest.messages.size(); ++i)
    {
        const auto& a = latest.messages[i];
        const auto& b = ring.messages[i];
        // The sizes are compared first so that memcmp cannot read past the shorter message.
        changed = a.getRawDataSize() != b.getRawDataSize()
                  || std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) != 0;
    }

    ring = std::move (latest);
    return changed;
}

MidiMessage MidiMonitor::getRecent (int row) const
{
    constexpr int n = ProcessorServices::RecentMidi::size;
    // The newest message sits just before the write index. With index 2 and row 3 the sum is -2,
    // whose remainder is still negative in C++; adding 20 gives slot 18.
    const auto index = ((ring.writeIndex - 1 - row) % n + n) % n;
    return ring.messages[(size_t) index];
}

// Note-on and note-off of one key match, so both light up when either is picked. Other kinds match
// nothing, not even themselves, so the initial placeholder highlights no row.
bool MidiMonitor::sameSource (const MidiMessage& a, const MidiMessage& b)
{
    if (a.isController() && b.isController())
        return a.getChannel() == b.getChannel() && a.getControllerNumber() == b.getControllerNumber();

    if (isNote (a) && isNote (b))
        return a.getChannel() == b.getChannel() && a.getNoteNumber() == b.getNoteNumber();

    return false;
}

void MidiMonitor::updateTimer()
{
    if (isShowing())
        startTimer (100);
    else
        stopTimer();
}

void MidiMonitor::timerCallback()
{
    // Hiding a parent does not call visibilityChanged on this component, so the tick has to check
    // for itself.
    if (!isShowing())
    {
        stopTimer();
        return;
    }

    if (refresh())
        repaint();
}

void MidiMonitor::paint (Graphics& g)
{
    g.fillAll (findColour (Palette::deepBackgroundColourId));
    const auto text = findColour (Palette::textColourId);

    if (getHeight() < 26)
    {
        g.setColour (text);
        g.drawText (getRecent (0).getDescription(), getLocalBounds(), Justification::centred, true);
    }
    else
    {
        // Rows are 20 pixels apart, and mouseDown divides by the same 20; the two must change
        // together.
        for (int t = 0; t < 10; ++t)
        {
            const auto message = getRecent (t);
            g.setColour (sameSource (message, selected) ? findColour (Palette::accentColourId) : text);
            g.drawText (message.getDescription(), Rectangle<int> (4, 20 * t, getWidth() - 8, 22),
                        Justification::centredLeft, true);
        }
    }

    g.setColour (findColour (Palette::controlColourId));
    g.drawRect (getLocalBounds(), 2);
}

void MidiMonitor::mouseDown (const MouseEvent& e)
{
    const auto row = roundToInt (e.position.y) / 20;
    if (row < 0)
        return;

    // This is a copy, so the choice survives when the ring moves on and its slot is overwritten.
    selected = getRecent (row);
    repaint();
}

//==============================================================================
int ParameterEditor::MidiMapUI::rowAt (float y) const
{
    auto* p = get();
    const auto index = roundToInt (y) / 22;
    // Integer division rounds towards zero, so y = -5 would give row 0 without the sign test. y =
    // 50 gives 50 / 22 = 2, the third mapping, if there is one.
    return p != nullptr && y >= 0.0f && index < p->getNumMappings() ? index : -1;
}

void ParameterEditor::MidiMapUI::paint (Graphics& g)
{
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    auto* p = get();
    if (p == nullptr)
        return;

    const auto mappings = p->getMappings();

    for (size_t i = 0; i < mappings.size(); ++i)
    {
        g.setColour (mappings[i].fine ? Colour (0xFF008000) : Colours::white);
        g.drawText (mappings[i].message.getDescription(), Rectangle<int> (4, 2 + 22 * (int) i, getWidth() - 8, 20),
                    Justification::centredLeft, true);
    }
}

void ParameterEditor::MidiMapUI::mouseDown (const MouseEvent& e)
{
    const auto row = rowAt (e.position.y);
    auto* p = get();
    if (row < 0 || p == nullptr)
        return;

    // Copied rather than referenced, so the message passed to setFine does not depend on the list
    // being changed.
    const auto mapping = p->getMappings()[(size_t) row];
    p->setFine (mapping.message, !mapping.fine);
    repaint();
}

//==============================================================================
ParameterEditor::ParameterEditor (MidiParam* parameter, std::shared_ptr<ProcessorServices> services)
    : param (parameter), monitor (std::move (services)), mapList (parameter)
{
    addAndMakeVisible (rangeSlider);
    addAndMakeVisible (learnButton);
    addAndMakeVisible (monitor);
    addAndMakeVisible (mapList);

    if (parameter != nullptr)
    {
        const auto full = parameter->getNormalisableRange();
        const auto current = parameter->getCurrentRange();
        // A full range without width is not given to the slider, but the change listener is still
        // added.
        if (full.end > full.start)
        {
            rangeSlider.setRange (full.start, full.end);
            rangeSlider.setMinAndMaxValues (current.start, current.end, dontSendNotification);
        }
        parameter->addChangeListener (this);
    }

    rangeSlider.onValueChange = [this]
    {
        // Only the user's drags change the range, not the set-up above.
        if (isMouseButtonDown (true))
            applyRangeThumbs (rangeSlider.getMinValue(), rangeSlider.getMaxValue());
    };
    learnButton.onClick = [this] { learnSelected(); };

    setSize (420, 400);
}

ParameterEditor::~ParameterEditor()
{
    // A living parameter would otherwise keep a pointer to the destroyed editor; one already gone
    // needs no removal.
    if (auto* p = get())
        p->removeChangeListener (this);
}

void ParameterEditor::applyRangeThumbs (double lowerThumb, double upperThumb)
{
    auto* p = get();
    if (p == nullptr)
        return;

    const auto lo = jlimit (0.0f, 0.99f, (float) lowerThumb);
    // The upper thumb never falls below 0.1 and ends above the lower one: thumbs at 0.5 and 0.5
    // become 0.5 and 0.51.
    auto hi = jlimit (0.1f, 1.0f, (float) upperThumb);
    if (lo >= hi)
        hi = lo + 0.01f;

    const auto& full = p->getNormalisableRange();
    const auto plainLo = full.convertFrom0to1 (lo);
    // The limit catches rounding when 0.01 is added to 0.99, keeping the proportion within 0 to 1.
    const auto plainHi = full.convertFrom0to1 (jmin (1.0f, hi));

    // A full range of zero width converts both ends to the same value, and the parameter then
    // keeps its current range.
    if (plainLo < plainHi)
        p->setRange (plainLo, plainHi);

    repaint();
}

bool ParameterEditor::learnSelected()
{
    auto* p = get();
    const auto& message = monitor.getSelected();

    // Before a row is clicked the selection is neither a note nor a controller, so the button does
    // nothing.
    if (p == nullptr || !(message.isNoteOnOrOff() || message.isController()))
        return false;

    p->addMapping (MidiMapping::fromMessageAlone (message));
    mapList.repaint();
    return true;
}

void ParameterEditor::resized()
{
    rangeSlider.setBounds (10, 10, 100, 20);
    learnButton.setBounds (10, 100, 60, 20);
    // The height of 200 fits the monitor's ten rows of 20. At the initial width of 420 the monitor
    // spans x = 4 to 206 and the list 210 to 412.
    monitor.setBounds (4, 120, getWidth() / 2 - 8, 200);
    mapList.setBounds (getWidth() / 2, 120, getWidth() / 2 - 8, 200);
}
