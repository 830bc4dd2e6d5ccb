#include "core/AudioReadSection.h"
#include "core/PublishedSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>

namespace PublishedSnapshotTests
{

/** Counts how many of its kind are alive, so the test sees when a replaced copy is freed. */
struct Counted
{
    static inline std::atomic<int> alive{0};

    explicit Counted (int v = 0) : value (v) { ++alive; }
    Counted (const Counted& other) : value (other.value) { ++alive; }
    ~Counted() { --alive; }

    int value;
};

TEST (PublishedSnapshot, ACopyTheAudioThreadMayStillReadOutlivesTheGraceTime)
{
    PublishedSnapshot<Counted> snapshot{Counted (1)};
    ASSERT_EQ (Counted::alive.load(), 1);

    // A block that started before the update, held up far beyond the grace time.
    auto block = std::make_unique<AudioReadSection>();
    const auto& seen = snapshot.read();

    snapshot.update ([] (Counted& c) { c.value = 2; });
    juce::Thread::sleep ((int) PublishedSnapshot<Counted>::graceMs + 100);
    snapshot.update ([] (Counted& c) { c.value = 3; });

    EXPECT_EQ (seen.value, 1) << "freed while a block could still read it";
    EXPECT_EQ (Counted::alive.load(), 3);

    // Once that block has ended, the next update frees what has passed its grace time.
    block.reset();
    juce::Thread::sleep ((int) PublishedSnapshot<Counted>::graceMs + 100);
    snapshot.update ([] (Counted& c) { c.value = 4; });

    EXPECT_EQ (snapshot.read().value, 4);
    EXPECT_EQ (Counted::alive.load(), 2) << "the current copy and the one just replaced";
}

TEST (AudioReadSection, ARetirementEndsOnlyWhenEverySectionOpenAtItsStartHasEnded)
{
    auto early = std::make_unique<AudioReadSection>();
    auto retirement = AudioReadSection::retire();
    EXPECT_FALSE (AudioReadSection::hasEnded (retirement));

    early.reset();
    EXPECT_TRUE (AudioReadSection::hasEnded (retirement));
}

TEST (AudioReadSection, RetirementsEndWhileSectionsOverlapWithoutPause)
{
    // Two audio threads whose blocks always overlap: some section is open at every moment.
    auto open = std::make_unique<AudioReadSection>();
    auto retirement = AudioReadSection::retire();

    bool ended = false;
    for (int step = 0; step < 6 && !ended; ++step)
    {
        auto next = std::make_unique<AudioReadSection>();
        open = std::move (next);
        ended = AudioReadSection::hasEnded (retirement);
    }

    EXPECT_TRUE (ended);
}

} // namespace PublishedSnapshotTests
