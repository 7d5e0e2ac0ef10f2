/*
 * Feeds every .xls and .xlsx workbook in the xls test data folder, cut short or with one bit
 * flipped, through the reader that CreateExcelReader picks for it. loadDamaged writes each copy to
 * a temporary file and loads it. A load that succeeds, or that throws ESpreadSheetError with a
 * non-empty message, passes; any other std::exception fails the case and names the damage. The
 * parameterised suite runs both tests once for each fixture name.
 */
#include "CaseNames.h"
#include "Files.h"
#include "TempDir.h"
#include "TestData.h"
#include "sources/excel/VxI2XLS.h"
#include "sources/excel/VxXLS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace {

// Loads a damaged copy: it may read, or fail with the reader's error, nothing else.
void loadDamaged(const std::string &extension, const std::vector<std::uint8_t> &bytes, const std::string &what)
{
    // The copy keeps the fixture's extension, so CreateExcelReader picks the same reader as for
    // the intact file.
    TempFile file("damaged" + extension, std::string(bytes.begin(), bytes.end()));
    auto reader = CreateExcelReader(file.path());
    try {
        reader->LoadFromFile(file.path());
    } catch (const ESpreadSheetError &e) {
        EXPECT_STRNE(e.what(), "") << what;
    } catch (const std::exception &e) {
        ADD_FAILURE() << what << ": not the reader's error: " << e.what();
    }
}

// Every workbook of the data folder, by its file name.
std::vector<std::string> fixtures()
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(TestDataFolder("xls"))) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".xls" || ext == ".xlsx")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class DamagedFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedFixture, TruncatedCopiesNeverCrash)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(XlsData(GetParam()));
    const std::string ext = std::filesystem::path(GetParam()).extension().string();
    const std::size_t n = bytes.size();
    // Lengths at or past the size are skipped; for a file under 100 bytes, n - 100 wraps to a huge
    // size_t and is skipped the same way.
    for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{512}, std::size_t{520},
                               n / 4, n / 2, n * 3 / 4, n - 100, n - 1}) {
        if (length >= n)
            continue;
        loadDamaged(ext, CutCopy(bytes, length), "cut at " + std::to_string(length));
    }
}

TEST_P(DamagedFixture, BitFlippedCopiesNeverCrash)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(XlsData(GetParam()));
    const std::string ext = std::filesystem::path(GetParam()).extension().string();
    std::uint32_t seed = 2463534242u; // the same flips on every run
    // Three xorshift steps. The fixed seed makes the 60 positions and bits the same on every run.
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 60; ++i) {
        // half of the flips land past the container's header, among the records
        const std::size_t from = (i % 2 == 0 && bytes.size() > 1024) ? 512 : 0;
        // The first flip in each pair starts at 512 only in files over 1024 bytes; the position
        // always falls in [from, size).
        const std::size_t at = from + next() % (bytes.size() - from);
        const int bit = static_cast<int>(next() % 8);
        loadDamaged(ext, FlippedCopy(bytes, at, bit), "bit " + std::to_string(bit) + " at " + std::to_string(at));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedFixture, ::testing::ValuesIn(fixtures()), NameAfterFile());
