/*
 * Lists the automated parameters of a processor and edits the automator of the selected one. The
 * list holds its rows as parameter names and turns a name back into a parameter through
 * findParamNamed; it also keeps the selected automator and sends a change message when that is
 * replaced. AutomationControl listens and answers in bindToSelection, which points its sliders and
 * wave view at the automator, or back at its own stand-alone values when there is none. Wave
 * choices travel the other way, from the selector into the automator's oscillator.
 */
#include "widgets/AutomationViews.h"

#include "core/StoppableMessageLock.h"
#include "look/IconSet.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

using namespace juce;

namespace
{
bool lightPalette (const Component& c)
{
    return c.getLookAndFeel().findColour (Palette::tintedSeedColourId).getBrightness() >= 0.5f;
}
} // namespace

//==============================================================================
AutomationList::AutomationList() : ListBox ("Automation", nullptr)
{
    setModel (this);
    addButton.setColour (TextButton::buttonColourId, Colour (0xFFFFFF00));
    addButton.setColour (Palette::controlColourId, Colour (0xFFFFFF00));

    if (auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel()))
        addButton.setImages (&icons->addIcon);

    addButton.addListener (this);
    addAndMakeVisible (addButton);
    setColour (ListBox::outlineColourId, findColour (Palette::contrastColourId));
    setOutlineThickness (1);
}

AutomationList::~AutomationList()
{
    addButton.removeListener (this);

    if (auto* p = processor.get())
        p->removeChangeListener (this);

    // The list is its own model, and the ListBox base is destroyed after this part, so the base
    // must not keep a pointer to it.
    setModel (nullptr);
}

void AutomationList::setProcessor (InternalPlugin* newProcessor)
{
    const StoppableMessageLock lock (nullptr);

    if (auto* old = processor.get())
        old->removeChangeListener (this);

    processor = newProcessor;

    if (newProcessor != nullptr)
        newProcessor->addChangeListener (this);

    refresh();
}

// Brings the rows in line with the automators: each parameter is passed to setAutomated, which
// adds or removes its row. Rows already listed keep their place and new ones go to the end, so the
// order is that of adding, not of the parameters.
void AutomationList::refresh()
{
    auto* p = processor.get();
    if (p == nullptr)
    {
        setAutomated (-1, false);
        return;
    }

    for (int i = 0; i < p->getNumParams(); ++i)
    {
        auto* param = p->getParamAt (i);
        auto* automator = param != nullptr ? param->getExistingAutomator() : nullptr;
        setAutomated (i, automator != nullptr && automator->getParameter() == param && automator->isEnabled());
    }
}

// Rows store the text of getName (10), so the comparison must ask for the same length. If several
// parameters give the same text, the first in index order is returned.
MidiParam* AutomationList::findParamNamed (const String& name) const
{
    if (auto* p = processor.get())
        for (int i = 0; i < p->getNumParams(); ++i)
            if (auto* param = p->getParamAt (i); param != nullptr && param->getName (10) == name)
                return param;

    return nullptr;
}

// Switches a parameter's automation and its row together. Index -1, or having no processor,
// empties the list and drops the selection; an index without a parameter changes nothing.
void AutomationList::setAutomated (int index, bool automated)
{
    auto* p = processor.get();
    auto* param = p != nullptr && index != -1 ? p->getParamAt (index) : nullptr;

    if (param == nullptr)
    {
        if (p == nullptr || index == -1)
        {
            selectedAutomator = nullptr;
            rows.clear();
            selectedRow = -1;
            updateList();
        }
        return;
    }

    const auto name = param->getName (10);

    if (automated)
    {
        auto& automator = param->getAutomator();
        if (!automator.isEnabled())
            automator.setEnabled (true);

        if (!rows.contains (name))
            rows.add (name);

        // With nothing selected yet, the last row's automator becomes the edited one, so the
        // controls have something to show. selectedRow is left alone, so no row is highlighted by
        // this.
        if (selectedAutomator == nullptr)
        {
            if (auto* last = findParamNamed (rows[rows.size() - 1]))
                selectedAutomator = &last->getAutomator();
            sendChangeMessage();
        }

        sendChangeMessage();
    }
    else
    {
        rows.removeString (name);

        // Only an automator that exists is switched off: listing never makes automators.
        if (auto* automator = param->getExistingAutomator(); automator != nullptr && automator->isEnabled())
            automator->setEnabled (false);
    }

    updateList();
}

// Refreshing the ListBox can report selection changes of its own. The guard makes
// selectedRowsChanged ignore them; otherwise they would be taken for a click and overwrite
// selectedRow. resized follows because the add button's place depends on the number of rows.
void AutomationList::updateList()
{
    const ScopedValueSetter<bool> guard (updating, true);
    updateContent();
    if (selectedRow >= 0)
        selectRow (selectedRow);
    else
        deselectAllRows();
    resized();
    repaint();
}

String AutomationList::getSelectedName() const
{
    return isPositiveAndBelow (selectedRow, rows.size()) ? rows[selectedRow] : String ("none");
}

void AutomationList::selectRowByUser (int row)
{
    if (!isPositiveAndBelow (row, rows.size()))
        return;

    selectedRow = row;

    if (auto* param = findParamNamed (rows[row]))
    {
        selectedAutomator = &param->getAutomator();
        sendChangeMessage();
    }
}

void AutomationList::selectedRowsChanged (int lastRowSelected)
{
    // A deselection arrives as -1, which selectRowByUser rejects, so the automator stays selected
    // for editing.
    if (!updating)
        selectRowByUser (lastRowSelected);
}

// The automator is switched off but not deleted. The name has to be looked up before its row goes,
// and the row selection is dropped first because the rows below move up by one.
void AutomationList::removeRow (int row)
{
    if (!isPositiveAndBelow (row, rows.size()))
        return;

    selectedRow = -1;

    if (auto* param = findParamNamed (rows[row]))
    {
        if (auto* automator = param->getExistingAutomator())
            automator->setEnabled (false);
        param->sendChangeMessage();
    }

    rows.remove (row);
    updateList();
}

// Item ids are the parameter index plus 1, because a menu returns 0 when it is dismissed:
// parameter 4 gets id 5, and handleAddMenuResult takes the 1 off again. A header is added whenever
// the group differs from the item before, so a group interrupted by an ungrouped parameter gets a
// second header.
PopupMenu AutomationList::buildAddMenu()
{
    PopupMenu menu;
    auto* p = processor.get();
    if (p == nullptr)
        return menu;

    String lastGroup;
    int headers = 0;

    for (int i = 0; i < p->getNumParams(); ++i)
    {
        auto* param = p->getParamAt (i);
        if (param == nullptr)
            continue;

        const auto group = p->getGroupName (i);

        if (group.isEmpty())
        {
            menu.addItem (i + 1, param->getName (10));
            lastGroup = {};
            continue;
        }

        if (group != lastGroup)
        {
            menu.addSectionHeader (group);
            ++headers;
            lastGroup = group;
        }

        // Each header turns the hue by another tenth: 0.1 for the first group, 0.3 for the third.
        // The fixed saturation is needed because a grey text colour would show no hue.
        const auto colour =
            findColour (Palette::textColourId).withSaturation (0.5f).withRotatedHue (0.1f * (float) headers);
        menu.addColouredItem (i + 1, param->getName (10), colour);
    }

    return menu;
}

// The menu is asynchronous, so the processor is checked again here. A newly listed name is
// appended, which is why the last row is selected; updateList then highlights it.
void AutomationList::handleAddMenuResult (int result)
{
    if (result <= 0 || processor.get() == nullptr)
        return;

    setAutomated (result - 1, true);
    selectRowByUser (rows.size() - 1);
    updateList();
}

void AutomationList::buttonClicked (Button*)
{
    if (processor.get() == nullptr)
        return;

    // The list may be deleted while the menu is open, so the callback must not hold a plain this.
    Component::SafePointer<AutomationList> safeThis (this);
    buildAddMenu().showMenuAsync (PopupMenu::Options().withTargetComponent (&addButton),
                                  [safeThis] (int result)
                                  {
                                      if (auto* listView = safeThis.getComponent())
                                          listView->handleAddMenuResult (result);
                                  });
}

void AutomationList::paintListBoxItem (int row, Graphics& g, int width, int height, bool selected)
{
    // ListBox may ask for rows past the end of the list to fill its visible area.
    if (!isPositiveAndBelow (row, rows.size()))
        return;

    const auto text = findColour (Palette::textColourId);
    const auto blend = text.interpolatedWith (findColour (Palette::accentColourId), 0.5f);

    if (selected)
    {
        g.setColour (blend.withBrightness (0.2f));
        g.fillRect (0, 0, width, height);
    }

    auto colour = selected ? blend.withBrightness (0.8f) : text;
    if (lightPalette (*this))
        colour = colour.withBrightness (0.66f);

    g.setColour (colour);
    g.drawText (rows[row], Rectangle<int> (10, 0, width - 20, height), Justification::centredLeft, true);
}

void AutomationList::paint (Graphics& g)
{
    setColour (ListBox::outlineColourId, findColour (Palette::contrastColourId));

    if (getWidth() > 49)
        ListBox::paint (g);
}

void AutomationList::paintOverChildren (Graphics& g)
{
    ListBox::paintOverChildren (g);
    drawControlOutline (g, *this);

    if (rows.isEmpty())
    {
        g.setColour (lightPalette (*this) ? findColour (Palette::controlColourId)
                                          : findColour (Palette::textColourId).withAlpha ((uint8) 178));
        g.setFont (Font (14.0f, Font::italic));
        g.drawText ("Add Automation", getLocalBounds().withTrimmedLeft (5).withTrimmedRight (5).withTrimmedTop (4),
                    Justification::centred, true);
    }
}

void AutomationList::resized()
{
    ListBox::resized();

    // An empty list has the button centred above the hint text; otherwise it sits 4 pixels below
    // the last row, so three rows of 20 pixels put it at y = 64.
    if (rows.isEmpty())
        addButton.setBounds (getWidth() / 2 - 7, getHeight() / 2 - 23, 15, 15);
    else
        addButton.setBounds (getWidth() - 19, rows.size() * getRowHeight() + 4, 15, 15);
}

//==============================================================================
AutomationControl::AutomationControl()
{
    setName ("Automation");
    setShiftFactors (-0.1f, 1.05f);

    rangeParam.setName ("Spectrum");
    rangeParam.setRange (0.0f, 100.0f);
    rangeParam.getValueObject()->colour = Colour (0xFF0000FF);

    freqParam.setRange (0.1f, 10.0f);
    freqParam.setUnits ("Hz");
    NormalisableRange<float> measures (1.0f / 64.0f, 4.0f);
    // Puts half a measure at the middle of the slider: (1/2 - 1/64) / (4 - 1/64) = 31/255, and
    // this skew is the power that turns 31/255 into 0.5.
    measures.skew = (float) (std::log (0.5) / std::log (31.0 / 255.0));
    freqParam.setQuantisation (ParameterValueObject::beatMode, measures, false);
    freqParam.getValueObject()->setBeatType (5);

    skewParam.setRange (-100.0f, 100.0f);
    skewParam.setUnits ("%");
    skewParam.setPlainValue (0.0f);
    phaseParam.setRange (-180.0f, 180.0f);
    phaseParam.setUnits (String (CharPointer_UTF8 ("\xc2\xb0")));
    phaseParam.setPlainValue (0.0f);

    // Taken before bindToSelection attaches an automator's values, so that the sliders have their
    // own to return to.
    ownFreq = freqParam.getValueObject();
    ownSkew = skewParam.getValueObject();
    ownPhase = phaseParam.getValueObject();
    ownRange = rangeParam.getValueObject();

    addAndMakeVisible (waveView);
    for (auto* slider : {&valueSlider, &rangeSlider, &freqSlider, &skewSlider, &phaseSlider})
        addAndMakeVisible (slider);

    rangeSlider.setCaption ("%");
    freqSlider.setCaption ("Freq");
    valueSlider.setCaption ("Value");
    skewSlider.showNameLabel();
    phaseSlider.showNameLabel();

    addAndMakeVisible (list);
    list.addChangeListener (this);
    waveView.getWaveSelector().addChangeListener (this);

    setSize (620, 320);
}

AutomationControl::~AutomationControl()
{
    waveView.getWaveSelector().removeChangeListener (this);
    list.removeChangeListener (this);
}

void AutomationControl::setProcessor (InternalPlugin* newProcessor)
{
    list.setProcessor (newProcessor);
    processor = newProcessor;
    // The list's change message arrives later, so binding here keeps the controls from staying on
    // the previous automator until then.
    bindToSelection();
}

void AutomationControl::bindToSelection()
{
    if (auto* automator = list.getSelectedAutomator())
    {
        auto* automated = automator->getParameter();
        valueSlider.setMidiParam (automated);
        valueSlider.setCaption (automated->getName (10));
        rangeParam.attachValueObject (&automator->getRangeValue());
        freqParam.attachValueObject (&automator->getFreqValue());
        skewParam.attachValueObject (&automator->getSkewValue());
        phaseParam.attachValueObject (&automator->getPhaseValue());

        // The wave view gets a pointer into the automator, so it is also given a test for whether
        // the automator still exists.
        WeakReference<ParameterAutomator> alive (automator);
        waveView.setWaveGenerator (&automator->getOscillator(), [alive] { return alive.get() != nullptr; });
        waveView.getWaveSelector().setSelectedIndex (automator->getOscillator().getWaveType());
        resized();
    }
    else
    {
        valueSlider.setMidiParam (&baseParam);
        valueSlider.setCaption ("Value");
        rangeParam.attachValueObject (ownRange.get());
        freqParam.attachValueObject (ownFreq.get());
        skewParam.attachValueObject (ownSkew.get());
        phaseParam.attachValueObject (ownPhase.get());
        waveView.setWaveGenerator (nullptr);
    }
}

void AutomationControl::changeListenerCallback (ChangeBroadcaster* source)
{
    if (source == &waveView.getWaveSelector())
    {
        // A selector index below 0 means no wave is chosen and leaves the oscillator as it is.
        if (auto* automator = list.getSelectedAutomator();
            automator != nullptr && waveView.getWaveSelector().getSelectedIndex() >= 0)
            automator->getOscillator().setWaveType (waveView.getWaveSelector().getSelectedIndex());
    }
    else if (source == &list)
    {
        bindToSelection();
    }
}

void AutomationControl::paint (Graphics& g)
{
    updateShiftedColours();

    if (drawBackground)
        g.fillAll (findColour (Palette::panelColourId));
}

void AutomationControl::resized()
{
    const auto w = getWidth();
    auto h = getHeight();

    // Limits the height to 0.66 of the width: 620 × 500 becomes 620 × 409. setSize calls resized
    // again, and since the cast rounds down, the new height passes this test and the layout is
    // done there.
    if ((float) h > 0.66f * (float) w)
    {
        setSize (w, (int) (0.66f * (float) w));
        return;
    }

    const auto m = jmin (h - 8, w - 8);
    const auto d = w / 2 - 4;
    if (m < 30 || d < 30)
        return;

    // The rest is placed from the wave view's edges, so it comes first. At 620 × 320, m is 312 and
    // d is 306: the view is 288 × 192 at (17, 4), the value slider starts at y = 213 with height
    // 52, and the list takes x = 309 with width 303.
    waveView.setBounds (17, 4, d - 18, h * 2 / 3 - 21);
    freqSlider.setBounds (waveView.getX(), waveView.getBottom(), waveView.getWidth(), 13);
    rangeSlider.setBounds (waveView.getX() - 13, waveView.getY(), 13, waveView.getHeight());
    valueSlider.setBounds (4, freqSlider.getBottom() + 4, d - 4, m / 6);
    skewSlider.setBounds (4, valueSlider.getBottom(), (d - 4) / 2, m / 6);
    phaseSlider.setBounds (4 + (d - 4) / 2, valueSlider.getBottom(), (d - 4) / 2, m / 6);
    list.setBounds (waveView.getRight() + 4, 4, w - 8 - (waveView.getRight() + 4), h - 8);
}
