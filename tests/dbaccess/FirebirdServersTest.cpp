// Firebird 3 and 4 servers over TCP, whatever the system's own is: on Debian 12 the system
// brings Firebird 3 and a Debian 13 tree Firebird 4; on Debian 13 the other way round. Each
// is reached through this system's client library.
#include "CaseNames.h"
#include "FirebirdTestSupport.h"
#include "dbaccess/IBDatabase.h"
#include "dbaccess/IBSQL.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct ServerCase {
    std::string What;
    FirebirdServer::Kind Kind;
    int Major;
    int OnDiskStructure; // the ODS major version of the databases that version makes
};

// Failure messages show the case by its name rather than by the structure's bytes.
void PrintTo(const ServerCase &c, std::ostream *out) { *out << c.What; }

class FirebirdServers : public ::testing::TestWithParam<ServerCase> {};

TEST_P(FirebirdServers, CreateATableWriteARowAndReadItBack)
{
    const ServerCase &c = GetParam();
    FERROVANE_REQUIRE_FIREBIRD_SERVER(c.Kind);
    FirebirdServer server(c.Kind);
    EXPECT_EQ(server.MajorVersion(), c.Major);
    const FirebirdServer::ServerFile file = server.DatabasePath("served.fdb");
    server.CreateDatabase(file.ServerPath);

    TIBDatabase database;
    TIBTransaction transaction;
    database.SetDefaultTransaction(&transaction);
    database.Params = {"user_name=SYSDBA", std::string("password=") + FirebirdServer::Password, "lc_ctype=UTF8"};
    database.SetDatabaseName(server.Connection(file.ServerPath));
    database.Open();
    transaction.StartTransaction();
    {
        TIBSQL statement(&database, &transaction);
        // The server that made the database is the one asked for, not the system's.
        statement.SetSQLText("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
        statement.ExecQuery();
        EXPECT_EQ(statement.FieldAsString(0).substr(0, 2), std::to_string(c.Major) + ".");
        statement.Close();
        statement.SetSQLText("select MON$ODS_MAJOR from MON$DATABASE");
        statement.ExecQuery();
        EXPECT_EQ(statement.FieldAsInteger(0), c.OnDiskStructure);
        statement.Close();
        statement.SetSQLText("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        statement.ExecQuery();
        statement.Close();
    }
    transaction.Commit();

    transaction.StartTransaction();
    {
        TIBSQL statement(&database, &transaction);
        statement.SetSQLText("INSERT INTO T (ID, NAME) VALUES (7, 'Zo\xC3\xAB')");
        statement.ExecQuery();
        statement.Close();
    }
    transaction.Commit();

    transaction.StartTransaction();
    {
        TIBSQL statement(&database, &transaction);
        statement.SetSQLText("select ID, NAME from T");
        statement.ExecQuery();
        ASSERT_FALSE(statement.Eof());
        EXPECT_EQ(statement.FieldAsInteger(0), 7);
        EXPECT_EQ(statement.FieldAsString(1), "Zo\xC3\xAB");
        statement.Next();
        EXPECT_TRUE(statement.Eof());
        statement.Close();
    }
    transaction.Commit();
    database.Close();
    // The file is where the server and this process both see it.
    EXPECT_TRUE(std::filesystem::exists(file.HostPath));
}

INSTANTIATE_TEST_SUITE_P(Versions, FirebirdServers,
                         ::testing::Values(ServerCase{"Firebird3", FirebirdServer::Kind::Firebird3, 3, 12},
                                           ServerCase{"Firebird4", FirebirdServer::Kind::Firebird4, 4, 13}),
                         NameAfterWhat());

} // namespace
