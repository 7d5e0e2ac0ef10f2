/*
 * Runs one SQL statement through the Firebird client API. PreprocessSQL turns named parameters
 * into positional markers. Prepare allocates and describes the statement and builds two descriptor
 * areas whose variables point into per-column buffers. SetParam fills the input buffers, and
 * Execute and Next move results into the output buffers that FieldValue and its typed variants
 * decode. The SQL and the links are set first; Prepare (or ExecQuery, which prepares on demand)
 * must run before any parameter or field access, and Execute before fields are read. Changing the
 * SQL, database or transaction, or a release from either link, unprepares the statement and
 * discards both areas.
 */
#include "dbaccess/IBSQL.h"

#include "dbaccess/FbClient.h"
#include "dbaccess/IBErrors.h"
#include "values/StringList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr int daysFrom1858To1899 = 15018;       // client dates count from 1858-11-17
// Ten thousand units per second times 86400 seconds; half a day is 432000000 units.
constexpr double timeUnitsPerDay = 864000000.0; // client times count 1/10000 s

// Bytes the client writes for one value of a described type and length. Every case not listed
// takes 8 bytes.
std::size_t bufferSize(short type, short length)
{
    switch (type) {
    // Two extra bytes hold the VARCHAR's length prefix ahead of its characters.
    case SQL_VARYING: return static_cast<std::size_t>(length) + 2;
    case SQL_TEXT: return static_cast<std::size_t>(length);
    case SQL_SHORT: return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return 4;
    case SQL_BOOLEAN: return 1;
    case SQL_NULL: return 0;
    default: return 8; // int64, double, timestamp, blob and array ids
    }
}

// A name's length in a descriptor field of `capacity` bytes, the last of which is room for
// a terminating zero, not for the name.
std::size_t describedLength(short length, std::size_t capacity)
{
    // A missing or negative length yields an empty name rather than a wrapped size.
    if (length <= 0)
        return 0;
    // Example: a length of 40 in a 32-byte field yields 31.
    return std::min(static_cast<std::size_t>(length), capacity - 1);
}

// memcpy reads values from a char buffer that has no alignment guarantee for T.
template <class T> T readAs(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Resizes the buffer to exactly sizeof v. SetParam later takes sqllen from this size for every
// non-text type.
template <class T> void writeAs(std::vector<char> &buffer, T v)
{
    buffer.resize(sizeof v);
    std::memcpy(buffer.data(), &v, sizeof v);
}

} // namespace

// Returns 1 for zero or any negative n.
std::int64_t PowerOfTen(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Renders a scaled integer as decimal text. A scale of zero or more multiplies; a negative scale
// places a separator -scale digits from the right. Example: 1250 at scale -2 becomes "12.50", then
// "12.5".
std::string FormatScaledInteger(std::int64_t value, int scale, char decimalSeparator)
{
    if (scale >= 0)
        return std::to_string(value * PowerOfTen(scale));
    const bool negative = value < 0;
    // The sign is removed and added back at the end, so zero-padding works on digits alone.
    std::string digits = std::to_string(value);
    if (negative)
        digits.erase(0, 1);
    const std::size_t decimals = static_cast<std::size_t>(-scale);
    // Pads so that at least one digit stands before the separator: -5 at scale -2 becomes "005",
    // then "0.05", then "-0.05".
    if (digits.size() <= decimals)
        digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, 1, decimalSeparator);
    // Trailing zeros carry no information for the reader: 12.50 reads 12.5, 3.00 reads 3.
    while (digits.back() == '0')
        digits.pop_back();
    // When every decimal was zero the separator goes too: 300 at scale -2 gives "3.00", "3." and
    // then "3".
    if (digits.back() == decimalSeparator)
        digits.pop_back();
    // Zero never gets a minus sign.
    return negative && digits != "0" ? "-" + digits : digits;
}

// Parses decimal text into an integer with -scale implied decimals. Either '.' or ',' counts as
// the point, but only the first one; any other non-digit, or no digit at all, returns false. Only
// the first digit beyond the kept decimals decides rounding, and it rounds the magnitude up, so
// negative values round away from zero. Worked example: "12.345" at scale -2 collects 1234, sees 5
// as the first dropped digit and returns 1235.
bool ParseScaledInteger(std::string_view text, int scale, std::int64_t &value)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const int decimals = scale < 0 ? -scale : 0;
    // Wider than the result, so that going past INT64_MAX is noticed instead of wrapping.
    __extension__ __int128 result = 0;
    int fraction = -1; // digits seen after the point, -1 before it
    bool any = false;
    bool roundUp = false;
    for (char c : text) {
        if ((c == '.' || c == ',') && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        any = true;
        // Digits beyond the kept decimals are not added to the result; only the first of them sets
        // roundUp.
        if (fraction >= decimals) {
            if (fraction == decimals)
                roundUp = c >= '5';
            ++fraction;
            continue;
        }
        result = result * 10 + (c - '0');
        // Checked after each digit, so the 128-bit value never grows past one step beyond
        // INT64_MAX.
        if (result > INT64_MAX)
            return false;
        if (fraction >= 0)
            ++fraction;
    }
    if (!any)
        return false;
    // Fills missing decimals: "12" at scale -2 has no fraction, so it is multiplied twice to give
    // 1200; "12.3" is multiplied once.
    for (int f = std::max(fraction, 0); f < decimals; ++f)
        result *= 10;
    if (roundUp)
        result += 1;
    // Rounding up can push a value that was exactly INT64_MAX over the limit.
    if (result > INT64_MAX)
        return false;
    value = static_cast<std::int64_t>(negative ? -result : result);
    return true;
}

// Backing storage for one descriptor variable: sqldata points into data and sqlind at indicator. A
// reallocation of either field would leave the descriptor pointing at freed memory.
struct TIBSQL::Slot {
    std::vector<char> data;
    short indicator = 0;
};

// Owns an XSQLDA in a raw buffer sized for its variables, together with one Slot per variable.
struct TIBSQL::Area {
    std::unique_ptr<char[]> raw;
    XSQLDA *da = nullptr;
    std::vector<Slot> slots;

    explicit Area(int count) { Resize(count); }
    void Resize(int count)
    {
        // Never fewer than one variable, so sqlvar[0] always exists.
        count = std::max(count, 1);
        const std::size_t size = XSQLDA_LENGTH(count);
        // Resize replaces the buffer and every slot. Any pointers taken into the old area, and any
        // earlier describe results, are lost.
        raw = std::make_unique<char[]>(size);
        std::memset(raw.get(), 0, size);
        da = reinterpret_cast<XSQLDA *>(raw.get());
        da->version = SQLDA_VERSION1;
        da->sqln = static_cast<ISC_SHORT>(count);
        slots.assign(count, Slot{});
    }
    XSQLVAR &Var(int i) { return da->sqlvar[i]; }
    const XSQLVAR &Var(int i) const { return da->sqlvar[i]; }
};

// The database is linked first so that its default transaction can be picked up before the given
// transaction is applied.
TIBSQL::TIBSQL(TIBDatabase *database, TIBTransaction *transaction)
{
    SetDatabase(database);
    SetTransaction(transaction);
}

TIBSQL::~TIBSQL()
{
    // Destruction must not throw, so any exception from unpreparing is swallowed.
    try {
        Unprepare();
    } catch (...) {
    }
}

void TIBSQL::SetDatabase(TIBDatabase *database)
{
    if (database == database_)
        return;
    // The statement handle belongs to the old attachment, so it is dropped before the link
    // changes.
    Unprepare();
    LinkDatabase(database);
    if (TIBTransaction *t = MissingDefaultTransaction())
        SetTransaction(t);
}

void TIBSQL::SetTransaction(TIBTransaction *transaction)
{
    if (transaction == transaction_)
        return;
    Unprepare();
    LinkTransaction(transaction);
}

void TIBSQL::SetSQL(std::vector<std::string> &&lines)
{
    // Identical text keeps the prepared statement and its parameter values.
    if (lines == sql_)
        return;
    Unprepare();
    sql_ = std::move(lines);
    // Parameter names are derived again from the new text at the next Prepare.
    paramNames_.clear();
}

void TIBSQL::SetSQL(const std::vector<std::string> &lines)
{
    // Copies only when the text differs, so an unchanged assignment costs nothing.
    if (lines != sql_)
        SetSQL(std::vector<std::string>(lines));
}

// Splits at '\n' and drops one trailing '\r' per line, so "a\r\nb" becomes {"a", "b"}. A trailing
// newline yields a final empty line, and "" yields a single empty line.
void TIBSQL::SetSQLText(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= comparison makes the segment after the last newline a line of its own.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    SetSQL(std::move(lines));
}

std::string TIBSQL::SQLText() const
{
    std::string text;
    for (std::size_t i = 0; i < sql_.size(); ++i) {
        if (i)
            text += '\n';
        text += sql_[i];
    }
    return text;
}

// Doubles each embedded quote: a"b becomes "a""b".
std::string QuotedIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

// Replaces each :name or :"name" with '?' and records the names in order of appearance. A repeated
// name is recorded at each place it appears. Literals, quoted names and comments are copied
// untouched, so colons inside them are not taken as parameters. Example: a = :A and b = :"b c"
// becomes a = ? and b = ? with names {A, b c}.
std::string TIBSQL::PreprocessSQL(const std::string &text, std::vector<std::string> &names)
{
    names.clear();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto isNameChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$'; };
    while (i < n) {
        const char c = text[i];
        // A doubled quote inside a literal, as in 'it''s', is read as two adjacent literals and
        // still copied unchanged. An unterminated literal runs to the end of the text.
        if (c == '\'' || c == '"') { // literals and quoted names pass through whole
            const std::size_t end = text.find(c, i + 1);
            const std::size_t stop = end == std::string::npos ? n : end + 1;
            out.append(text, i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const std::size_t end = text.find('\n', i);
            const std::size_t stop = end == std::string::npos ? n : end;
            out.append(text, i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            out.append(text, i, stop - i);
            i = stop;
        } else if (c == ':' && i + 1 < n && text[i + 1] == '"') {
            const std::size_t end = text.find('"', i + 2);
            const std::size_t stop = end == std::string::npos ? n : end;
            names.push_back(text.substr(i + 2, stop - i - 2));
            out += '?';
            i = std::min(n, stop + 1);
        } else if (c == ':' && i + 1 < n && isNameChar(static_cast<unsigned char>(text[i + 1]))) {
            std::size_t j = i + 1;
            while (j < n && isNameChar(static_cast<unsigned char>(text[j])))
                ++j;
            names.push_back(text.substr(i + 1, j - i - 1));
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Checks run in a fixed order, so a missing link is reported before a closed connection or an idle
// transaction.
void TIBSQL::CheckReady() const
{
    if (!database_)
        throw EIBClientError(IBClientErrorCode::DatabaseNotAssigned);
    if (!transaction_)
        throw EIBClientError(IBClientErrorCode::TransactionNotAssigned);
    if (!database_->Connected())
        throw EIBClientError(IBClientErrorCode::DatabaseClosed);
    if (!transaction_->InTransaction())
        throw EIBClientError(IBClientErrorCode::NotInTransaction);
}

void TIBSQL::RaiseStatus(const ISC_STATUS *status) { database_->RaiseStatus(status); }

// Prepares the statement and builds both descriptor areas. It does nothing when the statement is
// already prepared. On any failure the server statement is dropped, and the previous areas stay as
// they were.
void TIBSQL::Prepare()
{
    CheckReady();
    if (Prepared())
        return;
    const std::string text = SQLText();
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }))
        throw EIBClientError(IBClientErrorCode::EmptyQuery);
    std::vector<std::string> names;
    // With ParamCheck off, the text goes to the server unchanged and no parameter names are
    // recorded.
    const std::string prepared = ParamCheck ? PreprocessSQL(text, names) : text;

    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle handle = 0;
    if ((*client.dsql_allocate_statement)(status, database_->Handle(), &handle))
        RaiseStatus(status);
    // Stored before prepare, so the catch block can free the handle whatever step fails
    // afterwards.
    handle_ = handle;
    try {
        auto out = std::make_unique<Area>(8);
        const auto dialect = static_cast<unsigned short>(database_->SQLDialect());
        if ((*client.dsql_prepare)(status, transaction_->Handle(), &handle_, 0, prepared.c_str(), dialect, out->da))
            RaiseStatus(status);
        // Eight columns are guessed first; a wider result is described again into an area resized
        // to fit.
        if (out->da->sqld > out->da->sqln) {
            out->Resize(out->da->sqld);
            if ((*client.dsql_describe)(status, &handle_, 1, out->da))
                RaiseStatus(status);
        }
        const char item = isc_info_sql_stmt_type;
        char reply[16] = {};
        if ((*client.dsql_sql_info)(status, &handle_, 1, &item, sizeof reply, reply))
            RaiseStatus(status);
        statementType_ = 0;
        // The reply holds the item code, a two-byte length and then the value. Lengths outside 1
        // to 4 leave the type at 0, which no branch of Execute treats as a select.
        if (reply[0] == isc_info_sql_stmt_type) {
            const short length = static_cast<short>((*client.vax_integer)(reply + 1, 2));
            if (length > 0 && length <= 4)
                statementType_ = static_cast<int>((*client.vax_integer)(reply + 3, length));
        }

        // Sized from the named markers as a first guess. As with the output area, the area is
        // resized and described again when the server reports more parameters.
        auto in = std::make_unique<Area>(std::max<int>(static_cast<int>(names.size()), 1));
        if ((*client.dsql_describe_bind)(status, &handle_, 1, in->da))
            RaiseStatus(status);
        if (in->da->sqld > in->da->sqln) {
            in->Resize(in->da->sqld);
            if ((*client.dsql_describe_bind)(status, &handle_, 1, in->da))
                RaiseStatus(status);
        }

        columns_.clear();
        // Shrinks the area's variable count and slots to the real column count (at least one),
        // discarding the extra slots of the 8-slot guess.
        out->da->sqln = std::max<ISC_SHORT>(out->da->sqld, 1);
        out->slots.resize(out->da->sqln);
        for (int i = 0; i < out->da->sqld; ++i) {
            XSQLVAR &v = out->Var(i);
            TIBColumnInfo info;
            // The descriptor's names hold 31 bytes: a longer name (Firebird 4 allows 63
            // characters) comes cut, with a length that may still count the whole of it.
            info.Name.assign(v.aliasname, describedLength(v.aliasname_length, sizeof v.aliasname));
            info.SQLName.assign(v.sqlname, describedLength(v.sqlname_length, sizeof v.sqlname));
            info.RelName.assign(v.relname, describedLength(v.relname_length, sizeof v.relname));
            if (info.Name.empty())
                info.Name = info.SQLName;
            // The low bit of sqltype flags a nullable column; it is stored apart from the type.
            info.SQLType = static_cast<short>(v.sqltype & ~1);
            info.Nullable = (v.sqltype & 1) != 0;
            info.SQLSubtype = v.sqlsubtype;
            info.Scale = v.sqlscale;
            info.Length = v.sqllen;
            columns_.push_back(info);
            Slot &slot = out->slots[i];
            // The buffer is sized per type, so FieldValue can read each type from its slot.
            slot.data.assign(bufferSize(info.SQLType, v.sqllen), 0);
            v.sqldata = slot.data.data();
            v.sqlind = &slot.indicator;
            // Every column is marked nullable so that the server always writes its indicator,
            // which FieldIsNull reads.
            v.sqltype = static_cast<ISC_SHORT>(info.SQLType | 1);
        }

        params_.clear();
        paramNames_ = names;
        for (int i = 0; i < in->da->sqld; ++i) {
            const XSQLVAR &v = in->Var(i);
            TIBColumnInfo info;
            info.SQLType = static_cast<short>(v.sqltype & ~1);
            info.Nullable = (v.sqltype & 1) != 0;
            info.SQLSubtype = v.sqlsubtype;
            info.Scale = v.sqlscale;
            info.Length = v.sqllen;
            params_.push_back(info);
        }
        // Pads with empty names, or truncates, so names and parameters line up by index. With
        // ParamCheck off, every name is empty.
        paramNames_.resize(params_.size());
        out_ = std::move(out);
        in_ = std::move(in);
        // A fresh statement starts with every parameter NULL.
        ClearParams();
        // Changes once per successful prepare.
        ++generation_;
    } catch (...) {
        if (database_->Connected() && handle_) {
            ISC_STATUS_ARRAY ignored{};
            (*client.dsql_free_statement)(ignored, &handle_, DSQL_drop);
        }
        handle_ = 0;
        throw;
    }
}

// Cursor flags are reset even when nothing is prepared. The server is called only while the
// attachment is up; otherwise the handle is just forgotten.
void TIBSQL::Unprepare()
{
    cursorOpen_ = false;
    eof_ = true;
    if (!handle_)
        return;
    if (database_ && database_->Connected()) {
        ISC_STATUS_ARRAY status{};
        (*FbClient::Instance().dsql_free_statement)(status, &handle_, DSQL_drop);
    }
    handle_ = 0;
    out_.reset();
    in_.reset();
    columns_.clear();
    params_.clear();
}

void TIBSQL::Release(TIBReleaseReason reason)
{
    if (reason == TIBReleaseReason::ConnectionLost) {
        // Zeroing the handle first makes the following Unprepare skip its server call.
        handle_ = 0; // the attachment took the statement with it
        Unprepare();
        return;
    }
    Unprepare();
}

void TIBSQL::ClearParams()
{
    for (int i = 0; i < ParamCount(); ++i)
        SetParam(i, TIBValue::Null());
}

// Compares names with SameText and sets every position that carries the name. An unknown name
// changes nothing.
void TIBSQL::SetParamByName(std::string_view name, const TIBValue &value, int scale)
{
    for (int i = 0; i < ParamCount(); ++i)
        if (Text::SameText(paramNames_[i], name))
            SetParam(i, value, scale);
}

// Writes a value in a type chosen from the value itself, and sometimes from the described type,
// rather than always in the described type; the server converts it to the column's type. Requires
// a prepared statement.
void TIBSQL::SetParam(int index, const TIBValue &value, int scale)
{
    XSQLVAR &v = in_->Var(index);
    Slot &slot = in_->slots[index];
    const TIBColumnInfo &info = params_.at(index);
    v.sqlind = &slot.indicator;
    v.sqlscale = 0;
    v.sqlsubtype = info.SQLSubtype;
    // NULL keeps the described type and length with a zeroed buffer of at least one byte, so
    // sqldata is never null.
    if (value.IsNullOrEmpty()) {
        slot.indicator = -1;
        v.sqltype = static_cast<ISC_SHORT>(info.SQLType | 1);
        slot.data.assign(std::max<std::size_t>(bufferSize(info.SQLType, info.Length), 1), 0);
        v.sqldata = slot.data.data();
        v.sqllen = info.Length;
        return;
    }
    slot.indicator = 0;
    short type = SQL_TEXT;
    switch (value.VarType()) {
    case TVarType::varBoolean:
        if (info.SQLType == SQL_BOOLEAN) {
            type = SQL_BOOLEAN;
            writeAs<char>(slot.data, value.AsBoolean() ? 1 : 0);
        } else {
            type = SQL_INT64;
            writeAs<ISC_INT64>(slot.data, value.AsBoolean() ? 1 : 0);
        }
        break;
    case TVarType::varShortInt:
    case TVarType::varSmallint:
    // All integer kinds go as INT64 with the caller's scale: 1234 at scale -2 sends 12.34.
    case TVarType::varInteger:
    case TVarType::varInt64:
        type = SQL_INT64;
        writeAs<ISC_INT64>(slot.data, value.AsInt64());
        v.sqlscale = static_cast<ISC_SHORT>(scale);
        break;
    case TVarType::varDouble:
        type = SQL_DOUBLE;
        writeAs<double>(slot.data, value.AsDouble());
        break;
    case TVarType::varDate: {
        const double dt = value.AsDateTime();
        const double day = std::floor(dt);
        // Splits the double into whole days and the fraction of a day. For example, 1.5 gives date
        // 15019 and time 432000000.
        const auto date = static_cast<ISC_DATE>(day + daysFrom1858To1899);
        // The modulo keeps the rounded time below a full day's units.
        const auto time = static_cast<ISC_TIME>(std::llround((dt - day) * timeUnitsPerDay) % 864000000LL);
        if (info.SQLType == SQL_TYPE_DATE) {
            type = SQL_TYPE_DATE;
            writeAs<ISC_DATE>(slot.data, date);
        } else if (info.SQLType == SQL_TYPE_TIME) {
            type = SQL_TYPE_TIME;
            writeAs<ISC_TIME>(slot.data, time);
        } else {
            type = SQL_TIMESTAMP;
            writeAs<ISC_TIMESTAMP>(slot.data, ISC_TIMESTAMP{date, time});
        }
        break;
    }
    default: {
        std::string copy;
        // StringPointer avoids copying when the value already holds a string; otherwise the
        // converted text is kept alive in copy.
        const std::string *pointer = value.StringPointer();
        if (!pointer)
            pointer = &(copy = value.AsString());
        const std::string &text = *pointer;
        if (info.SQLType == SQL_BLOB) {
            type = SQL_BLOB;
            // The blob is created and filled now, inside the statement's transaction, and only its
            // id goes into the parameter.
            writeAs<ISC_QUAD>(slot.data, WriteBlob(text));
        } else {
            type = SQL_TEXT;
            // 32767 is the most an ISC_SHORT sqllen can carry, so longer text is cut.
            const std::size_t length = std::min<std::size_t>(text.size(), 32767);
            slot.data.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
            if (slot.data.empty())
                slot.data.push_back(0); // sqldata must point somewhere even for ""
            v.sqllen = static_cast<ISC_SHORT>(length);
            // For a non-character parameter the subtype is not a character set, so it is cleared
            // for the text sent in its place.
            if (info.SQLType != SQL_TEXT && info.SQLType != SQL_VARYING)
                v.sqlsubtype = 0;
        }
        break;
    }
    }
    v.sqltype = static_cast<ISC_SHORT>(type | 1);
    // Text keeps the length set above, because an empty string's buffer holds one filler byte.
    if (type != SQL_TEXT)
        v.sqllen = static_cast<ISC_SHORT>(slot.data.size());
    v.sqldata = slot.data.data();
}

void TIBSQL::ExecQuery()
{
    if (!Prepared())
        Prepare();
    // Checked again because an already prepared statement skips the check inside Prepare, while
    // the connection or transaction may have ended since.
    CheckReady();
    Execute();
}

void TIBSQL::Execute()
{
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    // A null input descriptor tells the client there are no parameters.
    XSQLDA *in = ParamCount() > 0 ? in_->da : nullptr;
    if (statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd) {
        // A cursor left open by an earlier execution is closed before it is reopened.
        Close();
        if ((*client.dsql_execute)(status, transaction_->Handle(), &handle_, 1, in))
            RaiseStatus(status);
        cursorOpen_ = true;
        eof_ = false;
        // Fetches the first row at once, so the fields hold row one, or eof_ is set when the
        // result is empty.
        Next();
        return;
    }
    // Non-select statements that return columns get their single row through execute2, straight
    // into the output buffers.
    if (FieldCount() > 0) {
        if ((*client.dsql_execute2)(status, transaction_->Handle(), &handle_, 1, in, out_->da))
            RaiseStatus(status);
        eof_ = false;
        return;
    }
    if ((*client.dsql_execute)(status, transaction_->Handle(), &handle_, 1, in))
        RaiseStatus(status);
}

// Returns true when a row was fetched into the output buffers. Returns false when no cursor is
// open or the rows are exhausted.
bool TIBSQL::Next()
{
    if (!cursorOpen_ || eof_)
        return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS rc = (*FbClient::Instance().dsql_fetch)(status, &handle_, 1, out_->da);
    // Status 100 marks the end of the cursor rather than an error.
    if (rc == 100) {
        eof_ = true;
        return false;
    }
    if (rc)
        RaiseStatus(status);
    return true;
}

// Closes only the cursor; DSQL_close keeps the statement prepared for another Execute.
void TIBSQL::Close()
{
    eof_ = true;
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    if (handle_ && database_ && database_->Connected()) {
        ISC_STATUS_ARRAY status{};
        if ((*FbClient::Instance().dsql_free_statement)(status, &handle_, DSQL_close))
            RaiseStatus(status);
    }
}

// Returns -1 when the statement is not prepared, the reply lacks the records item, or the
// statement is not an update, delete or insert. Otherwise it reads a four-byte count at a fixed
// position per statement type.
int TIBSQL::RowsAffected()
{
    if (!Prepared())
        return -1;
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    const char item = isc_info_sql_records;
    char reply[1049];
    std::memset(reply, 0, 32); // the counts are read from the head only
    if ((*client.dsql_sql_info)(status, &handle_, 1, &item, sizeof reply, reply))
        RaiseStatus(status);
    if (reply[0] != isc_info_sql_records)
        return -1;
    int offset = 0;
    switch (statementType_) {
    case isc_info_sql_stmt_update: offset = 6; break;
    case isc_info_sql_stmt_delete: offset = 13; break;
    case isc_info_sql_stmt_insert: offset = 27; break;
    default: return -1;
    }
    return static_cast<int>((*client.vax_integer)(reply + offset, 4));
}

// Case-insensitive, and the first match wins when two columns share a name. Returns -1 when no
// column matches.
int TIBSQL::FieldIndex(std::string_view name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (Text::SameText(columns_[i].Name, name))
            return i;
    return -1;
}

bool TIBSQL::FieldIsNull(int index) const { return out_->slots.at(index).indicator < 0; }

// Decodes the output slot by its described type. Scaled SMALLINT and INTEGER values are widened to
// Int64, so every scaled ordinal reaches FieldAsInt64 and FieldAsString in a single form.
TIBValue TIBSQL::FieldValue(int index) const
{
    const TIBColumnInfo &info = columns_.at(index);
    const Slot &slot = out_->slots.at(index);
    if (slot.indicator < 0)
        return TIBValue::Null();
    const char *p = slot.data.data();
    switch (info.SQLType) {
    case SQL_SHORT:
        return info.Scale ? TIBValue(static_cast<std::int64_t>(readAs<ISC_SHORT>(p)))
                          : TIBValue::Smallint(readAs<ISC_SHORT>(p));
    case SQL_LONG:
        return info.Scale ? TIBValue(static_cast<std::int64_t>(readAs<ISC_LONG>(p)))
                          : TIBValue(static_cast<std::int32_t>(readAs<ISC_LONG>(p)));
    case SQL_INT64: return TIBValue(static_cast<std::int64_t>(readAs<ISC_INT64>(p)));
    case SQL_FLOAT: return TIBValue(static_cast<double>(readAs<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TIBValue(readAs<double>(p));
    // Inverse of SetParam: 15019 reads back as 1.0.
    case SQL_TYPE_DATE: return TIBValue::DateTime(readAs<ISC_DATE>(p) - daysFrom1858To1899);
    case SQL_TYPE_TIME: return TIBValue::DateTime(readAs<ISC_TIME>(p) / timeUnitsPerDay);
    case SQL_TIMESTAMP: {
        const auto ts = readAs<ISC_TIMESTAMP>(p);
        return TIBValue::DateTime(ts.timestamp_date - daysFrom1858To1899 + ts.timestamp_time / timeUnitsPerDay);
    }
    case SQL_BOOLEAN: return TIBValue(p[0] != 0);
    case SQL_TEXT: {
        std::string text(p, static_cast<std::size_t>(info.Length));
        // CHAR values come padded to the column's byte length; the blanks are not data.
        if (info.SQLSubtype != 1) // OCTETS keeps every byte
            text.erase(text.find_last_not_of(' ') + 1);
        return TIBValue(std::move(text));
    }
    case SQL_VARYING: {
        // The two-byte prefix gives the length, capped at the described length so the read stays
        // within the buffer.
        const auto length = std::min<std::size_t>(readAs<unsigned short>(p), static_cast<std::size_t>(info.Length));
        return TIBValue(std::string(p + 2, length));
    }
    case SQL_BLOB: return TIBValue(ReadBlob(readAs<ISC_QUAD>(p)));
    case SQL_NULL: return TIBValue::Null();
    default: return TIBValue::Null(); // arrays are not read
    }
}

// The 64-bit result is cast to 32 bits, so values outside that range do not survive.
std::int32_t TIBSQL::FieldAsInteger(int index) const { return static_cast<std::int32_t>(FieldAsInt64(index)); }

// Returns 0 for NULL. Scaled ordinals lose their decimals by integer division, which truncates
// toward zero: 1299 at scale -2 gives 12, and -1299 gives -12.
std::int64_t TIBSQL::FieldAsInt64(int index) const
{
    const TIBValue v = FieldValue(index);
    if (v.IsNull())
        return 0;
    const int scale = columns_[index].Scale;
    if (v.IsOrdinal() && scale < 0)
        return v.AsInt64() / PowerOfTen(-scale);
    return v.AsInt64();
}

// Scaled ordinals use the regional decimal separator: 1250 at scale -2 with ',' reads "12,5".
// Every other value goes through AsString.
std::string TIBSQL::FieldAsString(int index) const
{
    const TIBValue v = FieldValue(index);
    const int scale = columns_[index].Scale;
    if (v.IsOrdinal() && scale != 0)
        return FormatScaledInteger(v.AsInt64(), scale, RegionalSettings::current().DecimalSeparator);
    return v.AsString();
}

// Reads a whole blob within the statement's transaction. A failure closes the blob, ignoring that
// close's status, before the error is raised.
std::string TIBSQL::ReadBlob(const ISC_QUAD &id) const
{
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    if ((*client.open_blob2)(status, database_->Handle(), transaction_->Handle(), &blob, &blobId, 0, nullptr))
        database_->RaiseStatus(status);
    std::string content;
    char segment[32768];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS rc = (*client.get_segment)(status, &blob, &length, sizeof segment, segment);
        // isc_segment reports a segment longer than the buffer; the part read so far is still
        // appended, and the loop fetches the rest.
        if (rc && rc != isc_segment) {
            if (rc == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY ignored{};
            (*client.close_blob)(ignored, &blob);
            database_->RaiseStatus(status);
        }
        content.append(segment, length);
    }
    if ((*client.close_blob)(status, &blob))
        database_->RaiseStatus(status);
    return content;
}

// Writes content in segments of at most 32767 bytes: 70000 bytes go as 32767, 32767 and 4466.
// Empty content creates an empty blob. A failed segment cancels the blob before raising, and the
// returned id is what SetParam stores in the parameter.
ISC_QUAD TIBSQL::WriteBlob(const std::string &content)
{
    FbClient &client = FbClient::Instance();
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if ((*client.create_blob2)(status, database_->Handle(), transaction_->Handle(), &blob, &id, 0, nullptr))
        database_->RaiseStatus(status);
    for (std::size_t offset = 0; offset < content.size(); offset += 32767) {
        const auto length = static_cast<unsigned short>(std::min<std::size_t>(32767, content.size() - offset));
        if ((*client.put_segment)(status, &blob, length, content.data() + offset)) {
            ISC_STATUS_ARRAY ignored{};
            (*client.cancel_blob)(ignored, &blob);
            database_->RaiseStatus(status);
        }
    }
    if ((*client.close_blob)(status, &blob))
        database_->RaiseStatus(status);
    return id;
}
