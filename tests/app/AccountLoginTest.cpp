#include "app/UserDataStore.h"
#include "online/API_Adaptor.h"
#include "online/AccountRequests.h"
#include "online/ApiSettings.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace AccountLoginTests
{

using namespace gravik::test;

TEST (AccountLogin, ALoginAnswerIsMergedAndStoredWithoutAnySecret)
{
    ScopedWebSettings webSettings;
    TempDataRoot roots;
    StandInWebService service;
    ASSERT_TRUE (service.isRunning());
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));

    // The service echoes more than it should: a session token, the password and a nested key.
    service.setAnswer ("customer/login/",
                       StandInWebService::Answer::json (
                           R"({"id": 42, "email": "dj@veltrin.example", "name": "DJ", "session_token": "tok-123",)"
                           R"( "password": "typed-pw-9", "licence": {"product": "Gravik", "api_key": "k-777"}})"));

    API_Adaptor client;
    const auto answer = client.login ("dj@veltrin.example", "typed-pw-9");
    ASSERT_TRUE (AccountRequests::isAccountAnswer (answer));

    UserDataStore store;
    store.merge (answer);
    const auto file = roots.user ("Settings/user");
    ASSERT_TRUE (store.save (file));

    EXPECT_EQ (store.getUserId(), 42);
    // An empty file would pass the search for secrets without proving anything, so content is
    // required first.
    ASSERT_GT (file.getSize(), 0);
    EXPECT_EQ (store.getTree().getChildWithName ("licence")["product"].toString(), "Gravik");

    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored));
    for (auto secret : {"tok-123", "typed-pw-9", "k-777"})
    {
        // The file is searched as raw bytes, so the check does not depend on it being readable as
        // text; std::search returns end when nothing matches.
        const auto* bytes = static_cast<const char*> (stored.getData());
        const auto* end = bytes + stored.getSize();
        EXPECT_EQ (std::search (bytes, end, secret, secret + std::strlen (secret)), end) << secret;
        EXPECT_FALSE (store.getTree().toXmlString().contains (secret)) << secret;
    }
}

} // namespace AccountLoginTests
