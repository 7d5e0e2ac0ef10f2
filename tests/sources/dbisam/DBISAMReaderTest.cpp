// DBISAM tables built here from the file layout (no sample with a licence that allows
// sharing was found): both header generations, every field kind, BLOB chains, the
// deciphering events and damage, and the committed fixtures of tests/data/dbisam.

#include "Bytes.h"
#include "Files.h"
#include "TempDir.h"
#include "TestData.h"
#include "sources/cells/VxCellsTexts.h"
#include "sources/dbisam/DbisamValue.h"
#include "sources/dbisam/VxDBISAM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// Path of a committed fixture in the dbisam test data folder; the last test reads the .dat and
// .blb files through it.
std::string dbisamData(const std::string &name) { return TestDataFolder("dbisam") + "/" + name; }

// One field as buildTable writes its descriptor: Type and SubType go in as single bytes, Size is
// the declared size (a text's length, or DEC's 18 digits), and Width is how many value bytes the
// record gives the field, not counting its null byte.
struct TFieldSpec {
    std::string Name;
    int Type;
    int Width; // of the value; an old table's reader takes it from the type
    int Size = 0;
    int SubType = 0;
};

// Version 6 and up selects the 512-byte header and the current descriptor offsets; lower versions
// get the 127-byte header. Encrypted makes buildTable XOR the header's secret bytes, every
// descriptor and every record.
struct TTableSpec {
    int Version = 6;
    bool Encrypted = false;
    std::uint32_t BlockSize = 64;
    std::string Password; // an old header's, as stored
};

// Only type 6 with subtype 29 is written without a null byte; the first test's ID uses that pair
// and expects its value right after the status byte.
bool hasNullByte(const TFieldSpec &f) { return !(f.Type == 6 && f.SubType == 29); }

std::size_t recordLength(const std::vector<TFieldSpec> &fields)
{
    // One byte for the record status, then each field's width plus its null byte: fields {N,6,4}
    // and {D,2,4} give 1 + 5 + 5 = 11.
    std::size_t length = 1;
    for (const TFieldSpec &f : fields)
        length += static_cast<std::size_t>(f.Width) + (hasNullByte(f) ? 1 : 0);
    return length;
}

void put16(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    // Little-endian, low byte first: 0x1234 becomes 34 12, and put32 writes the low half before
    // the high half, so 0x01020304 becomes 04 03 02 01.
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

void putName(std::vector<std::uint8_t> &b, const std::string &name)
{
    // Both descriptor layouts keep the name as a length byte at offset 2 and its characters from
    // offset 3.
    b[2] = static_cast<std::uint8_t>(name.size());
    std::memcpy(b.data() + 3, name.data(), name.size());
}

// A stand-in cipher for the tests: every byte XOR 0x5A, the same both ways.
void xorBytes(std::uint8_t *p, std::size_t n)
{
    // XOR with one constant undoes itself, so the decrypt handler of the encryption test calls
    // this same function on the reader's buffers to get back what buildTable wrote.
    for (std::size_t i = 0; i < n; ++i)
        p[i] ^= 0x5A;
}
// Works in place on n bytes from offset at; buildTable uses it for the check bytes, an old
// header's password and whole descriptors and records.
void xorBytes(std::vector<std::uint8_t> &b, std::size_t at, std::size_t n) { xorBytes(b.data() + at, n); }

// A stand-in digest: the text's bytes, cycled to 16.
TMD5DigestArray digestOf(const std::string &text)
{
    TMD5DigestArray digest{};
    // Adding the index makes repeated characters differ. For "ab" the digest starts 'a', 'b'+1,
    // 'a'+2, 'b'+3, so the digest handler, which calls this too, reproduces the stored check for
    // the same password.
    for (std::size_t i = 0; i < digest.size() && !text.empty(); ++i)
        digest[i] = static_cast<std::uint8_t>(text[i % text.size()] + i);
    return digest;
}

// A table from the layout. Each record is its status byte and, field by field, the null
// byte and value bytes as the test writes them; it is padded to the record length.
std::vector<std::uint8_t> buildTable(const TTableSpec &spec, const std::vector<TFieldSpec> &fields,
                                     const std::vector<Bytes> &records, const std::string &tablePassword = "")
{
    // The version byte at offset 8 is the one place the two header layouts share; every other
    // offset below depends on this choice.
    const bool current = spec.Version >= 6;
    const std::size_t length = recordLength(fields);
    std::vector<std::uint8_t> header(current ? 512 : 127, 0);
    header[8] = static_cast<std::uint8_t>(spec.Version);
    if (current) {
        // Current header: record count at 41, record length at 45, field count at 47, BLOB block
        // size at 51 and the encrypted flag at 172. DamagedHeadersAreRefused rewrites 45 and 47 by
        // these offsets.
        put32(header, 41, static_cast<std::uint32_t>(records.size()));
        put16(header, 45, static_cast<std::uint32_t>(length));
        put16(header, 47, static_cast<std::uint32_t>(fields.size()));
        put32(header, 51, spec.BlockSize);
        header[172] = spec.Encrypted ? 1 : 0;
        if (spec.Encrypted) {
            // The 16-byte signature at 9 is the digest of the marker text and stays plain. The
            // 16-byte check at 173 is the password's digest and is XORed, so the reader must
            // decipher it (the "16H" call) before comparing it with the digest of an answer.
            const TMD5DigestArray signature = digestOf("DBISAM_SIG"), check = digestOf(tablePassword);
            std::copy(signature.begin(), signature.end(), header.begin() + 9);
            std::copy(check.begin(), check.end(), header.begin() + 173);
            xorBytes(header, 173, 16);
        }
    } else {
        put32(header, 4, spec.BlockSize);
        // The old header stores one more than the number of records; the old-header test expects
        // RecordCount to report just the records written.
        put32(header, 13, static_cast<std::uint32_t>(records.size() + 1));
        put16(header, 21, static_cast<std::uint32_t>(length));
        put16(header, 23, static_cast<std::uint32_t>(fields.size()));
        header[86] = spec.Encrypted ? 1 : 0;
        // Old password: a length byte at 87 and the characters from 88, XORed with the table, so
        // the reader deciphers exactly Password.size() bytes: the "3H" call for "old".
        header[87] = static_cast<std::uint8_t>(spec.Password.size());
        std::memcpy(header.data() + 88, spec.Password.data(), spec.Password.size());
        if (spec.Encrypted)
            xorBytes(header, 88, spec.Password.size());
    }
    std::vector<std::uint8_t> file = header;
    // Descriptors are 768 bytes from version 3 on, every current table included, and 265 bytes
    // below. They follow the header directly, so the first one starts at 512 or 127.
    const std::size_t descriptorSize = spec.Version >= 3 ? 768 : 265;
    // Offsets count from the record's start, where byte 0 is the status byte; each field's offset
    // points at its null byte, or at its value when it has none.
    std::size_t position = 1;
    for (const TFieldSpec &f : fields) {
        std::vector<std::uint8_t> d(descriptorSize, 0);
        putName(d, f.Name);
        if (current) {
            // Current descriptor: type at 164, subtype 165, size 166, width 169, offset 172.
            // DamagedHeadersAreRefused edits widths at 512 + 169 and 512 + 768 + 169.
            d[164] = static_cast<std::uint8_t>(f.Type);
            d[165] = static_cast<std::uint8_t>(f.SubType);
            put16(d, 166, static_cast<std::uint32_t>(f.Size));
            put16(d, 169, static_cast<std::uint32_t>(f.Width));
            put16(d, 172, static_cast<std::uint32_t>(position));
        } else {
            // Old descriptors store no width and only one byte of size; the offset sits at 90 from
            // version 3 and at 88 below.
            d[84] = static_cast<std::uint8_t>(f.Type);
            d[85] = static_cast<std::uint8_t>(f.SubType);
            d[86] = static_cast<std::uint8_t>(f.Size);
            put16(d, spec.Version >= 3 ? 90 : 88, static_cast<std::uint32_t>(position));
        }
        // The whole descriptor is XORed, padding included, so the deciphering log shows one
        // 768-byte call per descriptor.
        if (spec.Encrypted)
            xorBytes(d, 0, d.size());
        file.insert(file.end(), d.begin(), d.end());
        position += static_cast<std::size_t>(f.Width) + (hasNullByte(f) ? 1 : 0);
    }
    for (const Bytes &r : records) {
        std::vector<std::uint8_t> bytes = r.data();
        // Shorter record bytes are padded with zeros and longer ones are cut, so each record is
        // exactly the length written in the header.
        bytes.resize(length, 0);
        // Records are XORed after padding. The encryption test's one-field table therefore logs a
        // 6-byte call: status 1 + null byte 1 + width 4.
        if (spec.Encrypted)
            xorBytes(bytes, 0, bytes.size());
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

// A BLOB block: its 18-byte header (next block, byte count, total length) and the bytes.
Bytes blobBlock(std::int32_t next, const std::string &bytes, std::uint32_t total)
{
    // Offsets: next block at 4, byte count at 8, total length at 14, data from 18. With 64-byte
    // blocks one block holds 46 data bytes, and a negative next is stored as its two's complement.
    return Bytes()
        .u32(0)
        .u32(static_cast<std::uint32_t>(next))
        .u16(static_cast<std::uint16_t>(bytes.size()))
        .u32(0)
        .u32(total)
        .text(bytes);
}

// A BLOB file of blocks of the given size, block 0 being its header.
std::vector<std::uint8_t> blobFile(std::uint32_t blockSize, const std::vector<std::pair<std::size_t, Bytes>> &blocks)
{
    // Block n starts at n * blockSize. The file grows to hold each block, or all of its bytes when
    // they run longer: block 3 of the BLOB test (18 + 54 bytes) spills past its 64, and block 2000
    // starts at 128000.
    std::vector<std::uint8_t> file(512, 0);
    for (const auto &[number, block] : blocks) {
        const std::size_t at = number * blockSize;
        file.resize(std::max(file.size(), at + std::max<std::size_t>(blockSize, block.data().size())), 0);
        std::copy(block.data().begin(), block.data().end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return file;
}

// A null byte of 1 marks the value that follows as present; the tests write 0 for a missing value.
Bytes present() { return Bytes().u8(1); }

const TSpreadSheetCells &load(TDBISAM &reader, const std::vector<std::uint8_t> &file)
{
    // The stream is local, so LoadFromStream must finish reading before the return. The returned
    // cells belong to the reader, which has to outlive their use.
    std::istringstream stream(std::string(file.begin(), file.end()));
    reader.ByRowMode = false;
    reader.LoadFromStream(stream);
    return reader.Sheets.GetSheet(0).Cells;
}

template <class TRead> std::string errorOf(TRead read)
{
    // Returns the exception's message, or "no error" when read returns, so tests can compare with
    // the reader's message texts or simply require some error.
    try {
        read();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

std::string loadError(const std::vector<std::uint8_t> &file)
{
    TDBISAM reader;
    return errorOf([&] { load(reader, file); });
}

std::string dateText(const Variant &value)
{
    // Formats the date-time down to milliseconds, so one string compare checks the day, the time
    // and the 250 ms of the stamps.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDate(value.AsDateTime(), year, month, day);
    DecodeTime(value.AsDateTime(), hour, minute, second, ms);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour, minute, second, ms);
    return text;
}

// A packed decimal: digits, decimals, sign.
Bytes packed(const std::string &digits, int decimals, bool negative = false)
{
    Bytes b;
    // Digit count, then decimals with 0x80 when negative, then 32 bytes holding two digits each,
    // the first in the high nibble: packed("12345", 2) gives 05 02 12 34 50 and zeros, 34 bytes in
    // all, DEC's width.
    b.u8(static_cast<std::uint8_t>(digits.size())).u8(static_cast<std::uint8_t>((negative ? 0x80 : 0) | decimals));
    std::vector<std::uint8_t> body(32, 0);
    for (std::size_t i = 0; i < digits.size(); ++i)
        body[i / 2] |= static_cast<std::uint8_t>((digits[i] - '0') << (i % 2 == 0 ? 4 : 0));
    return b.bytes(body);
}

} // namespace

TEST(DBISAMReader, EachFieldKindGivesItsValue)
{
    // Cells are addressed as (column, row), with columns in field order, so (1, 0) is NAME of the
    // first record. The type 0 and type 14 fields are both expected to read as null.
    const std::vector<TFieldSpec> fields = {
        {"ID", 6, 4, 0, 29}, {"NAME", 1, 9, 8},  {"DAY", 2, 4},    {"OK", 4, 1},     {"SMALL", 5, 2}, {"LONG", 6, 4},
        {"REAL", 7, 8},      {"DEC", 8, 34, 18}, {"AT", 10, 4},    {"STAMP", 11, 8}, {"WORD", 12, 2}, {"U24", 13, 3},
        {"BIG", 18, 8},      {"UBIG", 19, 8},    {"IEEE", 14, 10}, {"ODD", 0, 3}};
    // Builds one record in field order. Only ID goes without a present byte, and LONG, WORD and
    // U24 are fixed at 0xFFFFFFFF, 0xFFFF and bytes 1, 2, 3, read back as -1, 65535 and 0x030201.
    const auto row = [](std::int32_t id, const std::string &name, std::int32_t day, std::int16_t small,
                        const Bytes &decimal, std::int32_t at, double stamp, std::uint64_t big, std::uint64_t ubig) {
        return Bytes()
            .u8(0)
            .u32(static_cast<std::uint32_t>(id))
            .bytes(present().text(name + std::string(9 - name.size(), '\0')).data())
            .bytes(present().u32(static_cast<std::uint32_t>(day)).data())
            .bytes(present().u8(7).data())
            .bytes(present().u16(static_cast<std::uint16_t>(small)).data())
            .bytes(present().u32(0xFFFFFFFF).data())
            .bytes(present().f64(-2.5).data())
            .bytes(present().bytes(decimal.data()).data())
            .bytes(present().u32(static_cast<std::uint32_t>(at)).data())
            .bytes(present().f64(stamp).data())
            .bytes(present().u16(0xFFFF).data())
            .bytes(present().u8(1).u8(2).u8(3).data())
            .bytes(present().u64(big).data())
            .bytes(present().u64(ubig).data())
            .bytes(present().text("0123456789").data())
            .bytes(present().text("abc").data());
    };
    // The time part 49530250 ms is 13 h (46800000) + 45 min (2700000) + 30.25 s (30250); the test
    // expects day 730120 to be 2000-01-01.
    const double stamp = (730120.0 * 86400000.0) + 49530250.0; // 2000-01-01 13:45:30.250
    // Row 1's name has a leading blank and trailing control bytes the test expects dropped. Times
    // 43200000 and 86399999 are noon and a day's last millisecond, and a stamp of 86400000, one
    // whole day, is expected to read like day 1 of DAY.
    const std::vector<Bytes> records = {
        row(1, " Ann\t\x01", 1, -1, packed("12345", 2), 43200000, stamp, static_cast<std::uint64_t>(-5),
            0xFFFFFFFFFFFFFFFFull),
        row(2, std::string("Bob\0xyz", 7), 0, 300, packed("12345", 2, true), 0, 86400000.0, 123456789012345678ull, 7),
        row(3, "Cy", 730120, 0, packed("123456789012345678", 0), 86399999, stamp, 0, 0),
        row(4, "Di", 730120, 0, packed("1234567", 6), 0, stamp, 0, 0),
        row(5, "Ed", 730120, 0, packed("", 0), 0, stamp, 0, 0)};
    // The table is named: the cells refer to the reader, not to it, but GCC 14 cannot tell.
    const std::vector<std::uint8_t> table = buildTable({}, fields, records);
    TDBISAM reader;
    const TSpreadSheetCells &cells = load(reader, table);
    EXPECT_EQ(cells.GetCellValue(0, 2).AsInteger(), 3); // the autoincrement has no null byte
    EXPECT_EQ(cells.GetCellValue(1, 0).AsString(), "Ann");
    EXPECT_EQ(cells.GetCellValue(1, 1).AsString(), "Bob"); // the text ends at its zero byte
    EXPECT_EQ(dateText(cells.GetCellValue(2, 0)), "0001-01-01 00:00:00.000");
    EXPECT_TRUE(cells.GetCellValue(2, 1).IsNull()); // day 0 is no date
    EXPECT_EQ(dateText(cells.GetCellValue(2, 2)), "2000-01-01 00:00:00.000");
    EXPECT_EQ(cells.GetCellValue(3, 0).AsBoolean(), true);
    EXPECT_EQ(cells.GetCellValue(4, 0).AsInteger(), -1); // a small integer is signed
    EXPECT_EQ(cells.GetCellValue(4, 1).AsInteger(), 300);
    EXPECT_EQ(cells.GetCellValue(5, 0).AsInteger(), -1);
    EXPECT_EQ(cells.GetCellValue(6, 0).AsDouble(), -2.5);
    EXPECT_EQ(cells.GetCellValue(7, 0).AsDouble(), 123.45);
    EXPECT_EQ(cells.GetCellValue(7, 1).AsDouble(), -123.45);
    EXPECT_EQ(cells.GetCellValue(7, 2).AsDouble(), 123456789012345678.0); // past the 64-bit currency
    EXPECT_EQ(cells.GetCellValue(7, 3).AsDouble(), 1.234567);             // past four decimals
    EXPECT_EQ(cells.GetCellValue(7, 4).AsDouble(), 0.0);                  // no digits
    EXPECT_EQ(dateText(cells.GetCellValue(8, 0)), "1899-12-30 12:00:00.000");
    EXPECT_EQ(dateText(cells.GetCellValue(8, 2)), "1899-12-30 23:59:59.999");
    EXPECT_EQ(dateText(cells.GetCellValue(9, 0)), "2000-01-01 13:45:30.250");
    EXPECT_EQ(dateText(cells.GetCellValue(9, 1)), "0001-01-01 00:00:00.000");
    EXPECT_EQ(cells.GetCellValue(10, 0).AsInteger(), 65535); // a word is unsigned
    EXPECT_EQ(cells.GetCellValue(11, 0).AsInteger(), 0x030201);
    EXPECT_EQ(cells.GetCellValue(12, 0).AsInt64(), -5);
    EXPECT_EQ(cells.GetCellValue(12, 1).AsInt64(), 123456789012345678);
    // All ones is past the signed 64-bit range, so the test expects its decimal text, while 7
    // still reads as an integer.
    EXPECT_EQ(cells.GetCellValue(13, 0).AsString(), "18446744073709551615");
    EXPECT_EQ(cells.GetCellValue(13, 1).AsInteger(), 7);
    EXPECT_TRUE(cells.GetCellValue(14, 0).IsNull());
    EXPECT_TRUE(cells.GetCellValue(15, 0).IsNull());

    // Pairs each field's mapped type with its size: DEC maps to float keeping its 18 digits, and
    // both 64-bit kinds map to integer.
    std::vector<std::pair<TVxIDataType, int>> types;
    for (const sources::dbisam::TDBISAMField &f : reader.Fields())
        types.emplace_back(sources::dbisam::FieldDataType(f.Type, f.SubType), f.Size);
    EXPECT_EQ(types[7], std::make_pair(TVxIDataType::itFloat, 18));
    EXPECT_EQ(types[12].first, TVxIDataType::itInteger);
    EXPECT_EQ(types[13].first, TVxIDataType::itInteger);
}

TEST(DBISAMReader, NullBytesStatusesAndImpossibleDates)
{
    const std::vector<TFieldSpec> fields = {{"N", 6, 4}, {"D", 2, 4}};
    // Both fields have null bytes, since N is type 6 with subtype 0. The status bytes are 0, 1, 2,
    // 0 and the first record's D has null byte 0; by default only the status 0 records load, so
    // row 1 is record 4.
    const std::vector<Bytes> records = {
        Bytes().u8(0).u8(1).u32(1).u8(0).u32(730120), Bytes().u8(1).u8(1).u32(2).u8(1).u32(730120),
        Bytes().u8(2).u8(2).u32(3).u8(1).u32(730120), Bytes().u8(0).u8(1).u32(4).u8(1).u32(730120)};
    const std::vector<std::uint8_t> file = buildTable({}, fields, records);
    TDBISAM normal;
    const TSpreadSheetCells &cells = load(normal, file);
    EXPECT_TRUE(cells.GetCellValue(1, 0).IsNull()); // null byte 0: no value
    EXPECT_EQ(cells.GetCellValue(0, 1).AsInteger(), 4);
    EXPECT_TRUE(cells.GetCellValue(0, 2).IsNull());

    TDBISAM withDeleted;
    // Here status 1 is read as deleted, so records 1, 2 and 4 load; status 2 is in neither list.
    withDeleted.LoadRowStatuses = {TVxIRowStatus::rsNormal, TVxIRowStatus::rsDeleted};
    const TSpreadSheetCells &all = load(withDeleted, file);
    EXPECT_EQ(all.GetCellValue(0, 1).AsInteger(), 2);
    EXPECT_EQ(all.GetCellValue(0, 2).AsInteger(), 4);

    // Each of these days must make the load throw rather than give a date; N is marked null, so
    // only D is read.
    for (std::uint32_t day : {0xFFFFFFFFu, 3652060u}) {
        TDBISAM reader;
        EXPECT_NE(errorOf([&] { load(reader, buildTable({}, fields, {Bytes().u8(0).u8(0).u32(0).u8(1).u32(day)})); }),
                  "no error");
    }
    // 86400000 ms is a whole day, outside a time of day, and must throw just as the largest u32
    // does.
    for (std::uint32_t ms : {86400000u, 0xFFFFFFFFu}) {
        TDBISAM reader;
        EXPECT_NE(errorOf([&] {
                      load(reader, buildTable({}, {{"T", 10, 4}}, {Bytes().u8(0).u8(1).u32(ms)}));
                  }),
                  "no error");
    }
    // A stamp of 0 ms, a huge one and NaN must each throw, while 86400000 in the first test reads
    // as day 1.
    for (double ms : {0.0, 5.8e252, std::nan("")}) {
        TDBISAM reader;
        EXPECT_NE(errorOf([&] {
                      load(reader, buildTable({}, {{"S", 11, 8}}, {Bytes().u8(0).u8(1).f64(ms)}));
                  }),
                  "no error");
    }
}

TEST(DBISAMReader, OldHeadersAndDescriptorsTakeTheSameForm)
{
    // Widths follow the types: text size + 1, a long 4, a double 8, a BLOB 8.
    const std::vector<TFieldSpec> fields = {
        {"CODE", 1, 6, 5}, {"QTY", 6, 4}, {"PRICE", 7, 8}, {"PIC", 3, 8, 0, 23}, {"NOTE", 3, 8, 0, 22}};
    // A BLOB field's 8 bytes begin with its block number; with ParseBLOB off the cell shows that
    // number, 7 for PIC.
    const Bytes record = Bytes()
                             .u8(0)
                             .bytes(present().text(std::string("A-1\0\0\0", 6)).data())
                             .bytes(present().u32(12).data())
                             .bytes(present().f64(2.5).data())
                             .bytes(present().u32(7).u32(0).data())
                             .bytes(present().u32(9).u32(0).data());
    // Version 4 uses 768-byte descriptors with the offset at 90, and version 2 uses 265-byte ones
    // with it at 88; both must give the same cells.
    for (int version : {4, 2}) {
        SCOPED_TRACE(version);
        TDBISAM reader;
        reader.ParseBLOB = false;
        TTableSpec spec;
        spec.Version = version;
        const std::vector<std::uint8_t> table = buildTable(spec, fields, {record, record});
        const TSpreadSheetCells &cells = load(reader, table);
        EXPECT_EQ(reader.RecordCount(), 2u); // stored plus one
        EXPECT_EQ(reader.FieldName(1), "QTY");
        EXPECT_EQ(cells.GetCellValue(0, 1).AsString(), "A-1");
        EXPECT_EQ(cells.GetCellValue(2, 1).AsDouble(), 2.5);
        EXPECT_EQ(cells.GetCellValue(3, 0).AsInteger(), 7);
        EXPECT_EQ(reader.Fields()[3].SubType, 0); // an old subtype of a plain BLOB
        // The old subtype 22 still maps NOTE to memo.
        EXPECT_EQ(sources::dbisam::FieldDataType(3, reader.Fields()[4].SubType), TVxIDataType::itMEMO);
    }
}

TEST(DBISAMReader, BlobsFollowTheirBlocks)
{
    // LoadFromFile looks for the BLOB file beside the table, so both files go in one temporary
    // folder.
    TempDir dir;
    const std::vector<TFieldSpec> fields = {{"ID", 6, 4}, {"DATA", 3, 8, 0, 22}};
    // The BLOB null byte is 1 only for a nonzero block, so row(5, 0) gives a null cell. The
    // trailing u32 fills the field's 8 bytes.
    const auto row = [](std::int32_t id, std::int32_t block) {
        return Bytes()
            .u8(0)
            .bytes(present().u32(static_cast<std::uint32_t>(id)).data())
            .u8(block ? 1 : 0)
            .u32(static_cast<std::uint32_t>(block))
            .u32(0);
    };
    const std::string text(100, 'a');
    // Block 1 goes on in block 3; block 2 goes on in the bytes after it; block 2000 lies
    // past 64 KiB; block 5 is stored as -5.
    const std::vector<std::uint8_t> blob = blobFile(64, {{1, blobBlock(3, text.substr(0, 46), 100)},
                                                         {3, blobBlock(0, text.substr(46), 0)},
                                                         {2, blobBlock(0, "first ", 12)},
                                                         {5, blobBlock(0, "five", 4)},
                                                         {2000, blobBlock(0, "far", 3)}});
    std::vector<std::uint8_t> withTail = blob;
    // Block 2 declares 12 bytes and holds 6: the next 6 follow right after them.
    std::memcpy(withTail.data() + 2 * 64 + 18 + 6, "second", 6);
    WriteFile(dir.File("t.dat"),
              buildTable({}, fields, {row(1, 1), row(2, 2), row(3, -5), row(4, 2000), row(5, 0), row(6, 900000)}));
    WriteFile(dir.File("t.BLB"), withTail);
    TDBISAM reader;
    reader.ByRowMode = false;
    // Row 6 names block 900000, past the file's end, and is expected to give empty text rather
    // than an error.
    reader.LoadFromFile(dir.File("t.dat"));
    const TSpreadSheetCells &cells = reader.Sheets.GetSheet(0).Cells;
    EXPECT_EQ(cells.GetCellValue(1, 0).AsString(), text);
    EXPECT_EQ(cells.GetCellValue(1, 1).AsString(), "first second");
    EXPECT_EQ(cells.GetCellValue(1, 2).AsString(), "five");
    EXPECT_EQ(cells.GetCellValue(1, 3).AsString(), "far");
    EXPECT_TRUE(cells.GetCellValue(1, 4).IsNull());
    EXPECT_TRUE(cells.GetCellValue(1, 5).AsString().empty()); // past the file

    TDBISAM numbers;
    numbers.ByRowMode = false;
    numbers.ParseBLOB = false;
    numbers.LoadFromFile(dir.File("t.dat"));
    // Row 3 stored -5, and with ParseBLOB off its cell shows 5.
    EXPECT_EQ(numbers.Sheets.GetSheet(0).Cells.GetCellValue(1, 2).AsInteger(), 5);

    // A chain that comes back, a block holding no bytes and a BLOB cut by the file's end
    // each end with the BLOB file's message.
    const std::string &message = SpreadSheetTexts().DBISAMBlobDamaged;
    // The three files: blocks 1 and 2 pointing at each other under a 200-byte total; a block of 0
    // bytes under a total of 10; and a file ending at 94 = 64 + 18 + 12, which leaves 12 of its
    // block's 46 bytes.
    for (const std::vector<std::uint8_t> &damaged :
         {blobFile(64, {{1, blobBlock(2, std::string(46, 'x'), 200)}, {2, blobBlock(1, std::string(46, 'y'), 0)}}),
          blobFile(64, {{1, blobBlock(0, "", 10)}}),
          CutCopy(blobFile(64, {{1, blobBlock(0, std::string(46, 'z'), 46)}}), 64 + 30)}) {
        // Each case overwrites the same BLOB file, so it is read with the table written above.
        WriteFile(dir.File("t.BLB"), damaged);
        TDBISAM broken;
        broken.ByRowMode = false;
        EXPECT_EQ(errorOf([&] { broken.LoadFromFile(dir.File("t.dat")); }), message);
    }

    // Without the BLOB file the cells are empty.
    WriteFile(dir.File("alone.dat"), buildTable({}, fields, {row(1, 1)}));
    // alone.dat has no BLOB file beside it, yet the load must succeed.
    TDBISAM alone;
    alone.ByRowMode = false;
    alone.LoadFromFile(dir.File("alone.dat"));
    EXPECT_TRUE(alone.Sheets.GetSheet(0).Cells.GetCellValue(1, 0).AsString().empty());
}

TEST(DBISAMReader, EncipheredTablesNeedTheHostsHandlers)
{
    const std::string &refused = SpreadSheetTexts().DBISAMPasswordNeeded;
    // NAME has size 3 and width 4, so each record is 6 bytes.
    const std::vector<TFieldSpec> fields = {{"NAME", 1, 4, 3}};
    const std::vector<Bytes> records = {Bytes().u8(0).bytes(present().text("abc").data())};
    TTableSpec spec;
    spec.Encrypted = true;
    // The current table's check bytes hold the digest of "secret"; the old copy keeps Encrypted
    // and stores "old" in its header instead.
    const std::vector<std::uint8_t> current = buildTable(spec, fields, records, "secret");
    TTableSpec oldSpec = spec;
    oldSpec.Version = 4;
    oldSpec.Password = "old";
    const std::vector<std::uint8_t> old = buildTable(oldSpec, fields, records);

    // Without handlers the ciphertext is never taken for data.
    EXPECT_EQ(loadError(current), refused);
    EXPECT_EQ(loadError(old), refused);

    // Answers are handed out in order; asked counts every password call, including the one that
    // declines.
    struct TCalls {
        std::vector<std::string> answers;
        int asked = 0;
        std::vector<std::string> deciphered = {}; // count and flags (H, R, P) of each call
    };
    const auto handlers = [](TDBISAM &reader, TCalls &calls, bool withDigest) {
        // Once the answers run out the handler sets proceed to false; the tests expect this to end
        // the asking with the refusal message.
        reader.OnPassword = [&calls](TCustomSpreadSheetFile *, std::string &password, bool &proceed) {
            if (calls.asked >= static_cast<int>(calls.answers.size()))
                proceed = false;
            else
                password = calls.answers[static_cast<std::size_t>(calls.asked)];
            ++calls.asked;
        };
        if (withDigest)
            reader.OnGetPasswordDigest = [](TDBISAM *, const std::string &text, TMD5DigestArray &digest) {
                digest = digestOf(text);
            };
        // Undoes buildTable's XOR in place and logs each call by its count and flags, e.g. "768HP"
        // for 768 bytes with header and pchar set.
        reader.OnDecryptBuffer = [&calls](TDBISAM *, std::uint8_t *buffer, int count, bool header, bool record,
                                          bool pchar) {
            xorBytes(buffer, static_cast<std::size_t>(count));
            calls.deciphered.push_back(std::to_string(count) + (header ? "H" : "") + (record ? "R" : "") +
                                       (pchar ? "P" : ""));
        };
    };

    // A wrong answer is asked again; the right one opens the table.
    TCalls calls{{"wrong", "secret"}};
    // The expected log has one 16-byte header call for each of the two answers, then the
    // descriptor, then the 6-byte record.
    TDBISAM reader;
    handlers(reader, calls, true);
    EXPECT_EQ(load(reader, current).GetCellValue(0, 0).AsString(), "abc");
    EXPECT_EQ(calls.asked, 2);
    EXPECT_EQ(calls.deciphered, (std::vector<std::string>{"16H", "16H", "768HP", std::to_string(6) + "R"}));

    // Without a digest handler an answer cannot be checked: one answer, then the refusal.
    TCalls once{{"secret", "secret", "secret"}};
    // Three answers are on offer, yet only one is asked for before the refusal.
    TDBISAM unchecked;
    handlers(unchecked, once, false);
    EXPECT_EQ(errorOf([&] { load(unchecked, current); }), refused);
    EXPECT_EQ(once.asked, 1);

    // Giving up ends the asking.
    TCalls none{{}};
    // With no answers, the first password call declines.
    TDBISAM givenUp;
    handlers(givenUp, none, true);
    EXPECT_EQ(errorOf([&] { load(givenUp, current); }), refused);

    // A signature that is not the digest of the marker text means a bad file.
    std::vector<std::uint8_t> badSignature = current;
    // Flips one bit of the plain signature at offset 9; the error must come before any password is
    // asked, so never.asked stays 0.
    badSignature[9] ^= 1;
    TCalls never{{"secret"}};
    TDBISAM signature;
    handlers(signature, never, true);
    EXPECT_EQ(errorOf([&] { load(signature, badSignature); }), SpreadSheetTexts().DBISAMBadSignature);
    EXPECT_EQ(never.asked, 0);

    // An old table asks for no password: its stored one and every descriptor and record
    // are deciphered.
    TCalls oldCalls{{}};
    // The old table logs its 3 password bytes as header, then its 768-byte descriptor and its
    // 6-byte record, both flagged as record.
    TDBISAM oldReader;
    handlers(oldReader, oldCalls, false);
    EXPECT_EQ(load(oldReader, old).GetCellValue(0, 0).AsString(), "abc");
    EXPECT_EQ(oldReader.Header().Password, "old");
    EXPECT_EQ(oldCalls.asked, 0);
    EXPECT_EQ(oldCalls.deciphered, (std::vector<std::string>{"3H", "768R", "6R"}));
}

TEST(DBISAMReader, DamagedHeadersAreRefused)
{
    const std::string &message = SpreadSheetTexts().DBISAMDamaged;
    const std::vector<TFieldSpec> fields = {{"N", 6, 4}, {"T", 1, 5, 4}};
    // good's records are 12 bytes (status 1, N 1 + 4, T 1 + 5), and its descriptors start at 512.
    const std::vector<std::uint8_t> good = buildTable({}, fields, {Bytes().u8(0).u8(1).u32(5)});
    std::vector<std::uint8_t> noLength = good, outside = good, manyFields = good, narrow = good;
    put16(noLength, 45, 0);
    put16(outside, 512 + 768 + 169, 200); // T reaches past the record
    put16(manyFields, 47, 60000);         // more descriptors than the file holds
    narrow[512 + 169] = 2;                // a long two bytes wide
    EXPECT_EQ(loadError(noLength), message);
    EXPECT_EQ(loadError(outside), message);
    EXPECT_EQ(loadError(manyFields), message);
    EXPECT_EQ(loadError(narrow), message);
    // Cuts at 8 (before the version byte), at 500 (inside the 512-byte header) and at 1000 (inside
    // the first descriptor, which ends at 1280).
    EXPECT_EQ(loadError(CutCopy(good, 8)), message);
    EXPECT_EQ(loadError(CutCopy(good, 500)), message);
    EXPECT_EQ(loadError(CutCopy(good, 1000)), message);
}

TEST(DBISAMReader, CommittedFixturesAndTheirDamagedCopies)
{
    TDBISAM customers;
    customers.ByRowMode = false;
    customers.LoadFromFile(dbisamData("customers.dat"));
    const TSpreadSheetCells &cells = customers.Sheets.GetSheet(0).Cells;
    EXPECT_EQ(cells.GetCellValue(1, 1).AsString(), "Bob Jones");
    // Column 7 of the first record holds 704 characters, read through the BLOB file.
    EXPECT_EQ(cells.GetCellValue(7, 0).AsString().size(), 704u);
    EXPECT_EQ(dateText(cells.GetCellValue(8, 0)), "2020-01-09 13:45:30.250");

    TDBISAM legacy;
    legacy.ByRowMode = false;
    legacy.LoadFromFile(dbisamData("legacy.dat"));
    EXPECT_EQ(legacy.Sheets.GetSheet(0).Cells.GetCellValue(4, 0).AsString(), "Keep dry.");

    // Damaged tables and BLOB files: the reader's error or cells, never a crash or hang.
    TempDir dir;
    // Each damaged table is paired with the intact BLOB file and each damaged BLOB file with the
    // intact table, so damage in one file is met on its own.
    for (const std::string name : {"customers", "legacy"}) {
        const std::vector<std::uint8_t> table = ReadBytes(dbisamData(name + ".dat"));
        const std::vector<std::uint8_t> blob = ReadBytes(dbisamData(name + ".blb"));
        std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> copies;
        for (const auto &copy : DamagedCopies(table, 41, 61))
            copies.emplace_back(copy, blob);
        for (const auto &copy : DamagedCopies(blob, 31, 41))
            copies.emplace_back(table, copy);
        for (const auto &[t, b] : copies) {
            WriteFile(dir.File("d.dat"), t);
            WriteFile(dir.File("d.blb"), b);
            TDBISAM reader;
            reader.ByRowMode = false;
            // Only ESpreadSheetError and EVariantError are caught; any other exception escapes,
            // and gtest fails the test.
            try {
                reader.LoadFromFile(dir.File("d.dat"));
            } catch (const ESpreadSheetError &) {
            } catch (const EVariantError &) {
            }
        }
    }
}
