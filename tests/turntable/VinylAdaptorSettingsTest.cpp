/*
 * Checks that control filter settings made before a vinyl input knows its sample rate are applied
 * once it is prepared.
 */
#include "tests/support/MessageLoop.h"
#include "turntable/VinylAdaptor.h"

#include <gtest/gtest.h>

TEST (VinylAdaptorSettings, TheControlFilterSetBeforePrepareReachesTheDecoder)
{
    // A fresh input's own settings, and settings changed (and announced) before there is a rate.
    VinylAdaptor untouched;
    VinylAdaptor adjusted;
    adjusted.getFreq().setPlainValue (30.0f);
    adjusted.getBandwidth().setPlainValue (100.0f);
    // Delivers the change messages while there is still no rate, so prepare itself has to apply
    // the settings.
    gravik::test::pumpMessages (50);

    untouched.prepare (48000.0, 512);
    adjusted.prepare (48000.0, 512);

    const auto fresh = untouched.getDecoder().getControlFilterDesign();
    EXPECT_NEAR (fresh.frequencyHz, untouched.getFreq().getPlainValue(), 1.0e-4);
    // The bandwidth narrows q in a straight line: a share of 0.5 gives 0.7071 * 1.25 = 0.884, and
    // the full 100 % below gives 0.7071 * 0.5 = 0.354.
    EXPECT_NEAR (fresh.q, 0.70710678 * (2.0 - 1.5 * 0.5), 1.0e-6);

    const auto set = adjusted.getDecoder().getControlFilterDesign();
    EXPECT_NEAR (set.frequencyHz, 30.0, 1.0e-4);
    EXPECT_NEAR (set.q, 0.70710678 * 0.5, 1.0e-6);
}
