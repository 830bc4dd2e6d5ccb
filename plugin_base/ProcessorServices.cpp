/*
 * Decides which services a processor gets and supplies a plain set for a process that has
 * installed none. getShared asks the installed source first and falls back to one
 * PlainProcessorServices, whose rate, block size and debug flag are atomics that any thread may
 * use. The base class also gives default answers for recent MIDI and for merging user data.
 */
#include "plugin_base/ProcessorServices.h"

#include "core/InstalledSource.h"
#include "online/ApiSettings.h"
#include "parameters/ParameterContext.h"

#include <atomic>

namespace
{
/** The services of a process without a shared state: tests of the lower folders, tools. */
class PlainProcessorServices final : public ProcessorServices
{
public:
    CustomPlayHead& getPlayHead() noexcept override { return playHead; }
    double getSampleRate() const noexcept override { return sampleRate.load (std::memory_order_relaxed); }
    int getBlockSize() const noexcept override { return blockSize.load (std::memory_order_relaxed); }

    void setSampleRateAndBlockSize (double newRate, int newBlockSize) noexcept override
    {
        // Two separate stores: a reader on another thread can briefly see the new rate with the
        // old block size, so the pair must not be taken as one snapshot.
        sampleRate.store (newRate, std::memory_order_relaxed);
        blockSize.store (newBlockSize, std::memory_order_relaxed);

        // Without a shared state the parameters' plain context is the only other reader of the rate.
        ParameterContext::getShared()->setCurrentSampleRate (newRate);
    }

    void storeRecentMidi (const juce::MidiMessage&) noexcept override {}
    juce::AudioDeviceManager* getMidiDeviceManager() override { return nullptr; }
    juce::KnownPluginList& getKnownPluginList() override { return knownPlugins; }
    juce::AudioPluginFormatManager& getFormatManager() override { return formats; }
    // Nothing in this class clears the flag, so debug mode lasts as long as these services.
    void setDebugMode() noexcept override { debugMode.store (true); }
    bool isDebugMode() const noexcept override { return debugMode.load(); }

private:
    CustomPlayHead playHead;
    std::atomic<double> sampleRate{44100.0}; // any thread
    std::atomic<int> blockSize{512};         // any thread
    juce::KnownPluginList knownPlugins;
    juce::AudioPluginFormatManager formats;
    std::atomic<bool> debugMode{false}; // any thread
};

InstalledSource<std::shared_ptr<ProcessorServices>>& sharedServicesSource()
{
    static InstalledSource<std::shared_ptr<ProcessorServices>> instance;
    return instance;
}
} // namespace

std::shared_ptr<ProcessorServices> ProcessorServices::getShared()
{
    // The source is asked on every call, and a null answer from it also leads to the plain
    // services. Callers that already hold services keep theirs when the source changes.
    if (auto services = sharedServicesSource().make())
        return services;

    // Never destroyed: processors of static objects may outlive any other owner.
    static auto* plain = new std::shared_ptr<ProcessorServices> (std::make_shared<PlainProcessorServices>());
    return *plain;
}

void ProcessorServices::setSharedSource (std::function<std::shared_ptr<ProcessorServices>()> source)
{
    sharedServicesSource().install (std::move (source));
}

ProcessorServices::RecentMidi ProcessorServices::readRecentMidi() const
{
    RecentMidi ring;
    // Every slot gets a valid note-on (channel 1, note 1, velocity 127), so a reader can walk the
    // whole ring without checking for gaps. writeIndex stays 0.
    ring.messages.fill (juce::MidiMessage (0x90, 0x01, 0x7F));
    return ring;
}

void ProcessorServices::mergeUserData (const juce::ValueTree& answer)
{
    // A ValueTree is a handle to shared data, so the properties set below need no writing back.
    auto userData = ApiSettings::getUserData();

    // Only the top-level properties are merged; child trees of the answer are ignored.
    for (int i = 0; i < answer.getNumProperties(); ++i)
    {
        const auto key = answer.getPropertyName (i);
        const auto lower = key.toString().toLowerCase();

        // The match is on any part of the lower-cased name: "accessToken" is skipped, and so is
        // "tokenCount".
        if (lower.contains ("password") || lower.contains ("token") || lower.contains ("secret"))
            continue;

        // Existing keys are overwritten, keys absent from the answer stay, and the null undo
        // manager keeps the change out of any undo history.
        userData.setProperty (key, answer.getProperty (key), nullptr);
    }
}
