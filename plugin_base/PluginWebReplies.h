#pragma once

class InternalPlugin;

/** How a processor reacts to the answers of its own web client, on the message thread, at each of the
    client's change messages.

    The pass copies the client's results and walks them from the newest to the oldest: the user's
    record goes into the shared user data, a pack answer into the processor's pack list, a preset
    record into the preset index, a clip's audio information into the current preset's asset, an
    upload's answer into the index (with "Preset Saved"), and a finished download of a ".fx" file is
    indexed and, when it is the preset the processor waits for, loaded. Downloads are recognised by the
    result's own download flag, never by the shape of its address. Every handled result is consumed;
    what a pass does not reach stays with the client for the next change message.
*/
class PluginWebReplies
{
public:
    static void processWebResults (InternalPlugin& processor);

private:
    PluginWebReplies() = delete;
};
