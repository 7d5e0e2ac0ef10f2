#pragma once

#include "TempDir.h"
#include "dbaccess/IBCustomDataSet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Creates a database file through the embedded engine and runs the statements in it,
// committed. Statements may be DDL; each runs in its own transaction.
void CreateDatabase(const std::string &path, const std::vector<std::string> &statements = {}, int dialect = 3,
                    const std::string &charset = "UTF8");
// Runs statements in an existing database, committed.
void ExecuteStatements(const std::string &path, const std::vector<std::string> &statements, int dialect = 3);
// The first column of every row of a select, as text.
std::vector<std::string> QueryColumn(const std::string &path, const std::string &select, int dialect = 3);

// A destination as the program sets one up: one connection and one transaction with the
// program's parameters, and the browse query of a table writing through update statements.
struct TestDestination {
    TIBDatabase Database;
    TIBTransaction Transaction;
    TIBQuery Query;
    TIBUpdateSQL Update;

    // Attaches to the database file and opens "select * from TABLE" with the given
    // insert, modify and delete statements.
    void Open(const std::string &path, const std::string &table, std::vector<std::string> insert,
              std::vector<std::string> modify, std::vector<std::string> remove);
};

// A Firebird server of our own on a free loopback port, with its own configuration and
// security database (SYSDBA's password is Password), stopped when the object goes.
//
// The system's server follows the Firebird the system has installed. A server of another
// major version comes from a Debian tree of the release that ships it (make test makes the
// tree: scripts/debian-tree.sh), where it runs as root in a chroot of its own, with /proc
// and /dev mounted in a mount namespace of its own that goes when the server goes. Such a
// server sees only the tree's files, so its databases are made where both sides see them
// (DatabasePath).
class FirebirdServer {
public:
    // System: the installed server. Firebird3, Firebird4: a server of that major version, the
    // system's when it is that version, else one from the Debian tree that brings it.
    enum class Kind { System, Firebird3, Firebird4 };
    // A database file's path here and as the server sees it: the same for the system's
    // server, a file inside the tree for one running there.
    struct ServerFile {
        std::string HostPath;
        std::string ServerPath;
    };

    FirebirdServer();
    explicit FirebirdServer(Kind kind);
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;
    int Port() const { return port_; }
    int MajorVersion() const { return major_; }
    // True when the server runs in a Debian tree rather than being the system's.
    bool InTree() const { return !tree_.empty(); }
    // Ends the server at once, as a crash or a cut cable would.
    void Kill();
    // A path for a database file of that name in a folder the server and this process
    // both reach, removed with the server; the file is not created.
    ServerFile DatabasePath(const std::string &name) const;
    // The connection string of a database on this server: 127.0.0.1/PORT:serverPath.
    std::string Connection(const std::string &serverPath) const;
    // Creates an empty database (dialect 3, UTF8) through the server, as SYSDBA.
    void CreateDatabase(const std::string &serverPath) const;

    // Why no server of that kind can be had here; empty when one can.
    static std::string Unavailable(Kind kind);
    // Whether a test that cannot have its server fails rather than being skipped: under
    // CI=true every part of the matrix must run.
    static bool MissingServerFails();
    static constexpr const char *Password = "ferrovane";

private:
    void startInTree(int major);
    void startSystem();
    void waitForPort();
    // Ends the server and removes its folder.
    void stop();

    std::string root_;       // configuration, security database, lock folder and databases
    std::string tree_;       // the Debian tree the server runs in; empty for the system's
    std::string serverRoot_; // root_'s counterpart as the server sees it, in the tree
    int treeLock_ = -1;      // a shared lock on the tree while the server uses it
    int port_ = 0;
    int major_ = 0;
    int pid_ = -1;
};

// Skips the test when no server of that kind can be had here, saying why; under CI=true it
// fails instead.
#define FERROVANE_REQUIRE_FIREBIRD_SERVER(kind)                                                                        \
    do {                                                                                                               \
        const std::string whyNot_ = FirebirdServer::Unavailable(kind);                                                 \
        if (!whyNot_.empty()) {                                                                                        \
            if (FirebirdServer::MissingServerFails())                                                                  \
                FAIL() << whyNot_ << " (CI=true: a missing server fails the test)";                                    \
            GTEST_SKIP() << whyNot_;                                                                                   \
        }                                                                                                              \
    } while (false)
