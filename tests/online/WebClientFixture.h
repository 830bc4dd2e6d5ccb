#pragma once

#include "online/API_Adaptor.h"
#include "online/ApiSettings.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

/** A web client's world for one test: fresh process-wide web settings, temporary data folders, a
    stand-in service on loopback that the client's base address points at, and an injected user
    data tree. */
class WebClientFixture : public ::testing::Test
{
protected:
    using Service = gravik::test::StandInWebService;

    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        ApiSettings::setUserData (user);
        ApiSettings::setLoggedOutEmail ("guest@veltrin.example");
    }

    static juce::URL endpoint (const juce::String& path) { return ApiSettings::endpoint (path); }

    /** Counts the change messages a client sends. */
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    gravik::test::ScopedWebSettings webSettings; // first, so it puts the settings back last
    gravik::test::TempDataRoot roots;
    Service service;
    juce::ValueTree user{"userData"};
};
