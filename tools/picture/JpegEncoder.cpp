/*
 * Turns an RGB picture into the bytes of a JPEG file held in memory. encodeJpeg checks its input,
 * splits the pixels into one full-size luma plane and two half-size chroma planes, writes the
 * headers and then codes the planes block by block. Each block goes through one chain: samples are
 * cut from a Plane, transformed and quantised to integers, then written as Huffman symbols and raw
 * bits through a BitWriter. The headers and the BitWriter append to the same vector, so their
 * order in encodeJpeg is the order in the file. Each Component carries its last DC value from
 * block to block, so blocks must be written in scan order.
 */
#include "JpegEncoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace picture {
namespace {

using Block = std::array<int, 64>;

// Position in the 8x8 block (row * 8 + column) of each coefficient in zig-zag order.
constexpr std::array<int, 64> zigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// DCT basis, round(2^15 * c(u) / 2 * cos((2x + 1) u pi / 16)) with c(0) = 1/sqrt(2),
// c(u) = 1 otherwise. Written out rather than computed so that no maths library
// can change a single coefficient.
constexpr int basisShift = 15;
constexpr std::array<std::array<int, 8>, 8> basis = {{
    {11585, 11585, 11585, 11585, 11585, 11585, 11585, 11585},
    {16069, 13623, 9102, 3196, -3196, -9102, -13623, -16069},
    {15137, 6270, -6270, -15137, -15137, -6270, 6270, 15137},
    {13623, -3196, -16069, -9102, 9102, 16069, 3196, -13623},
    {11585, -11585, -11585, 11585, 11585, -11585, -11585, 11585},
    {9102, -16069, 3196, 13623, -13623, -3196, 16069, -9102},
    {6270, -15137, 15137, -6270, -6270, 15137, -15137, 6270},
    {3196, -9102, 13623, -16069, 16069, -13623, 9102, -3196},
}};

// Division rounding half away from zero, so that the result is symmetric for
// light and dark blocks.
std::int64_t divideRounded(std::int64_t numerator, std::int64_t denominator)
{
    // Expects a positive denominator. C++ division truncates towards zero, so negatives are
    // negated, rounded and negated back: 5 / 2 gives 3 and -5 / 2 gives -3.
    const std::int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

// Forward DCT of level-shifted samples followed by quantisation; the result is
// in natural (row-major) order.
Block transformAndQuantise(const Block &samples, int quantiser)
{
    // The 2-D transform is split into a pass along rows and a pass down columns. The row sums keep
    // their full 2^15 scale, so rounding happens just once, in the final division. The second pass
    // can reach about 2 * 10^12, which is why the sums are 64-bit.
    std::array<std::int64_t, 64> rows{}; // samples transformed along each row
    for (int y = 0; y < 8; ++y) {
        for (int u = 0; u < 8; ++u) {
            std::int64_t sum = 0;
            for (int x = 0; x < 8; ++x)
                sum += std::int64_t{basis[u][x]} * samples[y * 8 + x];
            rows[y * 8 + u] = sum;
        }
    }
    // Both passes scale by 2^15, so one division removes 2^30 and the quantiser together. A flat
    // black block, all samples -128, has a DC value of about -1024; with quantiser 255 that
    // becomes -4.02 and is stored as -4. A quantiser of 0 would divide by zero, so encodeJpeg
    // rejects it.
    const std::int64_t divisor = std::int64_t{quantiser} << (2 * basisShift);
    Block out{};
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            std::int64_t sum = 0;
            for (int y = 0; y < 8; ++y)
                sum += basis[v][y] * rows[y * 8 + u];
            // Baseline Huffman tables end at magnitude category 10 for AC
            // values; only fine quantisers could reach past it.
            const std::int64_t limit = (u == 0 && v == 0) ? 2047 : 1023;
            out[v * 8 + u] = static_cast<int>(std::clamp(divideRounded(sum, divisor), -limit, limit));
        }
    }
    return out;
}

// One plane of 8-bit samples, read with its edges repeated outwards.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;

    int at(int x, int y) const
    {
        // Needs a plane of at least 1x1: with a width of 0 the upper bound would be -1, below the
        // lower one, and std::clamp is undefined for that.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    // The block may lie partly or wholly outside the plane. In a plane 8 wide, the block at left =
    // 8 reads column 7 eight times in each row. Subtracting 128 moves samples to -128..127, the
    // signed range the DCT expects.
    Block block(int left, int top) const
    {
        Block b{};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                b[y * 8 + x] = at(left + x, top + y) - 128;
        return b;
    }
};

std::uint8_t clampToByte(std::int64_t value)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
}

// JFIF colour conversion in 16.16 fixed point. The chroma planes are averaged
// over 2x2 pixels before rounding, which is the 4:2:0 subsampling.
void toYCbCr(const RgbImage &image, Plane &luma, Plane &blue, Plane &red)
{
    const int w = image.width;
    const int h = image.height;
    luma = {w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    // Halves are rounded up so that an odd last column or row still gets a chroma sample: a width
    // of 5 gives 3 chroma columns.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    blue = {cw, ch, std::vector<std::uint8_t>(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch))};
    // Copies the size and the zeroed samples; the loop below fills both planes.
    red = blue;

    // Only the upper bound is clamped, since the callers never pass negative positions. It matters
    // for the 2x2 average at an odd edge: with width 5, the third chroma column reads x = 4 and x
    // = 5, and 5 falls back to 4.
    auto pixel = [&](int x, int y, int channel) -> std::int64_t {
        x = std::min(x, w - 1);
        y = std::min(y, h - 1);
        const std::size_t index = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
        return image.rgb[index + static_cast<std::size_t>(channel)];
    };

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The weights add up to 65536, so greys pass through exactly and white stays 255.
            // Adding 32768 before the shift rounds to nearest.
            const std::int64_t value = 19595 * pixel(x, y, 0) + 38470 * pixel(x, y, 1) + 7471 * pixel(x, y, 2);
            luma.samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                clampToByte((value + 32768) >> 16);
        }
    }
    for (int cy = 0; cy < ch; ++cy) {
        for (int cx = 0; cx < cw; ++cx) {
            std::int64_t cb = 0;
            std::int64_t cr = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::int64_t r = pixel(2 * cx + dx, 2 * cy + dy, 0);
                    const std::int64_t g = pixel(2 * cx + dx, 2 * cy + dy, 1);
                    const std::int64_t b = pixel(2 * cx + dx, 2 * cy + dy, 2);
                    // Each set of chroma weights adds up to 0, so a grey pixel adds nothing and
                    // lands on 128.
                    cb += -11059 * r - 21709 * g + 32768 * b;
                    cr += 32768 * r - 27439 * g - 5329 * b;
                }
            }
            // Four pixels, 16 fraction bits: divide by 2^18, round, re-centre on 128.
            const std::size_t index = static_cast<std::size_t>(cy) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(cx);
            // The clamp is needed at the extremes. Four pure blue pixels give 127.5, which rounds
            // to 128 and would make 256; it is stored as 255.
            blue.samples[index] = clampToByte(128 + divideRounded(cb, std::int64_t{1} << 18));
            red.samples[index] = clampToByte(128 + divideRounded(cr, std::int64_t{1} << 18));
        }
    }
}

struct HuffmanTable {
    std::array<std::uint8_t, 16> counts{}; // number of codes of each length 1..16
    std::vector<std::uint8_t> values;      // symbols in code order
    // Indexed by symbol, with the code in the low bits. A codeLength of 0 marks a symbol that has
    // no code in this table.
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> codeLength{};

    HuffmanTable(std::array<std::uint8_t, 16> lengthCounts, std::vector<std::uint8_t> symbols)
        : counts(lengthCounts), values(std::move(symbols))
    {
        // Canonical codes, shortest first (Annex C of the JPEG standard).
        std::uint16_t next = 0;
        std::size_t index = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int n = 0; n < counts[static_cast<std::size_t>(length - 1)]; ++n) {
                // The counts decide how many symbols are read; at() throws if the list is shorter
                // than their sum.
                const std::uint8_t symbol = values.at(index++);
                code[symbol] = next++;
                codeLength[symbol] = static_cast<std::uint8_t>(length);
            }
            // Moving to the next length appends a zero bit, which keeps any code from being the
            // prefix of a longer one. In the luma DC table symbol 0 gets 00, symbols 1 to 5 get
            // 010 to 110, and symbol 6 gets 1110.
            next = static_cast<std::uint16_t>(next << 1);
        }
    }
};

// The example tables of the JPEG standard, Annex K.3 (tables K.3 to K.6).
const HuffmanTable &lumaDcTable()
{
    // DC symbols are the bit lengths 0 to 11 of a DC difference. The table is built on first use
    // and lives until the program ends, so references and pointers to it stay valid.
    static const HuffmanTable table({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    return table;
}

const HuffmanTable &chromaDcTable()
{
    static const HuffmanTable table({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    return table;
}

const HuffmanTable &lumaAcTable()
{
    // An AC symbol holds the number of preceding zeros in its high four bits and the bit length of
    // the value in its low four. The order of the symbols decides their codes, so it must not
    // change without the counts.
    static const HuffmanTable table(
        {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
        {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
         0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
         0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
         0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
         0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
         0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
         0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
         0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
         0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
         0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
         0xf9, 0xfa});
    return table;
}

const HuffmanTable &chromaAcTable()
{
    // Same symbols as the luma AC table, ordered for chroma: end of block (0x00) comes first and
    // takes 2 bits here, against 4 bits for luma.
    static const HuffmanTable table(
        {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
        {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
         0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
         0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
         0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
         0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
         0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
         0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
         0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
         0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
         0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
         0xf9, 0xfa});
    return table;
}

int category(int value)
{
    // Counts the bits needed for the magnitude: 0 gives 0, 1 gives 1, -5 gives 3 and 255 gives 8.
    int magnitude = std::abs(value);
    int bits = 0;
    while (magnitude > 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// Packs bits into bytes, highest bit first, and appends each full byte to the caller's vector. Up
// to seven bits wait in m_byte, so nothing else may append to that vector between the first write
// and flush().
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t> &out) : m_out(out) {}

    void write(std::uint32_t bits, int length)
    {
        // Sends the low `length` bits of `bits`; a length of 0 writes nothing.
        for (int i = length - 1; i >= 0; --i) {
            m_byte = static_cast<std::uint8_t>((m_byte << 1) | ((bits >> i) & 1u));
            if (++m_filled == 8)
                emit();
        }
    }

    // The last byte is padded with ones, which no decoder takes for a code.
    void flush()
    {
        // emit() resets m_filled, which ends the loop. Pending bits 101 become 10111111; on a byte
        // boundary nothing is added.
        while (m_filled != 0)
            write(1, 1);
    }

private:
    void emit()
    {
        m_out.push_back(m_byte);
        if (m_byte == 0xFF)
            m_out.push_back(0x00); // a stuffed zero keeps data from reading as a marker
        m_byte = 0;
        m_filled = 0;
    }

    std::vector<std::uint8_t> &m_out;
    std::uint8_t m_byte = 0;
    int m_filled = 0;
};

// Negative values are sent as value - 1 in `length` bits (ones' complement).
void writeValue(BitWriter &writer, int value, int length)
{
    // For -5 in 3 bits this gives -5 + 8 - 1 = 2, or 010, the inverse of 101 for +5. A leading 0
    // therefore tells the decoder that the value is negative. A value of 0 has length 0 and sends
    // no bits.
    const int raw = value >= 0 ? value : value + (1 << length) - 1;
    writer.write(static_cast<std::uint32_t>(raw), length);
}

void writeSymbol(BitWriter &writer, const HuffmanTable &table, int symbol)
{
    const auto index = static_cast<std::size_t>(symbol);
    // A symbol without a code has length 0 and would be dropped without an error, so callers must
    // stay within the table.
    writer.write(table.code[index], table.codeLength[index]);
}

// One component of the scan: its plane, its tables and its DC predictor.
struct Component {
    const Plane &plane;
    const HuffmanTable &dc;
    const HuffmanTable &ac;
    // The decoder also starts from 0, so each component needs its own predictor, kept for the
    // whole scan.
    int previousDc = 0;

    void writeBlock(BitWriter &writer, int left, int top, int quantiser)
    {
        const Block coefficients = transformAndQuantise(plane.block(left, top), quantiser);
        // DC values lie within -1024..1016 even at quantiser 1, so a difference is at most 2040 in
        // size. That needs 11 bits, the longest length the DC tables can code.
        const int difference = coefficients[0] - previousDc;
        previousDc = coefficients[0];
        const int dcLength = category(difference);
        writeSymbol(writer, dc, dcLength);
        writeValue(writer, difference, dcLength);

        int run = 0;
        for (std::size_t k = 1; k < 64; ++k) {
            // Zig-zag order puts low frequencies first, so the zeros left by quantisation gather
            // into long runs at the end.
            const int value = coefficients[static_cast<std::size_t>(zigZag[k])];
            if (value == 0) {
                ++run;
                continue;
            }
            // A symbol has room for a run of at most 15. Twenty zeros before the value 3 become
            // 0xF0, then 0x42 (four zeros, two bits), then the bits 11. Runs are split only once a
            // non-zero value follows; trailing zeros never get here.
            for (; run > 15; run -= 16)
                writeSymbol(writer, ac, 0xF0); // sixteen zeros
            const int length = category(value);
            writeSymbol(writer, ac, (run << 4) | length);
            writeValue(writer, value, length);
            run = 0;
        }
        // One symbol covers all trailing zeros. When coefficient 63 is non-zero the run is 0 and
        // no end of block is written, because the decoder has already counted 64 values.
        if (run > 0)
            writeSymbol(writer, ac, 0x00); // end of block
    }
};

void put16(std::vector<std::uint8_t> &out, int value)
{
    // JPEG stores 16-bit numbers high byte first: 2560 is written as 0x0A 0x00.
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Writes only the marker and the length; the caller must then append exactly payloadLength bytes,
// or a reader will look for the next marker in the wrong place.
void putMarker(std::vector<std::uint8_t> &out, std::uint8_t marker, int payloadLength)
{
    out.push_back(0xFF);
    out.push_back(marker);
    put16(out, payloadLength + 2); // the length counts itself
}

} // namespace

std::vector<std::uint8_t> encodeJpeg(const RgbImage &image, const JpegOptions &options)
{
    // The frame header stores each side in 16 bits, hence 65535. This check comes first because a
    // negative side would turn into a huge size_t in the next one.
    if (image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535)
        throw std::invalid_argument("image size out of range for JPEG");
    if (image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        throw std::invalid_argument("RGB buffer does not match the image size");
    if (options.quantiser == 0)
        throw std::invalid_argument("quantiser must be at least 1");

    Plane luma;
    Plane blue;
    Plane red;
    toYCbCr(image, luma, blue, red);

    std::vector<std::uint8_t> out;
    // Only a guess to save reallocations; the vector grows if the picture needs more.
    out.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) / 32 + 1024);
    out.insert(out.end(), {0xFF, 0xD8}); // SOI

    putMarker(out, 0xE0, 14); // APP0: JFIF 1.01, dots per inch, no thumbnail
    out.insert(out.end(), {'J', 'F', 'I', 'F', 0, 1, 1, 1});
    put16(out, options.dotsPerInch);
    put16(out, options.dotsPerInch);
    out.insert(out.end(), {0, 0});

    for (std::uint8_t id = 0; id < 2; ++id) { // DQT: 0 for luma, 1 for chroma, 8-bit entries
        putMarker(out, 0xDB, 65);
        out.push_back(id);
        // The format lists these entries in zig-zag order, but as all 64 are equal no reordering
        // is needed. They must match the quantiser given to writeBlock, or the decoder would scale
        // the coefficients wrongly.
        out.insert(out.end(), 64, options.quantiser);
    }

    putMarker(out, 0xC0, 15); // SOF0: baseline, 8-bit, three components
    out.push_back(8);
    put16(out, image.height);
    put16(out, image.width);
    out.push_back(3);
    // Three bytes per component: id, sampling factors, quantisation table. 0x22 gives luma 2x2
    // blocks per unit and 0x11 gives each chroma plane one, which the scan loop below must follow.
    out.insert(out.end(), {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});

    const std::array<std::pair<std::uint8_t, const HuffmanTable *>, 4> tables = {{
        {0x00, &lumaDcTable()}, {0x10, &lumaAcTable()}, {0x01, &chromaDcTable()}, {0x11, &chromaAcTable()}}};
    for (const auto &[classAndId, table] : tables) { // DHT: class (0 DC, 1 AC) and id (0 luma, 1 chroma)
        // The payload is one class-and-id byte, 16 counts and the symbols: 29 bytes for a DC table
        // with 12 symbols.
        putMarker(out, 0xC4, 17 + static_cast<int>(table->values.size()));
        out.push_back(classAndId);
        out.insert(out.end(), table->counts.begin(), table->counts.end());
        out.insert(out.end(), table->values.begin(), table->values.end());
    }

    putMarker(out, 0xDA, 10); // SOS: all three components, full spectrum
    out.insert(out.end(), {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});

    BitWriter writer(out);
    Component y{luma, lumaDcTable(), lumaAcTable()};
    Component cb{blue, chromaDcTable(), chromaAcTable()};
    Component cr{red, chromaDcTable(), chromaAcTable()};
    const int q = options.quantiser;
    // Each step codes one 16x16 pixel unit: four luma blocks, left to right and top to bottom,
    // then one Cb and one Cr block covering the same area at half the coordinates. A width of 17
    // takes two units per row, the second filled mostly with repeated edge pixels.
    for (int top = 0; top < image.height; top += 16) {
        for (int left = 0; left < image.width; left += 16) {
            y.writeBlock(writer, left, top, q);
            y.writeBlock(writer, left + 8, top, q);
            y.writeBlock(writer, left, top + 8, q);
            y.writeBlock(writer, left + 8, top + 8, q);
            cb.writeBlock(writer, left / 2, top / 2, q);
            cr.writeBlock(writer, left / 2, top / 2, q);
        }
    }
    // Must come before the end marker, or the last pending bits would be missing from the scan.
    writer.flush();

    out.insert(out.end(), {0xFF, 0xD9}); // EOI
    return out;
}

} // namespace picture
