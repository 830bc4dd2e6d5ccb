/*
 * Builds the reverb's editor: a picture of the room behind a column of knobs, an output meter, a
 * content browser and, for staff, the inner compressor's curve and editor. Button clicks pick an
 * impulse or a picture. Change messages from the processor start a clip request, whose answer
 * returns through the editor's own web client and sets the picture. The poll watches the feedback
 * flag and the impulse file. awaitedClip and awaitedRecord tie a request to its answer, with -1
 * meaning that none is awaited. The two toggles decide what resized shows, except that the
 * feedback flag forces the meter visible.
 */
#include "effects/time_pitch/CavernixUI.h"

#include "core/DisplayMessage.h"
#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/filter_modulation/EffectPaintHelpers.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "look/IconSet.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"
#include "online/ContentRequests.h"
#include "parameters/MidiParam.h"

using namespace juce;

namespace
{
const Colour alertOrange (0xFFFF8C00);
const Colour glowOrange (0xFFFFA500);

CavernixUI::BrowserMaker& browserMaker()
{
    // A function-local static is built on first use, so a maker can be installed from another
    // file's static initialisation. It is handed out by reference because setBrowserMaker assigns
    // through it.
    static CavernixUI::BrowserMaker maker;
    return maker;
}

void setIcon (DrawableButton& button, IconPosition position)
{
    // Under a default look and feel that is not an IconSet, or one without this icon, the button
    // keeps working but gets no image.
    if (auto* icons = dynamic_cast<IconSet*> (&LookAndFeel::getDefaultLookAndFeel()))
        if (auto* icon = icons->getIcon (position))
            button.setImages (icon);
}

/** The preset's online id without creating an empty asset record on the way (opening the editor
    changes nothing). */
int presetIdOf (const ValueTree& meta)
{
    // getChildWithName returns an invalid tree when there is no "asset" child. Such a tree has no
    // properties, so the result is -1, which the callers take as "no online clip".
    const auto asset = meta.getChildWithName ("asset");
    return asset.hasProperty ("id") ? (int) asset["id"] : -1;
}

/** Stands where the content browser goes while the program has installed none. */
class BrowserPlaceholder : public Component
{
public:
    BrowserPlaceholder() { setName ("browser placeholder"); }

    void paint (Graphics& g) override
    {
        g.fillAll (findColour (Palette::backgroundColourId).withAlpha (0.8f));
        g.setColour (findColour (Palette::dimmedTextColourId));
        g.setFont (14.0f);
        g.drawFittedText ("The content browser is not available here", getLocalBounds().reduced (8),
                          Justification::centred, 3);
    }
};
} // namespace

//==============================================================================
void CavernixUI::setBrowserMaker (BrowserMaker maker) { browserMaker() = std::move (maker); }

bool CavernixUI::hasBrowserMaker() { return static_cast<bool> (browserMaker()); }

//==============================================================================
CavernixUI::FeedbackAlert::FeedbackAlert (CavernixProcessor& p) : processor (p) {}

// Only raises the overlay; hiding it is left to mouseDown. The visibility test keeps repeated
// polls from repainting an overlay that already shows.
void CavernixUI::FeedbackAlert::poll()
{
    if (!isVisible() && processor.getFeedbackFlag())
    {
        setVisible (true);
        repaint();
    }
}

void CavernixUI::FeedbackAlert::paint (Graphics& g)
{
    // The flag can drop between the poll that showed the overlay and this paint, so it is read
    // again here.
    if (!processor.getFeedbackFlag())
        return;

    g.fillAll (findColour (Palette::backgroundColourId).withAlpha ((uint8) 178));
    g.setColour (alertOrange);
    g.setFont (Font (22.0f));
    g.drawText ("-= Feedback Detected =-", getLocalBounds(), Justification::centred, false);
}

// The click acknowledges the feedback: dropping the flag lets the processor sound again. If the
// flag goes up once more, the next poll finds the overlay hidden and shows it again.
void CavernixUI::FeedbackAlert::mouseDown (const MouseEvent&)
{
    processor.setFeedbackFlag (false);
    setVisible (false);
}

//==============================================================================
CavernixUI::ParamPanel::ParamPanel (CavernixProcessor& p)
{
    // One slider per parameter in the processor's order, so an index in sliders is also a
    // parameter index. layoutFor relies on this when it treats the first three and the last one
    // specially.
    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto slider = std::make_unique<KW_Slider> (p.getParamAt (i));
        slider->setForceRotary (true);
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }
}

// Returns one rectangle per parameter; an empty one means "do not show". With h = 400 and n = 8, a
// is 392 / 6 = 65, so the first three rows start at 0, 65 and 130 and are 61 high. Then b is 195
// and c is 197 / 4 = 49, which puts the band gains at 195, 244, 293 and 342, each 45 high.
std::vector<Rectangle<int>> CavernixUI::ParamPanel::layoutFor (int w, int h, int n)
{
    std::vector<Rectangle<int>> bounds ((size_t) jmax (0, n));
    // Below three parameters the fixed indices 0 to 2 would run past the vector, and n = 2 would
    // divide by zero.
    if (n < 3)
        return bounds;

    // The three wide-ranging controls get the taller rows, the four band gains share the rest.
    const auto a = (h - 8) / (n - 2);
    for (int i = 0; i < 3; ++i)
        bounds[(size_t) i] = {4, i * a, jmax (0, w - 8), jmax (0, a - 4)};

    const auto b = bounds[2].getBottom() + 4;
    // The divisor 4 is the number of band gains, indices 3 to 6 of the eight parameters. It does
    // not follow n, so adding a parameter means changing it too.
    const auto c = (h - b - 8) / 4;
    for (int i = 3; i < n - 1; ++i)
        bounds[(size_t) i] = {4, (i - 3) * c + b, jmax (0, w - 8), jmax (0, c - 4)};
    return bounds; // the last ("Out") is carried by the meter
}

void CavernixUI::ParamPanel::resized()
{
    // bounds has as many entries as sliders, so the shared index holds. Sliders with an empty
    // rectangle are hidden: the last one, and any row squeezed to nothing in a very low panel.
    const auto bounds = layoutFor (getWidth(), getHeight(), (int) sliders.size());
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        sliders[i]->setBounds (bounds[i]);
        sliders[i]->setVisible (!bounds[i].isEmpty());
        if (!bounds[i].isEmpty())
            sliders[i]->showNameLabel();
    }
}

void CavernixUI::ParamPanel::paint (Graphics& g)
{
    updateShiftedColours();
    paintFramedGradientBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(),
                            findColour (Palette::backgroundColourId).withAlpha ((uint8) 230));
}

//==============================================================================
CavernixUI::CavernixUI (CavernixProcessor& p)
    : processor (p), meter (p.getLevelSource (0), p.getLevelSource (1)), feedbackOverlay (p), panel (p)
{
    setName ("Cavernix");

    setIcon (loadButton, IconPosition::folder); // as on the convolution block's own editor
    loadButton.setColour (TextButton::buttonColourId, Colours::black);
    loadButton.setTooltip ("Load IR\nLoad your own impulse responses!");

    setIcon (imageButton, IconPosition::camera);
    imageButton.setColour (TextButton::buttonColourId, Colour (0xFF008000));
    imageButton.setTooltip ("Image\nAdd an image of the space");

    meter.setName ("Volume");
    // The meter's slider is the editor's control for "Out", which is why the panel leaves its own
    // last slider without bounds.
    meter.attachSlider (&p.getParam (CavernixProcessor::outParam), false);
    // The meter is 25 wide: the caption squeezes rather than shortening to "V...".
    if (auto* slider = meter.getSlider(); slider != nullptr && slider->getNameLabel() != nullptr)
        slider->getNameLabel()->setMinimumHorizontalScale (0.3f);

    setIcon (controlsToggle, IconPosition::mixer);
    controlsToggle.setColour (Palette::controlColourId, Colour (0xFF008000));
    controlsToggle.setColour (TextButton::buttonColourId, Colour (0xFF008000));
    controlsToggle.setClickingTogglesState (true);
    controlsToggle.setTooltip ("Show Controls");
    // The knobs are what most users open the editor for.
    controlsToggle.setToggleState (true, dontSendNotification);

    setIcon (browserToggle, IconPosition::search);
    browserToggle.setColour (Palette::controlColourId, glowOrange);
    browserToggle.setColour (TextButton::buttonColourId, glowOrange);
    browserToggle.setClickingTogglesState (true);
    browserToggle.setTooltip ("Show Browser");

    picture.setVignette (true);
    picture.setDrawMode (ImageBox::fillKeepingProportions);

    // The maker is consulted once per editor, so installing another later does not change an open
    // one. A null result also falls back to the placeholder, and browser is therefore non-null
    // from here on, as resized requires.
    if (const auto& maker = browserMaker())
        browser = maker (p);
    browserIsReal = browser != nullptr;
    if (!browserIsReal)
        browser = std::make_unique<BrowserPlaceholder>();
    browser->setAlpha (0.9f);

    // Read once: the staff-only parts are fixed for the editor's lifetime. For other users curve
    // and compressorEditor stay null, hence the null checks wherever they are used.
    staff = p.getProcessorServices().isStaffUser();
    if (staff)
    {
        curve = std::make_unique<DynamicsCurveGraph> (p.getCompressor());
        // createEffectUI returns a raw pointer; the editor takes ownership of it here.
        compressorEditor.reset (p.getCompressor().createEffectUI());
    }

    glow.setGlowProperties (2.0f, glowOrange);

    for (auto* button : {&loadButton, &imageButton, &controlsToggle, &browserToggle})
    {
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
    }

    addAndMakeVisible (picture);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (imageButton);
    addAndMakeVisible (meter);
    addAndMakeVisible (controlsToggle);
    addAndMakeVisible (browserToggle);
    addAndMakeVisible (*browser);
    for (auto* extra : {curve.get(), compressorEditor.get()})
        if (extra != nullptr)
            addAndMakeVisible (*extra);
    // Added without being shown; the overlay appears only once its poll sees the flag. Its place
    // in front of the other children is set in resized, not by this order.
    addChildComponent (feedbackOverlay);
    addAndMakeVisible (panel);
    panel.setAlpha (0.85f);

    // Listening starts before refreshFromPresetInfo sends its request, so the answer's change
    // message cannot be missed.
    webClient.addChangeListener (this);
    refreshFromPresetInfo();
    // The size changes from zero, so this runs resized at once. All children, the browser
    // included, must exist by now.
    setSize (initialWidth, initialHeight);
    processor.addChangeListener (this);
    // Brings the overlay, the missing-impulse note and the meter's glow up to date without waiting
    // for the first timer tick.
    poll();
}

// The processor lives on after the editor, so its listener entry must go. The meter holds only a
// raw pointer to glow, which is detached before the members are destroyed. Dropping the chooser
// ends a file dialog that is still open.
CavernixUI::~CavernixUI()
{
    processor.removeChangeListener (this);
    webClient.removeChangeListener (this);
    meter.setComponentEffect (nullptr);
    chooser.reset();
}

//==============================================================================
CavernixUI::Layout CavernixUI::layoutFor (int w, int h) noexcept
{
    // Pure arithmetic on the editor's size. For 800 by 400 the panel is {4, 33, 100, 363}, the
    // browser {560, 28, 240, 368} and the meter {108, 266, 25, 129}. The load button hangs on the
    // browser's left edge, the meter on the panel's right edge, so both move with them. The jmax
    // calls keep heights from going negative in a tiny window.
    Layout l;
    l.picture = {0, 0, w, h};
    l.controlsToggle = {4, 4, 25, 25};
    l.panel = {4, 33, w / 8, jmax (0, h - 37)};
    l.browserToggle = {w - 24, 4, 20, 20};
    l.browser = {(int) (0.7 * w), 28, (int) (0.3 * w), jmax (0, h - 32)};
    l.loadButton = {l.browser.getX(), l.browser.getY() - 24, 20, 20};
    l.imageButton = {w / 2 - 140, h - 34, 30, 30};
    l.curve = {100, h - 100, 100, 100};
    l.compressorEditor = {300, 50, 300, 300};
    l.overlay = {0, 0, w, h};
    l.meter = {l.panel.getRight() + 4, 2 * h / 3, 25, jmax (0, h / 3 - 4)};
    return l;
}

// Returns the extension with its dot. A dot before the last separator belongs to a folder:
// "rooms.v2/hall" gives an empty string, "rooms.v2/hall.WAV" gives ".WAV".
String CavernixUI::extensionOf (const String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    const auto separator = path.lastIndexOfAnyOf ("/\\");
    return dot >= 0 && dot > separator ? path.substring (dot) : String();
}

// A substring test on the extension alone, so "aif" also admits ".aiff" and case does not matter.
// A path without an extension fails.
bool CavernixUI::isImpulsePath (const String& path)
{
    const auto extension = extensionOf (path);
    return extension.containsIgnoreCase ("wav") || extension.containsIgnoreCase ("aif")
           || extension.containsIgnoreCase ("mp3");
}

bool CavernixUI::isPicturePath (const String& path)
{
    const auto extension = extensionOf (path);
    return extension.containsIgnoreCase ("png") || extension.containsIgnoreCase ("jpg")
           || extension.containsIgnoreCase ("jpeg");
}

// Looks for a picture named after the preset with its spaces removed: "Elm Underpass" is sought as
// "ElmUnderpass.png", then .jpeg, .jpg and .JPG, and the first existing file wins. Returns an
// empty File when the name is empty or nothing matches.
File CavernixUI::mediaPictureFor (const String& presetName)
{
    const auto base = makeLegalSingleName (presetName.removeCharacters (" "));
    if (base.isEmpty())
        return {};

    const auto folder =
        SharedConstants::apiMediaFolder().getChildFile ("30").getChildFile (ConvolutionProcessor::mediaPack);
    // ".JPG" is listed separately for file systems that distinguish case.
    for (const auto* extension : {".png", ".jpeg", ".jpg", ".JPG"})
        if (const auto file = childFileInside (folder, {base + extension}); file.existsAsFile())
            return file;
    return {};
}

//==============================================================================
bool CavernixUI::loadImpulseFile (const String& path)
{
    // A relative path is refused before a File is made from it, since File expects an absolute
    // one.
    if (path.isEmpty() || !isImpulsePath (path) || !File::isAbsolutePath (path))
        return false;

    const File file (path);
    if (!file.existsAsFile())
        return false;

    // The preset is renamed after the impulse only once the impulse is in: a refused file must
    // leave the preset as it was.
    if (const auto loaded = processor.getConvolution().loadImpulseFile (file); loaded.failed())
    {
        showDisplayMessage (loaded.getErrorMessage());
        return false;
    }

    // The old picture belonged to the previous impulse. Resetting awaitedClip makes
    // changeListenerCallback ignore an answer still under way, which would otherwise put that
    // picture back.
    picture.setSource ({});
    awaitedClip = -1;
    processor.clearPreset();

    // Fetched after clearPreset, so the new names go onto the tree that is current from now on.
    auto meta = processor.getCurrentPresetTree();
    const auto name = file.getFileNameWithoutExtension();
    meta.setProperty ("product_name", processor.getName(), nullptr);
    meta.setProperty ("product_version", 8.29, nullptr);
    meta.setProperty ("name", name, nullptr);
    meta.setProperty ("preset_name", name, nullptr);
    // The renamed preset must not pass for the online one it replaces; without "id",
    // canUploadRoomImage refuses too.
    meta.removeProperty ("id", nullptr);

    // Staff keep a preset per impulse; sharing it stays the save panel's explicit choice.
    if (staff)
        processor.savePreset();
    return true;
}

// Changes the display only: neither the preset nor the service hears of the picture. A path that
// fails the checks leaves the present picture alone.
void CavernixUI::setRoomImage (const String& path)
{
    if (path.isEmpty() || !isPicturePath (path) || !File::isAbsolutePath (path))
        return;

    picture.setSource (path);
}

bool CavernixUI::canUploadRoomImage() const
{
    // Two ids are needed: the preset's own "id" property and the one in its "asset" child, which
    // names the clip the picture would be attached to.
    const auto meta = processor.getCurrentPresetTree();
    return staff && ApiSettings::isLoggedIn() && meta.hasProperty ("id") && presetIdOf (meta) != -1;
}

// True means that the request was queued, not that the picture has arrived. The conditions are
// tested again because the user answers the confirmation later and may have logged out meanwhile.
bool CavernixUI::uploadRoomImage (const String& path)
{
    if (!canUploadRoomImage() || !isPicturePath (path) || !File::isAbsolutePath (path))
        return false;

    const File file (path);
    if (!ContentRequests::fitsUploadLimit (file, ContentRequests::thumbnailUploadLimitBytes))
        return false;

    // The processor's client: the upload goes on when the editor closes meanwhile.
    return processor.getWebClient().enqueueRequest (
        ContentRequests::audioThumbnail (presetIdOf (processor.getCurrentPresetTree()), file), ApiRequestKind::fetch);
}

void CavernixUI::refreshFromPresetInfo()
{
    // Without an online clip there is nothing to ask: the pending question is forgotten and the
    // picture cleared.
    const auto id = presetIdOf (processor.getCurrentPresetTree());
    if (id == -1)
    {
        awaitedClip = -1;
        awaitedRecord = URL();
        picture.setSource ({});
        return;
    }

    // The processor's change messages come in bursts: one question per clip in flight.
    if (id == awaitedClip)
        return;

    // Asked of the service without waiting; the answer finds the editor in changeListenerCallback,
    // or dies with the editor's own client.
    awaitedClip = id;
    awaitedRecord = ContentRequests::audioInfoForClip (id);
    // Answers left over from an earlier request for the same clip carry the same key. They are
    // consumed first, or changeListenerCallback would take one of them for the new answer.
    for (const auto& stale : webClient.getResults())
        if (ApiRequest::keyOf (stale.url) == ApiRequest::keyOf (awaitedRecord))
            webClient.consumeResult (stale);
    webClient.getAudioInfoForClip (id, false);
}

// Picks the picture in order of preference: the copy already in the local cache, then the link
// itself, and the media folder's picture when the request failed or the record has no link.
void CavernixUI::handleClipRecord (const ApiResult& result)
{
    // The question is settled whatever the outcome, so the next change message from the processor
    // may ask about the same clip again.
    awaitedClip = -1;
    const auto link = result.tree["thumb_link"].toString();

    if (!result.succeeded || link.isEmpty())
    {
        showMediaPicture();
        return;
    }

    // The picture's place in "Downloads" comes from the link; one that would lie elsewhere (or a
    // link off the service) shows nothing.
    const auto local = ImageBox::cachedFileFor (link);
    if (local.existsAsFile() && ImageBox::hasImageExtension (local))
    {
        picture.setSource (local.getFullPathName());
        processor.getCurrentPresetTree().setProperty ("thumb_fileName", local.getFileName(), nullptr);
    }
    else
    {
        picture.setSource (link);
    }
}

void CavernixUI::showMediaPicture()
{
    const auto file = mediaPictureFor (processor.getCurrentPresetTree()["preset_name"].toString());
    // An empty source blanks the picture, so the previous preset's room does not linger.
    picture.setSource (file.existsAsFile() ? file.getFullPathName() : String());
}

//==============================================================================
void CavernixUI::buttonClicked (Button* button)
{
    // The toggles have already flipped when this runs, and resized reads their states, so a new
    // layout is all they need.
    if (button == &loadButton)
        chooseImpulseFile();
    else if (button == &imageButton)
        chooseRoomImage();
    else if (button == &controlsToggle || button == &browserToggle)
        resized();
}

void CavernixUI::chooseImpulseFile()
{
    // The dialog is asynchronous, so the chooser has to be a member that outlives this call;
    // opening another replaces it.
    chooser = std::make_unique<FileChooser> ("Load Impulse Response", File(), "*.wav;*.aif;*.aiff;*.mp3");
    // The callback may run after the editor has gone; the weak reference is null by then.
    WeakReference<CavernixUI> self (this);
    chooser->launchAsync (FileBrowserComponent::openMode | FileBrowserComponent::canSelectFiles
                              | FileBrowserComponent::canSelectDirectories,
                          [self] (const FileChooser& chosen)
                          {
                              // A cancelled dialog yields an empty File. A chosen folder gets this
                              // far, but loadImpulseFile turns it away because it is not an
                              // existing file.
                              if (self != nullptr && chosen.getResult() != File())
                                  self->loadImpulseFile (chosen.getResult().getFullPathName());
                          });
}

void CavernixUI::chooseRoomImage()
{
    chooser = std::make_unique<FileChooser> ("Load Impulse Response", File(), "*.png;*.jpeg;*.jpg");
    WeakReference<CavernixUI> self (this);
    chooser->launchAsync (FileBrowserComponent::openMode | FileBrowserComponent::canSelectFiles,
                          [self] (const FileChooser& chosen)
                          {
                              if (self == nullptr || chosen.getResult() == File())
                                  return;

                              // The path is copied out because the question below is answered
                              // later, when the chooser's result may no longer be there.
                              const auto path = chosen.getResult().getFullPathName();
                              self->setRoomImage (path);
                              if (!self->canUploadRoomImage())
                                  return;

                              // Showing a picture and publishing it are two things: the upload waits for a yes.
                              AlertWindow::showOkCancelBox (MessageBoxIconType::QuestionIcon, "Upload Picture",
                                                            "Use " + chosen.getResult().getFileName()
                                                                + " as the online picture of this preset's clip?",
                                                            "Upload", "Cancel", self.get(),
                                                            ModalCallbackFunction::create (
                                                                [self, path] (int answer)
                                                                {
                                                                    // Cancel answers 0. The editor may have closed while
                                                                    // the question stood, hence the second look at the
                                                                    // weak reference.
                                                                    if (answer != 0 && self != nullptr)
                                                                        self->uploadRoomImage (path);
                                                                }));
                          });
}

// Serves two broadcasters. The processor's message means that the preset may have changed; the web
// client's means that some answer has arrived, which matters only while a clip is awaited.
void CavernixUI::changeListenerCallback (ChangeBroadcaster* source)
{
    if (source == &processor)
    {
        refreshFromPresetInfo();
        return;
    }

    if (source != &webClient || awaitedClip == -1)
        return;

    for (const auto& result : webClient.getResults())
    {
        // The client may hold several results, so the answer is found by its request key rather
        // than by its position. Downloads are passed over.
        if (result.isDownload || ApiRequest::keyOf (result.url) != ApiRequest::keyOf (awaitedRecord))
            continue;

        // Consumed before it is handled, so a later change message does not find the same answer
        // again.
        webClient.consumeResult (result);
        handleClipRecord (result);
        return;
    }
}

//==============================================================================
void CavernixUI::timerCallback()
{
    if (showingTimer.stillShowing())
        poll();
}

void CavernixUI::poll()
{
    feedbackOverlay.poll();

    // The impulse file may go while the editor is open; the stat runs here, not in paint.
    const auto impulse = processor.getConvolution().getImpulseFile();
    // An empty File means that no impulse file is set, which does not count as missing.
    const auto missing = impulse != File() && !impulse.existsAsFile();
    // Acts only when the state flips, so a steady state costs no repaint on each tick.
    if (missing != impulseMissing)
    {
        impulseMissing = missing;
        if (missing)
            picture.setSource ({});
        repaint();
    }

    // The meter's component effect doubles as the memory of whether the alarm is on, so each
    // branch runs once per change of the flag. During the alarm the meter shows even with the
    // controls hidden; afterwards its visibility returns to the toggle's state.
    const auto feedback = processor.getFeedbackFlag();
    if (feedback && meter.getComponentEffect() == nullptr)
    {
        glow.setGlowProperties (3.0f, glowOrange);
        meter.setComponentEffect (&glow);
        meter.setVisible (true);
        meter.repaint();
        repaint();
    }
    else if (!feedback && meter.getComponentEffect() != nullptr)
    {
        meter.setComponentEffect (nullptr);
        meter.setVisible (controlsToggle.getToggleState());
        meter.repaint();
        repaint();
    }
}

void CavernixUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());

    picture.setBounds (l.picture);
    picture.toBack();
    picture.setOpaque (true);

    controlsToggle.setBounds (l.controlsToggle);
    const auto controlsOn = controlsToggle.getToggleState();
    panel.setBounds (l.panel);
    panel.setVisible (controlsOn);
    // The same rule as in poll: toggling the controls during feedback must not hide the meter.
    meter.setVisible (controlsOn || processor.getFeedbackFlag());

    browserToggle.setBounds (l.browserToggle);
    const auto browserOn = browserToggle.getToggleState();
    browser->setBounds (l.browser);
    browser->setVisible (browserOn);
    loadButton.setBounds (l.loadButton);
    // The load button sits on top of the browser's column and comes and goes with it.
    loadButton.setVisible (browserOn);

    imageButton.setBounds (l.imageButton);
    imageButton.setVisible (staff);
    if (staff)
        imageButton.toFront (false);
    if (curve != nullptr)
        curve->setBounds (l.curve);
    if (compressorEditor != nullptr)
        compressorEditor->setBounds (l.compressorEditor);

    feedbackOverlay.setBounds (l.overlay);
    // The overlay covers the whole editor, so the meter is raised after it. In the reverse order a
    // click meant for the volume would land on the overlay and clear the feedback flag.
    feedbackOverlay.toFront (false);
    meter.setBounds (l.meter);
    meter.toFront (false);
}

void CavernixUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.setColour (findColour (Palette::backgroundColourId).withAlpha ((uint8) 128));
    g.fillRect (0, 0, 70, getHeight());
}

// Runs after the children have painted, since the picture fills the whole editor and would cover
// anything drawn in paint. impulseMissing is the value cached by poll.
void CavernixUI::paintOverChildren (Graphics& g)
{
    // Both notes sit in the middle: the feedback overlay, while it shows, speaks first.
    if (impulseMissing && !feedbackOverlay.isVisible())
    {
        const Rectangle<int> box (getWidth() / 2 - 200, getHeight() / 2 - 20, 400, 40);
        g.setColour (findColour (Palette::backgroundColourId).withAlpha ((uint8) 178));
        g.fillRect (box);
        g.setColour (alertOrange);
        g.setFont (Font (22.0f));
        g.drawText ("-= Not Loaded =-", box, Justification::centred, false);
    }

    if (processor.getFeedbackFlag())
    {
        // Placed from the meter's current bounds, so the note stays beside its lower end at any
        // size: in an 800 by 400 editor it starts at x = 137, y = 375.
        const auto m = meter.getBounds();
        g.setColour (glowOrange);
        g.setFont (Font (14.0f));
        g.drawText ("Volume lowered", Rectangle<int> (m.getRight() + 4, m.getBottom() - 20, 100, 20),
                    Justification::centredLeft, false);
    }
}
