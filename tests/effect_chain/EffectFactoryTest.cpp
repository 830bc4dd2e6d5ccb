/*
 * Checks the factory that turns a numeric type id into a built-in processor, and the description
 * such a processor gives of itself. An id without an entry must yield null, while a gain made by
 * the factory must report its own name, id, buses and single decibel parameter. The tests create
 * their TempDataRoot first, so it exists before the processors and is destroyed after them.
 */
#include "tests/plugin_base/TestProcessor.h"

#include "effect_chain/InternalPluginFactory.h"
#include "effects/dynamics/GainProcessor.h"

#include <gtest/gtest.h>

namespace EffectFactoryTests
{

using namespace gravik::test;

TEST (EffectFactory, IdsOutsideTheBuiltInTableGiveNoProcessor)
{
    TempDataRoot roots;

    // Negative ids, the gaps of the table, the ids of processors the factory never makes (the LFO 9,
    // the main processor 21, the convolution block 33) and ids past the last one.
    for (const int id : {-1, 0, 7, 9, 13, 19, 21, 27, 31, 33, 41, 48, 50, 1000})
        EXPECT_EQ (createInternalPlugin (id), nullptr) << "id " << id;
}

TEST (EffectFactory, ProcessorsDescribeThemselvesAsBuiltInWithTheirTypeId)
{
    TempDataRoot roots;

    // The subclass sets typeId by itself, so the description is tested without the factory: the 36
    // assigned here must come back as uniqueId.
    struct Typed : TestProcessor
    {
        Typed() { typeId = 36; }
    } processor;

    const auto description = processor.getPluginDescription();
    EXPECT_EQ (description.uniqueId, 36);
    EXPECT_EQ (description.pluginFormatName, "custom");
    EXPECT_EQ (description.category, "Native");
    EXPECT_EQ (description.manufacturerName, "Veltrin Software");
    EXPECT_EQ (description.name, "Test Gain 5");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_FALSE (description.isInstrument);
}

TEST (EffectFactory, MakesIndependentGainsThatDescribeThemselves)
{
    TempDataRoot roots;

    auto first = createInternalPlugin (GainProcessor::gainTypeId);
    auto second = createInternalPlugin (GainProcessor::gainTypeId);
    // A null result from the factory also casts to null, so this catches both a missing processor
    // and one of the wrong type before anything is dereferenced.
    ASSERT_NE (dynamic_cast<GainProcessor*> (first.get()), nullptr);
    ASSERT_NE (dynamic_cast<GainProcessor*> (second.get()), nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (createInternalPlugin (41), nullptr);

    const auto description = first->getPluginDescription();
    EXPECT_EQ (description.name, "Gain");
    EXPECT_EQ (description.uniqueId, 40);
    EXPECT_EQ (description.category, "Native");
    EXPECT_EQ (description.pluginFormatName, "custom");

    // Asserted rather than expected, because entry 0 is dereferenced next.
    ASSERT_EQ (first->getNumParams(), 1);
    auto* parameter = first->getParamAt (0);
    EXPECT_EQ (parameter->getName (100), "Gain");
    EXPECT_EQ (parameter->getLabel(), "dB");
    EXPECT_FLOAT_EQ (parameter->getRangeStart(), -100.0f);
    EXPECT_FLOAT_EQ (parameter->getRangeEnd(), 24.0f);
    EXPECT_FLOAT_EQ (parameter->getPlainValue(), 0.0f);
    // The control is skewed: a linear map of -100 to 24 would put 0 dB at 100 / 124, about 0.81.
    EXPECT_NEAR (parameter->getNormalisedValue(), 0.5f, 1.0e-4f); // 0 dB in the middle of the control
    const auto& range = parameter->getNormalisableRange();
    EXPECT_NEAR (range.convertFrom0to1 (parameter->getDefaultValue()), 0.0f, 1.0e-3f);
    EXPECT_EQ (first->getTotalNumInputChannels(), 2);
    EXPECT_EQ (first->getBus (true, 0)->getName(), "In");
    EXPECT_EQ (first->getBus (false, 0)->getName(), "Out");
}

} // namespace EffectFactoryTests
