#include "FuzzGuards.h"
#include "RobustnessSupport.h"
#include "StateMutator.h"

#include <gtest/gtest.h>

namespace ProcessorStateFuzzTests
{

using namespace gravik::test;

constexpr int casesPerKind = 800;
constexpr int hangBoundMs = 5000;
constexpr size_t heapGrowthBound = 64 * 1024 * 1024;

class ProcessorStateFuzz : public ::testing::TestWithParam<StateMutator::Kind>
{
protected:
    TempDataRoot roots;
};

juce::String describe (StateMutator::Kind kind, int caseIndex)
{
    return juce::String (StateMutator::kindName (kind)) + ", case " + juce::String (caseIndex);
}

// Damaged copies of a real host block (parameters, channel strip, a chain with two gains and their
// nested blocks) go through setStateInformation; after each the apply run must end in time, a block
// must come out finite, every parameter must hold a value in range and the heap must not grow.
// Finally the intact block must still restore the processor: no damaged load leaves it stuck.
TEST_P (ProcessorStateFuzz, DamagedHostBlocksNeverCrashHangOrCorruptTheProcessor)
{
    const auto kind = GetParam();
    ChainedTestProcessor chained;
    auto& processor = chained.processor;
    const auto seed = chained.hostBlock();
    ASSERT_GT (seed.getSize(), 200u);

    const StateMutator mutator (seed, 1);
    HangWatchdog watchdog (hangBoundMs);
    const auto heapAtStart = heapBytesInUse();
    int accepted = 0;

    for (int i = 0; i < casesPerKind; ++i)
    {
        const auto bytes = mutator.make (i, kind);
        const auto what = describe (kind, i);
        accepted += StateBlockCoding::readBlock (bytes.getData(), (int) bytes.getSize()).isValid() ? 1 : 0;

        {
            const ScopedHangBound bound (watchdog, what);
            processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
            ASSERT_TRUE (settle (processor, hangBoundMs)) << what;
        }

        ASSERT_TRUE (processesFinite (processor)) << what;
        ASSERT_TRUE (parametersInRange (processor)) << what;
        ASSERT_LE (processor.getEffectsHost()->getNumSlots(), EffectsHost::maxRestoredSlots) << what;
        ASSERT_LT (heapBytesInUse(), heapAtStart + heapGrowthBound) << what;
    }

    RecordProperty ("acceptedBlocks", accepted);

    processor.setStateInformation (seed.getData(), (int) seed.getSize());
    ASSERT_TRUE (settle (processor, hangBoundMs));
    EXPECT_FLOAT_EQ (processor.param (1).getValue(), 0.5f);
    EXPECT_TRUE (pumpUntil (
        [&processor]
        {
            auto* gain = dynamic_cast<GainProcessor*> (processor.getEffectsHost()->getSlotProcessor (2));
            return gain != nullptr && std::abs (gain->getGainParam().getPlainValue() - 3.0f) < 1.0e-3f;
        }))
        << "the intact block brings the third slot's gain back";
}

INSTANTIATE_TEST_SUITE_P (Kinds, ProcessorStateFuzz,
                          ::testing::Values (StateMutator::bitFlips, StateMutator::telltaleBytes,
                                             StateMutator::truncation, StateMutator::splice, StateMutator::hugeCount),
                          [] (const auto& info)
                          {
                              return juce::String (StateMutator::kindName (info.param))
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyz")
                                  .toStdString();
                          });

} // namespace ProcessorStateFuzzTests
