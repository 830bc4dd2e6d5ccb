#pragma once

#include "core/CustomPlayHead.h"
#include "plugin_base/SharedPreview.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

/** What processors and effect chains need of the process-wide shared state: the shared play head, the
    top-level processor's rate and block size, the record of recent MIDI, the device manager whose MIDI
    inputs a plug-in listens to, and the list of known plug-ins.

    Every processor, channel strip and chain holds the services it was given for its whole life, which
    keeps the shared state behind them alive. The program installs its shared state as the source once,
    at start-up (`setSharedSource`); until then, and in tests of the lower folders, one process-wide
    plain set of services answers: its own play head, 44100 Hz and 512 samples, no device manager and
    an empty plug-in list.

    Threads: the play head, the rate and block size and `storeRecentMidi` from any thread, the audio
    thread included (lock-free); everything else on the message thread.
*/
class ProcessorServices
{
public:
    virtual ~ProcessorServices() = default;

    /** The services in force: the installed source's, else the process-wide plain ones. Not the audio
        thread. */
    static std::shared_ptr<ProcessorServices> getShared();

    /** Installs the source that getShared asks; an empty function goes back to the plain services. */
    static void setSharedSource (std::function<std::shared_ptr<ProcessorServices>()> source);

    //==============================================================================
    virtual CustomPlayHead& getPlayHead() noexcept = 0;

    /** The rate and block size the top-level processor was prepared with. Any thread. */
    virtual double getSampleRate() const noexcept = 0;
    virtual int getBlockSize() const noexcept = 0;
    /** Written by the top-level processor's prepare. Any thread. */
    virtual void setSampleRateAndBlockSize (double sampleRate, int blockSize) noexcept = 0;

    /** Keeps a short message for the MIDI monitor. Audio thread: no allocation, no lock. */
    virtual void storeRecentMidi (const juce::MidiMessage& message) noexcept = 0;

    /** The recent MIDI as the monitor reads it: the ring as stored and its write position (the newest
        message sits just before it). */
    struct RecentMidi
    {
        static constexpr int size = 20;
        std::array<juce::MidiMessage, size> messages;
        int writeIndex = 0;
    };

    /** A copy of the ring of recent MIDI; without a shared state, 20 placeholder note-ons (90 01 7F).
        Message thread; reads what the audio thread writes without a lock. */
    virtual RecentMidi readRecentMidi() const;

    /** The device manager whose enabled MIDI inputs a plug-in processor listens to; null where there
        is none. Message thread. */
    virtual juce::AudioDeviceManager* getMidiDeviceManager() = 0;

    /** The known plug-ins (hosted ones and the built-in effects) and the formats that load them.
        Message thread; the list copies under its own lock. */
    virtual juce::KnownPluginList& getKnownPluginList() = 0;
    virtual juce::AudioPluginFormatManager& getFormatManager() = 0;

    /** The preview that top-level processors add to their output; null without a shared state (no
        preview). Lives as long as these services. */
    virtual SharedPreview* getSharedPreview() noexcept { return nullptr; }

    /** Set by a processor's debug-view hook. Any thread. */
    virtual void setDebugMode() noexcept = 0;
    /** True once the debug-view hook has set it (preset boxes then show preset versions). Any thread. */
    virtual bool isDebugMode() const noexcept { return false; }

    /** True when the signed-in account is one of the maker's staff: only changes where its presets
        are saved. False unless the shared state says otherwise. Message thread. */
    virtual bool isStaffUser() const { return false; }

    /** The setting "uploader accounts": the account names that may run the staff batch uploader, as
        written (comma separated). Empty, which admits nobody, unless the shared state says otherwise.
        Message thread. */
    virtual juce::String getUploaderAccounts() const { return {}; }

    /** Takes a web answer about the user into the shared user data. Without a shared state the
        answer's plain properties go into the web clients' user data tree, never one that looks like
        a password, token or secret. Message thread. */
    virtual void mergeUserData (const juce::ValueTree& answer);
};
