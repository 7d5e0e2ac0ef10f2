#include "FirebirdTestSupport.h"

#include "dbaccess/FbClient.h"
#include "dbaccess/IBDatabase.h"
#include "dbaccess/IBErrors.h"
#include "dbaccess/IBSQL.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void attach(TIBDatabase &database, TIBTransaction &transaction, const std::string &path, int dialect)
{
    database.SetDefaultTransaction(&transaction);
    database.Params = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    database.SetSQLDialect(dialect);
    database.SetDatabaseName(path);
    database.Open();
}

} // namespace

void CreateDatabase(const std::string &path, const std::vector<std::string> &statements, int dialect,
                    const std::string &charset)
{
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const std::string sql = "CREATE DATABASE '" + path + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET " +
                            charset;
    if ((*client.dsql_execute_immediate)(status, &db, &tr, 0, sql.c_str(), static_cast<unsigned short>(dialect),
                                         nullptr))
        RaiseInterBaseError(status);
    (*client.detach_database)(status, &db);
    ExecuteStatements(path, statements, dialect);
}

void ExecuteStatements(const std::string &path, const std::vector<std::string> &statements, int dialect)
{
    TIBDatabase database;
    TIBTransaction transaction;
    attach(database, transaction, path, dialect);
    for (const std::string &statement : statements) {
        transaction.StartTransaction();
        TIBSQL sql(&database, &transaction);
        sql.SetSQLText(statement);
        sql.ExecQuery();
        sql.Close();
        transaction.Commit();
    }
    database.Close();
}

std::vector<std::string> QueryColumn(const std::string &path, const std::string &select, int dialect)
{
    TIBDatabase database;
    TIBTransaction transaction;
    attach(database, transaction, path, dialect);
    transaction.StartTransaction();
    std::vector<std::string> values;
    {
        TIBSQL sql(&database, &transaction);
        sql.SetSQLText(select);
        for (sql.ExecQuery(); !sql.Eof(); sql.Next())
            values.push_back(sql.FieldIsNull(0) ? "<null>" : sql.FieldAsString(0));
    }
    database.Close();
    return values;
}

void TestDestination::Open(const std::string &path, const std::string &table, std::vector<std::string> insert,
                           std::vector<std::string> modify, std::vector<std::string> remove)
{
    Transaction.Params = {"read_committed", "rec_version", "nowait"};
    Database.SetDefaultTransaction(&Transaction);
    Database.Params = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    Database.SetDatabaseName(path);
    Database.Open();
    Update.InsertSQL = std::move(insert);
    Update.ModifySQL = std::move(modify);
    Update.DeleteSQL = std::move(remove);
    Query.SetDatabase(&Database);
    Query.UpdateObject = &Update;
    Query.SetSQL({"select * from " + table, ""});
    Query.Open();
}

namespace {

// Where make test keeps its Debian trees (scripts/debian-tree.sh), unless FERROVANE_TREES
// names another folder.
#ifndef FERROVANE_TREES_DIR
#define FERROVANE_TREES_DIR "/nonexistent"
#endif

std::string treesDir()
{
    const char *set = std::getenv("FERROVANE_TREES");
    return set && *set ? set : FERROVANE_TREES_DIR;
}

// The Debian release that ships a Firebird major version, and so the tree that brings it.
std::string releaseOf(int major) { return major == 3 ? "bookworm" : "trixie"; }

int majorOf(FirebirdServer::Kind kind)
{
    return kind == FirebirdServer::Kind::Firebird3 ? 3 : kind == FirebirdServer::Kind::Firebird4 ? 4 : 0;
}

// A path of a system rooted at root (a tree, or "" for this one) as seen from here: links
// that point at absolute paths are followed within that root, as the chroot would.
std::string inRoot(const std::string &root, std::string path)
{
    for (int hops = 0; hops < 16; ++hops) {
        std::error_code error;
        const fs::path here = root + path;
        if (!fs::is_symlink(here, error))
            return here.string();
        const fs::path target = fs::read_symlink(here, error);
        path = target.is_absolute() ? target.string() : (fs::path(path).parent_path() / target).string();
    }
    return root + path;
}

// An installed Firebird: its home folder and its system security database, as the system
// that holds them (a tree or this one) sees them.
struct Installation {
    std::string Home;
    std::string Security;
    int Major = 0;
    // The programs themselves: Debian 13's /usr/sbin/firebird and /usr/bin/isql-fb are
    // wrappers that set FIREBIRD to the home folder, over our own configuration; the
    // programs they start are in /usr/lib/firebird/VERSION/bin.
    std::string Server;
    std::string Isql;
};

// The Firebird installed in a system rooted at root: the highest version under the
// multiarch library folders that has a server engine, and its security database.
Installation findInstallation(const std::string &root)
{
    Installation best;
    std::pair<int, int> bestVersion{-1, -1};
    std::error_code error;
    for (const auto &lib : fs::directory_iterator(root + "/usr/lib", error)) {
        const fs::path firebird = lib.path() / "firebird";
        if (!fs::is_directory(firebird, error))
            continue;
        for (const auto &home : fs::directory_iterator(firebird, error)) {
            const std::string version = home.path().filename().string();
            const std::string inside = home.path().string().substr(root.size());
            if (!fs::exists(home.path() / "plugins", error) || !fs::exists(inRoot(root, inside + "/firebird.conf")))
                continue;
            // "3.0", "4.0": read as numbers, never through the locale a test may have set.
            const std::size_t dot = version.find('.');
            const std::pair<int, int> number{std::atoi(version.c_str()),
                                             dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1)};
            if (number <= bestVersion)
                continue;
            const std::string system = root + "/var/lib/firebird/" + version + "/system";
            std::string security;
            for (const auto &file : fs::directory_iterator(system, error))
                if (file.path().filename().string().rfind("security", 0) == 0 && file.path().extension() == ".fdb")
                    security = file.path().string().substr(root.size());
            if (security.empty())
                continue;
            bestVersion = number;
            best.Home = inside;
            best.Security = security;
            best.Major = number.first;
            const std::string programs = "/usr/lib/firebird/" + version + "/bin/";
            const bool wrapped = fs::exists(root + programs + "firebird", error);
            best.Server = wrapped ? programs + "firebird" : "/usr/sbin/firebird";
            best.Isql = wrapped ? programs + "isql-fb" : "/usr/bin/isql-fb";
        }
    }
    return best;
}

std::string treeOf(int major) { return treesDir() + "/" + releaseOf(major); }

// Why the tree of a major version cannot serve; empty when it can.
std::string treeUnavailable(int major)
{
    const std::string release = releaseOf(major);
    const std::string tree = treeOf(major);
    const std::string making = " (make test makes it: bash scripts/debian-tree.sh make " + release + " " + tree + ")";
    std::ifstream stamp(tree + "/.ferrovane-tree");
    std::string line;
    if (!std::getline(stamp, line) || line.rfind("release=" + release + " ", 0) != 0)
        return "no Firebird " + std::to_string(major) + " here: the system has Firebird " +
               std::to_string(findInstallation("").Major) + " and no finished Debian " + release + " tree is at " +
               tree + making;
    if (geteuid() != 0)
        return "no Firebird " + std::to_string(major) + " here: running the server of the Debian " + release +
               " tree at " + tree + " needs root (chroot, mounts)";
    if (findInstallation(tree).Major != major)
        return "the Debian " + release + " tree at " + tree + " holds no Firebird " + std::to_string(major) +
               " server" + making;
    return "";
}

int freeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr *>(&addr), &length);
    close(s);
    return ntohs(addr.sin_port);
}

bool portAccepts(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(s);
    return ok;
}

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder of one server: links to everything of the Firebird home but the two
// configuration files, which are our own, a copy of the security database, and a lock
// folder; systemRoot is the root of the system the server runs in ("" for this one),
// serverRoot the folder as the server sees it.
void prepareServerFolder(const std::string &root, const std::string &systemRoot, const Installation &firebird,
                         const std::string &serverRoot, int port)
{
    const std::string securityName = fs::path(firebird.Security).filename().string();
    for (const auto &entry : fs::directory_iterator(systemRoot + firebird.Home)) {
        // Firebird 4's home also links the system's security database, the port file its
        // configuration includes, and the guardian's lock: ours stand in for them.
        const std::string name = entry.path().filename().string();
        if (name == "firebird.conf" || name == "databases.conf" || name == "service-port.conf" ||
            name == securityName || name == "fb_guard")
            continue;
        if (entry.is_directory() && !entry.is_symlink()) {
            // Firebird 4 refuses a plugin whose real path is not the one it loaded it by, as
            // through a linked folder: the folders are ours, their files hard links (copies
            // where the home is on another file system); links in them stay links.
            std::error_code error;
            fs::copy(entry.path(), root + "/" + name,
                     fs::copy_options::recursive | fs::copy_options::create_hard_links |
                         fs::copy_options::copy_symlinks,
                     error);
            if (error) {
                fs::remove_all(root + "/" + name);
                fs::copy(entry.path(), root + "/" + name,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            }
        } else {
            fs::create_symlink(firebird.Home + "/" + name, root + "/" + name);
        }
    }
    const std::string security = serverRoot + "/" + securityName;
    std::ofstream(root + "/service-port.conf") << "RemoteServicePort = " << port << "\n";
    {
        // The system's settings of these names go, so that ours are the only ones, whichever
        // of two a version would take (Firebird 4 kept the system's "localhost", which
        // may name ::1 first, over a later 127.0.0.1). Our own security database: the
        // users we create must not touch the system's, and two servers started side by side
        // must not lock each other out.
        std::ofstream out(root + "/firebird.conf");
        out << "RemoteServicePort = " << port << "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " << security
            << "\n";
        std::istringstream system(readText(inRoot(systemRoot, firebird.Home + "/firebird.conf")));
        for (std::string line; std::getline(system, line);) {
            const std::size_t start = line.find_first_not_of(" \t");
            const std::string setting = start == std::string::npos ? "" : line.substr(start);
            if (setting.rfind("RemoteServicePort", 0) != 0 && setting.rfind("RemoteBindAddress", 0) != 0 &&
                setting.rfind("SecurityDatabase", 0) != 0)
                out << line << "\n";
        }
    }
    {
        std::ofstream out(root + "/databases.conf");
        out << "security.db = " << security << "\n";
    }
    fs::copy_file(systemRoot + firebird.Security, root + "/" + securityName);
    fs::create_directory(root + "/lock");
    fs::create_directory(root + "/db");
}

// What a child process runs, prepared before the fork: after it only calls that are safe
// in a forked copy of a process with threads are made.
struct Launch {
    std::vector<std::string> Arguments;
    std::vector<std::string> Environment;
    std::string Tree; // chroot into it first, with /proc and /dev mounted; "" for none
    std::string Output;
    std::string Input = "/dev/null";
};

[[noreturn]] void execLaunch(const Launch &launch, char **argv, char **envp)
{
    // The server goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = open(launch.Input.c_str(), O_RDONLY);
    const int out = open(launch.Output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0)
        _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (!launch.Tree.empty()) {
        // Mounts in a namespace of this process alone: they are undone when the last process
        // in it ends, whatever ends it, and the system never sees them.
        // Inside a tree already (make test-debian13), / is no mount point and cannot be made
        // private, but the namespace around is private already.
        const std::string proc = launch.Tree + "/proc", dev = launch.Tree + "/dev";
        if (unshare(CLONE_NEWNS) != 0 ||
            (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 && errno != EINVAL) ||
            mount("proc", proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0 ||
            mount("/dev", dev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 || chroot(launch.Tree.c_str()) != 0 ||
            chdir("/") != 0)
            _exit(125);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> result;
    for (std::string &text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

pid_t start(Launch launch)
{
    std::vector<char *> argv = pointers(launch.Arguments), envp = pointers(launch.Environment);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0)
        execLaunch(launch, argv.data(), envp.data());
    return pid;
}

void runToEnd(const Launch &launch)
{
    const pid_t pid = start(launch);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const std::string &argument : launch.Arguments)
            command += argument + " ";
        throw std::runtime_error("command failed" + (launch.Tree.empty() ? "" : " in " + launch.Tree) + " (status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
                                 "): " + command + "\n" + readText(launch.Output));
    }
}

} // namespace

std::string FirebirdServer::Unavailable(Kind kind)
{
    const Installation system = findInstallation("");
    const int major = majorOf(kind);
    if (major == 0 || major == system.Major) {
        if (system.Major == 0 || access(system.Server.c_str(), X_OK) != 0)
            return "no Firebird server is installed here (make deps installs it)";
        return "";
    }
    return treeUnavailable(major);
}

bool FirebirdServer::MissingServerFails()
{
    const char *ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

FirebirdServer::FirebirdServer() : FirebirdServer(Kind::System) {}

FirebirdServer::FirebirdServer(Kind kind)
{
    const int system = findInstallation("").Major;
    const int major = majorOf(kind);
    try {
        if (major == 0 || major == system) {
            startSystem();
        } else {
            const std::string why = treeUnavailable(major);
            if (!why.empty())
                throw std::runtime_error(why);
            startInTree(major);
        }
    } catch (...) {
        // No destructor runs for a server that did not start.
        stop();
        throw;
    }
}

void FirebirdServer::startSystem()
{
    const Installation firebird = findInstallation("");
    if (firebird.Major == 0)
        throw std::runtime_error("no Firebird server is installed here (make deps installs it)");
    char pattern[] = "/tmp/ferrovane-server-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create a temporary folder");
    root_ = serverRoot_ = pattern;
    major_ = firebird.Major;
    port_ = freeLoopbackPort();
    prepareServerFolder(root_, "", firebird, root_, port_);

    const std::vector<std::string> environment = {"FIREBIRD=" + root_, "FIREBIRD_LOCK=" + root_ + "/lock",
                                                  "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::ofstream(root_ + "/password.sql") << "create or alter user SYSDBA password '" << Password << "';\ncommit;\n";
    const std::string security = root_ + "/" + fs::path(firebird.Security).filename().string();
    runToEnd({{firebird.Isql, "-q", "-user", "SYSDBA", "-i", root_ + "/password.sql", security},
              environment,
              "",
              root_ + "/isql.log"});
    pid_ = start({{firebird.Server}, environment, "", root_ + "/server.log"});
    waitForPort();
}

void FirebirdServer::startInTree(int major)
{
    tree_ = fs::canonical(treeOf(major)).string();
    // Held while the server runs: the tree is not removed or remade under it.
    treeLock_ = open((tree_ + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (treeLock_ < 0 || flock(treeLock_, LOCK_SH | LOCK_NB) != 0)
        throw std::runtime_error("the Debian tree " + tree_ + " is being made or removed");
    const Installation firebird = findInstallation(tree_);
    const std::string pattern = tree_ + "/tmp/ferrovane-server-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a folder in " + tree_ + "/tmp");
    root_ = buffer.data();
    serverRoot_ = root_.substr(tree_.size());
    major_ = firebird.Major;
    port_ = freeLoopbackPort();
    prepareServerFolder(root_, tree_, firebird, serverRoot_, port_);

    const std::vector<std::string> environment = {"FIREBIRD=" + serverRoot_, "FIREBIRD_LOCK=" + serverRoot_ + "/lock",
                                                  "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root"};
    std::ofstream(root_ + "/password.sql") << "create or alter user SYSDBA password '" << Password << "';\ncommit;\n";
    const std::string security = serverRoot_ + "/" + fs::path(firebird.Security).filename().string();
    runToEnd({{firebird.Isql, "-q", "-user", "SYSDBA", "-i", serverRoot_ + "/password.sql", security},
              environment,
              tree_,
              root_ + "/isql.log"});
    pid_ = start({{firebird.Server}, environment, tree_, root_ + "/server.log"});
    waitForPort();
}

void FirebirdServer::waitForPort()
{
    // A first start in a tree reads the engine from a cold disk: it may take a while.
    for (int i = 0; i < 600 && !portAccepts(port_); ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the test Firebird server ended at its start (status " +
                                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
                                     "): " + readText(root_ + "/server.log"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!portAccepts(port_))
        throw std::runtime_error("the test Firebird server did not start: " + readText(root_ + "/server.log"));
}

FirebirdServer::ServerFile FirebirdServer::DatabasePath(const std::string &name) const
{
    return {root_ + "/db/" + name, serverRoot_ + "/db/" + name};
}

std::string FirebirdServer::Connection(const std::string &serverPath) const
{
    return "127.0.0.1/" + std::to_string(port_) + ":" + serverPath;
}

void FirebirdServer::CreateDatabase(const std::string &serverPath) const
{
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const std::string sql = "CREATE DATABASE '" + Connection(serverPath) + "' USER 'SYSDBA' PASSWORD '" + Password +
                            "' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
    if ((*client.dsql_execute_immediate)(status, &db, &tr, 0, sql.c_str(), 3, nullptr))
        RaiseInterBaseError(status);
    (*client.detach_database)(status, &db);
}

void FirebirdServer::Kill()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

FirebirdServer::~FirebirdServer() { stop(); }

void FirebirdServer::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    // The server's mount namespace went with it: nothing is mounted under the folder.
    pid_ = -1;
    std::error_code ignored;
    if (!root_.empty())
        fs::remove_all(root_, ignored);
    root_.clear();
    if (treeLock_ >= 0)
        close(treeLock_);
    treeLock_ = -1;
}
