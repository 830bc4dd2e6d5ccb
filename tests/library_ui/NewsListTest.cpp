/*
 * Runs the news list against a local service that serves canned answers, and checks the layout and
 * link rules on their own first. A fixture files two pictures and a three-entry JSON answer; the
 * list asks for them when it is made, so the tests pump messages until the items appear before
 * touching one. Web pages leave through a replaceable opener, which the tests swap for a recorder,
 * while packs are seen as requests at the service.
 */
#include "library_ui/NewsList.h"
#include "tests/library_ui/AccountViewTestSupport.h"

namespace NewsListTests
{
using namespace gravik::test;

class NewsViewTest : public AccountViewTest
{
protected:
    // The opener outlives the test and may still hold a lambda that refers to a test's local
    // array, so it is put back to the real browser call before the base class tears down.
    void TearDown() override
    {
        NewsList::NewsItem::webPageOpener() = [] (const juce::URL& page) { return page.launchInDefaultBrowser(); };
        AccountViewTest::TearDown();
    }

    /** Three entries: a pack to install, a web page, and one without an action. */
    void serveNews()
    {
        // The paths below are appended to the base with no separator of their own.
        const auto base = service.getBaseAddress();
        service.setAnswer ("news/crab.png",
                           Answer::file (pngBytes (120, juce::Colours::orange, juce::Colours::purple, "C")));
        service.setAnswer ("news/tour.png",
                           Answer::file (pngBytes (120, juce::Colours::teal, juce::Colours::navy, "T")));
        service.setAnswer ("marketing/get_news/",
                           Answer::json ("[{\"headline\":\"Crab Pack out now\",\"body\":\"Forty new crab and flare "
                                         "cuts, recorded on a battle mixer. Free for every account.\",\"action\":"
                                         "\"Install\",\"action_url\":\""
                                         + base + "packs/crab.zip\",\"news_image\":\"" + base
                                         + "news/crab.png\"},"
                                           "{\"headline\":\"On tour\",\"body\":\"See the team live.\",\"action\":"
                                           "\"Dates\",\"action_url\":\"https://www.veltrin.example/tour\","
                                           "\"news_image\":\""
                                         + base
                                         + "news/tour.png\"},"
                                           "{\"headline\":\"Quiet week\"}]"));
    }
};

TEST (NewsListRules, ItemsStackByTheListWidthAndLinksChooseTheirAction)
{
    // Row n starts at 2 + 152 * n (150 pixels and a gap of 2), giving 2, 154 and 306; the width is
    // the list's less 14, so 380 gives 366.
    EXPECT_EQ (NewsList::itemBounds (0, 380), juce::Rectangle<int> (2, 2, 366, 150));
    EXPECT_EQ (NewsList::itemBounds (1, 380).getY(), 154);
    EXPECT_EQ (NewsList::itemBounds (2, 380).getY(), 306);

    using Action = NewsList::NewsItem::Action;
    struct Case
    {
        const char* link;
        Action expected;
    };
    // The scheme is matched in any case but the pack ending only in lower case. Local paths,
    // script links and an empty link must give no action, since the link text comes from the
    // service's answer.
    const Case cases[] = {
        {"https://api.veltrin.example/packs/crab.zip", Action::installPack},
        {"https://www.veltrin.example/packs/CRAB.ZIP", Action::openWebPage}, // not a pack in capitals
        {"HTTP://www.veltrin.example/news", Action::openWebPage},
        {"ftp://files.veltrin.example/readme", Action::openWebPage},
        {"C:\\Windows\\system32\\cmd.exe", Action::none},
        {"/usr/bin/xterm -e rm", Action::none},
        {"javascript:alert(1)", Action::none},
        {"", Action::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ (NewsList::NewsItem::actionFor (c.link), c.expected) << c.link;
}

TEST_F (NewsViewTest, TheAnswerBecomesItemsThatGrowTheListAndActOnTheirLinks)
{
    serveNews();
    juce::Array<juce::URL> opened;
    // The lambda refers to `opened`, which is declared before the list and so outlives it.
    NewsList::NewsItem::webPageOpener() = [&] (const juce::URL& page)
    {
        opened.add (page);
        return true;
    };

    NewsList list;
    list.setBounds (0, 0, 380, 382);
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumItems() == 3; }));

    // 2 + 3 * 152 + 2 = 460, so the list has outgrown the 382 it was given.
    EXPECT_EQ (list.getHeight(), 460) << "three rows of 152 and the margin";
    EXPECT_EQ (list.getItem (2)->getBounds(), juce::Rectangle<int> (2, 306, 366, 150));
    EXPECT_EQ (list.getItem (0)->getPicture().getBounds(), juce::Rectangle<int> (8, 8, 134, 134));
    EXPECT_TRUE (list.getItem (0)->getActionButton().isVisible());
    EXPECT_EQ (list.getItem (1)->getActionButton().getButtonText(), "Dates");
    EXPECT_FALSE (list.getItem (2)->getActionButton().isVisible()) << "no action, no button";

    const auto request = service.getRequestsTo ("marketing/get_news/").front();
    EXPECT_EQ (request.fieldNames(), juce::StringArray ({"OS"}));

    // The web page goes to the browser; the pack goes to the library, which fetches it from the service.
    list.getItem (1)->getActionButton().triggerClick();
    // triggerClick() only posts the click, so the result has to be pumped for.
    ASSERT_TRUE (pumpUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0].toString (false), "https://www.veltrin.example/tour");

    list.getItem (0)->getActionButton().triggerClick();
    ASSERT_TRUE (waitForRequestTo ("packs/crab.zip"));
    // Installing the pack must not open a page as well.
    EXPECT_EQ (opened.size(), 1);

    // The result is not asserted: the wait only gives the picture time to be in the render.
    pumpUntil (
        [&]
        {
            return list.getItem (0)->getPicture().getSource().isNotEmpty()
                   && ImageBox::cachedFileFor (list.getItem (0)->getPicture().getSource()).existsAsFile();
        });
    pumpMessages (200);
    renderToPng (list, "library_ui_news_list");

    // A later change message of the list's own client builds the same items again.
    list.getWebClient().sendSynchronousChangeMessage();
    // The change message is delivered before the call returns, so items added twice would show
    // here as six.
    EXPECT_EQ (list.getNumItems(), 3);
}

TEST_F (NewsViewTest, WithoutAnAnswerTheListStaysEmptyAndAsksNoMore)
{
    auto dropped = Answer::json ("[]");
    dropped.dropConnection = true;
    service.setAnswer ("marketing/get_news/", dropped);

    NewsList list;
    list.setBounds (0, 0, 380, 382);
    ASSERT_TRUE (waitForRequestTo ("marketing/get_news/"));
    // Long enough for a repeated request to show up in the count below.
    pumpMessages (1500);

    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (list.getHeight(), 382);
    EXPECT_EQ (service.getRequestsTo ("marketing/get_news/").size(), 1u) << "no request per frame offline";
}
} // namespace NewsListTests
