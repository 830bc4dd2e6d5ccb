#include "tests/library_ui/LibraryViewTestSupport.h"

using namespace gravik::test;

namespace PreviewRequestsTest
{
class PreviewTest : public LibraryViewTest
{
protected:
    void SetUp() override
    {
        LibraryViewTest::SetUp();
        auto slow = Answer::file (wavBytes (0.5), "audio/wav");
        slow.delayMs = 500;
        service.setAnswer ("clips/slow.wav", slow);
        service.setAnswer ("clips/fast.wav", Answer::file (wavBytes (0.5), "audio/wav"));
    }
};
} // namespace PreviewRequestsTest

using PreviewRequestsTest::PreviewTest;

TEST_F (PreviewTest, TheNewestRequestIsTheOneThatPlays)
{
    const auto slow = address ("clips/slow.wav"), fast = address ("clips/fast.wav");

    preview().play (slow);
    EXPECT_TRUE (preview().isPending());
    EXPECT_TRUE (preview().isPreviewing (slow));

    preview().play (fast);
    EXPECT_FALSE (preview().isPreviewing (slow));
    ASSERT_TRUE (pumpUntil ([&] { return player().isPlaying(); }));
    EXPECT_EQ (player().getCurrentSource(), fast);

    // Had the slow answer come after all, it would not be played.
    pumpMessages (800);
    EXPECT_NE (player().getCurrentSource(), slow);

    // A stop drops a pending read as well.
    preview().play (slow);
    preview().stop();
    EXPECT_FALSE (preview().isPending());
    pumpMessages (800);
    EXPECT_FALSE (player().isPlaying());

    // Addresses off the service are never read.
    preview().play ("https://elsewhere.example/clips/fast.wav");
    EXPECT_FALSE (preview().isPending());
}

TEST_F (PreviewTest, ServicesGoWhileAReadIsOnTheWire)
{
    auto stalled = Answer::file (wavBytes (0.5), "audio/wav");
    stalled.stallBody = true;
    service.setAnswer ("clips/stalled.wav", stalled);

    preview().play (address ("clips/stalled.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return !service.getRequestsTo ("clips/stalled.wav").empty(); }));

    // Reaching the end at all is the point: the read is cancelled, so the fetch thread ends while the
    // answer still stalls (it would wait for it otherwise), and nothing plays afterwards.
    services.reset();
    pumpMessages (200);
    EXPECT_FALSE (player().isPlaying());
}
