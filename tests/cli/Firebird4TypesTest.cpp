#include "Files.h"
#include "FirebirdTestSupport.h"
#include "RunImport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A Firebird 4 server over TCP: its new column types as destinations, its identity columns
// and its longer names, loaded by the runner from semicolon-separated files.
class Firebird4Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        FERROVANE_REQUIRE_FIREBIRD_SERVER(FirebirdServer::Kind::Firebird4);
        server = std::make_unique<FirebirdServer>(FirebirdServer::Kind::Firebird4);
        const FirebirdServer::ServerFile file = server->DatabasePath("types.fdb");
        server->CreateDatabase(file.ServerPath);
        database = server->Connection(file.ServerPath);
        // The helpers below attach with the login the server wants.
        setenv("ISC_USER", "SYSDBA", 1);
        setenv("ISC_PASSWORD", FirebirdServer::Password, 1);
    }

    void TearDown() override
    {
        unsetenv("ISC_USER");
        unsetenv("ISC_PASSWORD");
    }

    // A specification reading in.csv by position into the named fields.
    std::string spec(const std::string &table, const std::vector<std::string> &fields, const std::string &csv,
                     const std::string &common = {})
    {
        dir.Write("in.csv", csv);
        std::string text = "[Common]\r\nTableType=Text\r\nTableName=" + table +
                           "\r\nSourceFileName=" + dir.File("in.csv") + "\r\n" + common + "[Mappings]\r\n";
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += "Map" + std::to_string(i) + "=" + fields[i] + "=Field" + std::to_string(i + 1) + "\r\n";
        text += "[Text]\r\nFieldDelimiter=3B\r\nTextQualifier=22\r\nRecordSeparator=0A\r\nRowFirst=1\r\n";
        return dir.Write("spec.vxi", text);
    }

    RunResult run(const std::string &arguments)
    {
        return runImport("--database " + database + " --user SYSDBA --password " + FirebirdServer::Password +
                         " --charset UTF8 --quiet " + arguments);
    }

    TempDir dir;
    std::unique_ptr<FirebirdServer> server;
    std::string database;
};

const std::string newTypes = "ID INTEGER NOT NULL PRIMARY KEY, I INT128, N NUMERIC(30,4), N38 NUMERIC(38,4), "
                             "D34 DECFLOAT(34), D16 DECFLOAT(16), TS TIMESTAMP WITH TIME ZONE, "
                             "TT TIME WITH TIME ZONE, B BINARY(4), VB VARBINARY(8)";
const std::vector<std::string> newTypeFields = {"ID", "I", "N", "N38", "D34", "D16", "TS", "TT", "B", "VB"};
// Every column as the server writes it, so that what the client library can describe plays no part.
const std::string newTypesText =
    "select ID || '|' || coalesce(cast(I as varchar(50)), 'null') || '|' || coalesce(cast(N as varchar(50)), 'null') "
    "|| '|' || coalesce(cast(N38 as varchar(50)), 'null') || '|' || coalesce(cast(D34 as varchar(60)), 'null') || "
    "'|' || coalesce(cast(D16 as varchar(40)), 'null') || '|' || coalesce(cast(TS as varchar(60)), 'null') || '|' "
    "|| coalesce(cast(TT as varchar(50)), 'null') || '|' || coalesce(B, 'null') || '|' || coalesce(VB, 'null') from ";

// Each value goes in as Firebird 4 stores the same literal: the extremes, scale and rounding,
// DECFLOAT's digits and exponents, negative zero, zones by name and by offset, bytes as they
// are; directly, batched or row by row, and through a script.
TEST_F(Firebird4Test, NewTypesAreStoredAsFirebirdStoresTheirLiterals)
{
    struct Case {
        std::vector<std::string> values; // as in the file, which is what the literal says
        std::vector<std::string> literals;
    };
    const std::vector<Case> cases = {
        {{"1", "170141183460469231731687303715884105727", "12345678901234567890123456.1234",
          "1234567890123456789012345678901234.5678", "1.234567890123456789012345678901234E+6144", "-0",
          "2026-12-13 10:30:00 Europe/Berlin", "10:30:00 +05:30", "abcd", "xyz"},
         {}},
        {{"2", "-170141183460469231731687303715884105728", "-0.00005", "-1234567890123456789012345678901234.5678",
          "1E-6143", "9.999999999999999E384", "2026-06-13T10:30:00.5-08:00", "23:59:59 America/New_York", "ab12", ""},
         {}},
        {{"3", "0", "1.00005", "0.00004", "0.1", "-1.5", "2026-12-13T10:30:00Z", "00:00:00", "", "a;b"}, {}},
    };
    std::vector<std::string> reference = {"CREATE TABLE REF (" + newTypes + ")", "CREATE TABLE NT (" + newTypes + ")"};
    std::string csv;
    for (const Case &c : cases) {
        std::string row, literals;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            std::string v = c.values[i];
            row += (i ? ";" : "") + (v.find(';') != std::string::npos ? "\"" + v + "\"" : v);
            if (i == 6 && v.find('T') != std::string::npos) // ISO's T and Z are the source's form, not SQL's
                v = v.replace(v.find('T'), 1, " ");
            if (i == 6 && v.back() == 'Z')
                v = v.substr(0, v.size() - 1) + " +00:00";
            if (i == 6 && v.find("-08:00") != std::string::npos)
                v = v.replace(v.find("-08:00"), 6, " -08:00");
            literals += (i ? ", " : "") + (v.empty() ? std::string("NULL") : "'" + v + "'");
        }
        csv += row + "\n";
        reference.push_back("INSERT INTO REF VALUES (" + literals + ")");
    }
    ExecuteStatements(database, reference);
    const std::vector<std::string> expected = QueryColumn(database, newTypesText + "REF order by ID");
    ASSERT_EQ(expected.size(), cases.size());
    EXPECT_EQ(expected[0], "1|170141183460469231731687303715884105727|12345678901234567890123456.1234|"
                           "1234567890123456789012345678901234.5678|1.234567890123456789012345678901234E+6144|-0|"
                           "2026-12-13 10:30:00.0000 Europe/Berlin|10:30:00.0000 +05:30|abcd|xyz");

    const std::string specFile = spec("NT", newTypeFields, csv);
    for (const std::string arguments : {"", "--batch-rows 1"}) {
        ExecuteStatements(database, {"DELETE FROM NT"});
        const RunResult r = run("--spec " + specFile + " " + arguments);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(QueryColumn(database, newTypesText + "NT order by ID"), expected) << arguments;
    }

    // Updated in place by the key, the same values again.
    ExecuteStatements(database, {"UPDATE NT SET I = NULL, N38 = 0, D34 = 0, TS = NULL, VB = NULL"});
    RunResult r = run("--spec " + specFile + " --mode update --keys ID");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(QueryColumn(database, newTypesText + "NT order by ID"), expected);

    ExecuteStatements(database, {"DELETE FROM NT"});
    const std::string script = dir.File("out.sql");
    r = run("--spec " + specFile + " --script " + script);
    ASSERT_EQ(r.status, 0) << r.out;
    r = runCommand("isql-fb -q -bail -user SYSDBA -password " + std::string(FirebirdServer::Password) + " -i " +
                   script);
    ASSERT_EQ(r.status, 0) << r.out << ReadFile(script);
    EXPECT_EQ(QueryColumn(database, newTypesText + "NT order by ID"), expected);
}

// What is not a value of its type fails its own row, with the server's own words where the
// server judged it, and the other rows load.
TEST_F(Firebird4Test, ValuesThatAreNotOfTheTypeFailTheirRow)
{
    ExecuteStatements(database, {"CREATE TABLE NT (" + newTypes + ")"});
    const std::string specFile = spec("NT", newTypeFields,
                                      "1;12x;1;1;1;1;;;;\n"
                                      "2;1;1;1;not a number;1;;;;\n"
                                      "3;1;1;1;1;1;2026-01-01 10:00 Mars/Olympus;;;\n"
                                      "4;1;1;1;1;1;2026-01-01 10:00 UTC;;;\n");
    const RunResult r = run("--spec " + specFile + " --errors " + dir.File("errors.txt"));
    EXPECT_EQ(r.status, 4) << r.out;
    const std::string errors = ReadFile(dir.File("errors.txt"));
    EXPECT_NE(errors.find("1\t'12x'"), std::string::npos) << errors;
    EXPECT_NE(errors.find("2\t'not a number'"), std::string::npos) << errors;
    const std::size_t third = errors.find("3\t");
    ASSERT_NE(third, std::string::npos) << errors;
    // Firebird 4's client library words it itself; Firebird 3's has no text, and the name
    // and the server's words stand in.
    EXPECT_NE(errors.find("Invalid time zone region: Mars/Olympus", third), std::string::npos) << errors;
    EXPECT_EQ(errors.find("unknown ISC error"), std::string::npos) << errors;
    EXPECT_EQ(QueryColumn(database, "select ID || '|' || cast(TS as varchar(60)) from NT"),
              std::vector<std::string>{"4|2026-01-01 10:00:00.0000 UTC"});
}

// An identity column is the server's to fill: left out when the file has no value for it,
// refused before the run when it is GENERATED ALWAYS and the file has one.
TEST_F(Firebird4Test, IdentityColumns)
{
    ExecuteStatements(database, {"CREATE TABLE IDA (ID INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                                 "NAME VARCHAR(20))",
                                 "CREATE TABLE IDD (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                 "NAME VARCHAR(20))"});
    RunResult r = run("--spec " + spec("IDA", {"NAME"}, "Ann\nBob\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(QueryColumn(database, "select ID || '|' || NAME from IDA order by ID"),
              (std::vector<std::string>{"1|Ann", "2|Bob"}));

    r = run("--spec " + spec("IDA", {"ID", "NAME"}, "7;Cid\n"));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("The field ID is GENERATED ALWAYS AS IDENTITY"), std::string::npos) << r.out;
    EXPECT_EQ(QueryColumn(database, "select count(*) from IDA"), std::vector<std::string>{"2"});

    r = run("--spec " + spec("IDD", {"NAME"}, "Ann\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    r = run("--spec " + spec("IDD", {"ID", "NAME"}, "7;Cid\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(QueryColumn(database, "select ID || '|' || NAME from IDD order by ID"),
              (std::vector<std::string>{"1|Ann", "7|Cid"}));
}

// Names of up to 63 characters, which the statement description cuts at 31 bytes.
TEST_F(Firebird4Test, NamesLongerThanThirtyOneCharacters)
{
    const std::string table = "A_TABLE_WITH_A_NAME_OF_FORTY_CHARACTERS_";
    const std::string field = "A_FIELD_WHOSE_NAME_GOES_ON_FOR_FORTY_ONE_";
    const std::string twin = "A_FIELD_WHOSE_NAME_GOES_ON_FOR_FORTY_TWO__";
    ExecuteStatements(database,
                      {"CREATE TABLE " + table + " (ID INTEGER, " + field + " VARCHAR(10), " + twin + " VARCHAR(10))"});
    const RunResult r = run("--spec " + spec(table, {"ID", twin, field}, "1;second;first\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(QueryColumn(database, "select ID || '|' || " + field + " || '|' || " + twin + " from " + table),
              std::vector<std::string>{"1|first|second"});
}

} // namespace
