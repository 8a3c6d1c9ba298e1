#pragma once

// A small baseline JPEG encoder for the stored picture. It writes exactly the
// markers the calculator ships with (SOI, APP0 JFIF 1.01, DQT, SOF0, DHT, SOS,
// EOI) and uses integer arithmetic only, so the same pixels always give the
// same bytes, whatever the compiler or the window toolkit version.

#include <cstdint>
#include <vector>

namespace picture {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top to bottom, 3 bytes a pixel, no padding
};

struct JpegOptions {
    // Every entry of both quantisation tables. 255 is the coarsest an 8-bit
    // table allows and gives the picture its blocky look.
    std::uint8_t quantiser = 255;
    std::uint16_t dotsPerInch = 96;
};

// Y, Cb, Cr sampled 2x2, 1x1, 1x1 in one interleaved scan, coded with the
// example Huffman tables of the JPEG standard. Width and height need not be
// multiples of 16: edge pixels are repeated to fill the last blocks.
std::vector<std::uint8_t> encodeJpeg(const RgbImage &image, const JpegOptions &options = {});

} // namespace picture
