// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The stored picture, checked from its own marker segments: what PIL does not
// show (check_jpeg.py reads the headers it does): one baseline scan and
// nothing else, and Huffman tables that every component's codes can use.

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

using TBytes = std::vector<std::uint8_t>;

struct TSegment {
    std::uint8_t Marker = 0;
    TBytes Payload; // without the length field
};

struct TWalk {
    std::vector<TSegment> Segments; // SOI to EOI, SOI and EOI included
    // Set anew at each SOS, so with several scans it holds the length of the last one.
    std::size_t ScanBytes = 0;      // entropy-coded data after SOS
    std::string Error;              // empty when the file walked cleanly to EOI
};

constexpr std::uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, APP0 = 0xE0, DQT = 0xDB, SOF0 = 0xC0, DHT = 0xC4;

// JPEG stores lengths high byte first: 00 10 is 16. An offset past the end makes at() throw
// instead of reading outside the buffer.
int Read16(const TBytes& b, std::size_t at)
{
    return (b.at(at) << 8) | b.at(at + 1);
}

// Follows the segment lengths from SOI to EOI; after SOS it skips the
// entropy-coded data, where 0xFF is followed by a stuffed 0x00 or a restart marker.
TWalk WalkSegments(const TBytes& file)
{
    // Segments gathered before an error are returned with it, so callers must look at Error before
    // they trust the list.
    TWalk result;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != SOI) {
        result.Error = "no SOI at the start";
        return result;
    }
    result.Segments.push_back({SOI, {}});
    std::size_t at = 2;
    while (true) {
        // A file cut inside its scan also ends here, because the scan loop below stops with at
        // most one byte left.
        if (at + 2 > file.size()) {
            result.Error = "ends without EOI";
            return result;
        }
        if (file[at] != 0xFF) {
            result.Error = "no marker at offset " + std::to_string(at);
            return result;
        }
        const std::uint8_t marker = file[at + 1];
        at += 2;
        // EOI carries no length field, so it has to be handled before the length is read.
        if (marker == EOI) {
            result.Segments.push_back({EOI, {}});
            if (at != file.size())
                result.Error = std::to_string(file.size() - at) + " bytes after EOI";
            return result;
        }
        // The first test makes sure both length bytes exist before Read16 uses them. The length
        // counts its own two bytes, so a value under 2 would make length - 2 below wrap around.
        if (at + 2 > file.size() || Read16(file, at) < 2
            || at + static_cast<std::size_t>(Read16(file, at)) > file.size()) {
            result.Error = "segment length runs past the end at offset " + std::to_string(at);
            return result;
        }
        const std::size_t length = static_cast<std::size_t>(Read16(file, at));
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at + 2);
        result.Segments.push_back({marker, TBytes(begin, begin + static_cast<std::ptrdiff_t>(length - 2))});
        at += length;
        if (marker == SOS) {
            const std::size_t start = at;
            // Steps over FF and its follower together, so the second byte is never taken for the
            // start of a marker. For 12 FF 00 FF D9 it moves by 1, then 2, and stops at FF D9 with
            // three scan bytes; the outer loop then reads that marker.
            while (at + 1 < file.size()
                && (file[at] != 0xFF || file[at + 1] == 0x00 || (file[at + 1] >= 0xD0 && file[at + 1] <= 0xD7)))
                at += file[at] == 0xFF ? 2 : 1;
            result.ScanBytes = at - start;
        }
    }
}

// The pointers lead into w.Segments, in file order, and hold only while w lives and its list is
// unchanged. Do not pass a temporary walk and keep the result.
std::vector<const TSegment*> SegmentsWith(const TWalk& w, std::uint8_t marker)
{
    std::vector<const TSegment*> found;
    for (const TSegment& s : w.Segments)
        if (s.Marker == marker)
            found.push_back(&s);
    return found;
}

// A file that cannot be opened gives an empty vector rather than an error; callers check the size.
TBytes ReadPicture()
{
    std::ifstream in(PICTURE_FILE, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StoredPicture : public ::testing::Test {
protected:
    // Reads and walks the picture once for the whole suite. The tests share both objects and must
    // not change them.
    static void SetUpTestSuite()
    {
        FFile = new TBytes(ReadPicture());
        FWalked = new TWalk(WalkSegments(*FFile));
    }
    static void TearDownTestSuite()
    {
        delete FWalked;
        delete FFile;
    }

    // A fatal failure here makes GoogleTest skip the test body, so the tests can assume a
    // complete, cleanly walked file.
    void SetUp() override
    {
        ASSERT_FALSE(FFile->empty()) << "cannot read " << PICTURE_FILE;
        ASSERT_EQ(FWalked->Error, "");
    }

    // ASSERT macros cannot be used in a function that returns a value, so a wrong count is thrown,
    // which GoogleTest reports as a failure. The reference stays valid until TearDownTestSuite.
    static const TSegment& Only(std::uint8_t marker)
    {
        const auto found = SegmentsWith(*FWalked, marker);
        if (found.size() != 1)
            throw std::runtime_error("expected exactly one segment with marker " + std::to_string(marker) + ", found "
                + std::to_string(found.size()));
        return *found.front();
    }

    static inline TBytes* FFile = nullptr;
    static inline TWalk* FWalked = nullptr;
};

TEST_F(StoredPicture, IsOneBaselineImageWithOnlyTheExpectedMarkers)
{
    std::vector<std::uint8_t> markers;
    for (const TSegment& s : FWalked->Segments)
        markers.push_back(s.Marker);
    // Seven is one segment of each allowed kind; the check also guards the indexing below.
    ASSERT_GE(markers.size(), 7u);
    EXPECT_EQ(markers[0], SOI);
    EXPECT_EQ(markers[1], APP0) << "JFIF needs APP0 right after SOI";
    EXPECT_EQ(markers[markers.size() - 2], SOS) << "one scan, then EOI";
    EXPECT_EQ(markers.back(), EOI);

    // SOF0 is the only frame type in the set, so a progressive picture, which uses SOF2 (0xC2),
    // fails here.
    const std::set<std::uint8_t> allowed = {SOI, APP0, DQT, SOF0, DHT, SOS, EOI};
    for (std::uint8_t m : markers)
        EXPECT_TRUE(allowed.count(m)) << "unexpected marker 0xFF" << std::hex << int{m};
    // The set above does not notice repeats, so the segments that must be single are counted. DQT
    // and DHT may occur more than once.
    EXPECT_EQ(SegmentsWith(*FWalked, APP0).size(), 1u);
    EXPECT_EQ(SegmentsWith(*FWalked, SOF0).size(), 1u);
    EXPECT_EQ(SegmentsWith(*FWalked, SOS).size(), 1u);
    EXPECT_GT(FWalked->ScanBytes, 0u);
}

TEST_F(StoredPicture, ScanCoversAllComponentsWithDefinedHuffmanTables)
{
    std::set<int> dcTables;
    std::set<int> acTables;
    for (const TSegment* dht : SegmentsWith(*FWalked, DHT)) {
        const TBytes& p = dht->Payload;
        std::size_t at = 0;
        // One DHT segment may hold several tables, each made of a class and id byte, sixteen
        // counts and then the symbols.
        while (at < p.size()) {
            ASSERT_LE(at + 17, p.size());
            const int tableClass = p[at] >> 4;
            const int id = p[at] & 0x0F;
            ASSERT_LE(tableClass, 1);
            ASSERT_LE(id, 1) << "baseline allows two tables of each class";
            std::size_t symbols = 0;
            std::uint32_t codes = 0; // codes still free at the current length
            for (std::size_t length = 1; length <= 16; ++length) {
                // Each unused prefix gives two codes at the next length. With counts 0, 1, 5 the
                // free codes go 2, then 4 - 1 = 3, then 6 - 5 = 1; a count above the free number
                // could not form a prefix code.
                codes = codes * 2 + (length == 1 ? 2 : 0);
                ASSERT_LE(p[at + length], codes) << "more codes than fit at length " << length;
                codes -= p[at + length];
                symbols += p[at + length];
            }
            // The counts say how many symbol bytes follow; they must fit before the offset moves
            // past them to the next table.
            ASSERT_LE(at + 17 + symbols, p.size());
            (tableClass == 0 ? dcTables : acTables).insert(id);
            at += 17 + symbols;
        }
    }

    const TBytes& sos = Only(SOS).Payload;
    // One count byte, an id and table byte for each of three components, and three closing
    // parameter bytes: 10 in all.
    ASSERT_EQ(sos.size(), 1u + 3u * 2u + 3u);
    ASSERT_EQ(sos[0], 3) << "one interleaved scan of all three components";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sos[1 + i * 2], i + 1) << "component order";
        // The high half of the byte picks the DC table and the low half the AC table; both must
        // have been defined by a DHT segment.
        EXPECT_TRUE(dcTables.count(sos[2 + i * 2] >> 4)) << "DC table of component " << i;
        EXPECT_TRUE(acTables.count(sos[2 + i * 2] & 0x0F)) << "AC table of component " << i;
    }
    // A baseline scan carries all coefficients, 0 to 63, at full precision in one pass.
    EXPECT_EQ(sos[7], 0) << "spectral start";
    EXPECT_EQ(sos[8], 63) << "spectral end";
    EXPECT_EQ(sos[9], 0) << "successive approximation";
}

// The walker itself must notice damage, or the checks above prove little.
TEST(JpegWalk, RejectsDamagedFiles)
{
    const TBytes good = ReadPicture();
    // The size makes the cuts and offsets below valid, and the clean walk shows that an error in a
    // case comes from the damage done to it.
    ASSERT_GT(good.size(), 1000u);
    ASSERT_EQ(WalkSegments(good).Error, "");

    // The length 4 covers its own two bytes and the two letters.
    const TBytes comment = {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
    struct TCase {
        const char* Name;
        TBytes Bytes;
    } cases[] = {
        {"truncated inside the scan", TBytes(good.begin(), good.end() - 100)},
        {"missing EOI", TBytes(good.begin(), good.end() - 2)},
        {"trailing bytes",
            [&] {
                TBytes b = good;
                b.push_back(0);
                return b;
            }()},
        {"no SOI", TBytes(good.begin() + 2, good.end())},
        {"APP0 length too long",
            [&] {
                TBytes b = good;
                // Offset 4 is the high byte of the APP0 length, after the two-byte SOI and the
                // APP0 marker. The length becomes at least 65280, which runs past the end of any
                // file shorter than that.
                b[4] = 0xFF;
                return b;
            }()},
    };
    for (const TCase& c : cases)
        EXPECT_NE(WalkSegments(c.Bytes).Error, "") << c.Name;

    // An extra segment walks cleanly but shows up as a marker of its own.
    TBytes commented = good;
    // Offset 2 is the boundary between SOI and the next segment, so the file stays well formed.
    commented.insert(commented.begin() + 2, comment.begin(), comment.end());
    const TWalk w = WalkSegments(commented);
    ASSERT_EQ(w.Error, "");
    EXPECT_EQ(SegmentsWith(w, 0xFE).size(), 1u);
}

} // namespace
