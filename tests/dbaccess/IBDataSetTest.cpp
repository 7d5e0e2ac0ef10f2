/*
 * Tests the IB dataset layer against a Firebird database that each test creates in a temporary
 * directory. The fixture's open builds the table from DDL and connects one database to one
 * read-committed, nowait transaction. It then opens a browse query whose writes go through a
 * TIBUpdateSQL. Each test works through the query (append, edit, delete, locate, field access) and
 * checks the dataset's own state or events. Some tests also check what a separate read of the file
 * returns through committed, which closes the fixture's connection first, so tests call it only as
 * their last step.
 */
#include "FirebirdTestSupport.h"
#include "dbaccess/IBCustomDataSet.h"
#include "dbaccess/IBErrors.h"

#include <gtest/gtest.h>

namespace {

// A destination set up as the main window sets it up: one connection, one transaction,
// the browse query with its update object.
class DataSetTest : public ::testing::Test {
protected:
    // The dialect is used both when the file is created and for the connection; everything is set
    // before Open, and the query selects every column so its fields come from the server's
    // metadata.
    void open(const std::vector<std::string> &ddl, const std::string &table, int dialect = 3)
    {
        path = dir.File("dest.fdb");
        CreateDatabase(path, ddl, dialect);
        // Firebird transaction options: read committed with record versions, and nowait so a lock
        // conflict raises an error at once instead of waiting.
        transaction.Params = {"read_committed", "rec_version", "nowait"};
        database.SetDefaultTransaction(&transaction);
        database.Params = {"user_name=SYSDBA", "password=x", "lc_ctype=UTF8"};
        database.SetSQLDialect(dialect);
        database.SetDatabaseName(path);
        database.Open();
        query.SetDatabase(&database);
        query.UpdateObject = &update;
        query.SetSQL({"select * from " + table, ""});
        query.Open();
    }

    // Closes the fixture's connection and reads the file through QueryColumn, so the result is
    // what reached the database rather than what the dataset holds in its buffer.
    std::vector<std::string> committed(const std::string &select)
    {
        database.Close();
        return QueryColumn(path, select);
    }

    // Members are destroyed in reverse order: update, query, transaction and database go first,
    // and the temporary directory holding the file goes last.
    TempDir dir;
    std::string path;
    TIBDatabase database;
    TIBTransaction transaction;
    TIBQuery query;
    TIBUpdateSQL update;
};

// Three rows, with Bob's CITY left NULL so the Locate tests can match on a null value.
const std::vector<std::string> clients = {
    "CREATE TABLE CLIENTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), CITY VARCHAR(20))",
    "INSERT INTO CLIENTS VALUES (1, 'Ann', 'Oslo')",
    "INSERT INTO CLIENTS VALUES (2, 'Bob', NULL)",
    "INSERT INTO CLIENTS VALUES (3, 'Cid', 'Rome')",
};

// :OLD_ID binds the ID the row had before the edit, so an edit that changes the key (1 to 100 in
// LocateStaysRightAcrossPostsEditsAndDeletes) still updates the stored row.
void setClientStatements(TIBUpdateSQL &update)
{
    update.InsertSQL = {"insert into CLIENTS", "  (ID, NAME, CITY)", "values", "  (:ID, :NAME, :CITY)"};
    update.ModifySQL = {"update CLIENTS", "set",   "  ID = :ID,",   "  NAME = :NAME,",
                        "  CITY = :CITY", "where", "  ID = :OLD_ID"};
    update.DeleteSQL = {"delete from CLIENTS", "where ", "  ID = :OLD_ID"};
}

// Types come from the declared columns: BIGINT becomes ftLargeint, CHAR(4) becomes ftFixedChar of
// size 4, NUMERIC(12,2) becomes ftBCD, DATE becomes ftDate and a text BLOB becomes ftMemo.
// Required holds only for NOT NULL without a default, so CREATED is not required. The computed
// column is read-only.
TEST_F(DataSetTest, FieldsFollowTheServerMetadata)
{
    open({"CREATE TABLE M (ID BIGINT NOT NULL, CODE CHAR(4) NOT NULL, AMOUNT NUMERIC(12,2), "
          "CREATED DATE DEFAULT CURRENT_DATE NOT NULL, DOUBLED COMPUTED BY (ID * 2), NOTE BLOB SUB_TYPE TEXT)"},
         "M");
    // size is what TField::Size reports: the length for CHAR, the scale (2 for NUMERIC(12,2)) for
    // BCD, and 0 for the other types here.
    struct Expect {
        const char *name;
        TFieldType type;
        bool required, readOnly;
        int size;
    };
    // Firebird 4 multiplies a BIGINT into an INT128.
    const TFieldType doubled = database.ODSMajor() >= 13 ? TFieldType::ftFMTBcd : TFieldType::ftLargeint;
    const std::vector<Expect> expected = {
        {"ID", TFieldType::ftLargeint, true, false, 0}, {"CODE", TFieldType::ftFixedChar, true, false, 4},
        {"AMOUNT", TFieldType::ftBCD, false, false, 2}, {"CREATED", TFieldType::ftDate, false, false, 0},
        {"DOUBLED", doubled, false, true, 0},           {"NOTE", TFieldType::ftMemo, false, false, 0},
    };
    // Exactly the six table columns and no extra fields.
    ASSERT_EQ(query.FieldCount(), static_cast<int>(expected.size()));
    for (const auto &e : expected) {
        TField *f = query.FieldByName(e.name);
        EXPECT_EQ(f->DataType(), e.type) << e.name;
        EXPECT_EQ(f->Required(), e.required) << e.name;
        EXPECT_EQ(f->ReadOnly(), e.readOnly) << e.name;
        EXPECT_EQ(f->Size(), e.size) << e.name;
    }
    // CREATED has a default, which is what makes a refresh after insert needed (see
    // RefreshOnlyWhenAColumnHasADefault).
    EXPECT_TRUE(query.NeedsRefresh());
    EXPECT_EQ(query.FieldByName("AMOUNT")->Precision(), 12);
}

// Three appends post through InsertSQL, and the insert statement object is created only once and
// reused. RecordCount is 3 original rows plus 3 appended, giving 6, and the cursor stays on the
// last posted row (ID 12).
TEST_F(DataSetTest, AppendPostsThroughTheInsertStatementOncePrepared)
{
    open(clients, "CLIENTS");
    setClientStatements(update);
    for (int id = 10; id < 13; ++id) {
        query.Append();
        query.FieldByName("ID")->SetValue(Variant(id));
        query.FieldByName("NAME")->SetAsString("n" + std::to_string(id));
        query.Post();
    }
    EXPECT_EQ(update.QueriesCreated(), 1);
    EXPECT_EQ(query.FieldByName("ID")->AsString(), "12");
    EXPECT_EQ(query.RecordCount(), 6);
    EXPECT_EQ(committed("select NAME from CLIENTS where ID >= 10 order by ID"),
              (std::vector<std::string>{"n10", "n11", "n12"}));
}

TEST_F(DataSetTest, ModifyMatchingNoRowFailsAndKeepsEditing)
{
    open(clients, "CLIENTS");
    setClientStatements(update);
    // Replaces the last line of the where clause, so for Ann the statement targets ID 1001, a row
    // that does not exist.
    update.ModifySQL.back() = "  ID = :OLD_ID + 1000";
    query.Edit();
    query.FieldByName("NAME")->SetAsString("Changed");
    try {
        query.Post();
        FAIL();
    } catch (const EIBClientError &e) {
        EXPECT_EQ(std::string(e.what()), "Update Failed");
        EXPECT_EQ(e.SQLCode, 70);
    }
    // The failed post leaves the record in edit state with the typed value, and Cancel then
    // restores the fetched value.
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    query.Cancel();
    EXPECT_EQ(query.FieldByName("NAME")->AsString(), "Ann");
}

// First a NOT NULL column left empty stops Post before any statement is looked for. Then, with ID
// filled and no update statements set, each kind of write fails with its own message. Order
// matters: the insert is tried while still appending, Cancel ends the append before First and Edit
// try a modify, and Cancel ends that edit before Delete.
TEST_F(DataSetTest, MissingStatementsAndRequiredFields)
{
    open(clients, "CLIENTS");
    query.Append();
    // The inner catch checks the text and rethrows so that EXPECT_THROW can also check the type.
    EXPECT_THROW(
        {
            try {
                query.Post();
            } catch (const EDatabaseError &e) {
                EXPECT_STREQ(e.what(), "Le champ 'ID' doit avoir une valeur");
                throw;
            }
        },
        EDatabaseError);
    query.FieldByName("ID")->SetValue(Variant(9));
    const std::vector<std::pair<TUpdateKind, std::string>> cases = {
        {TUpdateKind::ukInsert, "Cannot insert into dataset. (No insert query)"},
        {TUpdateKind::ukModify, "Cannot update. (No update query)"},
        {TUpdateKind::ukDelete, "Cannot delete from dataset. (No delete query)"},
    };
    for (const auto &[kind, message] : cases) {
        try {
            if (kind == TUpdateKind::ukInsert) {
                query.Post();
            } else if (kind == TUpdateKind::ukModify) {
                query.Cancel();
                query.First();
                query.Edit();
                query.Post();
            } else {
                query.Cancel();
                query.Delete();
            }
            FAIL() << message;
        } catch (const EIBClientError &e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(DataSetTest, OldParametersQuotedRepeatedAndUnknown)
{
    // Cid (ID 3, Rome) becomes ID 20. :NAME and :name both receive "Bo", giving "BoBo", and
    // :NOSUCH sends NULL, so the read-back is "20:BoBo:-". The quoted :"OLD_ID" still binds to the
    // old ID.
    open(clients, "CLIENTS");
    // NAME twice: each occurrence is filled; NOSUCH matches no field and goes as null.
    update.ModifySQL = {"update CLIENTS set ID = :ID, NAME = :NAME || :name, CITY = :NOSUCH", "where ID = :\"OLD_ID\""};
    ASSERT_TRUE(query.Locate("ID", Variant(3)));
    query.Edit();
    query.FieldByName("ID")->SetValue(Variant(20));
    query.FieldByName("NAME")->SetAsString("Bo");
    query.Post();
    EXPECT_EQ(committed("select ID || ':' || NAME || ':' || COALESCE(CITY, '-') from CLIENTS where ID = 20"),
              std::vector<std::string>{"20:BoBo:-"});
}

// Text is cut when it is assigned, before Post. VARCHAR(30) keeps 30 of the 40 x's, and CHAR(3)
// counts characters rather than bytes: the 4-character, 6-byte input keeps its first 3 characters,
// which take 5 bytes.
TEST_F(DataSetTest, TextIsCutToTheDeclaredSize)
{
    open({"CREATE TABLE S (ID INTEGER, NAME VARCHAR(30), CODE CHAR(3))"}, "S");
    update.InsertSQL = {"insert into S (ID, NAME, CODE) values (:ID, :NAME, :CODE)"};
    query.Append();
    query.FieldByName("ID")->SetValue(Variant(1));
    query.FieldByName("NAME")->SetAsString(std::string(40, 'x'));
    query.FieldByName("CODE")->SetAsString("\xC3\xA9t\xC3\xA9s"); // "étés": 4 characters, 6 bytes
    EXPECT_EQ(query.FieldByName("NAME")->AsString(), std::string(30, 'x'));
    EXPECT_EQ(query.FieldByName("CODE")->AsString(), "\xC3\xA9t\xC3\xA9");
    query.Post();
    EXPECT_EQ(committed("select NAME || '|' || CODE from S"),
              std::vector<std::string>{std::string(30, 'x') + "|\xC3\xA9t\xC3\xA9"});
}

TEST_F(DataSetTest, RefreshOnlyWhenAColumnHasADefault)
{
    open({"CREATE TABLE P (ID INTEGER NOT NULL, NAME VARCHAR(10))"}, "P");
    update.InsertSQL = {"insert into P (ID, NAME) values (:ID, :NAME)"};
    // If this statement ran it would fail, so a Post that raises nothing shows that no refresh ran
    // while no column has a default.
    update.RefreshSQL = {"select * from NO_SUCH_TABLE where ID = :ID"}; // would fail if run
    EXPECT_FALSE(query.NeedsRefresh());
    query.Append();
    query.FieldByName("ID")->SetValue(Variant(1));
    EXPECT_NO_THROW(query.Post());
    query.Close();

    TIBSQL ddl(&database, &transaction);
    ddl.SetSQLText("ALTER TABLE P ADD STATUS VARCHAR(8) DEFAULT 'new'");
    ddl.ExecQuery();
    // The new column must be committed before the reopened select * can return it as a field.
    transaction.Commit();
    update.RefreshSQL = {"select ID, NAME, STATUS from P where ID = :ID"};
    query.Open();
    EXPECT_TRUE(query.NeedsRefresh());
    query.Append();
    query.FieldByName("ID")->SetValue(Variant(2));
    query.Post();
    // STATUS was never assigned, so "new" can only have come back through RefreshSQL after the
    // insert.
    EXPECT_EQ(query.FieldByName("STATUS")->AsString(), "new");
}

// A generator acts only once both its name and a field are set. Each Append draws the next value,
// and Cancel does not give it back: ID shows 1, then 2, and the sequence ends at 2. The variant
// type follows the column: varInteger for INTEGER and varInt64 for BIGINT. "seq_g" is a quoted
// lower-case name, which the dialect 3 statement keeps.
TEST_F(DataSetTest, GeneratorDrawsOnAppendEvenWhenCancelled)
{
    open({"CREATE TABLE G (ID INTEGER NOT NULL, BIG BIGINT, NAME VARCHAR(10))", "CREATE SEQUENCE \"seq_g\"",
          "CREATE SEQUENCE SEQ_UP"},
         "G");
    update.InsertSQL = {"insert into G (ID, BIG, NAME) values (:ID, :BIG, :NAME)"};

    query.GeneratorField.Generator = "seq_g"; // only the name: nothing happens
    query.Append();
    EXPECT_TRUE(query.FieldByName("ID")->IsNull());
    query.Cancel();

    query.GeneratorField.Field = "ID";
    query.Append();
    EXPECT_EQ(query.FieldByName("ID")->Value().VarType(), TVarType::varInteger);
    EXPECT_EQ(query.FieldByName("ID")->AsString(), "1");
    query.Cancel();
    query.Append();
    EXPECT_EQ(query.FieldByName("ID")->AsString(), "2");
    query.FieldByName("ID")->SetValue(Variant(50)); // a mapped value replaces the generated one
    query.Post();

    query.GeneratorField.Generator = "SEQ_UP";
    query.GeneratorField.Field = "BIG";
    query.Append();
    EXPECT_EQ(query.FieldByName("BIG")->Value().VarType(), TVarType::varInt64);
    query.Cancel();
    EXPECT_EQ(committed("select gen_id(\"seq_g\", 0) from rdb$database"), std::vector<std::string>{"2"});
}

// In dialect 1 the name is trimmed and upper-cased and left unquoted. In dialect 3 it keeps its
// case, is wrapped in double quotes and has its embedded quote doubled. The increment defaults to
// 1 and IncrementBy replaces it (5 here).
TEST(GeneratorStatement, NameIsWrittenForTheDialect)
{
    TIBGeneratorField g;
    g.Generator = " seq_Mixed\"x ";
    g.Field = "ID";
    EXPECT_EQ(g.Statement(1), "SELECT GEN_ID(SEQ_MIXED\"X, 1) FROM RDB$DATABASE");
    g.Generator = "seq_Mixed\"x";
    g.IncrementBy = 5;
    EXPECT_EQ(g.Statement(3), "SELECT GEN_ID(\"seq_Mixed\"\"x\", 5) FROM RDB$DATABASE");
}

TEST_F(DataSetTest, LocateMatchesExactlyAndKeepsTheCursorWhenNotFound)
{
    open(clients, "CLIENTS");
    query.Next(); // on Bob
    // Trace from Bob: ID 3 finds Cid, the string "1" matches integer 1 (Ann), "bob" fails and the
    // cursor stays on Ann, a null CITY finds Bob, (3, Rome) finds Cid, and (3, null) fails and
    // leaves Cid. Names are matched case-insensitively with spaces after ';', and 99 fails and
    // keeps Ann.
    const std::vector<std::tuple<std::string, Variant, bool, std::string>> cases = {
        {"ID", Variant(3), true, "Cid"},
        {"ID", Variant("1"), true, "Ann"},
        {"NAME", Variant("bob"), false, "Ann"}, // exact case
        {"CITY", Variant::Null(), true, "Bob"}, // Null matches Null only
        {"ID;CITY", Variant::Array({Variant(3), Variant("Rome")}), true, "Cid"},
        {"ID;CITY", Variant::Array({Variant(3), Variant::Null()}), false, "Cid"},
        {"id; name", Variant::Array({Variant(1), Variant("Ann")}), true, "Ann"},
        {"ID", Variant(99), false, "Ann"},
    };
    for (const auto &[fields, values, found, name] : cases) {
        EXPECT_EQ(query.Locate(fields, values), found) << fields;
        EXPECT_EQ(query.FieldByName("NAME")->AsString(), name) << fields;
    }
    // Two field names with a single non-array value raise a variant error, and an unknown field
    // raises a database error.
    EXPECT_THROW(query.Locate("ID;NAME", Variant(1)), EVariantError);
    EXPECT_THROW(query.Locate("NOPE", Variant(1)), EDatabaseError);
}

// Locate follows the buffer as it changes: an appended key is found, an edited key is found only
// under its new value, and a deleted key is gone. After the delete the cursor moves to the
// following row, leaving 100, 2 and 4.
TEST_F(DataSetTest, LocateStaysRightAcrossPostsEditsAndDeletes)
{
    open(clients, "CLIENTS");
    setClientStatements(update);
    ASSERT_TRUE(query.Locate("ID", Variant(2)));
    query.Append();
    query.FieldByName("ID")->SetValue(Variant(4));
    query.Post();
    EXPECT_TRUE(query.Locate("ID", Variant(4)));

    ASSERT_TRUE(query.Locate("ID", Variant(1)));
    query.Edit();
    query.FieldByName("ID")->SetValue(Variant(100));
    query.Post();
    EXPECT_FALSE(query.Locate("ID", Variant(1)));
    EXPECT_TRUE(query.Locate("ID", Variant(100)));

    ASSERT_TRUE(query.Locate("ID", Variant(3)));
    query.Delete();
    EXPECT_FALSE(query.Locate("ID", Variant(3)));
    EXPECT_EQ(query.FieldByName("ID")->AsString(), "4"); // the row after the deleted one
    EXPECT_EQ(query.RecordCount(), 3);
}

// Each Delete moves the cursor to the next row, so deleting from the first row reaches Eof after
// three deletes.
TEST_F(DataSetTest, DeletingEveryRowFromTheFirst)
{
    open(clients, "CLIENTS");
    setClientStatements(update);
    int deleted = 0;
    for (query.First(); !query.Eof(); ++deleted)
        query.Delete();
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_EQ(committed("select count(*) from CLIENTS"), std::vector<std::string>{"0"});
}

// Values set by text or by variant are read back after Close and Open. The half day given to DATE
// is dropped. The memo is longer than 65535 bytes. CHAR(5) "ab" returns without padding. Once the
// query is browsing again, setting a value raises an error.
TEST_F(DataSetTest, ValuesRoundTripByType)
{
    open({"CREATE TABLE V (I SMALLINT, N NUMERIC(12,2), F DOUBLE PRECISION, D DATE, T TIME, TS TIMESTAMP, "
          "B BOOLEAN, M BLOB SUB_TYPE TEXT, C CHAR(5))"},
         "V");
    update.InsertSQL = {"insert into V values (:I, :N, :F, :D, :T, :TS, :B, :M, :C)"};
    query.Append();
    query.FieldByName("I")->SetAsString("-12");
    query.FieldByName("N")->SetAsString("1234.5");
    query.FieldByName("F")->SetValue(Variant(0.25));
    query.FieldByName("D")->SetValue(Variant::DateTime(EncodeDate(2024, 2, 29) + 0.5));
    query.FieldByName("T")->SetValue(Variant::DateTime(EncodeTime(13, 45, 30, 0)));
    query.FieldByName("TS")->SetValue(Variant::DateTime(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0)));
    query.FieldByName("B")->SetAsString("True");
    query.FieldByName("M")->SetAsString(std::string(70000, 'm'));
    query.FieldByName("C")->SetAsString("ab");
    query.Post();
    query.Close();
    query.Open();
    EXPECT_EQ(query.FieldByName("I")->Value().AsInteger(), -12);
    EXPECT_EQ(query.FieldByName("N")->Value().AsDouble(), 1234.5);
    EXPECT_EQ(query.FieldByName("F")->Value().AsDouble(), 0.25);
    EXPECT_EQ(query.FieldByName("D")->Value().AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_NEAR(query.FieldByName("T")->Value().AsDateTime(), EncodeTime(13, 45, 30, 0), 1e-9);
    EXPECT_NEAR(query.FieldByName("TS")->Value().AsDateTime(), EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0),
                1e-9);
    EXPECT_TRUE(query.FieldByName("B")->Value().AsBoolean());
    EXPECT_EQ(query.FieldByName("M")->AsString(), std::string(70000, 'm'));
    EXPECT_EQ(query.FieldByName("C")->AsString(), "ab");
    EXPECT_THROW(query.FieldByName("I")->SetAsString("x"), EDatabaseError); // not editing
}

// A grid reads fetched rows without moving the cursor and hears of every change that
// matters to it, but nothing while the controls are disabled.
TEST_F(DataSetTest, GridAccessAndNotifications)
{
    std::vector<TDataEvent> events;
    // The handler is set before open, so the notification sent by opening is seen too.
    query.OnDataEvent = [&](TDataEvent e) { events.push_back(e); };
    open(clients, "CLIENTS");
    setClientStatements(update);
    EXPECT_EQ(events, std::vector<TDataEvent>{TDataEvent::deDataSetChange}); // not the first row first
    // After opening only the first row has been fetched. RecordValue takes a 1-based row and a
    // 0-based column, so (3, 1) is Cid's NAME. It returns null for rows not yet fetched, for row 0
    // and for a column past the last one.
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.RecordValue(2, 1), nullptr); // not fetched yet

    // FetchMore returns how many rows it fetched (the 2 remaining) without moving the cursor off
    // row 1.
    EXPECT_EQ(query.FetchMore(10), 2);
    EXPECT_TRUE(query.AllFetched());
    EXPECT_EQ(query.RecNo(), 1);
    ASSERT_NE(query.RecordValue(3, 1), nullptr);
    EXPECT_EQ(query.RecordValue(3, 1)->AsString(), "Cid");
    EXPECT_EQ(query.RecordValue(0, 1), nullptr);
    EXPECT_EQ(query.RecordValue(1, 7), nullptr);

    events.clear();
    // Each move sends deRecordChange, and the delete sends deDataSetChange.
    query.Next();
    query.MoveToRecord(3);
    query.Delete(); // a deleted row no longer counts: row 2 is still Bob, there is no row 3
    EXPECT_EQ(events, (std::vector<TDataEvent>{TDataEvent::deRecordChange, TDataEvent::deRecordChange,
                                               TDataEvent::deDataSetChange}));
    EXPECT_EQ(query.RecordValue(2, 1)->AsString(), "Bob");
    EXPECT_EQ(query.RecordValue(3, 1), nullptr);

    events.clear();
    // DisableControls nests: events are held until the matching number of EnableControls calls,
    // and then a single deDataSetChange is sent.
    query.DisableControls();
    query.DisableControls();
    query.First();
    query.Append();
    query.FieldByName("ID")->SetAsString("9");
    query.Post();
    query.EnableControls();
    EXPECT_TRUE(events.empty());
    query.EnableControls();
    EXPECT_EQ(events, std::vector<TDataEvent>{TDataEvent::deDataSetChange});

    events.clear();
    // Closing the database closes the query too, which notifies the grid and leaves no readable
    // rows.
    database.Close();
    EXPECT_EQ(events, std::vector<TDataEvent>{TDataEvent::deDataSetChange});
    EXPECT_EQ(query.RecordValue(1, 0), nullptr);
}

} // namespace
