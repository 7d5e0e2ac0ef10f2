/*
 * Builds Firebird connection and transaction parameter blocks from "name=value" text lines, and
 * opens, ends and drops database attachments and transactions through the client library reached
 * via FbClient. TIBDatabase and TIBTransaction keep lists of each other
 * (AddDatabase/AddTransaction, RemoveDatabase/RemoveTransaction), so destroying either side
 * unlinks it from the other. TIBLinked objects register in a database's or transaction's client
 * list through LinkDatabase and LinkTransaction. They are told to release when the database
 * closes, the transaction ends or the connection is lost. Close ends open transactions through
 * EndForDetach before detaching, and a lost connection leads to ForceClose, which drops handles
 * without server calls.
 */
#include "dbaccess/IBDatabase.h"

#include "dbaccess/FbClient.h"
#include "dbaccess/IBErrors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

// Parameter-block item names, at the position of their item code.
constexpr std::array<const char *, 69> dpbNames = {
    "",
    "cdd_pathname",
    "allocation",
    "journal",
    "page_size",
    "num_buffers",
    "buffer_length",
    "debug",
    "garbage_collect",
    "verify",
    "sweep",
    "enable_journal",
    "disable_journal",
    "dbkey_scope",
    "number_of_users",
    "trace",
    "no_garbage_collect",
    "damaged",
    "license",
    "sys_user_name",
    "encrypt_key",
    "activate_shadow",
    "sweep_interval",
    "delete_shadow",
    "force_write",
    "begin_log",
    "quit_log",
    "no_reserve",
    "user_name",
    "password",
    "password_enc",
    "sys_user_name_enc",
    "interp",
    "online_dump",
    "old_file_size",
    "old_num_files",
    "old_file",
    "old_start_page",
    "old_start_seqno",
    "old_start_file",
    "drop_walfile",
    "old_dump_id",
    "wal_backup_dir",
    "wal_chkptlen",
    "wal_numbufs",
    "wal_bufsize",
    "wal_grp_cmt_wait",
    "lc_messages",
    "lc_ctype",
    "cache_manager",
    "shutdown",
    "online",
    "shutdown_delay",
    "reserved",
    "overwrite",
    "sec_attach",
    "disable_wal",
    "connect_timeout",
    "dummy_packet_interval",
    "gbak_attach",
    "sql_role_name",
    "set_page_buffers",
    "working_directory",
    "sql_dialect",
    "set_db_readonly",
    "set_db_sql_dialect",
    "gfix_attach",
    "gstat_attach",
    "set_db_charset",
};

// Items whose value is a text: code, length byte, bytes.
constexpr int dpbStringItems[] = {18, 19, 20, 28, 29, 30, 42, 47, 48, 60};
// Items whose value is a number: code, length 4, little-endian value.
constexpr int dpbNumberItems[] = {5, 22, 57, 58, 61, 63, 64, 65};

// Transaction item names at the position of their item code, in the same way as dpbNames; slot 0
// is empty and is never matched by itemCode.
constexpr std::array<const char *, 21> tpbNames = {
    "",
    "consistency",
    "concurrency",
    "shared",
    "protected",
    "exclusive",
    "wait",
    "nowait",
    "read",
    "write",
    "lock_read",
    "lock_write",
    "verb_time",
    "commit_time",
    "ignore_limbo",
    "read_committed",
    "autocommit",
    "rec_version",
    "no_rec_version",
    "restart_requests",
    "no_auto_undo",
};

std::string lower(std::string s)
{
    // Each char goes through unsigned char so that bytes above 127 do not reach std::tolower as
    // negative values, which it does not accept.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool isBlank(const std::string &line)
{
    // An empty line counts as blank, because all_of over no characters is true.
    return std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); });
}

// Name of a parameter line: the text before "=", lower-cased, without the prefix.
std::string itemName(const std::string &line, const char *prefix)
{
    // Without "=", find returns npos and the whole line is the name. Example:
    // "isc_dpb_Page_Size=8192" lower-cases to "isc_dpb_page_size=8192", and the prefix is then cut
    // to give "page_size"; spaces are not trimmed.
    std::string name = lower(line.substr(0, line.find('=')));
    // rfind from position 0 only tests for the prefix at the start, so a prefix found later in the
    // name is kept.
    if (name.rfind(prefix, 0) == 0)
        name.erase(0, std::strlen(prefix));
    return name;
}

template <std::size_t N> int itemCode(const std::array<const char *, N> &names, const std::string &name)
{
    // The search starts at 1 so the empty slot 0 never matches an empty name; the index found is
    // the item code itself.
    for (std::size_t i = 1; i < N; ++i)
        if (name == names[i])
            return static_cast<int>(i);
    // -1 marks a name not in the table; both builders turn it into an "unknown constant" error.
    return -1;
}

template <std::size_t N> bool contains(const int (&items)[N], int code)
{
    return std::find(std::begin(items), std::end(items), code) != std::end(items);
}

// Erase-remove drops every occurrence of the pointer, not only the first.
void removeFrom(auto &list, auto *item) { list.erase(std::remove(list.begin(), list.end(), item), list.end()); }

} // namespace

// ---------------------------------------------------------------- TIBClientList

void TIBClientList::Add(TIBLinked *client)
{
    const std::lock_guard lock(mutex_);
    // Adding a client that is already listed does nothing, so each client is held once.
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void TIBClientList::Remove(TIBLinked *client)
{
    const std::lock_guard lock(mutex_);
    removeFrom(clients_, client);
}

bool TIBClientList::Contains(TIBLinked *client) const
{
    const std::lock_guard lock(mutex_);
    return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

void TIBClientList::ReleaseAll(TIBReleaseReason reason) const
{
    std::vector<TIBLinked *> clients;
    {
        const std::lock_guard lock(mutex_);
        // The list is copied under the lock and released unlocked, so a Release that calls Remove
        // (which locks the mutex again) does not run while the mutex is held.
        clients = clients_;
    }
    // A client may unbind itself, or free others (a dataset its statements), meanwhile:
    // only those still bound are told.
    for (TIBLinked *c : clients)
        if (Contains(c))
            c->Release(reason);
}

// ---------------------------------------------------------------- TIBLinked

TIBLinked::~TIBLinked()
{
    // Unlinking in the destructor removes this object from both client lists, so neither keeps a
    // pointer to it after destruction.
    LinkDatabase(nullptr);
    LinkTransaction(nullptr);
}

void TIBLinked::LinkDatabase(TIBDatabase *database)
{
    // The old owner forgets this client before the new one learns of it; passing nullptr only
    // unlinks.
    if (database_)
        database_->RemoveClient(this);
    database_ = database;
    if (database_)
        database_->AddClient(this);
}

void TIBLinked::LinkTransaction(TIBTransaction *transaction)
{
    if (transaction_)
        transaction_->RemoveClient(this);
    transaction_ = transaction;
    if (transaction_)
        transaction_->AddClient(this);
}

TIBTransaction *TIBLinked::MissingDefaultTransaction() const
{
    // The database's default applies only to a client that is linked to a database and has no
    // transaction of its own; otherwise this gives nullptr.
    return database_ && !transaction_ ? database_->DefaultTransaction() : nullptr;
}

// ---------------------------------------------------------------- TIBDatabase

TIBDatabase::TIBDatabase()
{
    FbClient::Instance(); // a missing client library stops the program at its start
}

TIBDatabase::~TIBDatabase()
{
    // A destructor must not throw: if Close fails, ForceClose drops whatever connection is left
    // without server calls.
    if (Connected()) {
        try {
            Close();
        } catch (...) {
            ForceClose();
        }
    }
    // Iterates over a copy because RemoveDatabase calls back RemoveTransaction, which erases from
    // transactions_.
    for (TIBTransaction *t : std::vector<TIBTransaction *>(transactions_))
        t->RemoveDatabase(this);
}

void TIBDatabase::SetDatabaseName(const std::string &name)
{
    // A new name closes the current connection first; if Close throws, the name stays unchanged.
    if (Connected())
        Close();
    databaseName_ = name;
}

void TIBDatabase::SetSQLDialect(int dialect)
{
    // The dialect must be at least 1 and, while connected, no higher than the database's. Before
    // Open any value is kept, and Open lowers it: asking for 3 on a dialect 1 database gives 1.
    if (dialect < 1 || (Connected() && dialect > dbSQLDialect_))
        throw EIBClientError(IBClientErrorCode::InvalidSQLDialect);
    sqlDialect_ = dialect;
}

void TIBDatabase::SetConnected(bool connected)
{
    // Asking for the state already held does nothing.
    if (connected && !Connected())
        Open();
    else if (!connected && Connected())
        Close();
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction *transaction)
{
    defaultTransaction_ = transaction;
    // Setting the default also links the transaction to this database, through AddDatabase and its
    // call back to AddTransaction.
    if (transaction)
        transaction->AddDatabase(this);
}

std::string TIBDatabase::CharacterSet() const
{
    // The first lc_ctype line that has "=" wins, with or without the isc_dpb_ prefix;
    // "lc_ctype=utf8" gives "UTF8". No such line gives an empty string.
    for (const std::string &line : Params)
        if (itemName(line, "isc_dpb_") == "lc_ctype" && line.find('=') != std::string::npos)
            return upper(line.substr(line.find('=') + 1));
    return {};
}

bool TIBDatabase::UsesUTF8() const
{
    const std::string cs = CharacterSet();
    // UNICODE_FSS is counted as UTF-8 along with UTF8.
    return cs == "UTF8" || cs == "UNICODE_FSS";
}

std::string TIBDatabase::BuildDPB(const std::vector<std::string> &params)
{
    // The block opens with the version byte, and each item is appended after it.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    for (const std::string &line : params) {
        if (isBlank(line))
            continue;
        const std::string name = itemName(line, "isc_dpb_");
        const auto eq = line.find('=');
        // A line without "=" has an empty value, which a number item reads as 0.
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        const int code = itemCode(dpbNames, name);
        // The error names the text before "=" as the user wrote it, not the lower-cased name.
        if (code < 0)
            throw EIBClientError(IBClientErrorCode::DPBConstantUnknown,
                                 IBClientErrorText(IBClientErrorCode::DPBConstantUnknown, line.substr(0, eq)));
        if (contains(dpbStringItems, code)) {
            // The length is a single byte, so a text value holds at most 255 bytes.
            if (value.size() > 255)
                throw EIBClientError(IBClientErrorCode::DPBValueTooLong,
                                     IBClientErrorText(IBClientErrorCode::DPBValueTooLong, name));
            dpb += static_cast<char>(code);
            // Example: a text value "SYSDBA" is appended as the item code, the byte 6, then the
            // six characters.
            dpb += static_cast<char>(value.size());
            dpb += value;
        } else if (contains(dpbNumberItems, code)) {
            // strtol gives 0 for non-numeric text, and only the low 32 bits are kept. Example:
            // 8192 (0x2000) is written as the code, 4, then 00 20 00 00.
            const long number = std::strtol(value.c_str(), nullptr, 10);
            dpb += static_cast<char>(code);
            dpb += static_cast<char>(4);
            for (int i = 0; i < 4; ++i)
                dpb += static_cast<char>((number >> (8 * i)) & 0xFF);
        } else {
            // A name in the table that is in neither list is known but refused.
            throw EIBClientError(IBClientErrorCode::DPBConstantNotSupported,
                                 IBClientErrorText(IBClientErrorCode::DPBConstantNotSupported, name));
        }
    }
    return dpb;
}

void TIBDatabase::Open()
{
    if (Connected())
        throw EIBClientError(IBClientErrorCode::DatabaseOpen);
    if (databaseName_.empty())
        throw EIBClientError(IBClientErrorCode::DatabaseNameMissing);
    // The block is rebuilt only when Params changed since the last build. A failed build throws
    // before any attach and leaves the cache as it was.
    if (!dpbBuilt_ || Params != builtParams_) {
        dpb_ = BuildDPB(Params);
        builtParams_ = Params;
        dpbBuilt_ = true;
    }
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    // The attach writes to a local handle, so handle_ stays 0 if it fails.
    isc_db_handle handle = 0;
    if ((*client.attach_database)(status, static_cast<short>(databaseName_.size()), databaseName_.c_str(), &handle,
                                  static_cast<short>(dpb_.size()), dpb_.data())) {
        try {
            // RaiseInterBaseError throws; only the wrong on-disk-structure error is rewrapped with
            // advice, and every other error passes on unchanged.
            RaiseInterBaseError(status);
        } catch (const EIBInterBaseError &e) {
            if (e.IBErrorCode != isc_wrong_ods)
                throw;
            // Every Firebird major version opens only its own on-disk structure: the user
            // must be told how to move the database, not just that it is refused.
            throw EIBInterBaseError(e.SQLCode, e.IBErrorCode,
                                    std::string(e.what()) +
                                        "\r\nThe database was made by another version of Firebird. Back it up "
                                        "with that version's gbak (gbak -b) and restore the backup with this "
                                        "version's gbak (gbak -c).");
        }
    }
    handle_ = handle;
    // If reading the info or setting the binds fails, the fresh attachment is detached so the
    // object is not left half open. The detach status is ignored so that the first error is the
    // one thrown.
    try {
        ReadDatabaseInfo();
        BindNewTypes();
    } catch (...) {
        ISC_STATUS_ARRAY ignored{};
        (*client.detach_database)(ignored, &handle_);
        handle_ = 0;
        throw;
    }
    // The connection's dialect is lowered to the database's own when that one is lower.
    if (dbSQLDialect_ < sqlDialect_)
        sqlDialect_ = dbSQLDialect_;
}

void TIBDatabase::ReadDatabaseInfo()
{
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    // The reply is a run of entries: item byte, 2-byte little-endian length read by vax_integer,
    // then the value, until isc_info_end.
    const char items[] = {isc_info_db_sql_dialect, isc_info_ods_version, isc_info_end};
    char reply[512] = {};
    if ((*client.database_info)(status, &handle_, sizeof items, items, sizeof reply, reply))
        RaiseStatus(status);
    // These defaults stay when the reply lacks an item.
    dbSQLDialect_ = 1;
    odsMajor_ = 0;
    // The guard keeps the item byte and both length bytes inside the buffer.
    for (std::size_t at = 0; at + 3 <= sizeof reply && reply[at] != isc_info_end;) {
        const char item = reply[at];
        const short length = static_cast<short>((*client.vax_integer)(reply + at + 1, 2));
        // A length that is negative or runs past the buffer stops the parse with what has been
        // read so far.
        if (length < 0 || at + 3 + static_cast<std::size_t>(length) > sizeof reply)
            break;
        // A value longer than 4 bytes does not fit an int and is read as 0.
        const int value = length > 0 && length <= 4 ? static_cast<int>((*client.vax_integer)(reply + at + 3, length))
                                                    : 0;
        // Any item not asked for ends the parse.
        if (item == isc_info_db_sql_dialect)
            dbSQLDialect_ = value;
        else if (item == isc_info_ods_version)
            odsMajor_ = value;
        else
            break;
        // Example: a dialect entry with length 1 takes 4 bytes, so the next entry starts 4 bytes
        // on.
        at += 3 + static_cast<std::size_t>(length);
    }
}

// Firebird 4 added INT128 (and numerics of more than 18 digits), DECFLOAT and zoned times.
// A client library older than the server cannot describe them, and no C type holds them
// exactly: the connection asks for them as text, which the server writes and reads without
// losing a digit or a zone, whatever the client library.
void TIBDatabase::BindNewTypes()
{
    // ODS major 13 is the on-disk structure of Firebird 4; older databases have none of these
    // types, so no binds are sent.
    if (odsMajor_ < 13)
        return;
    static constexpr const char *binds[] = {
        "SET BIND OF INT128 TO VARCHAR",
        "SET BIND OF DECFLOAT TO VARCHAR",
        "SET BIND OF TIME WITH TIME ZONE TO VARCHAR",
        "SET BIND OF TIMESTAMP WITH TIME ZONE TO VARCHAR",
    };
    FbClient &client = FbClient::Instance();
    for (const char *statement : binds) {
        ISC_STATUS_ARRAY status{};
        // A zero transaction handle runs the statement outside any transaction, and the 3 passed
        // with it is the SQL dialect of the statement.
        isc_tr_handle noTransaction = 0;
        // A dialect 1 database refuses to name a type it cannot hold (TIME): no column of it
        // can be there to bind.
        if ((*client.dsql_execute_immediate)(status, &handle_, &noTransaction, 0, statement, 3, nullptr) &&
            dbSQLDialect_ >= 3)
            RaiseStatus(status);
    }
}

void TIBDatabase::Close()
{
    if (!Connected())
        return;
    // Clients are released before transactions end and the database detaches, so they give up
    // their resources while the handles still work.
    clients_.ReleaseAll(TIBReleaseReason::DatabaseClose);
    std::exception_ptr commitError;
    // Every open transaction is ended, but only the first commit error is kept; any later ones are
    // dropped.
    for (TIBTransaction *t : std::vector<TIBTransaction *>(transactions_))
        if (t->InTransaction())
            if (auto e = t->EndForDetach(); e && !commitError)
                commitError = e;
    if (Connected()) { // a commit that lost the connection has dropped it already
        FbClient &client = FbClient::Instance();
        ISC_STATUS_ARRAY status{};
        // A failed detach throws from here, skipping the resets below and the kept commit error.
        if ((*client.detach_database)(status, &handle_))
            RaiseStatus(status);
    }
    handle_ = 0;
    dbSQLDialect_ = 1;
    odsMajor_ = 0;
    // A commit error is thrown only after the detach, so the connection is closed either way.
    if (commitError)
        std::rethrow_exception(commitError);
}

void TIBDatabase::ForceClose()
{
    if (!Connected())
        return;
    // Nothing is sent to the server: clients are released and each transaction just forgets its
    // handle.
    clients_.ReleaseAll(TIBReleaseReason::ConnectionLost);
    for (TIBTransaction *t : std::vector<TIBTransaction *>(transactions_))
        t->HandleLost();
    handle_ = 0;
    dbSQLDialect_ = 1;
}

void TIBDatabase::RaiseStatus(const ISC_STATUS *status)
{
    // A statement sent from another thread (a batch sent ahead) leaves the clean-up to the
    // connection's own thread, which meets the same loss on its next call.
    if (IsConnectionLost(status) && std::this_thread::get_id() == owner_)
        ForceClose();
    // RaiseInterBaseError throws, so this method never returns normally.
    RaiseInterBaseError(status);
}

void TIBDatabase::AddTransaction(TIBTransaction *transaction)
{
    // Adding a transaction that is already listed does nothing.
    if (std::find(transactions_.begin(), transactions_.end(), transaction) == transactions_.end())
        transactions_.push_back(transaction);
}

void TIBDatabase::RemoveTransaction(TIBTransaction *transaction)
{
    removeFrom(transactions_, transaction);
    // Clearing the default keeps DefaultTransaction from returning a pointer to a transaction that
    // is leaving.
    if (defaultTransaction_ == transaction)
        defaultTransaction_ = nullptr;
}

// ---------------------------------------------------------------- TIBTransaction

TIBTransaction::TIBTransaction() { FbClient::Instance(); }

TIBTransaction::~TIBTransaction()
{
    // An open transaction is ended according to its DefaultAction before the object goes.
    if (InTransaction()) {
        if (auto e = EndForDetach(); e) {
            // Nothing can report it from a destructor; the rollback has happened.
        }
    }
    // Each linked database forgets this transaction; databases_ itself is not touched by
    // RemoveTransaction.
    for (TIBDatabase *db : std::vector<TIBDatabase *>(databases_))
        db->RemoveTransaction(this);
}

void TIBTransaction::AddDatabase(TIBDatabase *database)
{
    // A repeated link returns here. AddTransaction only appends, so the two lists do not call each
    // other in a loop.
    if (std::find(databases_.begin(), databases_.end(), database) != databases_.end())
        return;
    databases_.push_back(database);
    database->AddTransaction(this);
}

void TIBTransaction::RemoveDatabase(TIBDatabase *database)
{
    removeFrom(databases_, database);
    // The call back keeps the database's list in step; the database destructor iterates over a
    // copy so that this erase is harmless.
    database->RemoveTransaction(this);
}

std::string TIBTransaction::BuildTPB(const std::vector<std::string> &params)
{
    std::string tpb;
    // No params give an empty block, which StartTransaction passes as a null pointer with length
    // 0.
    if (params.empty())
        return tpb;
    // The version byte is followed by one code byte per item, without values. Example:
    // "concurrency" and "nowait" give the version byte, then 2, then 7.
    tpb += static_cast<char>(isc_tpb_version3);
    for (const std::string &line : params) {
        // Text after "=" is ignored. Unlike BuildDPB, a blank line is not skipped: its empty name
        // matches nothing and is reported as unknown.
        const std::string name = itemName(line, "isc_tpb_");
        const int code = itemCode(tpbNames, name);
        if (code < 0)
            throw EIBClientError(
                IBClientErrorCode::TPBConstantUnknown,
                IBClientErrorText(IBClientErrorCode::TPBConstantUnknown, line.substr(0, line.find('='))));
        // The table reservations need a table name and a lock mode this layer does not take.
        if (code == isc_tpb_lock_read || code == isc_tpb_lock_write)
            throw EIBClientError(IBClientErrorCode::TPBConstantNotSupported,
                                 IBClientErrorText(IBClientErrorCode::TPBConstantNotSupported, name));
        tpb += static_cast<char>(code);
    }
    return tpb;
}

void TIBTransaction::StartTransaction()
{
    if (InTransaction())
        throw EIBClientError(IBClientErrorCode::InTransaction);
    if (databases_.empty())
        throw EIBClientError(IBClientErrorCode::NoDatabasesInTransaction);
    // Every database must be connected before the block is built or anything is sent.
    for (TIBDatabase *db : databases_)
        if (!db->Connected())
            throw EIBClientError(IBClientErrorCode::DatabaseClosed);
    if (!tpbBuilt_ || Params != builtParams_) {
        tpb_ = BuildTPB(Params);
        builtParams_ = Params;
        tpbBuilt_ = true;
    }
    // One entry per database, in the layout start_multiple reads: a pointer to the attachment
    // handle, the block length and the block. The same block serves every database.
    struct TEB {
        isc_db_handle *database;
        int tpbLength;
        const char *tpb;
    };
    std::vector<TEB> vector;
    for (TIBDatabase *db : databases_)
        vector.push_back({db->Handle(), static_cast<int>(tpb_.size()), tpb_.empty() ? nullptr : tpb_.data()});
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle handle = 0;
    // A failure is raised through the first database, so a lost connection there is force-closed.
    // The handle is stored only on success.
    if ((*client.start_multiple)(status, &handle, static_cast<short>(vector.size()), vector.data()))
        databases_.front()->RaiseStatus(status);
    handle_ = handle;
}

void TIBTransaction::CheckInTransaction() const
{
    if (!InTransaction())
        throw EIBClientError(IBClientErrorCode::NotInTransaction);
}

void TIBTransaction::Commit() { EndTransaction(TTransactionAction::taCommit); }

void TIBTransaction::Rollback() { EndTransaction(TTransactionAction::taRollback); }

void TIBTransaction::CommitRetaining()
{
    CheckInTransaction();
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    // A zero status means success: the work is committed and the same transaction stays open.
    if (!(*client.commit_retaining)(status, &handle_))
        return;
    // Only a lost connection force-closes the databases; any other error leaves the transaction
    // open.
    RaiseCallError(status, IsConnectionLost(status));
}

void TIBTransaction::EndTransaction(TTransactionAction action)
{
    CheckInTransaction();
    // Clients are released before the end is sent, even if the commit then fails.
    clients_.ReleaseAll(TIBReleaseReason::TransactionEnd);
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    const bool commit = action == TTransactionAction::taCommit;
    const ISC_STATUS rc = commit ? (*client.commit_transaction)(status, &handle_)
                                 : (*client.rollback_transaction)(status, &handle_);
    if (!rc) {
        // The handle is cleared only on success. A failed commit that did not lose the connection
        // leaves the transaction open, so it can still be rolled back.
        handle_ = 0;
        return;
    }
    // A commit that fails with this network error code and SQLCODE -902 is also treated as a lost
    // connection, along with what IsConnectionLost reports.
    const bool networkGone = commit && status[1] == isc_network_error_code && (*client.sqlcode)(status) == -902;
    RaiseCallError(status, networkGone || IsConnectionLost(status));
}

// A lost connection leaves nothing to end: the databases are dropped without server calls.
void TIBTransaction::RaiseCallError(const ISC_STATUS *status, bool connectionLost)
{
    if (connectionLost) {
        // ForceClose on each database calls HandleLost on its transactions, this one included, so
        // clients are released before the handle is cleared here.
        for (TIBDatabase *db : std::vector<TIBDatabase *>(databases_))
            db->ForceClose();
        handle_ = 0;
    }
    RaiseInterBaseError(status);
}

std::exception_ptr TIBTransaction::EndForDetach()
{
    if (!InTransaction())
        return {};
    // Both rollback actions end with a plain rollback. A rollback error is dropped and the handle
    // cleared, so the transaction always counts as ended.
    if (DefaultAction == TTransactionAction::taRollback || DefaultAction == TTransactionAction::taRollbackRetaining) {
        try {
            Rollback();
        } catch (...) {
            handle_ = 0;
        }
        return {};
    }
    try {
        Commit();
        return {};
    } catch (...) {
        // The commit error is kept. If the transaction is still open because the connection was
        // not lost, it is rolled back so it does not stay open, and the error goes back to the
        // caller (Close rethrows it).
        std::exception_ptr commitError = std::current_exception();
        if (InTransaction()) {
            try {
                Rollback();
            } catch (...) {
                handle_ = 0;
            }
        }
        return commitError;
    }
}

void TIBTransaction::HandleLost()
{
    if (!InTransaction())
        return;
    // Clients are released and the handle forgotten without any server call, since the connection
    // is already gone.
    clients_.ReleaseAll(TIBReleaseReason::ConnectionLost);
    handle_ = 0;
}
