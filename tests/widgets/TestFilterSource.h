#pragma once

#include "filter_design/FilterFactory.h"
#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"
#include "widgets/FilterChartSource.h"

#include <cmath>
#include <limits>

namespace gravik::test
{
/** A filter processor laid out as the auto filter is ("Enabled", "Mix", "Freq", "Res"), with a real
    cookbook design of its kind, so the chart draws a true response. Its magnitude can be made
    not-a-number to show what the chart does with a broken design. */
class TestFilterSource : public InternalPlugin, public FilterChartSource
{
public:
    TestFilterSource()
    {
        addParam (std::make_unique<MidiParam> (getEnabledParam()));
        addParam (std::make_unique<MidiParam> (getMixParam()));
        auto* freq = addParam (std::make_unique<MidiParam> ("Freq", juce::NormalisableRange<float> (20.0f, 20000.0f)));
        freq->setSkew (0.25f);
        freq->setPlainValue (1000.0f);
        addParam (std::make_unique<MidiParam> ("Res", juce::NormalisableRange<float> (0.1f, 2.0f)))
            ->setPlainValue (0.7f);
        finishConstruction();
        setRateAndBufferSizeDetails (48000.0, 512);
        setFilterType (1);
    }

    ~TestFilterSource() override { stopBackgroundWork(); }

    // The processor side: nothing runs through it in these tests.
    const juce::String getName() const override { return "Test Filter"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }

    // The chart side.
    InternalPlugin& getFilterProcessor() override { return *this; }
    int getFilterType() const override { return type; }

    void setFilterType (int newType) override
    {
        ++typeWrites;
        type = newType;
        design = Dsp::FilterFactory::createPlain ((int) Dsp::Family::rbj, juce::jlimit (1, 9, newType));
        if (design != nullptr)
        {
            design->setParamById (Dsp::idSampleRate, getSampleRate());
            design->setParamById (Dsp::idFrequency, getParamAt (2)->getPlainValue());
        }
        sendChangeMessage();
    }

    std::optional<double> getMagnitude (double normalisedFrequency) const override
    {
        if (design == nullptr)
            return std::nullopt;
        if (brokenResponse)
            return std::numeric_limits<double>::quiet_NaN();
        return std::abs (design->response (normalisedFrequency));
    }

    std::unique_ptr<juce::Component> createSpectrumView() override
    {
        ++spectrumViewsMade;
        auto view = std::make_unique<juce::Component>();
        view->setInterceptsMouseClicks (false, false);
        return view;
    }

    int type = 1;
    int typeWrites = 0;
    int spectrumViewsMade = 0;
    bool brokenResponse = false;
    std::unique_ptr<Dsp::Filter> design;
};
} // namespace gravik::test
