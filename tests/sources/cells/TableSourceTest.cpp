/*
 * Checks the dBase and Paradox table sources, both on their own and through the cell preview. Each
 * source goes through the same calls an import makes. SourceFileName is set first. OpenSource
 * comes next, then CreateColumns or AutoMapColumns, or the FirstRow/HasRow/NextRow loop with
 * ProcessRow before each field read, and CloseSource last. The helpers in the anonymous namespace
 * turn fields and column lists into strings, so each case compares against one literal.
 */
#include "CellText.h"
#include "TestData.h"
#include "session/SourceRegistry.h"
#include "sources/paradox/VxI2DB.h"
#include "sources/dbase/VxI2DBF.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Reads one field of the current row through GetFieldValue, keyed by a Variant holding the name.
// ValueText renders the result with its type in front, as in "String:Bob" or "Double:1".
std::string field(TVxImportFromCell &source, const std::string &name)
{
    Variant value;
    source.GetFieldValue(Variant(name), value);
    return ValueText(value);
}

// One named field over the rows the source serves, as an import reads them.
std::vector<std::string> served(TVxImportFromCell &source, const std::string &name)
{
    std::vector<std::string> values;
    source.OpenSource();
    for (source.FirstRow(); source.HasRow(); source.NextRow()) {
        // ProcessRow runs for the row before its field is read. CloseSource after the loop lets
        // one object be served again, as the Paradox count test does after its own
        // OpenSource/CloseSource pair.
        source.ProcessRow();
        values.push_back(field(source, name));
    }
    source.CloseSource();
    return values;
}

std::string typeNames(const TVxIColumns &columns)
{
    // The letters are indexed by the integer value of DataType, so their order must follow that
    // enum. A column prints as e.g. "NAME:S/12.0 " with a trailing blank, which every expected
    // string keeps.
    static const char *names[] = {"S", "I", "F", "DT", "D", "T", "B", "BLOB", "MEMO", "G"};
    std::string text;
    for (int i = 0; i < columns.Count(); ++i)
        text += columns[i].FieldName + ":" + names[static_cast<int>(columns[i].DataType)] + "/" +
                std::to_string(columns[i].Size) + "." + std::to_string(columns[i].Precision) + " ";
    return text;
}

} // namespace

// Needs no data file. It checks only what a new source reports before SourceFileName is set by a
// caller.
TEST(TableSources, DialogEntriesAndDefaults)
{
    TVxImportFromDBF dbf;
    TVxImportFromParadox paradox;
    std::string ext, filter;
    dbf.GetDefaultExt(ext);
    EXPECT_EQ(ext, ".DBF");
    dbf.GetFileFilter(filter);
    EXPECT_EQ(filter, "DBase file (*.dbf)|*.DBF|All files (*.*)|*.*");
    EXPECT_EQ(dbf.TableType, TTableTypeImport::teDBase);
    EXPECT_EQ(dbf.SourceFileName, "VxImport.DBF");
    paradox.GetDefaultExt(ext);
    EXPECT_EQ(ext, ".DB");
    paradox.GetFileFilter(filter);
    EXPECT_EQ(filter, "Paradox file (*.db)|*.DB|All files (*.*)|*.*");
    EXPECT_EQ(paradox.TableType, TTableTypeImport::teParadox);
}

TEST(TableSources, ColumnsCarryTheTablesTypesAndSizes)
{
    struct Case {
        TTableTypeImport type;
        const char *file;
        const char *columns;
    };
    const std::vector<Case> cases = {
        {TTableTypeImport::teDBase, "pydbf_vfp.dbf",
         "NAME:S/12.0 BORN:D/8.0 SCORE:F/6.2 WHOLE:F/4.0 OK:B/1.0 NOTES:MEMO/4.0 RATIO:F/10.3 QTY:I/4.0 "
         "PRICE:F/8.0 STAMP:T/8.0 DBL:F/8.0 PIC:BLOB/4.0 "},
        {TTableTypeImport::teParadox, "pxlib_types.db",
         "Name:S/20.0 Born:D/4.0 Qty:I/2.0 Big:I/4.0 Price:F/8.0 Ratio:F/8.0 Ok:B/1.0 Notes:MEMO/30.0 At:T/4.0 "
         "Stamp:DT/8.0 Amount:S/17.0 "},
        {TTableTypeImport::teParadox, "fields-graphic.db", "Id:I/4.0 Graphic:G/10.0 Type:S/3.0 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The same loop serves both formats through the TVxImportFromCell base. Only the concrete
        // class and the data-folder helper depend on the case.
        std::unique_ptr<TVxImportFromCell> source;
        if (c.type == TTableTypeImport::teDBase)
            source = std::make_unique<TVxImportFromDBF>();
        else
            source = std::make_unique<TVxImportFromParadox>();
        source->SourceFileName = c.type == TTableTypeImport::teDBase ? DbfData(c.file) : ParadoxData(c.file);
        // CreateColumns runs after OpenSource, because the columns come from the opened table's
        // header.
        source->OpenSource();
        source->CreateColumns();
        EXPECT_EQ(typeNames(source->Columns), c.columns);
        source->CloseSource();
    }
}

TEST(TableSources, RowsEndWithTheLastWantedRecordAndStartAtRowFirst)
{
    struct Case {
        const char *file;
        int rowFirst;
        std::vector<std::string> ids;
    };
    // RowFirst counts from 1. Starting at 5 yields nothing even though lo_memo has a fifth record,
    // while starting at 3 gives records 3 and 5.
    const std::vector<Case> cases = {
        // five records, the fourth deleted: four rows, never the fifth twice
        {"lo_memo.dbf", 1, {"Double:1", "Double:2", "Double:3", "Double:5"}},
        {"lo_memo.dbf", 3, {"Double:3", "Double:5"}},
        {"lo_memo.dbf", 5, {}},
        {"people.dbf", 2, {"String:Bob             "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " from " + std::to_string(c.rowFirst));
        TVxImportFromDBF source;
        source.SourceFileName = DbfData(c.file);
        source.RowFirst = c.rowFirst;
        // people.dbf has a "name" field and no "ID". Its character values keep their trailing
        // blanks.
        const bool people = std::string(c.file) == "people.dbf";
        EXPECT_EQ(served(source, people ? "name" : "ID"), c.ids);
    }
}

TEST(TableSources, RecordCountComesFromTheHeader)
{
    TVxImportFromDBF dbf;
    dbf.SourceFileName = DbfData("lo_memo.dbf");
    dbf.OpenSource();
    EXPECT_EQ(dbf.GetRowCount(), 5); // the deleted record counts
    dbf.CloseSource();
    TVxImportFromParadox paradox;
    paradox.SourceFileName = ParadoxData("db-AREACODES.DB");
    paradox.OpenSource();
    // The header's 370 is checked against the rows actually served, which reopens the same source
    // object.
    EXPECT_EQ(paradox.GetRowCount(), 370);
    paradox.CloseSource();
    EXPECT_EQ(served(paradox, "AC").size(), 370u);
}

TEST(TableSources, FieldNamesAreFoundByEachFormatsRules)
{
    struct Case {
        TTableTypeImport type;
        const char *file;
        const char *name;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {TTableTypeImport::teDBase, "pydbf_db3.dbf", "name", "String:Ann         "},
        {TTableTypeImport::teDBase, "lo_memo.dbf", "notes", "String:First memo written by LibreOffice"},
        {TTableTypeImport::teDBase, "lo_memo.dbf", "NOTE", "String:NOTE"}, // no such field: the name stays
        {TTableTypeImport::teParadox, "db-CUSTOMER.DB", "zip/postal code", "String:94766"},
        {TTableTypeImport::teParadox, "db-CUSTOMER.DB", "Comments", "String:Small comment (less 100 symbols)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TVxImportFromCell> source;
        if (c.type == TTableTypeImport::teDBase)
            source = std::make_unique<TVxImportFromDBF>();
        else
            source = std::make_unique<TVxImportFromParadox>();
        source->SourceFileName = c.type == TTableTypeImport::teDBase ? DbfData(c.file) : ParadoxData(c.file);
        // front() assumes each file serves at least one row.
        EXPECT_EQ(served(*source, c.name).front(), c.expected);
    }
}

TEST(TableSources, AutomaticMappingsBracketParadoxNamesWithBlanks)
{
    TVxImportFromParadox source;
    source.SourceFileName = ParadoxData("db-CUSTOMER.DB");
    source.OpenSource();
    source.CreateColumns();
    // Each mapping line pairs a column name with a source expression. The expression is bracketed
    // only when the name holds blanks, so "Zip/Postal Code" gets brackets and "CustNo" stays bare.
    source.AutoMapColumns();
    const std::vector<std::string> lines = source.Mappings.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Zip/Postal Code=[Zip/Postal Code]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CustNo=CustNo"), lines.end());
    source.CloseSource();
}

TEST(TableSources, PreviewShowsTheFirstRowsOfEachFormat)
{
    struct Case {
        TTableTypeImport type;
        std::string file;
        int rows;
        std::vector<std::string> firstColumn;
    };
    const std::vector<Case> cases = {
        {TTableTypeImport::teDBase, DbfData("lo_memo.dbf"), 3, {"1", "2", "3"}},
        {TTableTypeImport::teDBase, DbfData("people.dbf"), 20, {"Alice           ", "Bob             "}},
        {TTableTypeImport::teParadox, ParadoxData("db-AREACODES.DB"), 2, {"201", "202"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TCellPreviewRequest request;
        // The reader factory comes from the registry entry for the table type, not from a concrete
        // class named here.
        request.CreateReader = SourceTypeOf(c.type).CreateCellReader;
        request.FileName = c.file;
        request.PreviewRowCount = c.rows;
        std::vector<std::string> firstColumn;
        std::vector<int> numbers;
        request.OnRow = [&](int, int number, const Variant &row, bool) {
            numbers.push_back(number);
            // Element [0][2] of each row variant is taken as the first column's text.
            firstColumn.push_back(row[0][2].AsString());
        };
        std::vector<TCellPreviewColumn> columns;
        std::vector<std::string> sheets;
        BuildCellPreview(request, columns, sheets);
        EXPECT_EQ(firstColumn, c.firstColumn);
        ASSERT_FALSE(sheets.empty());
        // The first sheet is named after the file without its folder, i.e. the text after the last
        // '/'.
        EXPECT_EQ(sheets[0], c.file.substr(c.file.rfind('/') + 1));
        ASSERT_FALSE(columns.empty());
        // Row numbers handed to OnRow start at 1.
        EXPECT_EQ(numbers.front(), 1);
    }
}
