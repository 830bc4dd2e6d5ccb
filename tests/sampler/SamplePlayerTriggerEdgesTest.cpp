#include "tests/sampler/SamplePlayerFixture.h"

namespace SamplePlayerTriggerEdgesTests
{
using namespace gravik::test;

using SamplePlayerTriggerEdges = SamplePlayerFixture;

TEST_F (SamplePlayerTriggerEdges, AReleaseAndTheNextPressOnOneSampleBothAct)
{
    loadClip (writeClip ("hit.wav", constantClip (48000, 0.25f)));
    player->setPlayMode (SamplePlayer::drumMode);

    press (SamplePlayer::playIndex, 1.0f, 0.0);
    runBlock();
    ASSERT_NEAR (player->getRenderPosition(), (double) blockSize, 2.0);

    // A sequencer's note-off of the first hit and the note-on of the next, at sample 200.
    press (SamplePlayer::playIndex, 0.0f, 200.0);
    press (SamplePlayer::playIndex, 1.0f, 200.0);
    runBlock();

    EXPECT_NEAR (player->getRenderPosition(), (double) (blockSize - 200), 2.0)
        << "the second hit restarts the clip at its sample";
}

} // namespace SamplePlayerTriggerEdgesTests
