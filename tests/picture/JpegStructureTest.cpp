// The stored picture, checked from its own marker segments: the calculator
// relies on its size, and its coarse quantisation and subsampling are part of
// how it looks.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Segment {
    std::uint8_t marker = 0;
    Bytes payload; // without the length field
};

struct Walk {
    std::vector<Segment> segments; // SOI to EOI, SOI and EOI included
    std::size_t scanBytes = 0;     // entropy-coded data after SOS
    std::string error;             // empty when the file walked cleanly to EOI
};

constexpr std::uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, APP0 = 0xE0, DQT = 0xDB, SOF0 = 0xC0, DHT = 0xC4;

int read16(const Bytes &b, std::size_t at)
{
    return (b.at(at) << 8) | b.at(at + 1);
}

// Follows the segment lengths from SOI to EOI; after SOS it skips the
// entropy-coded data, where 0xFF is followed by a stuffed 0x00 or a restart marker.
Walk walk(const Bytes &file)
{
    Walk result;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != SOI) {
        result.error = "no SOI at the start";
        return result;
    }
    result.segments.push_back({SOI, {}});
    std::size_t at = 2;
    while (true) {
        if (at + 2 > file.size()) {
            result.error = "ends without EOI";
            return result;
        }
        if (file[at] != 0xFF) {
            result.error = "no marker at offset " + std::to_string(at);
            return result;
        }
        const std::uint8_t marker = file[at + 1];
        at += 2;
        if (marker == EOI) {
            result.segments.push_back({EOI, {}});
            if (at != file.size())
                result.error = std::to_string(file.size() - at) + " bytes after EOI";
            return result;
        }
        if (at + 2 > file.size() || read16(file, at) < 2 || at + static_cast<std::size_t>(read16(file, at)) > file.size()) {
            result.error = "segment length runs past the end at offset " + std::to_string(at);
            return result;
        }
        const std::size_t length = static_cast<std::size_t>(read16(file, at));
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at + 2);
        result.segments.push_back({marker, Bytes(begin, begin + static_cast<std::ptrdiff_t>(length - 2))});
        at += length;
        if (marker == SOS) {
            const std::size_t start = at;
            while (at + 1 < file.size() &&
                   (file[at] != 0xFF || file[at + 1] == 0x00 || (file[at + 1] >= 0xD0 && file[at + 1] <= 0xD7)))
                at += file[at] == 0xFF ? 2 : 1;
            result.scanBytes = at - start;
        }
    }
}

std::vector<const Segment *> segmentsWith(const Walk &w, std::uint8_t marker)
{
    std::vector<const Segment *> found;
    for (const Segment &s : w.segments)
        if (s.marker == marker)
            found.push_back(&s);
    return found;
}

Bytes readPicture()
{
    std::ifstream in(PICTURE_FILE, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StoredPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file = new Bytes(readPicture());
        walked = new Walk(walk(*file));
    }
    static void TearDownTestSuite()
    {
        delete walked;
        delete file;
    }

    void SetUp() override
    {
        ASSERT_FALSE(file->empty()) << "cannot read " << PICTURE_FILE;
        ASSERT_EQ(walked->error, "");
    }

    static const Segment &only(std::uint8_t marker)
    {
        const auto found = segmentsWith(*walked, marker);
        if (found.size() != 1)
            throw std::runtime_error("expected exactly one segment with marker " + std::to_string(marker) + ", found " +
                                     std::to_string(found.size()));
        return *found.front();
    }

    static inline Bytes *file = nullptr;
    static inline Walk *walked = nullptr;
};

TEST_F(StoredPicture, IsOneBaselineImageWithOnlyTheExpectedMarkers)
{
    std::vector<std::uint8_t> markers;
    for (const Segment &s : walked->segments)
        markers.push_back(s.marker);
    ASSERT_GE(markers.size(), 7u);
    EXPECT_EQ(markers[0], SOI);
    EXPECT_EQ(markers[1], APP0) << "JFIF needs APP0 right after SOI";
    EXPECT_EQ(markers[markers.size() - 2], SOS) << "one scan, then EOI";
    EXPECT_EQ(markers.back(), EOI);

    const std::set<std::uint8_t> allowed = {SOI, APP0, DQT, SOF0, DHT, SOS, EOI};
    for (std::uint8_t m : markers)
        EXPECT_TRUE(allowed.count(m)) << "unexpected marker 0xFF" << std::hex << int{m};
    EXPECT_EQ(segmentsWith(*walked, APP0).size(), 1u);
    EXPECT_EQ(segmentsWith(*walked, SOF0).size(), 1u);
    EXPECT_EQ(segmentsWith(*walked, SOS).size(), 1u);
    EXPECT_GT(walked->scanBytes, 0u);
}

TEST_F(StoredPicture, HasJfif101HeaderWithoutThumbnail)
{
    const Bytes &app0 = only(APP0).payload;
    ASSERT_EQ(app0.size(), 14u) << "a JFIF header without thumbnail is 14 bytes";
    EXPECT_EQ(std::string(app0.begin(), app0.begin() + 5), std::string("JFIF\0", 5));
    EXPECT_EQ(app0[5], 1) << "major version";
    EXPECT_EQ(app0[6], 1) << "minor version";
    const int units = app0[7];
    EXPECT_TRUE(units == 0 || units == 1) << "density units " << units;
    const int xDensity = read16(app0, 8);
    const int yDensity = read16(app0, 10);
    if (units == 1) {
        EXPECT_TRUE(xDensity == 72 || xDensity == 96) << xDensity << " dpi";
    }
    EXPECT_EQ(xDensity, yDensity) << "square pixels";
    EXPECT_EQ(app0[12], 0) << "thumbnail width";
    EXPECT_EQ(app0[13], 0) << "thumbnail height";
}

TEST_F(StoredPicture, Is2560By1440EightBitYCbCrSubsampled420)
{
    const Bytes &sof = only(SOF0).payload;
    ASSERT_EQ(sof.size(), 6u + 3u * 3u);
    EXPECT_EQ(sof[0], 8) << "sample precision";
    EXPECT_EQ(read16(sof, 1), 1440) << "height";
    EXPECT_EQ(read16(sof, 3), 2560) << "width";
    ASSERT_EQ(sof[5], 3) << "components";

    struct Expected {
        int id;
        int sampling;
    };
    const Expected components[] = {{1, 0x22}, {2, 0x11}, {3, 0x11}}; // Y 2x2, Cb 1x1, Cr 1x1
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 6 + static_cast<std::size_t>(i) * 3;
        EXPECT_EQ(sof[at], components[i].id) << "component " << i;
        EXPECT_EQ(sof[at + 1], components[i].sampling) << "sampling of component " << i;
    }
}

TEST_F(StoredPicture, EveryQuantisationValueIs255)
{
    std::set<int> defined;
    for (const Segment *dqt : segmentsWith(*walked, DQT)) {
        const Bytes &p = dqt->payload;
        std::size_t at = 0;
        while (at < p.size()) {
            const int precision = p[at] >> 4;
            const int id = p[at] & 0x0F;
            ASSERT_EQ(precision, 0) << "table " << id << " is not 8-bit";
            ASSERT_LE(at + 1 + 64, p.size()) << "table " << id << " is cut short";
            for (std::size_t k = 0; k < 64; ++k)
                EXPECT_EQ(p[at + 1 + k], 255) << "table " << id << ", entry " << k;
            defined.insert(id);
            at += 1 + 64;
        }
    }
    EXPECT_EQ(defined, (std::set<int>{0, 1})) << "one table for luma, one for chroma";

    const Bytes &sof = only(SOF0).payload;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(defined.count(sof.at(6 + i * 3 + 2))) << "component " << i << " uses an undefined table";
}

TEST_F(StoredPicture, ScanCoversAllComponentsWithDefinedHuffmanTables)
{
    std::set<int> dcTables;
    std::set<int> acTables;
    for (const Segment *dht : segmentsWith(*walked, DHT)) {
        const Bytes &p = dht->payload;
        std::size_t at = 0;
        while (at < p.size()) {
            ASSERT_LE(at + 17, p.size());
            const int tableClass = p[at] >> 4;
            const int id = p[at] & 0x0F;
            ASSERT_LE(tableClass, 1);
            ASSERT_LE(id, 1) << "baseline allows two tables of each class";
            std::size_t symbols = 0;
            std::uint32_t codes = 0; // codes still free at the current length
            for (std::size_t length = 1; length <= 16; ++length) {
                codes = codes * 2 + (length == 1 ? 2 : 0);
                ASSERT_LE(p[at + length], codes) << "more codes than fit at length " << length;
                codes -= p[at + length];
                symbols += p[at + length];
            }
            ASSERT_LE(at + 17 + symbols, p.size());
            (tableClass == 0 ? dcTables : acTables).insert(id);
            at += 17 + symbols;
        }
    }

    const Bytes &sos = only(SOS).payload;
    ASSERT_EQ(sos.size(), 1u + 3u * 2u + 3u);
    ASSERT_EQ(sos[0], 3) << "one interleaved scan of all three components";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sos[1 + i * 2], i + 1) << "component order";
        EXPECT_TRUE(dcTables.count(sos[2 + i * 2] >> 4)) << "DC table of component " << i;
        EXPECT_TRUE(acTables.count(sos[2 + i * 2] & 0x0F)) << "AC table of component " << i;
    }
    EXPECT_EQ(sos[7], 0) << "spectral start";
    EXPECT_EQ(sos[8], 63) << "spectral end";
    EXPECT_EQ(sos[9], 0) << "successive approximation";
}

TEST_F(StoredPicture, SizeIsAboutSixtyKilobytes)
{
    // The picture is mostly white; with this quantisation and Huffman coding
    // each 16x16 macroblock costs at least four bytes, 57,600 in all.
    EXPECT_GE(file->size(), 50'000u);
    EXPECT_LE(file->size(), 75'000u);
}

// The walker itself must notice damage, or the checks above prove little.
TEST(JpegWalk, RejectsDamagedFiles)
{
    const Bytes good = readPicture();
    ASSERT_GT(good.size(), 1000u);
    ASSERT_EQ(walk(good).error, "");

    const Bytes comment = {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
    struct Case {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"truncated inside the scan", Bytes(good.begin(), good.end() - 100)},
        {"missing EOI", Bytes(good.begin(), good.end() - 2)},
        {"trailing bytes", [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"no SOI", Bytes(good.begin() + 2, good.end())},
        {"APP0 length too long", [&] { Bytes b = good; b[4] = 0xFF; return b; }()},
    };
    for (const Case &c : cases)
        EXPECT_NE(walk(c.bytes).error, "") << c.name;

    // An extra segment walks cleanly but shows up as a marker of its own.
    Bytes commented = good;
    commented.insert(commented.begin() + 2, comment.begin(), comment.end());
    const Walk w = walk(commented);
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(segmentsWith(w, 0xFE).size(), 1u);
}

} // namespace
