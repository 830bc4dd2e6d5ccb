/*
 * Runs a small HTTP server on the loopback interface inside the test process, which records what
 * clients send and replies with answers the test has set. The constructor opens the listening
 * socket and starts the accepting thread, which gives each connection a thread of its own. That
 * thread reads one request, records it, looks up the answer by path, sends it and closes.
 * Requests, answers and connection threads are guarded by one mutex, and one condition variable
 * wakes those waiting for a request, a release or the stop. stop ends and joins the threads before
 * it closes the listening socket.
 */
#include "tests/support/StandInWebService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace gravik::test
{
namespace
{
// The longest single wait in poll, and so about the longest a polling thread takes to notice a
// stop or its deadline.
constexpr int pollStepMs = 20;
// One limit for the whole request, head and body together, counted from the start of serve.
constexpr int requestReadTimeoutMs = 10000;
constexpr size_t maximumHeaderBytes = 64 * 1024;
constexpr size_t maximumBodyBytes = 32 * 1024 * 1024;
// After this time a stalled answer sends its second half even if no test has released it.
constexpr int maximumStallMs = 30000;

juce::String statusText (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Turns "a=1&&b=x%20y" into (a, 1) and (b, x y). Splitting comes before unescaping, so an escaped
// & or = stays inside its value. Empty pieces are skipped, a piece without = gets an empty value,
// and repeated names stay separate fields.
void addFormFields (const juce::String& encoded, std::vector<std::pair<juce::String, juce::String>>& fields)
{
    for (auto& pair : juce::StringArray::fromTokens (encoded, "&", {}))
    {
        if (pair.isEmpty())
            continue;

        fields.emplace_back (juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false)),
                             juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));
    }
}

// Returns the quoted text of an attribute, or an empty string if it is absent. For name="pack" the
// match is at the n, and adding 4 + 2 skips name=" to land on the p.
juce::String headerAttribute (const juce::String& header, const juce::String& attribute)
{
    auto start = header.indexOf (attribute + "=\"");
    if (start < 0)
        return {};

    start += attribute.length() + 2;
    return header.substring (start, header.indexOfChar (start, '"'));
}

/** Splits a multipart body into text fields and file parts, in order. */
void addMultipartParts (const std::string& body, const juce::String& boundary,
                        std::vector<std::pair<juce::String, juce::String>>& fields,
                        std::vector<StandInWebService::FilePart>& files)
{
    // The search runs on bytes in a std::string, because a file part may hold zero bytes or data
    // that is not text.
    const std::string delimiter = "--" + boundary.toStdString();
    auto position = body.find (delimiter);

    while (position != std::string::npos)
    {
        position += delimiter.size();

        if (body.compare (position, 2, "--") == 0)
            break; // closing delimiter

        auto headersStart = position + 2; // the line end after the delimiter
        auto headersEnd = body.find ("\r\n\r\n", headersStart);
        if (headersEnd == std::string::npos)
            break;

        auto dataStart = headersEnd + 4;
        // The line end before a delimiter belongs to the delimiter, so a file part keeps exactly
        // its own bytes. A part with no delimiter after it is dropped.
        auto next = body.find ("\r\n" + delimiter, dataStart);
        if (next == std::string::npos)
            break;

        juce::String partHeaders (body.substr (headersStart, headersEnd - headersStart));
        auto data = body.substr (dataStart, next - dataStart);

        juce::String disposition, contentType;
        for (auto& line : juce::StringArray::fromLines (partHeaders))
        {
            if (line.startsWithIgnoreCase ("Content-Disposition:"))
                disposition = line;
            else if (line.startsWithIgnoreCase ("Content-Type:"))
                contentType = line.fromFirstOccurrenceOf (":", false, false).trim();
        }

        auto name = headerAttribute (disposition, "name");

        // A file name, even an empty one, makes the part a file; otherwise its bytes are read as
        // UTF-8 text.
        if (disposition.contains ("filename=\""))
            files.push_back ({name, headerAttribute (disposition, "filename"), contentType,
                              juce::MemoryBlock (data.data(), data.size())});
        else
            fields.emplace_back (name, juce::String::fromUTF8 (data.data(), (int) data.size()));

        // Skips the line end, so that position is at a delimiter again, as the top of the loop
        // expects.
        position = next + 2;
    }
}
} // namespace

//==============================================================================
StandInWebService::Answer StandInWebService::Answer::json (const juce::String& jsonText, int status)
{
    Answer answer;
    answer.status = status;
    // The byte count leaves out the terminating zero, so the Content-Length sent later matches the
    // text.
    answer.body.append (jsonText.toRawUTF8(), jsonText.getNumBytesAsUTF8());
    return answer;
}

StandInWebService::Answer StandInWebService::Answer::errorMessage (const juce::String& message, int status)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("error_message", message);
    // The var takes over the released object and frees it through its reference count. Going
    // through JSON also escapes quotes in the message.
    return json (juce::JSON::toString (juce::var (object.release()), true), status);
}

StandInWebService::Answer StandInWebService::Answer::malformedJson()
{
    // The doubled comma and the missing end both break JSON syntax, while the answer is otherwise
    // built like any JSON answer.
    return json ("{\"packs\": [{\"id\": 4,, \"name\": ");
}

StandInWebService::Answer StandInWebService::Answer::file (const juce::MemoryBlock& bytes,
                                                           const juce::String& contentType)
{
    Answer answer;
    answer.contentType = contentType;
    answer.body = juce::MemoryBlock (bytes); // moved in: copy-assigning an empty block trips the sanitizer
    return answer;
}

StandInWebService::Answer StandInWebService::Answer::redirect (const juce::String& location, int status)
{
    Answer answer;
    answer.status = status;
    answer.contentType = "text/html";
    answer.location = location;
    return answer;
}

StandInWebService::Answer StandInWebService::Answer::notFound() { return errorMessage ("not found", 404); }

juce::String StandInWebService::Request::field (const juce::String& name) const
{
    // The first match wins. serve adds query fields before body fields, so a name found in both
    // gives the query's value. An absent field and an empty one look the same here.
    for (auto& f : fields)
        if (f.first == name)
            return f.second;

    return {};
}

juce::StringArray StandInWebService::Request::fieldNames() const
{
    juce::StringArray names;
    for (auto& f : fields)
        names.add (f.first);
    return names;
}

//==============================================================================
StandInWebService::StandInWebService (int lifetimeMs)
{
    // If a step from here to getsockname fails, the constructor returns with listener at -1, no
    // accepting thread and listening not set.
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0; // any free port

    socklen_t length = sizeof (address);

    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listener, 64) != 0
        || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        ::close (listener);
        listener = -1;
        return;
    }

    // getsockname has filled in the port the system chose, in network byte order.
    port = ntohs (address.sin_port);

    // The report endpoints answer as the service does; tests override any answer they need.
    for (auto path : {"usage/start_session/", "crashlogs/report_crash/", "send_error_email/"})
        answers[path] = Answer::json ("{\"success\": true}");

    listening = true;
    // Started last: the answers above are filled without the lock, which is only possible while no
    // other thread reads them.
    acceptor = std::thread ([this, lifetimeMs] { acceptLoop (lifetimeMs); });
}

StandInWebService::~StandInWebService() { stop(); }

juce::String StandInWebService::getBaseAddress() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }

void StandInWebService::setAnswer (const juce::String& relativePath, Answer answer)
{
    std::lock_guard<std::mutex> guard (lock);
    // Leading slashes are stripped here and in answerFor, so "/packs/" and "packs/" name the same
    // answer. A connection that has already looked up its answer keeps its own copy.
    answers[relativePath.trimCharactersAtStart ("/")] = std::move (answer);
}

void StandInWebService::releaseStalled()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // Stays set, so answers that stall after this call do not wait either.
        stalledReleased = true;
    }
    changed.notify_all();
}

std::vector<StandInWebService::Request> StandInWebService::getRequests() const
{
    std::lock_guard<std::mutex> guard (lock);
    return requests;
}

int StandInWebService::getNumRequests() const
{
    std::lock_guard<std::mutex> guard (lock);
    return (int) requests.size();
}

std::vector<StandInWebService::Request> StandInWebService::getRequestsTo (const juce::String& relativePath) const
{
    // Recorded paths begin with a slash and have no query, so the argument is brought to that
    // form: "packs/" finds a request for "/packs/?page=2".
    auto path = "/" + relativePath.trimCharactersAtStart ("/");
    std::vector<Request> matching;

    std::lock_guard<std::mutex> guard (lock);
    for (auto& r : requests)
        if (r.path == path)
            matching.push_back (r);

    return matching;
}

bool StandInWebService::waitForRequests (int count, int timeoutMs) const
{
    // Counts the requests since the start, not just new ones, and gives false on a timeout. As
    // serve records before it answers, true does not mean that the client has its answer yet.
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                             [&] { return (int) requests.size() >= count; });
}

void StandInWebService::requestStop()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // Set under the lock although it can be read without it: a waiter could otherwise check
        // the flag, miss the notification and then go to sleep.
        stopping = true;
    }
    changed.notify_all();
}

// The acceptor is joined first, so that no connection is added after the swap. The connection
// threads are joined outside the lock, because serve takes it on its way to the end. A second call
// finds nothing left to join or close, so the destructor may follow an explicit stop.
void StandInWebService::stop()
{
    requestStop();

    if (acceptor.joinable())
        acceptor.join();

    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> guard (lock);
        running.swap (connections);
    }

    for (auto& t : running)
        t.join();

    if (listener >= 0)
    {
        ::close (listener);
        listener = -1;
    }

    listening = false;
}

//==============================================================================
void StandInWebService::acceptLoop (int lifetimeMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (lifetimeMs);
    int accepted = 0;

    while (!stopping && std::chrono::steady_clock::now() < deadline)
    {
        pollfd waiting{listener, POLLIN, 0};

        // The short wait lets the loop check stopping and the deadline even when nobody connects.
        if (::poll (&waiting, 1, pollStepMs) <= 0)
            continue;

        auto socket = ::accept (listener, nullptr, nullptr);
        if (socket < 0)
            continue;

        // Counts the connections accepted over the whole lifetime, not those open at once.
        if (++accepted > maximumConnections)
        {
            ::close (socket);
            continue;
        }

        std::lock_guard<std::mutex> guard (lock);
        connections.emplace_back ([this, socket] { serve (socket); });
    }

    // Past its lifetime the service also ends the answers still running.
    requestStop();
}

// Waits on the condition variable instead of sleeping, so a stop ends the delay at once. Returns
// false if the service is stopping.
bool StandInWebService::pause (int milliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait_for (guard, std::chrono::milliseconds (milliseconds), [this] { return stopping.load(); });
    return !stopping;
}

bool StandInWebService::sendAll (int socket, const void* data, size_t size) const
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        // send may take only part of the data, hence the loop. With MSG_NOSIGNAL a client that has
        // hung up causes an error here; otherwise SIGPIPE would by default end the test process.
        auto sent = ::send (socket, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;

        bytes += sent;
        size -= (size_t) sent;
    }

    return true;
}

void StandInWebService::serve (int socket)
{
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (requestReadTimeoutMs);

    // Appends one chunk of at most 8192 bytes. False means a stop, the deadline, an error or a
    // closed connection; the callers then give up and the request is not recorded.
    auto readMore = [&]
    {
        while (!stopping && std::chrono::steady_clock::now() < deadline)
        {
            pollfd waiting{socket, POLLIN, 0};
            if (::poll (&waiting, 1, pollStepMs) <= 0)
                continue;

            char buffer[8192];
            auto got = ::recv (socket, buffer, sizeof (buffer), 0);
            if (got <= 0)
                return false;

            received.append (buffer, (size_t) got);
            return true;
        }
        return false;
    };

    auto finish = [socket]
    {
        ::shutdown (socket, SHUT_RDWR);
        ::close (socket);
    };

    size_t headerEnd;
    // The blank line that ends the headers can be split between two reads, so the search covers
    // all the text so far.
    while ((headerEnd = received.find ("\r\n\r\n")) == std::string::npos)
        if (received.size() > maximumHeaderBytes || !readMore())
            return finish();

    auto headLines = juce::StringArray::fromLines (juce::String (received.substr (0, headerEnd)));
    auto requestLine = juce::StringArray::fromTokens (headLines[0], " ", {});

    Request request;
    request.method = requestLine[0];
    auto target = requestLine[1];
    request.path = target.upToFirstOccurrenceOf ("?", false, false);
    request.query = target.fromFirstOccurrenceOf ("?", false, false);

    for (int i = 1; i < headLines.size(); ++i)
        if (headLines[i].containsChar (':'))
            request.headers.set (headLines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase(),
                                 headLines[i].fromFirstOccurrenceOf (":", false, false).trim());

    // Such a client may hold back its body until it is told to go on, and the reads below would be
    // waiting for it.
    if (request.headers["expect"].equalsIgnoreCase ("100-continue"))
    {
        const char continueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";
        sendAll (socket, continueLine, sizeof (continueLine) - 1);
    }

    // A missing or negative length counts as no body; without the lower bound, -1 would become a
    // huge size_t.
    auto bodyLength = (size_t) juce::jmax<juce::int64> (0, request.headers["content-length"].getLargeIntValue());
    if (bodyLength > maximumBodyBytes)
        return finish();

    auto bodyStart = headerEnd + 4;
    // The reads for the headers may already have brought part or all of the body.
    while (received.size() < bodyStart + bodyLength)
        if (!readMore())
            return finish();

    request.body.append (received.data() + bodyStart, bodyLength);

    addFormFields (request.query, request.fields);

    auto contentType = request.headers["content-type"];
    std::string bodyText (received, bodyStart, bodyLength);

    if (contentType.startsWithIgnoreCase ("application/x-www-form-urlencoded"))
        addFormFields (juce::String::fromUTF8 (bodyText.data(), (int) bodyText.size()), request.fields);
    else if (contentType.startsWithIgnoreCase ("multipart/form-data"))
        addMultipartParts (bodyText, contentType.fromFirstOccurrenceOf ("boundary=", false, false).trim(),
                           request.fields, request.files);

    request.receivedMs = juce::Time::getMillisecondCounterHiRes();

    {
        // Recorded before the answer goes out, so a test can see a request whose answer is
        // delayed, dropped or stalled.
        std::lock_guard<std::mutex> guard (lock);
        requests.push_back (request);
    }
    changed.notify_all();

    auto answer = answerFor (request.path);

    // The delay comes before the drop, so an answer can combine both: silence first, then a closed
    // connection.
    if (answer.delayMs > 0 && !pause (answer.delayMs))
        return finish();

    if (answer.dropConnection)
        return finish();

    juce::String head;
    head << "HTTP/1.1 " << answer.status << " " << statusText (answer.status) << "\r\n"
         << "Content-Type: " << answer.contentType << "\r\n";

    if (answer.location.isNotEmpty())
        head << "Location: " << answer.location << "\r\n";

    // Gives the full size even if the body will stall halfway, so the client knows that more is to
    // come.
    head << "Content-Length: " << (int) answer.body.getSize() << "\r\n"
         << "Connection: close\r\n\r\n";

    if (!sendAll (socket, head.toRawUTF8(), head.getNumBytesAsUTF8()))
        return finish();

    auto* body = static_cast<const char*> (answer.body.getData());
    auto size = answer.body.getSize();
    // A stalled body of 7 bytes sends 3 now and 4 after the wait.
    size_t firstPart = answer.stallBody ? size / 2 : size;

    if (sendAll (socket, body, firstPart) && answer.stallBody)
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait_for (guard, std::chrono::milliseconds (maximumStallMs),
                          [this] { return stalledReleased || stopping.load(); });
        // Both a release and the time limit lead to the second half; a stop closes the connection
        // with the body cut short.
        auto release = !stopping;
        guard.unlock();

        if (release)
            sendAll (socket, body + firstPart, size - firstPart);
    }

    finish();
}

StandInWebService::Answer StandInWebService::answerFor (const juce::String& path) const
{
    std::lock_guard<std::mutex> guard (lock);
    auto found = answers.find (path.trimCharactersAtStart ("/"));
    return found != answers.end() ? found->second : Answer::notFound();
}
} // namespace gravik::test
