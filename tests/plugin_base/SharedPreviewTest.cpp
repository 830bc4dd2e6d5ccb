/*
 * Checks that many processors can share one preview player, with a single claimant mixing it while
 * the others wait. SharedPreview gets its source from the fixture's factory; prepare and release
 * move the claim, and the claimant's rate reaches RecordingSource through preparePreview. The
 * fixture tells who holds the claim by running a silent block for a processor and looking for the
 * added 1.0. One test walks a table of steps on one thread, the other lets four threads prepare
 * and release at random moments and looks at what is left.
 */
#include "plugin_base/SharedPreview.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace SharedPreviewTests
{

/** A preview that adds 1.0 to every sample, and remembers the rate it was last prepared at. Its
    prepare takes a moment, so two prepares at once would overlap and be seen. */
class RecordingSource : public PreviewSource
{
public:
    void preparePreview (double rate, int block) override
    {
        // The exchange returns the old value, so a second thread that enters while the first still
        // sleeps gets true. The overlapped flag is not cleared again, so one overlap anywhere in
        // the run is enough to fail the test.
        if (inside.exchange (true))
            overlapped = true;
        std::this_thread::sleep_for (std::chrono::microseconds (20));
        sampleRate = rate;
        blockSize = block;
        ++prepares;
        inside = false;
    }

    void addPreviewTo (juce::AudioBuffer<float>& block) noexcept override
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            juce::FloatVectorOperations::add (block.getWritePointer (c), 1.0f, block.getNumSamples());
    }

    // These are atomic because preparePreview runs on whichever thread called prepare.
    std::atomic<bool> inside{false}, overlapped{false};
    std::atomic<double> sampleRate{0.0};
    std::atomic<int> blockSize{0}, prepares{0};
};

struct Fixture
{
    RecordingSource source;
    int made = 0;
    // The factory counts its calls and hands out a reference, so the fixture keeps ownership of
    // the source. The source is declared first and is therefore destroyed after the preview that
    // refers to it.
    SharedPreview preview{[this]() -> PreviewSource&
                          {
                              ++made;
                              return source;
                          }};

    /** Whether a block run for this processor carries the preview. */
    bool mixes (const void* processor)
    {
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        preview.mixInto (processor, block);
        // The last sample of the second channel shows that the whole block was filled. It reads
        // 0.0 when nothing was mixed and 2.0 if the source were added twice, so both fail the
        // comparison.
        return block.getSample (1, 63) == 1.0f;
    }
};

TEST (SharedPreview, TheFirstPreparedProcessorAloneMixesAndTheClaimPassesOnInTheOrderOfArrival)
{
    Fixture f;
    const int a = 0, b = 0, c = 0, d = 0; // the processors, told apart by address

    EXPECT_FALSE (f.mixes (&a));
    EXPECT_EQ (f.made, 0) << "no player before a processor is prepared";

    struct Step
    {
        const char* what;
        bool prepare; // else release
        const int* processor;
        double rate;
        const int* mixer; // who mixes afterwards (null: nobody)
        double sourceRate;
    };
    // The steps build on each other. For example, b arrives at 44100 while a holds the claim, then
    // prepares again at 22050; when a goes, b takes over at 22050, not at the rate it arrived
    // with. After the last release the source still reports 22050, because a release without a
    // successor prepares nothing.
    const Step steps[] = {
        {"first comes, claims", true, &a, 48000.0, &a, 48000.0},
        {"second waits, rate untouched", true, &b, 44100.0, &a, 48000.0},
        {"third waits", true, &c, 96000.0, &a, 48000.0},
        {"the claimant prepares again", true, &a, 88200.0, &a, 88200.0},
        {"a waiting one prepares again", true, &b, 22050.0, &a, 88200.0},
        {"a waiting one goes", false, &c, 0.0, &a, 88200.0},
        {"the claimant goes: the longest waiting, at its latest rate", false, &a, 0.0, &b, 22050.0},
        {"a processor never prepared goes", false, &d, 0.0, &b, 22050.0},
        {"the last goes", false, &b, 0.0, nullptr, 22050.0},
        {"a newcomer claims at its rate", true, &d, 192000.0, &d, 192000.0},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.prepare)
            f.preview.prepare (step.processor, step.rate, 256);
        else
            f.preview.release (step.processor);

        // Each processor is asked after each step, through the sound and through isMixedBy, so the
        // two answers must agree. A null mixer equals none of the four addresses.
        for (const int* p : {&a, &b, &c, &d})
        {
            EXPECT_EQ (f.mixes (p), p == step.mixer);
            EXPECT_EQ (f.preview.isMixedBy (p), p == step.mixer);
        }
        EXPECT_EQ (f.source.sampleRate.load(), step.sourceRate);
    }

    // The count covers the moment when nobody held the claim, so the newcomer got the same player
    // back.
    EXPECT_EQ (f.made, 1) << "one player for the whole life";
    EXPECT_FALSE (f.mixes (nullptr));

    // A device change prepares it again at the claimant's own rate.
    const auto before = f.source.prepares.load();
    // The recorded rate is overwritten so that 192000 can come only from a new prepare.
    f.source.sampleRate = 1.0;
    f.preview.prepareAgain();
    EXPECT_EQ (f.source.sampleRate.load(), 192000.0);
    EXPECT_EQ (f.source.prepares.load(), before + 1);
}

TEST (SharedPreview, ProcessorsPreparedAndReleasedOnManyThreadsNeverPrepareAtOnceAndLeaveOneClaimantAtItsRate)
{
    Fixture f;
    constexpr int numProcessors = 4;
    std::array<int, numProcessors> processors{};
    // The rates are 44100, 45100, 46100 and 47100, so the rate found at the end identifies one
    // processor.
    const auto rateOf = [] (int i) { return 44100.0 + 1000.0 * i; };

    std::vector<std::thread> threads;
    for (int i = 0; i < numProcessors; ++i)
        threads.emplace_back (
            [&, i]
            {
                for (int round = 0; round < 60; ++round)
                {
                    f.preview.prepare (&processors[(size_t) i], rateOf (i), 512);
                    // Threads 0 and 3 release in rounds 0, 3, 6 and so on, thread 1 in rounds 1,
                    // 4, 7, thread 2 in rounds 2, 5, 8. In the rounds between, a processor
                    // prepares again without having been released.
                    if (round % 3 == i % 3)
                        f.preview.release (&processors[(size_t) i]);
                }
                // Thread 2 releases in its last round, 59, so without this call its processor
                // would be missing at the end.
                f.preview.prepare (&processors[(size_t) i], rateOf (i), 512);
            });

    for (auto& t : threads)
        t.join();

    EXPECT_FALSE (f.source.overlapped.load()) << "two prepares ran at once";
    EXPECT_EQ (f.made, 1);

    int mixers = 0;
    for (int i = 0; i < numProcessors; ++i)
    {
        if (!f.mixes (&processors[(size_t) i]))
            continue;
        ++mixers;
        // The claim and the rate must belong together: a prepare that finished late for an earlier
        // claimant would leave a wrong rate here.
        EXPECT_EQ (f.source.sampleRate.load(), rateOf (i)) << "the source plays at its mixer's rate";
    }
    EXPECT_EQ (mixers, 1);
}

} // namespace SharedPreviewTests
