/*
 * Tests the import run loop of TListSource, writing into a Firebird table through the query and
 * update statements of a TestDestination. Execute takes each in-memory row and maps Field1 and
 * Field2 to columns through mapping expressions. Depending on the mode it locates the destination
 * record by DatasetKeys and inserts, updates or deletes it, counting every outcome in Statistic.
 * The recording host stands in for the user interface, collecting log lines and answering
 * parameter prompts. Further tests cover handler events, transaction batches, parameters, lookups,
 * SQL script generation and saved specification files.
 */
#include "FirebirdTestSupport.h"
#include "dbaccess/IBCustomDataSet.h"
#include "engine/ImpCnst.h"
#include "ListSource.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A destination table CLIENTS(ID, NAME) with rows 1=a and 2=b, written through the
// update statements the prerequisites window generates.
class RunLoopTest : public ::testing::Test {
protected:
    // Source row 2 already exists in the destination and row 3 does not, so each import mode gives
    // a different result on the same two rows.
    void SetUp() override
    {
        path = dir.File("run.fdb");
        CreateDatabase(path, {"CREATE TABLE CLIENTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))",
                              "INSERT INTO CLIENTS VALUES (1, 'a')", "INSERT INTO CLIENTS VALUES (2, 'b')"});
        destination.Open(path, "CLIENTS", {"insert into CLIENTS (ID, NAME) values (:ID, :NAME)"},
                         {"update CLIENTS set ID = :ID, NAME = :NAME where ID = :OLD_ID"},
                         {"delete from CLIENTS where ID = :OLD_ID"});

        source.DataSet = &query;
        source.Host = &host;
        source.Mappings = {"ID=Field1", "NAME=Field2"};
        source.DatasetKeys = "ID";
        source.Rows = {{"2", "B2"}, {"3", "c"}};
    }

    // Reads through the destination query itself, so it sees that query's transaction. Rows are
    // sorted, so the result does not depend on row order, and the cursor is left at Eof.
    std::vector<std::string> table()
    {
        std::vector<std::string> rows;
        for (query.First(); !query.Eof(); query.Next())
            rows.push_back(query.FieldByName("ID")->AsString() + query.FieldByName("NAME")->AsString());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    TempDir dir;
    std::string path;
    TestDestination destination;
    // These references are initialised in declaration order, after destination, so they bind to
    // members that already exist.
    TIBDatabase &database = destination.Database;
    TIBTransaction &transaction = destination.Transaction;
    TIBQuery &query = destination.Query;
    TIBUpdateSQL &update = destination.Update;
    TVxIRecordingHost host;
    TListSource source;
};

struct ModeCase {
    TImportMode mode;
    std::vector<std::string> rows;
    int added, updated, deleted, errors;
};

TEST_F(RunLoopTest, EveryModeWritesAndCounts)
{
    // Trace per mode on rows 2=B2 and 3=c. Append adds 3 and fails on the duplicate key 2. Update
    // changes 2 and ignores the absent 3. AppendUpdate does both. Delete removes 2. Copy deletes
    // both existing rows and then adds both source rows. AppendNewOnly adds 3 and skips 2 without
    // an error. Every mode imports 2 rows.
    const std::vector<ModeCase> cases = {
        {TImportMode::imAppend, {"1a", "2b", "3c"}, 1, 0, 0, 1}, // key 2 exists: the post fails, its add is taken back
        {TImportMode::imUpdate, {"1a", "2B2"}, 0, 1, 0, 0},
        {TImportMode::imAppendUpdate, {"1a", "2B2", "3c"}, 1, 1, 0, 0},
        {TImportMode::imDelete, {"1a"}, 0, 0, 1, 0},
        {TImportMode::imCopy, {"2B2", "3c"}, 2, 0, 2, 0},
        {TImportMode::imAppendNewOnly, {"1a", "2b", "3c"}, 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Undoes the previous case's writes, which were left uncommitted, and the query is
        // reopened before each run.
        transaction.Rollback(); // back to rows 1=a and 2=b
        query.Open();
        source.Mode = c.mode;
        source.Execute();
        EXPECT_EQ(source.Statistic.Result, TVxIResult::irExecuted);
        EXPECT_EQ(table(), c.rows);
        EXPECT_EQ(source.Statistic.TotalImported, 2);
        EXPECT_EQ(source.Statistic.TotalAdded, c.added);
        EXPECT_EQ(source.Statistic.TotalUpdated, c.updated);
        EXPECT_EQ(source.Statistic.TotalDeleted, c.deleted);
        EXPECT_EQ(source.Statistic.TotalErrors, c.errors);
    }
}

TEST_F(RunLoopTest, ResultIsShownAndTheRunMovesTheDestinationToItsFirstRow)
{
    // The last log line reports the result, and after the run the query sits on its first row with
    // controls enabled again.
    source.AnimatedStatus = false;
    source.Execute();
    EXPECT_EQ(host.Log.back(), "info: " + ImpTexts().ResultCompleted);
    EXPECT_EQ(query.FieldByName("ID")->AsString(), "1");
    EXPECT_FALSE(query.ControlsDisabled());
}

// Missing keys for an update mode, then a missing dataset, each raise before the host logs
// anything.
TEST_F(RunLoopTest, ConfigurationErrorsStopBeforeAnything)
{
    source.Mode = TImportMode::imUpdate;
    source.DatasetKeys.clear();
    EXPECT_THROW(
        {
            try {
                source.Execute();
            } catch (const EVxIError &e) {
                EXPECT_STREQ(e.what(), "Property DatasetKeys wasn't specified.");
                throw;
            }
        },
        EVxIError);
    source.DataSet = nullptr;
    try {
        source.Execute();
        FAIL();
    } catch (const EVxIError &e) {
        EXPECT_STREQ(e.what(), "Property DataSet wasn't specified.");
    }
    EXPECT_TRUE(host.Log.empty());
}

// DataSet tracks its target: when the query is destroyed, the source that pointed to it reads
// null, and Assign copies that pointer into the other source.
TEST_F(RunLoopTest, DestroyedDestinationIsForgotten)
{
    {
        TIBQuery temporary(&database, &transaction);
        source.DataSet = &temporary;
        TListSource copy;
        copy.Assign(source);
        EXPECT_EQ(copy.DataSet.Get(), &temporary);
    }
    EXPECT_EQ(source.DataSet.Get(), nullptr);
}

TEST_F(RunLoopTest, LoadConditionsAndEmptyRows)
{
    // LoadWhen keeps only rows whose Field2 is 'A', so B, "0" and "00" are skipped (3) and 10 and
    // 12 are added.
    source.Rows = {{"10", "A"}, {"11", "B"}, {"12", "A"}, {"0", ""}, {"00", ""}};
    source.LoadCondition.LoadWhen = "Field2 = 'A'";
    source.Options.Include(TVxIOption::soSkipEmptyRow);
    source.Execute();
    EXPECT_EQ(source.Statistic.TotalSkipped, 3);
    EXPECT_EQ(source.Statistic.TotalAdded, 2);

    source.LoadCondition.LoadWhen.clear();
    source.LoadCondition.SkipIf = "Field2 = 'A'";
    source.Rows = {{"20", "A"}, {"0", ""}, {"00", ""}};
    source.Execute();
    EXPECT_EQ(source.Statistic.TotalSkipped, 2); // 'A' by the condition, "0"/"" as an empty row
    EXPECT_EQ(source.Statistic.TotalAdded, 1);   // "00" is not empty
}

TEST_F(RunLoopTest, AbortFromAfterRecordCancelsTheRun)
{
    source.Rows = {{"10", "x"}, {"11", "x"}, {"12", "x"}, {"13", "x"}, {"14", "x"}};
    // The flag is set after the third row, so the run ends canceled with no later row imported.
    source.OnAfterRecordEvent = [](TVxImportBaseComponent *s, bool &abort) { abort = s->Statistic.TotalImported == 3; };
    source.Execute();
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irCanceled);
    EXPECT_EQ(source.Statistic.TotalImported, 3);
}

TEST_F(RunLoopTest, ErrorHandlerSeesEachFailingRowOnceAndMayStopTheRun)
{
    source.Rows = {{"1", "dup"}, {"x", "bad"}, {"30", "ok"}};
    std::vector<std::string> seen;
    // Both failures, the duplicate key 1 and the non-numeric "x", reach the handler once each.
    // Because the handler clears abort, the run completes and adds only 30.
    source.OnErrorEvent = [&](TVxImportBaseComponent *, const std::exception &e, bool &abort) {
        seen.push_back(e.what());
        abort = false;
    };
    source.Execute();
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irExecuted);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(source.Statistic.TotalErrors, 2);
    EXPECT_EQ(source.Statistic.TotalAdded, 1);

    // Restores rows 1=a and 2=b before the second run.
    transaction.Rollback();
    query.Open();
    seen.clear();
    source.OnErrorEvent = [&](TVxImportBaseComponent *, const std::exception &e, bool &abort) {
        seen.push_back(e.what());
    };
    source.Execute(); // AbortOnProblem: the first error ends the run
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irFailed);
    EXPECT_EQ(source.Statistic.TotalImported, 1);
    // The second-last log line is the progress text announcing the error, followed by the start of
    // the server's message.
    EXPECT_EQ(host.Log[host.Log.size() - 2].substr(0, 71),
              "progress: An error has occurred during the data import process.\r\nviolat");
}

TEST_F(RunLoopTest, RowsThatFailBeforeTheWriteAreCountedAsErrors)
{
    // A key field without a mapping: the locate gets fewer values than fields.
    source.Mode = TImportMode::imUpdate;
    // Two key fields but only ID mapped: each of the two rows fails at the locate, is counted as
    // an error, and the run still ends executed.
    source.DatasetKeys = "ID;NAME";
    source.Mappings = {"ID=Field1"};
    source.Execute();
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irExecuted);
    EXPECT_EQ(source.Statistic.TotalErrors, 2);
    EXPECT_EQ(source.Statistic.TotalUpdated, 0);
}

TEST_F(RunLoopTest, TransactionBatchesAndRowLast)
{
    source.Rows.clear();
    for (int i = 0; i < 100; ++i)
        source.Rows.push_back({std::to_string(100 + i), "n"});
    // Only the first 5 of the 100 rows are read. With CommitCount 2 the handlers report start at
    // 2, finish at 4, start at 4 and finish at 5. A CommitCount of 0 makes the run fail.
    source.RowLast = 5;
    source.CommitCount = 2;
    std::vector<std::string> events;
    source.OnStartTransaction = [&](TVxImportBaseComponent *s) {
        events.push_back("start@" + std::to_string(s->Statistic.TotalImported));
    };
    source.OnFinishTransaction = [&](TVxImportBaseComponent *s) {
        events.push_back("finish@" + std::to_string(s->Statistic.TotalImported));
    };
    source.Execute();
    EXPECT_EQ(source.Statistic.TotalCount, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"start@2", "finish@4", "start@4", "finish@5"}));

    source.CommitCount = 0;
    source.Execute();
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irFailed);
}

TEST_F(RunLoopTest, EmptyMappingsAreMadeByPositionAndForgottenAfterTheRun)
{
    // With no mappings, Field1 and Field2 go to ID and NAME by position. The generated list is
    // dropped after the run, so Mappings is empty again.
    source.Mappings.Clear();
    source.Rows = {{"40", "auto"}};
    source.Execute();
    EXPECT_EQ(source.Statistic.TotalAdded, 1);
    EXPECT_TRUE(source.Mappings.Empty());
    EXPECT_EQ(table().back(), "40auto");
}

TEST_F(RunLoopTest, LocateHandlerCanDeclareARowFound)
{
    source.Mode = TImportMode::imUpdate;
    source.Rows = {{"1", "z"}};
    int searched = 0;
    // The handler gets the key names and the row's key values, and clearing executeLocate skips
    // the dataset's own search.
    source.OnLocateRecord = [&](TVxImportBaseComponent *, const std::string &keys, const Variant &values, bool &exist,
                                bool &executeLocate) {
        EXPECT_EQ(keys, "ID");
        EXPECT_EQ(values.AsString(), "1");
        executeLocate = false;
        ++searched;
    };
    source.Execute();
    EXPECT_EQ(searched, 1);
    EXPECT_EQ(source.Statistic.TotalUpdated, 1);
    // No search ran: the record that was current (the first) took the row.
    EXPECT_EQ(table(), (std::vector<std::string>{"1z", "2b"}));
}

TEST_F(RunLoopTest, ParametersStatisticsAndSubstitution)
{
    TVxIParameter &country = source.Parameters.Add();
    country.SetName("Country");
    country.Expression = "FR";
    country.ParameterMode = TVxIParameterMode::ipmCalculate;
    // StatTotalImported includes the current row, so ID is 51, 52 and 53. SUBSTITUTE turns B2 into
    // x and c into y, and q, which is not in the list, leaves NAME as just "FR" (53FR). Country is
    // calculated as FR before the rows run.
    source.Mappings = {"ID=STRTOINT(Field1) + StatTotalImported",
                       "NAME=SUBSTITUTE(Field2, \"B2;c\", \"x;y\") + Country"};
    source.Rows = {{"50", "B2"}, {"50", "c"}, {"50", "q"}};
    source.Execute();
    EXPECT_EQ(table(), (std::vector<std::string>{"1a", "2b", "51xFR", "52yFR", "53FR"}));
}

TEST_F(RunLoopTest, LookupFindsARegisteredDataset)
{
    TIBQuery states(&database, &transaction);
    states.ComponentName = "STATES";
    states.SetSQL({"select ID as CODE, NAME from CLIENTS"});
    states.Open();
    // The lookup finds the dataset by its registered name. It must be unregistered before the
    // local query is destroyed, because the registry instance outlives the test.
    TVxIDataSetRegistry::Instance().Register("STATES", &states);
    source.Mappings = {"ID=Field1", "NAME=LOOKUP(STATES, CODE, Field2, NAME)"};
    // Field2 "2" matches CODE 2 and yields b. "9" matches nothing and leaves NAME empty.
    source.Rows = {{"60", "2"}, {"61", "9"}};
    source.Execute();
    TVxIDataSetRegistry::Instance().Unregister("STATES");
    EXPECT_EQ(table(), (std::vector<std::string>{"1a", "2b", "60b", "61"}));
}

} // namespace

namespace {

TEST_F(RunLoopTest, ParameterPromptFillsValuesOrStopsTheRun)
{
    auto add = [&](const char *name, TVxIParameterEditor editor, TVxIParameterMode mode,
                   const char *expression) -> TVxIParameter & {
        TVxIParameter &p = source.Parameters.Add();
        p.SetName(name);
        p.ParameterEditor = editor;
        p.ParameterMode = mode;
        p.Expression = expression;
        return p;
    };
    add("Fixed", TVxIParameterEditor::ipeEdit, TVxIParameterMode::ipmCalculate, "UPPER('k')");
    add("Name", TVxIParameterEditor::ipeEdit, TVxIParameterMode::ipmAsk, "LOWER(x)");
    add("Flag", TVxIParameterEditor::ipeCheckBox, TVxIParameterMode::ipmCalculateAndAsk, "True");
    TVxIParameter &pick = add("Pick", TVxIParameterEditor::ipeCombobox, TVxIParameterMode::ipmCalculateAndAsk, "");
    pick.ParamPromptValues = {"one", "two"};
    pick.Required = true;

    // Only the three asked parameters are shown. An ipmAsk parameter starts from its expression
    // text unevaluated, while calculated ones start from the computed value (checked, index 0).
    // Refusing the prompt leaves the result irUnknown, but the calculate-only parameter is already
    // evaluated to "K".
    host.PromptAnswer = false;
    source.Execute();
    ASSERT_EQ(host.LastPrompt.size(), 3u);
    EXPECT_EQ(host.LastPrompt[0].Text, "LOWER(x)"); // asked parameters start from their text
    EXPECT_TRUE(host.LastPrompt[1].Checked);
    EXPECT_EQ(host.LastPrompt[2].ItemIndex, 0);
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irUnknown); // cancelled: nothing ran
    EXPECT_EQ(source.Parameters[0].Value.AsString(), "K");

    // The accepted replies become the parameter values: Name is Zoe, Flag is False and Pick is
    // index 1 ("two"), so NAME maps to "Zoetwo".
    host.PromptAnswer = true;
    host.PromptReplies = host.LastPrompt;
    host.PromptReplies[0].Text = "Zoe";
    host.PromptReplies[1].Checked = false;
    host.PromptReplies[2].ItemIndex = 1;
    source.Mappings = {"ID=Field1", "NAME=Name + Pick"};
    source.Rows = {{"70", ""}};
    source.Execute();
    EXPECT_EQ(source.Parameters[2].Value.AsString(), "False");
    EXPECT_EQ(table().back(), "70Zoetwo");

    // Pick is Required, so accepting the prompt with no item chosen stops the run before it
    // starts.
    host.PromptReplies[2].ItemIndex = -1; // a required parameter left without a value
    source.Execute();
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irUnknown);
}

TEST_F(RunLoopTest, ProgressIsRefreshedEveryUpdateStepRows)
{
    source.Rows = {{"80", "x"}, {"81", "x"}, {"82", "x"}, {"83", "x"}, {"84", "x"}};
    // With 5 rows and UpdateStep 2 the progress text is refreshed twice.
    source.Statistic.UpdateStep = 2;
    source.Execute();
    const auto updates = std::count_if(host.Log.begin(), host.Log.end(),
                                       [](const std::string &l) { return l.rfind("progress: Importing...", 0) == 0; });
    EXPECT_EQ(updates, 2); // before rows 3 and 5

    host.Log.clear();
    // When the progress dialog cannot be created, an error is logged but the run still completes.
    host.ProgressCanBeCreated = false;
    source.Rows = {{"90", "x"}};
    source.Execute();
    EXPECT_NE(std::find(host.Log.begin(), host.Log.end(), "error: Can't create a process dialog"), host.Log.end());
    EXPECT_EQ(source.Statistic.Result, TVxIResult::irExecuted);
}

} // namespace

namespace {

TEST_F(RunLoopTest, ScriptModeBuildsOneStatementPerRowAndTouchesNothing)
{
    // Generating SQL writes nothing. Each row's statement goes to Statistic.LastSQL, where the
    // quote character is doubled inside values, an empty value becomes NULL and NAME is bracketed
    // while ID is not. Update and delete give an empty statement for key 9, which is absent from
    // the destination. The table is unchanged at the end.
    source.ActionKind = TVxIActionKind::akGenerateSQL;
    source.SQLOptions.SQLQuote = '\'';
    source.Rows = {{"2", "O'Neil"}, {"9", "x"}, {"1", ""}};
    std::vector<std::string> statements;
    source.OnAfterRecordEvent = [&](TVxImportBaseComponent *s, bool &) { statements.push_back(s->Statistic.LastSQL); };

    const std::vector<std::pair<TImportMode, std::vector<std::string>>> cases = {
        {TImportMode::imAppend,
         {"INSERT INTO CLIENTS (ID, [NAME]) VALUES (2, 'O''Neil')", "INSERT INTO CLIENTS (ID, [NAME]) VALUES (9, 'x')",
          "INSERT INTO CLIENTS (ID, [NAME]) VALUES (1, NULL)"}},
        {TImportMode::imUpdate,
         {"UPDATE CLIENTS SET [NAME]='O''Neil' WHERE (ID=2)", "", "UPDATE CLIENTS SET [NAME]=NULL WHERE (ID=1)"}},
        {TImportMode::imDelete, {"DELETE FROM CLIENTS WHERE (ID=2)", "", "DELETE FROM CLIENTS WHERE (ID=1)"}},
    };
    for (const auto &[mode, expected] : cases) {
        statements.clear();
        source.Mode = mode;
        source.Execute();
        EXPECT_EQ(statements, expected);
    }
    EXPECT_EQ(table(), (std::vector<std::string>{"1a", "2b"}));
}

TEST_F(RunLoopTest, SpecificationsSurviveASaveAndLoad)
{
    source.TableName = "CLIENTS";
    source.Mode = TImportMode::imAppendUpdate;
    source.Mappings = {"ID=Field1", "FLAG=IIF(Field1 = 'Y', 1, 0)"};
    source.SetFieldDelimiter(TVxIFieldDelimiter::fdTab);
    source.SetRecordSeparator(TVxIRecordSeparator::rsCRLF);
    source.DataFormats.CustomDateTimeFormat.clear();
    source.DataFormats.CurrencyString = "EUR";
    source.LoadCondition.SkipIf = "Field2 = ''";
    source.SpecificationDir = dir.Path() + "/specs/";
    std::string savedAs;
    // The handler receives the path actually written, which is then used to load the file back.
    source.OnAfterSaveSpecification = [&](TVxImportBaseComponent *, std::string &name) { savedAs = name; };
    source.SaveSpecification("Clients", dir.File("specs/clients.vxi"), false);
    EXPECT_EQ(savedAs, dir.File("specs/clients.vxi"));

    TListSource loaded;
    loaded.LoadSpecification(savedAs);
    EXPECT_EQ(loaded.TableName, "CLIENTS");
    EXPECT_EQ(loaded.Mode, TImportMode::imAppendUpdate);
    EXPECT_EQ(loaded.Mappings, source.Mappings);
    EXPECT_EQ(loaded.FieldDelimiterCustom(), '\t');
    EXPECT_EQ(loaded.RecordSeparatorCustom(), "\r\n");
    EXPECT_TRUE(loaded.DataFormats == source.DataFormats);
    EXPECT_EQ(loaded.LoadCondition.SkipIf, "Field2 = ''");

    // Keys count wherever they stand; plain values a file lacks become empty; an empty
    // map ends the list.
    dir.Write("odd.vxi", "[Text]\r\nmode=3\r\nMap0=A=1\r\nMap1=\r\nMap2=C=3\r\nFieldDelimiter=3B\r\n");
    loaded.LoadSpecification(dir.File("odd.vxi"));
    EXPECT_EQ(loaded.Mode, TImportMode::imDelete);
    EXPECT_EQ(loaded.Mappings, (TStringList{"A=1"}));
    EXPECT_EQ(loaded.FieldDelimiter(), TVxIFieldDelimiter::fdSemicolon);
    EXPECT_EQ(loaded.DataFormats.CurrencyString, "");

    try {
        loaded.LoadSpecification(dir.File("missing.vxi"));
        FAIL();
    } catch (const EVxIError &e) {
        EXPECT_EQ(std::string(e.what()), "File " + dir.File("missing.vxi") + " not exist.");
    }
    // A file that is missing, or that holds an unreadable TextQualifier, raises EVxIError.
    dir.Write("bad.vxi", "TextQualifier=ZZ\r\n");
    EXPECT_THROW(loaded.LoadSpecification(dir.File("bad.vxi")), EVxIError);
}

} // namespace
