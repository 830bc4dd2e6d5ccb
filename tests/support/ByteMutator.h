#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace gravik::test
{
/** Deterministic mutations of a real input for robustness tests: bit flips, truncations, splices,
    repeated slices and bytes that are not UTF-8. The same seed gives the same inputs on every run
    and platform (only the twister's raw output is used, no library distributions). */
class ByteMutator
{
public:
    explicit ByteMutator (std::uint32_t seed) : random (seed) {}

    /** A number in [0, n); 0 when n is 0. */
    std::size_t below (std::size_t n) { return n == 0 ? 0 : (std::size_t) (random() % n); }

    void flipBits (std::string& bytes)
    {
        if (bytes.empty())
            return;

        for (auto flips = 1 + below (8); flips > 0; --flips)
            bytes[below (bytes.size())] ^= (char) (1u << below (8));
    }

    void truncate (std::string& bytes) { bytes.resize (below (bytes.size() + 1)); }

    /** Inserts a slice of the donor at a random place, or lets it replace as many bytes there. */
    void splice (std::string& bytes, const std::string& donor)
    {
        const auto from = below (donor.size() + 1);
        const auto slice = donor.substr (from, below (donor.size() - from + 1));
        const auto at = below (bytes.size() + 1);

        if (below (2) == 0)
            bytes.insert (at, slice);
        else
            bytes.replace (at, smaller (slice.size(), bytes.size() - at), slice);
    }

    /** Repeats a short slice of the bytes in place until about `maximumBytes` were added. */
    void repeatSlice (std::string& bytes, std::size_t maximumBytes)
    {
        if (bytes.empty())
            return;

        const auto from = below (bytes.size());
        const auto slice = bytes.substr (from, 1 + below (smaller<std::size_t> (16, bytes.size() - from)));
        std::string repeated;

        for (auto times = 1 + below (maximumBytes / slice.size()); times > 0; --times)
            repeated += slice;

        bytes.insert (from, repeated);
    }

    /** Writes a few bytes of 0x80 to 0xff (stray continuation bytes, lead bytes without their
        continuation), sometimes as the very last bytes. */
    void insertInvalidUtf8 (std::string& bytes)
    {
        for (auto count = 1 + below (4); count > 0; --count)
        {
            const auto byte = (char) (0x80 + below (0x80));

            if (below (4) == 0 || bytes.empty())
                bytes.push_back (byte);
            else
                bytes[below (bytes.size())] = byte;
        }
    }

    std::mt19937 random;

private:
    template <typename T>
    static T smaller (T a, T b)
    {
        return a < b ? a : b;
    }
};
} // namespace gravik::test
