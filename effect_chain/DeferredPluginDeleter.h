#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** Deletes hosted plug-in instances at a later turn of the event loop than the one in which they
    left their slot.

    The framework's VST3 host on Linux (7.0.5) gives plug-in editors one run loop object shared by
    all its instances, deleted with the last instance. Each turn of the event loop first collects the
    callbacks of every ready file descriptor, then calls them; when one of those callbacks (a message
    of ours) closes an editor and deletes the last instance, the editor's descriptor callback, already
    collected, then runs on the freed run loop. A descriptor of our own, signalled at that moment, is
    seen ready only in a later turn, by which time the closed editors have withdrawn theirs: the
    instances are deleted from its callback.

    Windows must be closed before an instance is handed over (the editor goes before its processor).
    Instances still waiting at shutdown are deleted with this object, before the framework's plug-in
    modules are released.
*/
class DeferredPluginDeleter : private juce::DeletedAtShutdown
{
public:
    /** Takes the instance and deletes it at a later turn of the event loop; at once where there is no
        such loop to wait for or when called off the message thread. */
    static void deleteSoon (std::unique_ptr<juce::AudioPluginInstance> instance);

    /** Instances handed over and not yet deleted. */
    static int getNumPending();

    ~DeferredPluginDeleter() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DeferredPluginDeleter)

private:
    DeferredPluginDeleter();
    void deletePending();

    int signal = -1; // an event descriptor the event loop watches; -1 when none could be made
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> pending;

    JUCE_DECLARE_NON_COPYABLE (DeferredPluginDeleter)
};
