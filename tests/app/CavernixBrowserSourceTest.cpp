/*
 * Checks that installing the shared state also gives the Cavernix editor its content browser, and
 * that this browser is the library's SearchLayout with a reduced set of columns. The source is
 * installed before the editor is built, and the editor is then asked for its browser.
 */
#include "app/MySharedData.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/CavernixUI.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/SearchLayout.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace CavernixBrowserSourceTest
{
class CavernixBrowserSource : public ::testing::Test
{
protected:
    void SetUp() override { MySharedData::ensureStyleSheet(); }

    // The browser maker and the library source are static, so both are emptied to keep them from
    // reaching later tests.
    void TearDown() override
    {
        CavernixUI::setBrowserMaker ({});
        LibraryServices::setSharedSource ({});
    }

    gravik::test::ScopedWebSettings webSettings;
    gravik::test::TempDataRoot folders;
};
} // namespace CavernixBrowserSourceTest

using CavernixBrowserSourceTest::CavernixBrowserSource;

TEST_F (CavernixBrowserSource, TheReverbEditorBrowsesWithTheLibrarysSearchPanel)
{
    MySharedData::installAsSharedSource();
    ASSERT_TRUE (CavernixUI::hasBrowserMaker());

    CavernixProcessor cavernix;
    CavernixUI editor (cavernix);
    ASSERT_TRUE (editor.hasContentBrowser());
    auto* search = dynamic_cast<SearchLayout*> (&editor.getBrowser());
    ASSERT_NE (search, nullptr);

    // Name, maker and pack (the table names the last two by their short headers).
    auto& header = search->getTable().getTable().getHeader();
    juce::StringArray keys;
    // Passing true counts and indexes visible columns alone, so the joined keys check both which
    // columns show and their order from left to right.
    for (int i = 0; i < header.getNumColumns (true); ++i)
        keys.add (search->getTable().getColumnKey (header.getColumnIdOfIndex (i, true)));
    EXPECT_EQ (keys.joinIntoString (","), "name,user,pack");
}
