#pragma once

#include <juce_core/juce_core.h>

#include <iterator>
#include <random>
#include <vector>

namespace gravik::test
{
/** Deterministic damage to a block of bytes: case n of a seed block always gives the same bytes, on
    every machine (the generator is the standard Mersenne twister, used through its raw output only).

    The kinds are what really happens to stored state and what an attacker would try: flipped bits,
    bytes set to telling values, cut-off blocks, pieces of the block copied elsewhere or removed, and
    counts replaced by huge or negative ones (written where the block holds a small compressed
    integer, which is where the value-tree stream keeps its counts and sizes).
*/
class StateMutator
{
public:
    enum Kind
    {
        bitFlips,
        telltaleBytes,
        truncation,
        splice,
        hugeCount,
        numKinds
    };

    StateMutator (juce::MemoryBlock seedBlock, juce::uint32 seedNumber)
        : seed (std::move (seedBlock)), salt (seedNumber)
    {
    }

    /** Case n: its kind is n modulo the number of kinds. */
    juce::MemoryBlock make (int caseIndex) const { return make (caseIndex, (Kind) (caseIndex % numKinds)); }

    juce::MemoryBlock make (int caseIndex, Kind kind) const
    {
        std::mt19937 random (salt * 2654435761u + (juce::uint32) caseIndex);
        std::vector<juce::uint8> bytes (static_cast<const juce::uint8*> (seed.getData()),
                                        static_cast<const juce::uint8*> (seed.getData()) + seed.getSize());

        if (bytes.empty())
            return {};

        const auto pick = [&random] (size_t limit) { return limit == 0 ? size_t (0) : (size_t) (random() % limit); };

        switch (kind)
        {
            case bitFlips:
                for (auto n = 1 + pick (8); n > 0; --n)
                    bytes[pick (bytes.size())] ^= (juce::uint8) (1u << pick (8));
                break;

            case telltaleBytes:
            {
                static constexpr juce::uint8 values[] = {0x00, 0x01, 0x04, 0x05, 0x07, 0x7f, 0x80, 0x84, 0xc0, 0xff};
                for (auto n = 1 + pick (4); n > 0; --n)
                    bytes[pick (bytes.size())] = values[pick (std::size (values))];
                break;
            }

            case truncation:
                bytes.resize (pick (bytes.size()));
                break;

            case splice:
            {
                const auto from = pick (bytes.size());
                const auto length = 1 + pick (juce::jmin ((size_t) 64, bytes.size() - from));
                const std::vector<juce::uint8> piece (bytes.begin() + (long) from,
                                                      bytes.begin() + (long) (from + length));

                switch (pick (3))
                {
                    case 0: // a copy inserted elsewhere
                        bytes.insert (bytes.begin() + (long) pick (bytes.size() + 1), piece.begin(), piece.end());
                        break;
                    case 1: // a copy written over other bytes
                    {
                        const auto to = pick (bytes.size());
                        for (size_t i = 0; i < piece.size() && to + i < bytes.size(); ++i)
                            bytes[to + i] = piece[i];
                        break;
                    }
                    default: // removed
                        bytes.erase (bytes.begin() + (long) from, bytes.begin() + (long) (from + length));
                        break;
                }
                break;
            }

            case hugeCount:
            default:
            {
                // Compressed integers of one byte ("01 nn") and zero counts ("00").
                std::vector<size_t> places;
                for (size_t i = 0; i < bytes.size(); ++i)
                    if (bytes[i] == 0x00 || (bytes[i] == 0x01 && i + 1 < bytes.size()))
                        places.push_back (i);

                if (places.empty())
                    break;

                static constexpr juce::uint8 counts[][5] = {
                    {0x04, 0xff, 0xff, 0xff, 0x7f}, // the largest int
                    {0x04, 0xc0, 0x84, 0xc6, 0x12}, // 315 million
                    {0x84, 0x00, 0x00, 0x00, 0x80}, // the smallest int, negative by its sign bit
                    {0x04, 0xff, 0xff, 0xff, 0xff}, // -1 read as an int
                    {0x03, 0x00, 0x00, 0x01, 0x00}, // 65536
                    {0x05, 0x01, 0x00, 0x00, 0x00}  // more length bytes than any int has
                };

                const auto at = places[pick (places.size())];
                const auto* count = counts[pick (std::size (counts))];
                const auto replaced = bytes[at] == 0x01 ? size_t (2) : size_t (1);
                bytes.erase (bytes.begin() + (long) at, bytes.begin() + (long) (at + replaced));
                bytes.insert (bytes.begin() + (long) at, count, count + 5);
                break;
            }
        }

        return {bytes.data(), bytes.size()};
    }

    static const char* kindName (Kind kind)
    {
        static const char* const names[] = {"bit flips", "telltale bytes", "truncation", "splice", "huge count"};
        return kind >= 0 && kind < numKinds ? names[kind] : "?";
    }

private:
    juce::MemoryBlock seed;
    juce::uint32 salt;
};
} // namespace gravik::test
