#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace gravik::test
{
/** A small HTTP/1.1 service on a free 127.0.0.1 port that stands in for the maker's web service in
    tests: it answers each path with a configured answer, records every request it receives (with
    its form fields in order and its file parts), and can be told to fail in the ways a real
    service does (error status, an "error_message" answer, a slow answer, a dropped connection,
    malformed JSON, a body that stalls until released) or to redirect elsewhere.

    It runs on its own thread and one thread per connection, answers each connection once and closes
    it, accepts a bounded number of connections, and stops itself after its lifetime even when a
    test forgets to; the destructor stops it and joins every thread.
*/
class StandInWebService
{
public:
    struct Answer
    {
        int status = 200;
        juce::String contentType = "application/json";
        juce::MemoryBlock body;
        int delayMs = 0;             // wait this long before answering
        bool dropConnection = false; // close without answering
        bool stallBody = false;      // send the headers and half the body, then wait for releaseStalled()
        juce::String location;       // sent as the "Location" header when not empty

        /** A redirect (3xx) to the given address, absolute or relative. */
        static Answer redirect (const juce::String& location, int status = 302);
        static Answer json (const juce::String& jsonText, int status = 200);
        static Answer errorMessage (const juce::String& message, int status = 200);
        static Answer malformedJson();
        static Answer file (const juce::MemoryBlock& bytes,
                            const juce::String& contentType = "application/octet-stream");
        static Answer notFound();
    };

    struct FilePart
    {
        juce::String name, fileName, contentType;
        juce::MemoryBlock data;
    };

    struct Request
    {
        juce::String method;
        juce::String path;  // without the query
        juce::String query; // without the "?"
        juce::StringPairArray headers;
        juce::MemoryBlock body;
        std::vector<std::pair<juce::String, juce::String>> fields; // query fields, then body form fields, in order
        std::vector<FilePart> files;
        double receivedMs = 0; // juce::Time::getMillisecondCounterHiRes() when the request was complete

        juce::String field (const juce::String& name) const;
        juce::StringArray fieldNames() const;
    };

    static constexpr int defaultLifetimeMs = 60000;
    static constexpr int maximumConnections = 200;

    /** Starts listening at once; isRunning() tells whether a port could be bound. */
    explicit StandInWebService (int lifetimeMs = defaultLifetimeMs);
    ~StandInWebService();

    bool isRunning() const noexcept { return listening.load(); }
    int getPort() const noexcept { return port; }

    /** "http://127.0.0.1:<port>/": what the web client's base address is set to. */
    juce::String getBaseAddress() const;

    /** Sets the answer for a path given relative to the base ("usage/start_session/"). Paths with
        no answer get 404 with an "error_message". */
    void setAnswer (const juce::String& relativePath, Answer answer);

    /** Lets every stalled body finish. */
    void releaseStalled();

    /** Every request received so far, in order of arrival (recorded before it is answered). */
    std::vector<Request> getRequests() const;
    int getNumRequests() const;
    std::vector<Request> getRequestsTo (const juce::String& relativePath) const;

    /** Waits (without the message loop) until at least count requests arrived or the time-out
        passed; returns whether they arrived. */
    bool waitForRequests (int count, int timeoutMs) const;

    /** Stops listening, aborts stalled and slow answers and joins every thread. */
    void stop();

private:
    void requestStop();
    void acceptLoop (int lifetimeMs);
    void serve (int socket);
    Answer answerFor (const juce::String& path) const;
    bool pause (int milliseconds);
    bool sendAll (int socket, const void* data, size_t size) const;

    int listener = -1;
    int port = 0;
    std::atomic<bool> listening{false};
    std::atomic<bool> stopping{false};

    mutable std::mutex lock; // guards everything below; the accept and connection threads and the test thread use it
    mutable std::condition_variable changed;
    std::map<juce::String, Answer> answers;
    std::vector<Request> requests;
    std::vector<std::thread> connections;
    bool stalledReleased = false;

    std::thread acceptor;
};
} // namespace gravik::test
