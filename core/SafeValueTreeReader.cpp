#include "core/SafeValueTreeReader.h"

#include "core/StrictUtf8.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
// The kind markers of the framework's variant stream form.
enum Marker : juce::uint8
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

// The fewest bytes an item can take: a property is a name of one character and its terminator plus
// an empty value; a child is a type of one character and its terminator plus two zero counts; an
// array element is an empty value.
constexpr size_t minPropertyBytes = 3;
constexpr size_t minChildBytes = 4;
constexpr size_t minElementBytes = 1;

/** Walks the bytes; every read checks what is left first. Any fault sets failed and every later read
    returns nothing. The first walk (no names given) only checks and gathers the names; the second,
    over input the first accepted, builds the tree with the names made beforehand. */
class Cursor
{
public:
    using Names = std::unordered_map<std::string_view, juce::Identifier>;

    Cursor (const juce::uint8* start, size_t size, const SafeValueTreeReader::Limits& limitsToUse, Names& namesToUse,
            bool building)
        : data (start), end (start + size), limits (limitsToUse), names (namesToUse), build (building)
    {
    }

    /** The tree, top-down: each child joins its parent before it is filled, so the framework's
        notice to a joining tree walks an empty one. */
    juce::ValueTree readRoot()
    {
        const auto type = readName();
        if (!type.has_value())
            return fail();

        juce::ValueTree root;
        if (build)
            root = juce::ValueTree (names.at (*type));

        readInto (root, 1);
        return failed ? juce::ValueTree() : root;
    }

    bool hasFailed() const noexcept { return failed; }
    size_t bytesLeft() const noexcept { return remaining(); }

private:
    void readInto (juce::ValueTree& tree, int depth)
    {
        if (depth > limits.maxDepth)
            return (void) fail();

        const auto numProperties = readCount (minPropertyBytes);
        if (!numProperties.has_value() || *numProperties > limits.maxPropertiesPerTree)
            return (void) fail();

        for (int i = 0; i < *numProperties; ++i)
        {
            const auto name = readName();
            if (!name.has_value())
                return (void) fail();

            auto value = readVar (depth + 1);
            if (failed)
                return;

            if (build)
                tree.setProperty (names.at (*name), std::move (value), nullptr);
        }

        const auto numChildren = readCount (minChildBytes);
        if (!numChildren.has_value())
            return (void) fail();

        for (int i = 0; i < *numChildren; ++i)
        {
            const auto type = readName();
            if (!type.has_value())
                return (void) fail();

            juce::ValueTree child;
            if (build)
            {
                child = juce::ValueTree (names.at (*type));
                tree.appendChild (child, nullptr);
            }

            readInto (child, depth + 1);
            if (failed)
                return;
        }
    }

    juce::ValueTree fail()
    {
        failed = true;
        return {};
    }

    size_t remaining() const noexcept { return (size_t) (end - data); }

    /** The framework's compressed integer: a size byte (byte count in the low seven bits, sign in the
        top one), then that many little-endian bytes. */
    std::optional<juce::int64> readCompressedInt()
    {
        if (remaining() < 1)
            return std::nullopt;

        const auto sizeByte = *data++;
        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || remaining() < numBytes)
            return std::nullopt;

        juce::uint32 magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (juce::uint32) data[i] << (8 * i);

        data += numBytes;
        const auto value = (juce::int64) magnitude;
        return (sizeByte & 0x80) != 0 ? -value : value;
    }

    /** A count of items that each take at least minItemBytes: refused when negative or when the
        bytes left could not hold that many. */
    std::optional<int> readCount (size_t minItemBytes)
    {
        const auto count = readCompressedInt();
        if (!count.has_value() || *count < 0 || *count > std::numeric_limits<int>::max())
            return std::nullopt;

        if ((juce::uint64) *count > remaining() / minItemBytes)
            return std::nullopt;

        return (int) *count;
    }

    /** A non-empty, zero-terminated, well-formed UTF-8 name (a tree type or a property name), as the
        bytes it is made of. The first walk gathers each name once. */
    std::optional<std::string_view> readName()
    {
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (data, 0, remaining()));
        if (terminator == nullptr || terminator == data)
            return std::nullopt;

        const std::string_view name (reinterpret_cast<const char*> (data), (size_t) (terminator - data));
        data = terminator + 1;

        if (!build && names.count (name) == 0)
        {
            if (!StrictUtf8::isWellFormed (name.data(), name.size()))
                return std::nullopt;

            names.emplace (name, juce::Identifier());
        }

        return name;
    }

    /** UTF-8 text of the given length, refused when it is not well-formed. The byte after it is a
        terminator within the input, so the framework's string never reads past it. */
    std::optional<juce::String> makeText (const juce::uint8* start, size_t length) const
    {
        if (length > (size_t) std::numeric_limits<int>::max() || !StrictUtf8::isWellFormed (start, length))
            return std::nullopt;

        if (!build)
            return juce::String();

        const auto* chars = reinterpret_cast<const char*> (start);
        return juce::String (juce::CharPointer_UTF8 (chars), juce::CharPointer_UTF8 (chars + length));
    }

    template <typename Value>
    Value readLittleEndian()
    {
        Value value;
        std::memcpy (&value, data, sizeof (Value));
        data += sizeof (Value);
        return juce::ByteOrder::swapIfBigEndian (value);
    }

    /** One value: its byte size (0 for an empty value), its kind marker, then the payload. */
    juce::var readVar (int depth)
    {
        if (depth > limits.maxDepth)
            return failVar();

        const auto size = readCompressedInt();
        if (!size.has_value() || *size < 0 || (juce::uint64) *size > remaining())
            return failVar();

        if (*size == 0)
            return {};

        const auto marker = *data++;
        const auto payload = (size_t) *size - 1;

        switch (marker)
        {
            case intMarker:
                return payload == 4 ? juce::var (readLittleEndian<int>()) : failVar();
            case int64Marker:
                return payload == 8 ? juce::var (readLittleEndian<juce::int64>()) : failVar();
            case boolTrueMarker:
                return payload == 0 ? juce::var (true) : failVar();
            case boolFalseMarker:
                return payload == 0 ? juce::var (false) : failVar();
            case undefinedMarker:
                return payload == 0 ? juce::var() : failVar(); // the framework reads it as empty

            case doubleMarker:
            {
                if (payload != 8)
                    return failVar();

                const auto bits = readLittleEndian<juce::uint64>();
                double value;
                std::memcpy (&value, &bits, sizeof (value));
                return value;
            }

            case stringMarker:
            {
                // The text and its terminator; the text ends at the first zero, as the framework's does.
                if (payload == 0 || data[payload - 1] != 0)
                    return failVar();

                const auto length = std::strlen (reinterpret_cast<const char*> (data));
                auto text = makeText (data, length);
                data += payload;
                return text.has_value() ? juce::var (*text) : failVar();
            }

            case binaryMarker:
            {
                juce::var value;
                if (build)
                    value = juce::MemoryBlock (data, payload);
                data += payload;
                return value;
            }

            case arrayMarker:
                return readArray (payload, depth);

            default:
                return failVar();
        }
    }

    /** An array's payload: a count, then that many values, filling the payload exactly. */
    juce::var readArray (size_t payload, int depth)
    {
        const auto* const payloadEnd = data + payload;
        const auto* const outerEnd = end;
        end = payloadEnd; // counts inside are checked against the payload, not the whole input

        juce::Array<juce::var> elements;

        if (const auto count = readCount (minElementBytes); count.has_value())
        {
            if (build)
                elements.ensureStorageAllocated (*count);

            for (int i = 0; i < *count && !failed; ++i)
            {
                auto element = readVar (depth + 1);
                if (build)
                    elements.add (std::move (element));
            }
        }
        else
        {
            failed = true;
        }

        end = outerEnd;

        if (failed || data != payloadEnd)
            return failVar();

        return elements;
    }

    juce::var failVar()
    {
        failed = true;
        return {};
    }

    const juce::uint8* data;
    const juce::uint8* end;
    const SafeValueTreeReader::Limits& limits;
    Names& names;
    const bool build;
    bool failed = false;
};

/** Makes the identifiers of the names, in sorted order: each new one then lands after the ones the
    framework's pool already took from this input, so the pool moves no more names per new name than
    it held before. (UTF-8 byte order is the pool's character order.) */
void makeIdentifiers (Cursor::Names& names)
{
    std::vector<std::string_view> sorted;
    sorted.reserve (names.size());
    for (const auto& entry : names)
        sorted.push_back (entry.first);

    std::sort (sorted.begin(), sorted.end());

    for (const auto& name : sorted)
        names[name] = juce::Identifier (
            juce::String (juce::CharPointer_UTF8 (name.data()), juce::CharPointer_UTF8 (name.data() + name.size())));
}
} // namespace

juce::ValueTree SafeValueTreeReader::read (const void* data, size_t numBytes, const Limits& limits)
{
    if (data == nullptr || numBytes == 0 || numBytes > limits.maxBytes)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    Cursor::Names names;

    Cursor check (bytes, numBytes, limits, names, false);
    check.readRoot();
    if (check.hasFailed() || (limits.requireWholeInput && check.bytesLeft() != 0))
        return {};

    makeIdentifiers (names);
    Cursor build (bytes, numBytes, limits, names, true);
    return build.readRoot();
}

juce::ValueTree SafeValueTreeReader::read (const void* data, size_t numBytes) { return read (data, numBytes, {}); }

juce::ValueTree SafeValueTreeReader::readFile (const juce::File& file, const Limits& limits)
{
    if (!file.existsAsFile() || file.getSize() <= 0 || (juce::uint64) file.getSize() > limits.maxBytes)
        return {};

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return {};

    return read (bytes.getData(), bytes.getSize(), limits);
}

juce::ValueTree SafeValueTreeReader::readFile (const juce::File& file) { return readFile (file, {}); }
