#include "widgets/ImageBox.h"

#include "tests/online/WebClientFixture.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace ImageBoxTests
{

using namespace juce;
using gravik::test::pumpMessages;
using gravik::test::pumpUntil;
using gravik::test::render;

// The split falls at w / 2 rounded down, and the right part takes what remains, so a width of 5
// gives 2 columns left and 3 right with no gap. Passing the same colour twice gives a plain
// picture.
MemoryBlock pngOf (int w, int h, Colour left, Colour right)
{
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);
    g.setColour (left);
    g.fillRect (0, 0, w / 2, h);
    g.setColour (right);
    g.fillRect (w / 2, 0, w - w / 2, h);

    MemoryOutputStream out;
    PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The size counts UTF-8 bytes without the terminating null, so the block holds the text alone.
MemoryBlock bytesOf (const String& text) { return {text.toRawUTF8(), text.getNumBytesAsUTF8()}; }

class ImageBoxTest : public WebClientFixture
{
protected:
    void SetUp() override
    {
        WebClientFixture::SetUp();
        // Components without a look of their own use the default one, so this must be set before a
        // test creates its box.
        LookAndFeel::setDefaultLookAndFeel (&sheet);
    }

    // The sheet is a member and dies with the fixture, so it must stop being the default before
    // that.
    void TearDown() override { LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** The address of a path on the stand-in service, as text. */
    String address (const String& path) const { return service.getBaseAddress() + path; }

    /** Waits until the box's download has ended and its result has been handled. */
    void waitForDownload (ImageBox& box, int requestsBefore)
    {
        // The request has to arrive first; otherwise a client that has not yet started could pass
        // for one that has finished. A failed assertion here leaves only this helper, and the
        // calling test goes on.
        ASSERT_TRUE (pumpUntil ([&] { return service.getNumRequests() > requestsBefore; }, 10000));
        ASSERT_TRUE (pumpUntil ([&] { return !box.getWebClient().isDownloading ({}); }, 10000));
        pumpMessages (150);
    }

    StyleSheet sheet;
    const MemoryBlock redPng = pngOf (8, 4, Colours::red, Colours::red);
};

TEST_F (ImageBoxTest, ACachedPictureLoadsAtOnceWithoutADownload)
{
    const auto cached = roots.user ("Downloads/media/pics/cover.png");
    ASSERT_TRUE (cached.getParentDirectory().createDirectory());
    ASSERT_TRUE (cached.replaceWithData (redPng.getData(), redPng.getSize()));
    // Ties the file written above to the address: if the mapping changed, the test would stop here
    // and not fail later for an unclear reason.
    ASSERT_EQ (ImageBox::cachedFileFor (address ("media/pics/cover.png")), cached);

    ImageBox box;
    box.setSize (40, 20);
    box.setSource (address ("media/pics/cover.png"));
    // Nothing pumps the message loop between setSource and this check, so the picture has to be
    // loaded within the call itself.
    EXPECT_EQ (box.getImage().getBounds(), Rectangle<int> (0, 0, 8, 4));
    EXPECT_FALSE (box.getWebClient().isDownloading ({}));

    // The same source again changes nothing and asks for nothing.
    box.setSource (address ("media/pics/cover.png"));
    // Gives a request that was wrongly started time to reach the service before the count is read.
    pumpMessages (150);
    EXPECT_EQ (service.getNumRequests(), 0);
}

TEST_F (ImageBoxTest, ADownloadIsTakenOnlyWhenItIsAPicture)
{
    struct Case
    {
        const char* path;
        MemoryBlock body;
        bool shown;
    };
    // The two conditions fail separately here: c.gif holds good PNG bytes under an extension that
    // is not taken, and e.png has a good extension over bytes that do not decode.
    const std::vector<Case> cases{
        {"media/pics/a.png", redPng, true},
        {"media/pics/b.JPEG", redPng, true}, // the extension decides, in any case; the decoder reads the bytes
        {"media/pics/c.gif", redPng, false},
        {"media/pics/d.txt", bytesOf ("not a picture"), false},
        {"media/pics/e.png", bytesOf ("<html>an error page</html>"), false},
    };

    for (const auto& c : cases)
    {
        // The content type is the same for all cases, so it cannot be what sorts pictures from the
        // rest.
        service.setAnswer (c.path, Service::Answer::file (c.body, "application/octet-stream"));
        ImageBox box;
        box.setSize (40, 20);
        // The count runs on through the loop, so it is read afresh for each case; a fixed 0 would
        // end the first wait at once from the second case on.
        const int before = service.getNumRequests();
        box.setSource (address (c.path));
        EXPECT_FALSE (box.getImage().isValid()) << c.path << ": nothing to show while it downloads";
        waitForDownload (box, before);

        EXPECT_TRUE (roots.user (String ("Downloads/") + c.path).existsAsFile()) << c.path;
        EXPECT_EQ (box.getImage().isValid(), c.shown) << c.path;
        EXPECT_EQ (box.getScaledImage().isValid(), c.shown) << c.path;
    }

    // The same source set twice asked for one download.
    EXPECT_EQ (service.getRequestsTo ("media/pics/a.png").size(), 1u);
}

TEST_F (ImageBoxTest, AddressesOffTheServiceShowNoPictureAndFetchNothing)
{
    // A picture already lies where such an address would be cached.
    const auto cached = roots.user ("Downloads/media/pics/cover.png");
    ASSERT_TRUE (cached.getParentDirectory().createDirectory());
    ASSERT_TRUE (cached.replaceWithData (redPng.getData(), redPng.getSize()));

    // The entries differ from a service address in host, port or scheme, or lack a scheme or
    // folder. All end in cover.png, so a lookup by file name alone would wrongly find the cached
    // picture.
    for (const String location :
         {"https://elsewhere.example/media/pics/cover.png", "http://127.0.0.1:1/media/pics/cover.png",
          "ftp://127.0.0.1/media/pics/cover.png", "www.elsewhere.example/media/pics/cover.png", "cover.png"})
    {
        ImageBox box;
        box.setSize (40, 20);
        box.setSource (location);
        EXPECT_FALSE (box.getImage().isValid()) << location;
        EXPECT_EQ (ImageBox::cachedFileFor (location), File()) << location;
    }

    pumpMessages (150);
    EXPECT_EQ (service.getNumRequests(), 0);
}

TEST_F (ImageBoxTest, APictureOfAnEarlierSourceArrivingLateDoesNotReplaceThePresentOne)
{
    auto slow = Service::Answer::file (redPng, "image/png");
    // Holds the answer back so that the second source is already set when the first picture
    // arrives.
    slow.delayMs = 400;
    service.setAnswer ("media/pics/slow.png", slow);

    const auto present = roots.user ("Downloads/media/pics/present.png");
    ASSERT_TRUE (present.getParentDirectory().createDirectory());
    // At 6 x 6 and blue, this picture differs from the 8 x 4 red one in both width and colour, so
    // the checks can tell which is shown.
    const auto bluePng = pngOf (6, 6, Colours::blue, Colours::blue);
    ASSERT_TRUE (present.replaceWithData (bluePng.getData(), bluePng.getSize()));

    ImageBox box;
    box.setSize (40, 20);
    box.setSource (address ("media/pics/slow.png"));
    box.setSource (address ("media/pics/present.png"));
    ASSERT_EQ (box.getImage().getWidth(), 6);

    // Zero is the right earlier count: the present picture comes from the cache, so the slow one
    // makes the first request.
    waitForDownload (box, 0);
    EXPECT_TRUE (roots.user ("Downloads/media/pics/slow.png").existsAsFile()) << "cached for later uses";
    EXPECT_EQ (box.getImage().getWidth(), 6);
    EXPECT_EQ (box.getImage().getPixelAt (3, 3), Colours::blue);
}

TEST_F (ImageBoxTest, TheScaledCopyMatchesTheSmallerSidesAndTilesFromTheLeft)
{
    const auto file = roots.user ("wide.png");
    const auto wide = pngOf (800, 200, Colours::red, Colours::blue);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (wide.getData(), wide.getSize()));

    Component parent;
    parent.setSize (300, 100);
    ImageBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (parent.getLocalBounds());
    box.setImageFile (file);
    // The sides ask for factors of 300 / 800 = 0.375 and 100 / 200 = 0.5. The larger one is used
    // for both, giving 400 x 100, which covers the box without distortion.
    ASSERT_EQ (box.getScaledImage().getBounds(), Rectangle<int> (0, 0, 400, 100));

    // Tiled from the left edge, the box shows the left three quarters: red up to 200, blue after.
    const auto image = render (box);
    // Pure red gives 255 and pure blue -255, so limits of 100 either way leave room for blending
    // when the picture is resampled.
    auto redOverBlue = [&image] (int x)
    { return (int) image.getPixelAt (x, 50).getRed() - image.getPixelAt (x, 50).getBlue(); };
    EXPECT_GT (redOverBlue (100), 100);
    EXPECT_LT (redOverBlue (250), -100);

    // Stretched, the whole picture fits: blue starts at the middle.
    box.setDrawMode (ImageBox::stretch);
    // The 800 columns now map to 300, which puts the seam at 150. Column 160 tells the modes
    // apart: it is blue here but would be red when tiled.
    const auto stretched = render (box);
    EXPECT_GT ((int) stretched.getPixelAt (140, 50).getRed() - stretched.getPixelAt (140, 50).getBlue(), 100);
    EXPECT_LT ((int) stretched.getPixelAt (160, 50).getRed() - stretched.getPixelAt (160, 50).getBlue(), -100);
}

} // namespace ImageBoxTests
