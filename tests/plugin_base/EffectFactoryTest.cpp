#include "TestProcessor.h"

#include "plugin_base/InternalPluginFactory.h"

#include <gtest/gtest.h>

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
