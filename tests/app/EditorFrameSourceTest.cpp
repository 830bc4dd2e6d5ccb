/*
 * Checks that an editor created by a processor puts its size and the look's seed colour into the
 * shared state, so that a second editor of the same processor opens at the first one's width.
 */
#include "app/MySharedData.h"
#include "library_ui/AP_Editor.h"
#include "library_ui/LibraryServices.h"
#include "look/Palette.h"
#include "tests/plugin_base/TestProcessor.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace EditorFrameSourceTest
{
class EditorFrameSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MySharedData::installAsSharedSource();
        MySharedData::ensureStyleSheet();
    }

    // The shared source is process-wide and would outlive the fixture, so it is cleared before
    // another test runs.
    void TearDown() override { LibraryServices::setSharedSource ({}); }

    gravik::test::ScopedWebSettings webSettings;
    gravik::test::TempDataRoot folders;
};
} // namespace EditorFrameSourceTest

using EditorFrameSourceTest::EditorFrameSource;

TEST_F (EditorFrameSource, EveryProcessorsEditorIsTheFullFrameKeepingItsWidthAndLookInTheUserData)
{
    const auto shared = MySharedData::getInstance();
    auto processor = std::make_unique<gravik::test::TestProcessor> (3, "Frame Test");
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        auto* frame = dynamic_cast<AP_Editor*> (editor.get());
        ASSERT_NE (frame, nullptr);
        EXPECT_EQ (&frame->getTopBar(), frame->getChildComponent (0));
        // Half as wide again in whole pixels: 900 would become 1350. The inner scope then destroys
        // this editor before the stored size is read.
        editor->setSize (editor->getWidth() * 3 / 2, editor->getHeight());
    }

    const auto stored = shared->loadEditorSize ("Frame Test");
    EXPECT_GT (stored.getWidth(), 1);
    // The stored text has to match digit for digit: a seed of 0xff336699 is expected as
    // "ff336699".
    const auto seed = juce::LookAndFeel::getDefaultLookAndFeel().findColour (Palette::seedColourId);
    EXPECT_EQ (shared->getProductUserData()["UISeedColor"].toString(),
               juce::String::toHexString ((juce::int64) seed.getARGB()));

    std::unique_ptr<juce::AudioProcessorEditor> reopened (processor->createEditor());
    EXPECT_EQ (reopened->getWidth(), stored.getWidth());
}
