#pragma once

#include "effect_chain/KnownPlugins.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/DelayProcessor.h"
#include "look/StyleSheet.h"
#include "plugin_base/ProcessorServices.h"
#include "rack_ui/RackOwnerViews.h"
#include "tests/effect_chain/HostingTestSupport.h"
#include "tests/support/ViewRender.h"

namespace gravik::test
{
/** A chain fixture with the look installed and the built-in effects in the known list, as the
    program has them. */
class RackFixture : public HostingFixture
{
protected:
    void SetUp() override
    {
        HostingFixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        auto& list = ProcessorServices::getShared()->getKnownPluginList();
        if (list.getTypeForIdentifierString (gainDescription().createIdentifierString()) == nullptr)
            KnownPlugins::addBuiltInPluginDescriptions (list);
    }

    void TearDown() override
    {
        HostingFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static juce::PluginDescription builtIn (const char* name, int typeId)
    {
        return KnownPlugins::describeBuiltIn ({name, typeId});
    }

    /** Loads a built-in into the slot and waits until it holds it. */
    juce::AudioPluginInstance& loadBuiltIn (EffectsHost& target, int slotIndex,
                                            const juce::PluginDescription& description)
    {
        auto* slot = target.getSlot (slotIndex);
        slot->setDescription (description, true);
        EXPECT_TRUE (pumpUntil ([slot] { return slot->hasProcessor(); }));
        return *slot->getEffect().getProcessor();
    }

    /** Gain, delay and limiter in slots 0 to 2, the hosted test gain in 3. */
    void fillRackChain()
    {
        loadGain (*chain, 0, 6.0f);
        loadBuiltIn (*chain, 1, builtIn ("Delay", DelayProcessor::delayTypeId));
        loadBuiltIn (*chain, 2, builtIn ("Limiter", LimiterProcessor::limiterTypeId));
        loadHosted (*chain, 3, testGain);
    }

    StyleSheet sheet;
};

/** An owner with named modules; each module is a plain labelled component of 200 x 100. */
struct NamedModules : RackOwnerViews
{
    explicit NamedModules (int count)
    {
        for (int i = 0; i < count; ++i)
            names.add ("Module " + juce::String (i));
    }

    juce::StringArray getModuleNames() override { return names; }

    std::unique_ptr<juce::Component> createModule (int index) override
    {
        if (!juce::isPositiveAndBelow (index, names.size()))
            return nullptr;
        auto label = std::make_unique<juce::Label> (names[index], names[index]);
        label->setSize (200, 100);
        return label;
    }

    juce::StringArray names;
};

/** A mouse event on a component as the framework delivers it (position relative to the component;
    the press at pressAt). */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> pressAt)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, pressAt, now, 1, position != pressAt);
}

/** A drag as the framework describes it to a target. */
inline juce::DragAndDropTarget::SourceDetails dragOf (const juce::String& description, juce::Component* source,
                                                      juce::Point<int> position)
{
    return {description, source, position};
}
} // namespace gravik::test
