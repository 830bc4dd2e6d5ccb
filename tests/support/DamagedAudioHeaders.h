#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace gravik::test
{
/** Audio files built byte by byte, so tests can store headers no encoder would write: channel counts
    that read as negative, frames wider than a reader's pass, lengths no file of that size holds,
    rates of a few hertz. Each file is a few dozen bytes. */
struct DamagedAudioHeaders
{
    struct Shape
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
    };

    /** A PCM WAV: "fmt " chunk as given, "data" chunk stating dataBytes, followed by payloadBytes. */
    static juce::MemoryBlock wav (int channels, juce::uint32 rate, int bits, juce::uint32 dataBytes, int payloadBytes,
                                  int format = 1)
    {
        juce::MemoryOutputStream out;
        const auto frameBytes = (juce::uint32) (channels * bits / 8);
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort ((short) format);
        out.writeShort ((short) channels);
        out.writeInt ((int) rate);
        out.writeInt ((int) (rate * frameBytes));
        out.writeShort ((short) frameBytes);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        pad (out, payloadBytes);
        return out.getMemoryBlock();
    }

    /** An AIFF: "COMM" chunk as given (rate as an 80-bit extended number), "SSND" chunk stating
        ssndBytes, followed by payloadBytes. */
    static juce::MemoryBlock aiff (int channels, juce::uint32 frames, int bits, double rate, juce::uint32 ssndBytes,
                                   int payloadBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + 26 + 16 + ssndBytes));
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian ((int) frames);
        out.writeShortBigEndian ((short) bits);
        writeExtended (out, rate);
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (8 + ssndBytes));
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        pad (out, payloadBytes);
        return out.getMemoryBlock();
    }

    /** A FLAC stream: "fLaC" and its STREAMINFO as given, then payloadBytes of frame data (not valid
        frames unless a test adds them). */
    static juce::MemoryBlock flac (juce::uint32 rate, int channels, int bits, juce::uint64 totalFrames,
                                   int payloadBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("fLaC", 4);
        out.writeByte ((char) 0x80); // the last metadata block, STREAMINFO
        out.writeByte (0);
        out.writeByte (0);
        out.writeByte (34);
        out.writeShortBigEndian (4096); // smallest and largest block
        out.writeShortBigEndian (4096);
        for (int i = 0; i < 6; ++i) // smallest and largest frame: unknown
            out.writeByte (0);

        // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of total frames.
        const auto packed = ((juce::uint64) (rate & 0xfffff) << 44) | ((juce::uint64) ((channels - 1) & 7) << 41)
                            | ((juce::uint64) ((bits - 1) & 31) << 36) | (totalFrames & 0xfffffffffULL);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.writeByte ((char) (packed >> shift));

        for (int i = 0; i < 16; ++i) // MD5 of the audio: unknown
            out.writeByte (0);

        pad (out, payloadBytes);
        return out.getMemoryBlock();
    }

    /** Every damaged shape found by fuzzing the readers, each a small file. */
    static std::vector<Shape> all()
    {
        std::vector<Shape> shapes;
        auto add = [&shapes] (const char* name, const char* extension, juce::MemoryBlock bytes) {
            shapes.push_back ({name, extension, std::move (bytes)});
        };

        // Channel counts the framework reads as signed 16-bit numbers: negative.
        add ("WAV of 32768 channels", ".wav", wav (32768, 44100, 16, 4, 1));
        add ("WAV of 65535 channels", ".wav", wav (65535, 44100, 16, 4, 1));
        add ("AIFF of 40000 channels", ".aif", aiff (40000, 1, 16, 44100.0, 4, 1));
        add ("WAV of no channels", ".wav", wav (0, 44100, 16, 4, 1));

        // Frames wider than the framework's pass buffer (5760 bytes): no frame per pass, for ever.
        add ("WAV frame of 6000 bytes", ".wav", wav (2000, 44100, 24, 6000, 1));
        add ("AIFF frame of 6000 bytes", ".aif", aiff (3000, 1, 16, 44100.0, 6000, 1));
        add ("WAV of 4096-bit samples", ".wav", wav (2, 44100, 4096, 4096, 1));

        // Lengths no file of 45 bytes holds.
        add ("WAV of a billion frames", ".wav", wav (2, 44100, 16, 4000000000u, 1));
        add ("AIFF of a billion frames", ".aif", aiff (2, 1000000000u, 16, 44100.0, 4000000000u, 1));
        add ("FLAC of a billion frames", ".flac", flac (44100, 2, 16, 1000000000ull, 1));
        add ("FLAC of a billion frames at 8 kHz", ".flac", flac (8000, 1, 8, 1000000000ull, 1));

        // Rates that make the clip loader's and the preview's resampling grow without bound.
        add ("WAV at 10 Hz", ".wav", wav (2, 10, 16, 4000, 4000));
        add ("WAV at 100 Hz", ".wav", wav (1, 100, 16, 2000, 2000));
        add ("WAV at 0 Hz", ".wav", wav (2, 0, 16, 400, 400));
        add ("WAV at 2^31 Hz", ".wav", wav (2, 0x80000000u, 16, 400, 400));
        add ("AIFF at 50 Hz", ".aif", aiff (2, 1000, 16, 50.0, 4000, 4000));
        add ("AIFF at an infinite rate", ".aif", aiff (2, 100, 16, INFINITY, 400, 400));
        add ("FLAC at 1 Hz", ".flac", flac (1, 2, 16, 4096, 64));
        add ("FLAC at 1 MHz", ".flac", flac (1000000, 2, 16, 4096, 64));

        // Damaged data after a sound header.
        add ("FLAC of garbage frames", ".flac", flac (44100, 2, 16, 100000, 4096));
        add ("FLAC without length of garbage frames", ".flac", flac (44100, 2, 16, 0, 4096));
        add ("WAV cut inside its header", ".wav", truncated (wav (2, 44100, 16, 400, 400), 30));
        add ("AIFF cut inside its header", ".aif", truncated (aiff (2, 100, 16, 44100.0, 400, 400), 30));
        add ("FLAC cut inside its header", ".flac", truncated (flac (44100, 2, 16, 4096, 0), 20));
        add ("WAV of an unknown format", ".wav", wav (2, 44100, 16, 400, 400, 0x55));
        add ("MP3 frame header over zeros", ".mp3", mp3FrameOverZeros());
        add ("MP3 of nothing but syncs", ".mp3", repeated ('\xff', 2048));

        return shapes;
    }

    static juce::File write (const juce::File& folder, const Shape& shape, int index)
    {
        const auto file = folder.getChildFile ("damaged" + juce::String (index) + shape.extension);
        file.replaceWithData (shape.bytes.getData(), shape.bytes.getSize());
        return file;
    }

private:
    static void pad (juce::MemoryOutputStream& out, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            out.writeByte ((char) (i * 37 + 11));
    }

    static juce::MemoryBlock truncated (const juce::MemoryBlock& bytes, size_t size)
    {
        return juce::MemoryBlock (bytes.getData(), juce::jmin (size, bytes.getSize()));
    }

    static juce::MemoryBlock repeated (char byte, size_t size)
    {
        juce::MemoryBlock block (size);
        block.fillWith ((juce::uint8) byte);
        return block;
    }

    /** A layer III frame header (MPEG-1, 128 kbit/s, 44.1 kHz, stereo) over zeros. */
    static juce::MemoryBlock mp3FrameOverZeros()
    {
        juce::MemoryBlock block (1200, true);
        const juce::uint8 header[] = {0xff, 0xfb, 0x90, 0x64};
        block.copyFrom (header, 0, sizeof (header));
        return block;
    }

    /** The 80-bit extended number AIFF stores its rate in. */
    static void writeExtended (juce::MemoryOutputStream& out, double value)
    {
        juce::uint16 exponent = 0;
        juce::uint64 mantissa = 0;

        if (std::isinf (value))
        {
            exponent = 0x7fff;
        }
        else if (value > 0.0)
        {
            int power = 0;
            const auto fraction = std::frexp (value, &power); // value = fraction * 2^power, 0.5 <= fraction < 1
            exponent = (juce::uint16) (16383 + power - 1);
            mantissa = (juce::uint64) std::ldexp (fraction, 64);
        }

        out.writeShortBigEndian ((short) exponent);
        out.writeIntBigEndian ((int) (mantissa >> 32));
        out.writeIntBigEndian ((int) (mantissa & 0xffffffffu));
    }
};
} // namespace gravik::test
