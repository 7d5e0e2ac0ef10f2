/*
 * Keeps a buffered, editable view of one SELECT on a Firebird/InterBase connection. TIBField works
 * out each column's type from the cursor's column info and the system tables, and converts values
 * between caller Variants and stored TIBValues. TIBCustomDataSet fetches rows from select_ into
 * rows_ only when they are needed. It tracks the current row through cur_, eof_ and bof_, and
 * shares the edit_/old_ buffers and state_ with its fields. When KeepPostedRows is set, posted
 * rows enter the buffers and Locate uses a hash index over them. Otherwise Locate searches a
 * compact index read from the table, and writes run at once or are held in batch_. Fields must be
 * created by Open before any value is read.
 */
#include "dbaccess/IBCustomDataSet.h"

#include "dbaccess/IBErrors.h"
#include "values/StringList.h"
#include "values/ZonedTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Message thrown by Delete when there is no live current row to delete.
constexpr const char *SDataSetEmpty = "Impossible d'effectuer cette opération sur un ensemble de données vide";

// Firebird 4's column types, as RDB$FIELD_TYPE gives them; the connection receives them as
// text (see TIBDatabase), so only the system tables tell what a column holds.
constexpr int blrDec64 = 24, blrDec128 = 25, blrInt128 = 26, blrTimeTz = 28, blrTimestampTz = 29;

// The declared type read from the system tables is checked first, because decimal, int128 and
// zoned columns reach the cursor as text. Only after that does the SQL type decide, where a
// non-zero Scale makes an integer column BCD: SQL_LONG with Scale -2 gives ftBCD, and with Scale 0
// it gives ftInteger.
TFieldType fieldTypeOf(const TIBColumnInfo &c, const TIBField::Metadata &meta)
{
    switch (meta.DeclaredType) {
    case blrDec64:
    case blrDec128:
    case blrInt128: return TFieldType::ftFMTBcd;
    case blrTimeTz: return TFieldType::ftTimeOffset;
    case blrTimestampTz: return TFieldType::ftTimeStampOffset;
    default: break;
    }
    switch (c.SQLType) {
    case SQL_SHORT: return c.Scale ? TFieldType::ftBCD : TFieldType::ftSmallint;
    case SQL_LONG: return c.Scale ? TFieldType::ftBCD : TFieldType::ftInteger;
    case SQL_INT64: return c.Scale ? TFieldType::ftBCD : TFieldType::ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TFieldType::ftFloat;
    case SQL_TYPE_DATE: return TFieldType::ftDate;
    case SQL_TYPE_TIME: return TFieldType::ftTime;
    case SQL_TIMESTAMP: return TFieldType::ftDateTime;
    case SQL_TEXT: return c.SQLSubtype == 1 ? TFieldType::ftBytes : TFieldType::ftFixedChar;
    case SQL_VARYING: return c.SQLSubtype == 1 ? TFieldType::ftVarBytes : TFieldType::ftString;
    case SQL_BLOB: return c.SQLSubtype == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
    case SQL_BOOLEAN: return TFieldType::ftBoolean;
    default: return TFieldType::ftUnknown;
    }
}

// These are the types whose text ToStorage may cut to size_ when cutting is asked for.
bool isTextType(TFieldType t)
{
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftBytes ||
           t == TFieldType::ftVarBytes;
}

// Length of the first n characters of a UTF-8 text, in bytes.
std::size_t utf8Prefix(const std::string &s, std::size_t n)
{
    // A UTF-8 character takes at least one byte, so a text of n bytes or fewer has at most n
    // characters and is kept whole.
    if (s.size() <= n) // no more characters than bytes: nothing to count
        return s.size();
    // Each pass skips one lead byte and then its continuation bytes (10xxxxxx). For "h" + a
    // two-byte "é" + "llo" with n = 2, i goes to 1 and then to 3, so 3 bytes are kept.
    std::size_t i = 0;
    while (i < s.size() && n > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        --n;
    }
    return i;
}

// Formats hours, minutes and seconds with the regional time separator and drops the milliseconds.
// The fraction 0.5 with ':' gives "12:00:00".
std::string timeToStr(double dt)
{
    int h, n, s, ms;
    DecodeTime(dt, h, n, s, ms);
    const char sep = RegionalSettings::current().TimeSeparator;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%02d", h, sep, n, sep, s);
    return buffer;
}

} // namespace

// ---------------------------------------------------------------- TIBGeneratorField

std::string TIBGeneratorField::Statement(int sqlDialect) const
{
    // In dialect 1 the generator name goes in trimmed and upper-cased, without quotes. Other
    // dialects quote it, so its case is kept.
    const std::string name = sqlDialect == 1 ? Text::Upper(Text::Trim(Generator)) : QuotedIdentifier(Generator);
    return "SELECT GEN_ID(" + name + ", " + std::to_string(IncrementBy) + ") FROM RDB$DATABASE";
}

// ---------------------------------------------------------------- TIBField

TIBField::TIBField(TIBCustomDataSet &dataSet, int index, const TIBColumnInfo &column, const Metadata &meta, bool utf8)
    : dataSet_(dataSet),
      index_(index),
      name_(column.Name),
      relation_(column.RelName),
      column_(column.SQLName),
      type_(fieldTypeOf(column, meta)),
      utf8_(utf8)
{
    // Firebird gives scales as negative numbers, so NUMERIC(9,2) has Scale -2 and scale_ is 2.
    // Types read as text carry their scale only in the metadata.
    scale_ = type_ == TFieldType::ftFMTBcd ? -meta.DeclaredScale : -column.Scale;
    identity_ = meta.Identity;
    computed_ = meta.Computed;
    hasDefault_ = meta.HasDefault;
    // Computed columns take their value from the server and cannot be set through the field.
    readOnly_ = meta.Computed;
    // A NOT NULL column counts as required for Post only when the server cannot fill it in itself,
    // through a default or a computation.
    required_ = meta.Required && !meta.HasDefault && !meta.Computed;
    switch (type_) {
    case TFieldType::ftBCD:
        // For BCD, size_ is the number of decimal places. Precision falls back to 18 when the
        // system tables give none, as for an expression column.
        size_ = scale_;
        precision_ = meta.Precision > 0 ? meta.Precision : 18;
        break;
    case TFieldType::ftFloat: precision_ = 15; break;
    case TFieldType::ftFMTBcd:
        size_ = scale_;
        // DECFLOAT(16) and DECFLOAT(34) have fixed digit counts. INT128 takes the declared
        // precision or 38.
        precision_ = meta.DeclaredType == blrDec64    ? 16
                     : meta.DeclaredType == blrDec128 ? 34
                     : meta.Precision > 0             ? meta.Precision
                                                      : 38;
        break;
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
        // CharacterLength is -1 when unknown (see the COALESCE in ReadMetadata). The size then
        // comes from the byte length, divided by 4 for UTF-8 text because a character takes up to
        // 4 bytes: Length 40 gives size_ 10.
        if (meta.CharacterLength >= 0)
            size_ = meta.CharacterLength;
        else
            size_ = utf8 && column.SQLSubtype != 1 ? column.Length / 4 : column.Length;
        break;
    default: break;
    }
}

// The server reads the text of a decimal number: "." for the point, digits exact.
std::string TIBField::DecimalStorage(const Variant &value) const
{
    std::string decimal;
    // Text is tried with the regional separator first and then with '.'. With ',' as the
    // separator, "1.5" fails the first try and passes the second; "1;5" fails both and throws.
    if (const std::string *text = value.StringPointer()) {
        const char separator = RegionalSettings::current().DecimalSeparator;
        if (!TryDecimalText(*text, separator, decimal) && (separator == '.' || !TryDecimalText(*text, '.', decimal)))
            throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidFloat, {*text}));
        return decimal;
    }
    // A Decimal variant, such as one from Value, hands over its exact digits rather than its
    // double.
    if (const std::string *text = value.DecimalText())
        return *text;
    // Integers and booleans are written as whole-number text, so true becomes "1".
    if (value.IsOrdinal() || value.VarType() == TVarType::varBoolean)
        return std::to_string(value.AsInt64());
    return ShortestDecimalText(value.AsDouble());
}

// Zoned values travel as text: a text keeps the zone it names (the server reads region names
// and offsets), a date and time without one takes the session's zone, as a literal does.
std::string TIBField::ZonedStorage(const Variant &value) const
{
    // Trimmed text goes to the server unchanged, zone and all.
    if (const std::string *text = value.StringPointer())
        return std::string(Text::TrimmedView(*text));
    // A time-of-day field sends only the time part of the value.
    return IsoDateTimeText(value.AsDateTime(), type_ == TFieldType::ftTimeOffset);
}

// Numbers are right-justified, booleans centred, and everything else left-justified.
TAlignment TIBField::Alignment() const
{
    switch (type_) {
    case TFieldType::ftFMTBcd:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftBCD:
    case TFieldType::ftFloat: return TAlignment::taRightJustify;
    case TFieldType::ftBoolean: return TAlignment::taCenter;
    default: return TAlignment::taLeftJustify;
    }
}

// Goes through CurrentValue, so the answer depends on the state: the edit buffer, the located row,
// or the buffered current row.
bool TIBField::IsNull() const { return dataSet_.CurrentValue(index_).IsNull(); }

// Stores null through AssignValue, which throws unless the dataset is editing or inserting.
void TIBField::Clear() { dataSet_.AssignValue(index_, TIBValue::Null()); }

std::string TIBField::AsString() const { return StorageToString(dataSet_.CurrentValue(index_)); }

void TIBField::SetAsString(const std::string &text) { SetValue(Variant(text)); }

Variant TIBField::Value() const
{
    const TIBValue &v = dataSet_.CurrentValue(index_);
    // BCD values are stored as scaled integers: a stored 12345 with scale 2 reads as 123.45.
    if (type_ == TFieldType::ftBCD && v.IsOrdinal())
        return Variant(static_cast<double>(v.AsInt64()) / static_cast<double>(PowerOfTen(scale_)));
    // DECFLOAT and INT128 values are stored as text with '.'. Text that does not parse falls
    // through and is returned as text.
    if (type_ == TFieldType::ftFMTBcd && v.IsString()) {
        // A number to whoever computes with it, its exact digits to whoever stores it.
        double number = 0;
        if (TryStrToFloat(*v.StringPointer(), number, TFormatSettings{}))
            return Variant::Decimal(number, *v.StringPointer());
    }
    return v;
}

void TIBField::SetValue(const Variant &value)
{
    // Checked before any conversion, so a computed field rejects even a null.
    if (readOnly_)
        throw EDatabaseError(FormatMessage(DataSetTexts::SFieldReadOnly, {name_}));
    // cutText is true, so text longer than the field is cut to its size instead of failing on the
    // server.
    dataSet_.AssignValue(index_, ToStorage(value, true));
}

std::string TIBField::StorageToString(const TIBValue &v) const
{
    // Null shows as an empty string for every type.
    if (v.IsNull())
        return {};
    switch (type_) {
    case TFieldType::ftBCD:
        // Example: stored 12345 with scale 2 and ',' as the separator shows as "123,45".
        return FormatScaledInteger(v.AsInt64(), -scale_, RegionalSettings::current().DecimalSeparator);
    case TFieldType::ftFMTBcd: {
        std::string text = v.AsString();
        // Stored digits always use '.'; only what is shown takes the regional separator.
        if (const char separator = RegionalSettings::current().DecimalSeparator; separator != '.')
            std::replace(text.begin(), text.end(), '.', separator);
        return text;
    }
    // floor drops the time part, so only the date is formatted.
    case TFieldType::ftDate: return DateTimeToStr(std::floor(v.AsDateTime()), RegionalSettings::current());
    case TFieldType::ftTime: return timeToStr(v.AsDateTime());
    default: return v.AsString();
    }
}

// Converts a caller's value into this field's stored form, throwing EDatabaseError when it cannot
// be converted. Post passes cutText true; Locate keys pass false, so a key longer than the field
// is not shortened into a false match.
TIBValue TIBField::ToStorage(const Variant &value, bool cutText) const
{
    // Null and empty variants both store as null.
    if (value.IsNullOrEmpty())
        return TIBValue::Null();
    const std::string *textPointer = value.StringPointer();
    const std::string_view text = textPointer ? std::string_view(*textPointer) : std::string_view();
    try {
        switch (type_) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger: {
            if (value.IsString()) {
                std::int64_t n;
                // Text is read as 64 bits and then range-checked, so "3000000000" is rejected
                // rather than wrapped.
                if (!TryStrToInt64(text, n) || n < INT32_MIN || n > INT32_MAX)
                    throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidInteger, {std::string(text)}));
                return TIBValue(static_cast<std::int32_t>(n));
            }
            return TIBValue(value.AsInteger());
        }
        case TFieldType::ftLargeint: {
            if (value.IsString()) {
                std::int64_t n;
                if (!TryStrToInt64(text, n))
                    throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidInteger, {std::string(text)}));
                return TIBValue(n);
            }
            return TIBValue(value.AsInt64());
        }
        case TFieldType::ftBCD: {
            std::int64_t n;
            if (value.IsString()) {
                // The regional separator is swapped for '.' before parsing. "1,5" with ',' and
                // scale 2 becomes "1.5" and then 150.
                std::string t(text);
                const char dec = RegionalSettings::current().DecimalSeparator;
                if (dec != '.')
                    std::replace(t.begin(), t.end(), dec, '.');
                if (!ParseScaledInteger(t, -scale_, n))
                    throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidFloat, {std::string(text)}));
                return TIBValue(n);
            }
            // A whole number is scaled up: 7 with scale 2 stores as 700.
            if (value.IsOrdinal())
                return TIBValue(value.AsInt64() * PowerOfTen(scale_));
            // A number read from text is rounded from its digits, never from a double's
            // approximation of them (1.005 is 1.00499... as a double); any other double
            // by the digits that read back as it.
            const std::string *decimal = value.DecimalText();
            const std::string digits = decimal ? *decimal : ShortestDecimalText(value.AsDouble());
            // Digits the scale cannot hold make ParseScaledInteger fail, and the value is then
            // reported as an invalid number.
            if (!ParseScaledInteger(digits, -scale_, n))
                throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidFloat, {value.AsString()}));
            return TIBValue(n);
        }
        case TFieldType::ftFMTBcd: return TIBValue(DecimalStorage(value));
        case TFieldType::ftTimeStampOffset:
        case TFieldType::ftTimeOffset: return TIBValue(ZonedStorage(value));
        case TFieldType::ftFloat: {
            if (value.IsString()) {
                double d;
                if (!TryStrToFloat(text, d))
                    throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidFloat, {std::string(text)}));
                return TIBValue(d);
            }
            return TIBValue(value.AsDouble());
        }
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: {
            double d;
            if (value.IsString()) {
                if (!TryStrToDateTime(text, d, RegionalSettings::current()))
                    throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidDateTime, {std::string(text)}));
            } else {
                d = value.AsDateTime();
            }
            // A date keeps only its day. A time keeps only the size of its fraction: -1.25 gives
            // -1.25 - (-1) = -0.25, stored as 0.25.
            if (type_ == TFieldType::ftDate)
                d = std::floor(d);
            else if (type_ == TFieldType::ftTime)
                d = std::fabs(d - std::trunc(d));
            return TIBValue::DateTime(d);
        }
        case TFieldType::ftBoolean: {
            if (value.IsString()) {
                const std::string u = Text::Upper(Text::Trim(text));
                // Trimmed and upper-cased first, so " yes" fails but " t " is true.
                if (u == "TRUE" || u == "T" || u == "1" || u == "Y")
                    return TIBValue(true);
                if (u == "FALSE" || u == "F" || u == "0" || u == "N")
                    return TIBValue(false);
                throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidBoolean, {std::string(text)}));
            }
            return TIBValue(value.AsBoolean());
        }
        default: {
            std::string s = textPointer ? std::string(text) : value.AsString();
            // UTF-8 fields cut by characters, others by bytes. A size_ of 0 means no limit is
            // known, and the text is kept whole.
            if (cutText && isTextType(type_) && size_ > 0) {
                const std::size_t keep = utf8_ ? utf8Prefix(s, static_cast<std::size_t>(size_))
                                               : std::min(s.size(), static_cast<std::size_t>(size_));
                s.resize(keep);
            }
            return TIBValue(std::move(s));
        }
        }
    } catch (const EVariantError &) {
        throw EDatabaseError(
            FormatMessage(type_ == TFieldType::ftDate || type_ == TFieldType::ftDateTime || type_ == TFieldType::ftTime
                              ? DataSetTexts::SInvalidDateTime
                              : DataSetTexts::SInvalidFloat,
                          {value.IsArray() ? std::string("Array") : value.AsString()}));
    }
}

// ---------------------------------------------------------------- TIBCustomDataSet

TIBCustomDataSet::TIBCustomDataSet(TIBDatabase *database, TIBTransaction *transaction)
    : select_(std::make_unique<TIBSQL>()), generatorQuery_(std::make_unique<TIBSQL>())
{
    // Linking the database may supply its default transaction, and an explicit transaction then
    // replaces it. Both owned statements follow each change.
    SetDatabase(database);
    if (transaction)
        SetTransaction(transaction);
}

TIBCustomDataSet::~TIBCustomDataSet()
{
    // Cleared before Close so that its deDataSetChange calls nothing. Close errors are swallowed
    // because a destructor must not throw.
    OnDataEvent = nullptr; // the controls may already be gone
    try {
        Close();
    } catch (...) {
    }
}

void TIBCustomDataSet::SetDatabase(TIBDatabase *database)
{
    // Setting the same database is a no-op. Any other change closes the dataset first, because its
    // cursor and fields belong to the old connection.
    if (database == database_)
        return;
    Close();
    LinkDatabase(database);
    select_->SetDatabase(database_);
    generatorQuery_->SetDatabase(database_);
    // When MissingDefaultTransaction yields a transaction, it is linked as if set by the caller.
    if (TIBTransaction *t = MissingDefaultTransaction())
        SetTransaction(t);
}

void TIBCustomDataSet::SetTransaction(TIBTransaction *transaction)
{
    // A changed transaction closes the dataset, because the open cursor runs in the old one.
    if (transaction == transaction_)
        return;
    Close();
    LinkTransaction(transaction);
    select_->SetTransaction(transaction_);
    generatorQuery_->SetTransaction(transaction_);
}

void TIBCustomDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(DataSetTexts::SDataSetClosed);
}

void TIBCustomDataSet::CheckBrowseMode()
{
    CheckActive();
    // Moving away from an edited or inserted row posts it first. A failing Post throws and stops
    // the move.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        Post();
}

void TIBCustomDataSet::Notify(TDataEvent event)
{
    // Events are swallowed while any DisableControls-style count is held.
    if (disableCount_ == 0 && OnDataEvent)
        OnDataEvent(event);
}

void TIBCustomDataSet::EnableControls()
{
    // An extra call beyond the held count is ignored. Reaching zero sends one dataset change so
    // controls catch up with whatever happened.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0)
        Notify(TDataEvent::deDataSetChange);
}

void TIBCustomDataSet::Open()
{
    if (Active())
        return;
    // The database and transaction must both be assigned; the connection and the transaction are
    // then started if needed.
    if (!database_)
        throw EIBClientError(IBClientErrorCode::DatabaseNotAssigned);
    if (!transaction_)
        throw EIBClientError(IBClientErrorCode::TransactionNotAssigned);
    if (!database_->Connected())
        database_->Open();
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    select_->SetSQL(selectSQL_);
    select_->ExecQuery();
    try {
        // A failed field setup closes the cursor and drops partial fields, so the dataset stays
        // inactive.
        CreateFields();
    } catch (...) {
        select_->Close();
        fields_.clear();
        throw;
    }
    // ClearBuffers marks everything fetched, so the flags are set after it. ExecQuery already
    // stands on the first row when Eof is false, and pendingRow_ lets FetchRow take that row
    // without calling Next.
    ClearBuffers();
    pendingRow_ = !select_->Eof();
    fetchedAll_ = false;
    state_ = TDataSetState::dsBrowse;
    // The controls hear of the opening once, not of the first row before it.
    ++disableCount_;
    try {
        First();
    } catch (...) {
        --disableCount_;
        Notify(TDataEvent::deDataSetChange);
        throw;
    }
    --disableCount_;
    Notify(TDataEvent::deDataSetChange);
}

// Reads, for each column of the relation, its NOT NULL flag (column first, then domain), whether a
// default exists, whether it is computed, and its character length, precision, declared type,
// scale and position. The result is keyed by the trimmed column name.
std::unordered_map<std::string, TIBField::Metadata> TIBCustomDataSet::ReadMetadata(const std::string &relation)
{
    std::unordered_map<std::string, TIBField::Metadata> result;
    TIBSQL query(database_, transaction_);
    query.SetSQLText("SELECT TRIM(RF.RDB$FIELD_NAME), COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                     "IIF(RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL, 0, 1), "
                     "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1), COALESCE(F.RDB$CHARACTER_LENGTH, -1), "
                     "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$FIELD_TYPE, 0), "
                     "COALESCE(F.RDB$FIELD_SCALE, 0), COALESCE(RF.RDB$FIELD_POSITION, 0) "
                     "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                     "WHERE RF.RDB$RELATION_NAME = :REL");
    query.Prepare();
    // Parameter 0 is :REL. The relation name is passed as a value, not spliced into the text.
    query.SetParam(0, TIBValue(relation));
    for (query.ExecQuery(); !query.Eof(); query.Next()) {
        TIBField::Metadata m;
        m.Required = query.FieldAsInteger(1) != 0;
        m.HasDefault = query.FieldAsInteger(2) != 0;
        m.Computed = query.FieldAsInteger(3) != 0;
        m.CharacterLength = query.FieldAsInteger(4);
        m.Precision = query.FieldAsInteger(5);
        m.DeclaredType = query.FieldAsInteger(6);
        m.DeclaredScale = query.FieldAsInteger(7);
        m.Position = query.FieldAsInteger(8);
        // The same name appearing twice leaves the last row's metadata.
        result[query.FieldAsString(0)] = m;
    }
    query.Close();
    // Identity columns get their value from the server like columns with a default.
    try {
        TIBSQL identity(database_, transaction_);
        identity.SetSQLText("SELECT TRIM(RDB$FIELD_NAME), RDB$IDENTITY_TYPE FROM RDB$RELATION_FIELDS "
                            "WHERE RDB$RELATION_NAME = :REL AND RDB$IDENTITY_TYPE IS NOT NULL");
        identity.Prepare();
        identity.SetParam(0, TIBValue(relation));
        for (identity.ExecQuery(); !identity.Eof(); identity.Next()) {
            // operator[] creates an entry if the first query missed the column.
            TIBField::Metadata &m = result[identity.FieldAsString(0)];
            m.HasDefault = true;
            m.Identity = identity.FieldAsInteger(1);
        }
    } catch (const EIBInterBaseError &) {
        // servers before Firebird 3 have no identity columns
    }
    return result;
}

// Relation names longer than the cursor reports arrive cut. Every relation starting with the cut
// name is listed in name order. The first becomes the answer, and a later one replaces it when its
// name appears in the SELECT text. Example: cut "ABC", tables ABCD and ABCE, statement naming
// ABCE: ABCD is taken, then replaced by ABCE. With no match, the cut name is returned.
std::string TIBCustomDataSet::WholeRelationName(const std::string &described)
{
    TIBSQL query(database_, transaction_);
    query.SetSQLText("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH :REL "
                     "ORDER BY RDB$RELATION_NAME");
    query.Prepare();
    query.SetParam(0, TIBValue(described));
    std::string whole = described;
    std::string browsed;
    if (!selectSQL_.empty())
        for (const std::string &line : selectSQL_)
            browsed += line + ' ';
    for (query.ExecQuery(); !query.Eof(); query.Next()) {
        const std::string name = query.FieldAsString(0);
        // Where several tables begin alike, the one the statement names is meant.
        if (whole == described || browsed.find(name) != std::string::npos)
            whole = name;
    }
    query.Close();
    return whole;
}

// Rebuilds fields from the open cursor. Metadata is read once per relation per call and whole
// relation names once per cut name. needsRefresh_ turns on when any field has a default or is
// computed, so Post then reads back what the server filled in.
void TIBCustomDataSet::CreateFields()
{
    fields_.clear();
    bindings_.clear();
    needsRefresh_ = false;
    std::unordered_map<std::string, std::unordered_map<std::string, TIBField::Metadata>> metadata;
    const bool utf8 = database_->UsesUTF8();
    std::unordered_map<std::string, std::string> wholeRelations;
    std::unordered_map<std::string, std::size_t> cutNamesSeen;
    for (int i = 0; i < select_->FieldCount(); ++i) {
        TIBColumnInfo column = select_->FieldInfo(i);
        TIBField::Metadata meta;
        if (!column.RelName.empty() && !column.SQLName.empty()) {
            // Names of 31 bytes or more are treated as possibly cut.
            if (column.RelName.size() >= 31) {
                auto whole = wholeRelations.find(column.RelName);
                if (whole == wholeRelations.end())
                    whole = wholeRelations.emplace(column.RelName, WholeRelationName(column.RelName)).first;
                column.RelName = whole->second;
            }
            auto it = metadata.find(column.RelName);
            if (it == metadata.end())
                it = metadata.emplace(column.RelName, ReadMetadata(column.RelName)).first;
            auto m = it->second.find(column.SQLName);
            if (m == it->second.end() && column.SQLName.size() >= 31) {
                // A cut column name: the columns of one relation come in their order, so the
                // n-th cut name with this beginning is the n-th such column.
                std::vector<std::string> candidates;
                for (const auto &[name, ignored] : it->second)
                    if (name.size() > column.SQLName.size() &&
                        name.compare(0, column.SQLName.size(), column.SQLName) == 0)
                        candidates.push_back(name);
                std::sort(candidates.begin(), candidates.end(), [&](const std::string &a, const std::string &b) {
                    return it->second.at(a).Position < it->second.at(b).Position;
                });
                // The counter is keyed by relation, a NUL and the cut name, so equal prefixes in
                // different relations count apart. Example: two columns cut to the same prefix map
                // to the candidates with the lowest and then the next position. A third occurrence
                // finds none and gets default metadata.
                std::size_t &seen = cutNamesSeen[column.RelName + '\0' + column.SQLName];
                if (seen < candidates.size()) {
                    const std::string &whole = candidates[seen++];
                    // An alias differing from the cut name is kept; only an unaliased column takes
                    // the whole name.
                    if (column.Name == column.SQLName)
                        column.Name = whole;
                    column.SQLName = whole;
                    m = it->second.find(whole);
                }
            }
            if (m != it->second.end())
                meta = m->second;
        } else {
            // An expression column has no system-table entry, so only the cursor's nullability
            // sets Required.
            meta.Required = !column.Nullable;
        }
        auto field = std::make_unique<TIBField>(*this, i, column, meta, utf8);
        if (field->HasDefaultOrComputed())
            needsRefresh_ = true;
        fields_.push_back(std::move(field));
    }
}

// Row positions vanish here, so the key index, located row and write flag go too. fetchedAll_ ends
// true, meaning nothing more to fetch, until a caller that keeps the cursor open sets it back.
void TIBCustomDataSet::ClearBuffers()
{
    rows_.Clear();
    live_ = 0;
    cur_ = -1;
    eof_ = bof_ = true;
    edit_.clear();
    old_.clear();
    index_ = KeyIndex{};
    pendingRow_ = false;
    fetchedAll_ = true;
    located_ = false;
    written_ = false;
}

void TIBCustomDataSet::Close()
{
    if (!Active())
        return;
    // Inactive is set before ForgetWrites waits for writes in flight, so the dataset reads as
    // closed from then on.
    state_ = TDataSetState::dsInactive;
    ForgetWrites();
    ClearBuffers();
    fields_.clear();
    select_->Close();
    Notify(TDataEvent::deDataSetChange);
}

void TIBCustomDataSet::Release(TIBReleaseReason reason)
{
    if (!Active())
        return;
    // A lost connection first releases the statements with that reason, and the select is never
    // closed afterwards, since closing would need the server.
    if (reason == TIBReleaseReason::ConnectionLost) {
        select_->Release(reason);
        generatorQuery_->Release(reason);
    }
    state_ = TDataSetState::dsInactive;
    ForgetWrites();
    ClearBuffers();
    fields_.clear();
    if (reason != TIBReleaseReason::ConnectionLost)
        select_->Close();
    Notify(TDataEvent::deDataSetChange);
}

bool TIBCustomDataSet::FetchRow()
{
    if (fetchedAll_)
        return false;
    // The row already under the cursor after ExecQuery is taken before Next is called. At the end
    // the cursor is closed at once.
    if (!pendingRow_ && !select_->Next()) {
        fetchedAll_ = true;
        select_->Close();
        return false;
    }
    pendingRow_ = false;
    // fetched_ is a reused member buffer; Append takes its contents as the new row.
    fetched_.clear();
    for (int i = 0; i < select_->FieldCount(); ++i)
        fetched_.push_back(select_->FieldValue(i));
    rows_.Append(fetched_);
    ++live_;
    // While a Locate index exists, each fetched row enters it at its new slot, so the index stays
    // complete.
    if (index_.active)
        IndexAdd(static_cast<std::uint32_t>(rows_.Size() - 1));
    return true;
}

void TIBCustomDataSet::FetchAll()
{
    CheckActive();
    while (FetchRow()) {
    }
}

int TIBCustomDataSet::FetchMore(int count)
{
    CheckActive();
    int fetched = 0;
    // Returns how many rows were actually fetched, which is fewer than count once the cursor ends.
    while (fetched < count && FetchRow())
        ++fetched;
    return fetched;
}

// Record numbers count only live slots, starting at 1, and rows not yet fetched are not counted.
// With slots live, dead, live, record 2 is slot 2. When no slot is dead, the record number maps
// straight to the slot.
std::ptrdiff_t TIBCustomDataSet::SlotOfRecord(int recNo) const
{
    if (recNo < 1 || recNo > static_cast<int>(live_))
        return -1;
    if (live_ == rows_.Size())
        return recNo - 1;
    int n = 0;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(rows_.Size()); ++i)
        if (rows_.Live(static_cast<std::size_t>(i)) && ++n == recNo)
            return i;
    return -1;
}

const TIBValue *TIBCustomDataSet::RecordValue(int recNo, int field) const
{
    const std::ptrdiff_t slot = SlotOfRecord(recNo);
    // Out-of-range records or fields give nullptr instead of throwing, and no rows are fetched.
    if (slot < 0 || field < 0 || field >= static_cast<int>(fields_.size()))
        return nullptr;
    return &rows_.Values(static_cast<std::size_t>(slot)).at(static_cast<std::size_t>(field));
}

std::ptrdiff_t TIBCustomDataSet::NextLive(std::ptrdiff_t from)
{
    // Fetches further rows whenever the search runs past the buffer. Returns -1 only once the
    // cursor is exhausted.
    for (std::ptrdiff_t i = from + 1;; ++i) {
        while (i >= static_cast<std::ptrdiff_t>(rows_.Size()))
            if (!FetchRow())
                return -1;
        if (rows_.Live(static_cast<std::size_t>(i)))
            return i;
    }
}

std::ptrdiff_t TIBCustomDataSet::PriorLive(std::ptrdiff_t from) const
{
    // from is clamped to the buffer size, so Last can pass rows_.Size(). Nothing is fetched.
    for (std::ptrdiff_t i = std::min<std::ptrdiff_t>(from, static_cast<std::ptrdiff_t>(rows_.Size())) - 1; i >= 0; --i)
        if (rows_.Live(static_cast<std::size_t>(i)))
            return i;
    return -1;
}

void TIBCustomDataSet::First()
{
    CheckBrowseMode();
    // After rows were written without being kept, the query runs again so browsing shows them.
    ReopenIfWritten();
    located_ = false;
    cur_ = NextLive(-1);
    bof_ = true;
    // On an empty result cur_ is -1 and eof_ and bof_ are both true.
    eof_ = cur_ < 0;
    Notify(TDataEvent::deRecordChange);
}

void TIBCustomDataSet::Next()
{
    CheckBrowseMode();
    located_ = false;
    if (eof_)
        return;
    const std::ptrdiff_t next = NextLive(cur_);
    // Running past the end sets eof_ but keeps cur_ on the last row, and no event is sent.
    if (next < 0) {
        eof_ = true;
        return;
    }
    cur_ = next;
    bof_ = false;
    Notify(TDataEvent::deRecordChange);
}

void TIBCustomDataSet::Prior()
{
    CheckBrowseMode();
    located_ = false;
    if (bof_)
        return;
    const std::ptrdiff_t prior = PriorLive(cur_);
    // Before the first row bof_ is set and cur_ stays put.
    if (prior < 0) {
        bof_ = true;
        return;
    }
    cur_ = prior;
    eof_ = false;
    Notify(TDataEvent::deRecordChange);
}

void TIBCustomDataSet::Last()
{
    CheckBrowseMode();
    located_ = false;
    // Everything is fetched first so the last live slot is final.
    FetchAll();
    cur_ = PriorLive(static_cast<std::ptrdiff_t>(rows_.Size()));
    eof_ = true;
    bof_ = cur_ < 0;
    Notify(TDataEvent::deRecordChange);
}

bool TIBCustomDataSet::IsEmpty() const
{
    if (!Active())
        return true;
    if (live_ > 0 || state_ == TDataSetState::dsInsert)
        return false;
    // Before any row is fetched, a row waiting under the cursor is enough to report not empty.
    return fetchedAll_ || !pendingRow_;
}

int TIBCustomDataSet::RecNo() const
{
    if (cur_ < 0 || !Active())
        return 0;
    int n = 0;
    // Without dead slots, the record number is the slot plus one; otherwise live slots up to cur_
    // are counted.
    if (live_ == rows_.Size())
        return static_cast<int>(cur_) + 1;
    for (std::ptrdiff_t i = 0; i <= cur_; ++i)
        if (rows_.Live(static_cast<std::size_t>(i)))
            ++n;
    return n;
}

bool TIBCustomDataSet::MoveToRecord(int recNo)
{
    CheckBrowseMode();
    if (recNo < 1)
        return false;
    // Fetches only until enough live rows exist. If the cursor ends first, false is returned and
    // the position is left unchanged.
    while (static_cast<int>(live_) < recNo && FetchRow()) {
    }
    if (static_cast<int>(live_) < recNo)
        return false;
    located_ = false;
    cur_ = SlotOfRecord(recNo);
    eof_ = bof_ = false;
    Notify(TDataEvent::deRecordChange);
    return true;
}

TField *TIBCustomDataSet::FindField(std::string_view name) const
{
    // Case-insensitive; the first field with the name wins.
    for (const auto &f : fields_)
        if (Text::SameText(f->FieldName(), name))
            return f.get();
    return nullptr;
}

const TIBValue &TIBCustomDataSet::CurrentValue(int field) const
{
    // Returned by reference, hence static: a null for the case where there is no current row.
    static const TIBValue null = TIBValue::Null();
    // The edit buffer takes precedence over a located row, which takes precedence over the
    // buffered row.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return edit_.at(field);
    if (located_)
        return locatedRow_.at(field);
    if (cur_ < 0 || !rows_.Live(static_cast<std::size_t>(cur_)))
        return null;
    return rows_.Values(static_cast<std::size_t>(cur_)).at(static_cast<std::size_t>(field));
}

void TIBCustomDataSet::AssignValue(int field, TIBValue value)
{
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError(DataSetTexts::SNotEditing);
    edit_.at(field) = std::move(value);
    // assigned_ is non-empty only while editing a located row. It records which fields were set,
    // so the partial UPDATE writes only those.
    if (!assigned_.empty())
        assigned_.at(field) = true;
}

void TIBCustomDataSet::StartInsert(bool atEnd)
{
    CheckBrowseMode();
    // Everything is fetched first: a row posted now must not come back later from the
    // still-open cursor, and the new row's place among the rows must be final. Rows not
    // kept have no place: the table is fetched anew when it is browsed.
    if (KeepPostedRows)
        FetchAll();
    located_ = false;
    assigned_.clear();
    savedCur_ = cur_;
    // Insert places the row before the current one, while Append, or an empty dataset, places it
    // at the end. savedCur_ lets Cancel return.
    insertAt_ = atEnd || cur_ < 0 ? static_cast<std::ptrdiff_t>(rows_.Size()) : cur_;
    edit_.assign(fields_.size(), TIBValue::Null());
    old_.assign(fields_.size(), TIBValue::Null());
    state_ = TDataSetState::dsInsert;
    eof_ = bof_ = false;
    // Runs after edit_ is filled with nulls, so the generator field is null and receives a new
    // value.
    ApplyGenerator();
    Notify(TDataEvent::deDataSetChange);
}

void TIBCustomDataSet::Append() { StartInsert(true); }

void TIBCustomDataSet::Insert() { StartInsert(false); }

void TIBCustomDataSet::ApplyGenerator()
{
    // Runs only when both the generator and its field are configured, and never overwrites a value
    // already set.
    if (!GeneratorField.IsComplete())
        return;
    TField *field = FieldByName(Text::Trim(GeneratorField.Field));
    if (!field->IsNull())
        return;
    generatorQuery_->SetSQL({GeneratorField.Statement(database_->SQLDialect())});
    generatorQuery_->ExecQuery();
    const std::int64_t value = generatorQuery_->FieldAsInt64(0);
    generatorQuery_->Close();
    // Non-Largeint fields keep the low 32 bits of the generated value, so 4294967297 stores as 1.
    if (field->DataType() == TFieldType::ftLargeint)
        edit_[field->Index()] = TIBValue(value);
    else
        edit_[field->Index()] = TIBValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

void TIBCustomDataSet::Edit()
{
    CheckActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    // A located row holds only key and stored fields. Assignments are tracked so that unset fields
    // are neither required nor written.
    if (located_) {
        old_ = locatedRow_;
        edit_ = old_;
        assigned_.assign(fields_.size(), false);
        state_ = TDataSetState::dsEdit;
        return;
    }
    assigned_.clear();
    // With no current row, Edit turns into an Insert.
    if (cur_ < 0 || !rows_.Live(static_cast<std::size_t>(cur_))) {
        Insert();
        return;
    }
    old_ = rows_.Values(static_cast<std::size_t>(cur_));
    edit_ = old_;
    state_ = TDataSetState::dsEdit;
}

const TIBCustomDataSet::TParamBinding &TIBCustomDataSet::BindingOf(const TIBSQL &query) const
{
    // Which field and which value each parameter takes is worked out once per prepared
    // statement, not for every row.
    TParamBinding &binding = bindings_[&query];
    // The cache is keyed by statement address and rebuilt when the statement is prepared anew or
    // the field list changes size.
    if (binding.generation != query.PrepareGeneration() || binding.fieldCount != fields_.size()) {
        binding.generation = query.PrepareGeneration();
        binding.fieldCount = fields_.size();
        binding.params.clear();
        for (int i = 0; i < query.ParamCount(); ++i) {
            const std::string &name = query.ParamName(i);
            // An "OLD_" prefix on a name of more than 4 characters binds to the value before
            // editing. "OLD_ID" reads old_ of field ID.
            const bool old = name.size() > 4 && Text::SameText(std::string_view(name).substr(0, 4), "OLD_");
            const auto *field = static_cast<const TIBField *>(FindField(old ? std::string_view(name).substr(4) : name));
            TParamBinding::Param p;
            // A parameter naming no field is bound to -1 and receives null.
            p.field = field ? field->Index() : -1;
            p.old = old;
            // BCD parameters carry the negative scale so the stored scaled integer is read
            // correctly: 150 with scale -2 is 1.50.
            p.scale = field && field->DataType() == TFieldType::ftBCD ? -field->Scale() : 0;
            binding.params.push_back(p);
        }
    }
    return binding;
}

const TIBValue &TIBCustomDataSet::ParamValue(const TParamBinding::Param &p, const std::vector<TIBValue> &current) const
{
    static const TIBValue null = TIBValue::Null();
    // OLD_ values come from old_, so old_ must be filled before any statement using them runs.
    return p.field < 0 ? null : p.old ? old_.at(p.field) : current.at(p.field);
}

void TIBCustomDataSet::FillParams(TIBSQL &query, const std::vector<TIBValue> &current) const
{
    const TParamBinding &binding = BindingOf(query);
    for (std::size_t i = 0; i < binding.params.size(); ++i)
        query.SetParam(static_cast<int>(i), ParamValue(binding.params[i], current), binding.params[i].scale);
}

void TIBCustomDataSet::ParamValues(const TIBSQL &query, const std::vector<TIBValue> &current,
                                   std::vector<TIBValue> &values, std::vector<int> &scales) const
{
    // Collects the values instead of setting them, so they can be held in a batch and sent later.
    values.clear();
    scales.clear();
    for (const TParamBinding::Param &p : BindingOf(query).params) {
        values.push_back(ParamValue(p, current));
        scales.push_back(p.scale);
    }
}

void TIBCustomDataSet::ExecuteUpdate(TUpdateKind kind, const std::vector<TIBValue> &current)
{
    // Indexed by TUpdateKind, so the order must follow that enum: modify, insert, delete.
    static constexpr int missing[] = {IBClientErrorCode::CannotUpdate, IBClientErrorCode::CannotInsert,
                                      IBClientErrorCode::CannotDelete};
    if (!UpdateObject || TIBUpdateSQL::IsEmpty(UpdateObject->SQL(kind)))
        throw EIBClientError(missing[static_cast<int>(kind)]);
    TIBSQL &query = UpdateObject->Query(kind, database_, transaction_);
    query.Prepare();
    FillParams(query, current);
    query.ExecQuery();
    // Exactly one row must be affected. A WHERE matching none, or matching two, fails the post or
    // delete.
    if (query.RowsAffected() != 1)
        throw EIBClientError(IBClientErrorCode::UpdateFailed);
}

void TIBCustomDataSet::RefreshPostedRow()
{
    // Nothing is read back unless some field has a default or is computed and a refresh statement
    // is set.
    if (!needsRefresh_ || !UpdateObject || TIBUpdateSQL::IsEmpty(UpdateObject->RefreshSQL))
        return;
    TIBSQL &query = UpdateObject->RefreshQuery(database_, transaction_);
    query.Prepare();
    FillParams(query, edit_);
    query.ExecQuery();
    // Values read back go into edit_, matched by result column name, before edit_ is copied into
    // the buffer.
    if (!query.Eof()) {
        for (int i = 0; i < query.FieldCount(); ++i)
            if (TField *field = FindField(query.FieldInfo(i).Name))
                edit_[field->Index()] = query.FieldValue(i);
    }
    query.Close();
}

void TIBCustomDataSet::Post()
{
    CheckActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    // Fields of a located row that were not given a value keep what the table holds.
    for (const auto &f : fields_)
        if (f->Required() && !f->ReadOnly() && edit_[f->Index()].IsNull() &&
            (assigned_.empty() || assigned_[f->Index()]))
            throw EDatabaseError(FormatMessage(DataSetTexts::SFieldRequired, {f->FieldName()}));

    const bool inserting = state_ == TDataSetState::dsInsert;
    // Without KeepPostedRows, inserts and located rows are written without entering the buffers.
    if (!KeepPostedRows && (inserting || located_)) {
        PostWithoutKeeping(inserting);
        return;
    }
    ExecuteUpdate(inserting ? TUpdateKind::ukInsert : TUpdateKind::ukModify, edit_);
    RefreshPostedRow();

    // The buffer is changed only after the statement and refresh succeed. A failure leaves the
    // dataset editing with edit_ intact.
    if (inserting) {
        if (insertAt_ >= static_cast<std::ptrdiff_t>(rows_.Size())) {
            rows_.Append(edit_);
            cur_ = static_cast<std::ptrdiff_t>(rows_.Size()) - 1;
            if (index_.active)
                IndexAdd(static_cast<std::uint32_t>(cur_));
        } else {
            rows_.Insert(static_cast<std::size_t>(insertAt_), edit_);
            cur_ = insertAt_;
            // A row inserted in the middle shifts later slots, so the index is dropped; Locate
            // builds it again.
            index_.active = false; // positions after the new row moved; rebuilt on demand
        }
        ++live_;
    } else {
        // The old key is removed while the slot still holds the old values, and the new key is
        // added after Replace.
        if (index_.active)
            IndexRemove(static_cast<std::uint32_t>(cur_));
        rows_.Replace(static_cast<std::size_t>(cur_), edit_);
        if (index_.active)
            IndexAdd(static_cast<std::uint32_t>(cur_));
    }
    EndPost();
}

void TIBCustomDataSet::EndPost()
{
    edit_.clear();
    old_.clear();
    assigned_.clear();
    state_ = TDataSetState::dsBrowse;
    // The posted row is the current one, so neither end flag holds.
    eof_ = bof_ = false;
    Notify(TDataEvent::deDataSetChange);
}

void TIBCustomDataSet::Cancel()
{
    // An insert returns to the row that was current before it. A cancelled edit stays where it
    // was.
    if (state_ == TDataSetState::dsInsert) {
        cur_ = savedCur_;
        eof_ = cur_ < 0;
        bof_ = cur_ < 0;
    }
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        edit_.clear();
        old_.clear();
        state_ = TDataSetState::dsBrowse;
        Notify(TDataEvent::deDataSetChange);
    }
}

void TIBCustomDataSet::Delete()
{
    CheckActive();
    // Deleting a row being inserted only cancels it; nothing reaches the server.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (state_ == TDataSetState::dsEdit)
        Cancel();
    // A located row lives only in the table and is deleted there.
    if (located_) {
        DeleteLocated();
        return;
    }
    if (cur_ < 0 || !rows_.Live(static_cast<std::size_t>(cur_)))
        throw EDatabaseError(SDataSetEmpty);
    // old_ feeds the delete statement's OLD_ parameters and is cleared whether or not the
    // statement succeeds.
    old_ = rows_.Values(static_cast<std::size_t>(cur_));
    try {
        ExecuteUpdate(TUpdateKind::ukDelete, old_);
    } catch (...) {
        old_.clear();
        throw;
    }
    old_.clear();
    // Leaves the index before removal, while the slot still holds its values.
    if (index_.active)
        IndexRemove(static_cast<std::uint32_t>(cur_));
    rows_.Remove(static_cast<std::size_t>(cur_));
    --live_;
    // The row after the deleted one becomes current, fetching if needed. Failing that, the row
    // before it does, with eof_ set.
    const std::ptrdiff_t next = NextLive(cur_);
    if (next >= 0) {
        cur_ = next;
        eof_ = false;
    } else {
        cur_ = PriorLive(cur_);
        eof_ = true;
        bof_ = cur_ < 0;
    }
    Notify(TDataEvent::deDataSetChange);
}

// ---------------------------------------------------------------- locating

std::string TIBCustomDataSet::EncodeKey(const std::vector<int> &fields, const std::vector<TIBValue> &values) const
{
    // Builds a byte key with a 0 byte for null or a 1 byte and then the value. Integers and
    // doubles go in as raw bytes, booleans as one byte, and text with a 32-bit length in front, so
    // "ab"+"c" and "a"+"bc" give different keys. Keys compare only within this process.
    std::string key;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const TIBValue &v = values[fields[k]];
        if (v.IsNull()) {
            key += '\0';
            continue;
        }
        key += '\1';
        if (v.IsOrdinal()) {
            const std::int64_t n = v.AsInt64();
            key.append(reinterpret_cast<const char *>(&n), sizeof n);
        } else if (v.IsFloat() || v.IsDate()) {
            double d = v.AsDouble();
            // Without this step a search for 0 would miss a row holding -0.
            if (d == 0)
                d = 0; // -0 and 0 are one key
            key.append(reinterpret_cast<const char *>(&d), sizeof d);
        } else if (v.IsBoolean()) {
            key += v.AsBoolean() ? '\1' : '\0';
        } else {
            const std::string s = v.AsString();
            const auto length = static_cast<std::uint32_t>(s.size());
            key.append(reinterpret_cast<const char *>(&length), sizeof length);
            key += s;
        }
    }
    return key;
}

void TIBCustomDataSet::IndexAdd(std::uint32_t row)
{
    auto &positions = index_.rows[EncodeKey(index_.fields, rows_.Values(row))];
    // Positions stay sorted, so the first entry for a key is the earliest row, as a scan in order
    // would find it.
    positions.insert(std::lower_bound(positions.begin(), positions.end(), row), row);
}

void TIBCustomDataSet::IndexRemove(std::uint32_t row)
{
    // The key must come from the row's values before they change, or the entry will not be found.
    auto it = index_.rows.find(EncodeKey(index_.fields, rows_.Values(row)));
    if (it == index_.rows.end())
        return;
    auto &positions = it->second;
    positions.erase(std::remove(positions.begin(), positions.end(), row), positions.end());
    if (positions.empty())
        index_.rows.erase(it);
}

bool TIBCustomDataSet::LocateScan(const std::vector<int> &fields, const std::vector<TIBValue> &keys,
                                  TLocateOptions options)
{
    // A null key matches only a null value. Other values are compared as displayed text,
    // upper-cased for case-insensitive searches and as prefixes for partial keys.
    auto matches = [&](const std::vector<TIBValue> &row) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const TIBValue &v = row[fields[k]];
            if (keys[k].IsNull() || v.IsNull()) {
                if (keys[k].IsNull() != v.IsNull())
                    return false;
                continue;
            }
            const auto *field = static_cast<const TIBField *>(fields_[fields[k]].get());
            std::string a = field->StorageToString(v);
            std::string b = field->StorageToString(keys[k]);
            if (options.loCaseInsensitive) {
                a = Text::Upper(a);
                b = Text::Upper(b);
            }
            if (options.loPartialKey ? a.rfind(b, 0) != 0 : a != b)
                return false;
        }
        return true;
    };
    // Scans live rows from the first, fetching as it goes, so a failed search reads the whole
    // result.
    for (std::ptrdiff_t i = NextLive(-1); i >= 0; i = NextLive(i))
        if (matches(rows_.Values(static_cast<std::size_t>(i)))) {
            cur_ = i;
            eof_ = bof_ = false;
            return true;
        }
    return false;
}

bool TIBCustomDataSet::Locate(const std::string &keyFields, const Variant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    std::vector<int> fields;
    std::string normalized;
    // An empty or all-blank field list finds nothing.
    if (!ParseKeyFields(keyFields, fields, normalized))
        return false;
    const std::vector<TIBValue> keys = KeyValues(fields, keyValues);
    std::vector<TIBValue> compact;
    // KeyValues fills slots at field positions, while LocateScan wants the keys in field-list
    // order.
    for (int f : fields)
        compact.push_back(keys[static_cast<std::size_t>(f)]);

    // Exact searches without kept rows use the compact index read from the table.
    if (!KeepPostedRows && !options.loCaseInsensitive && !options.loPartialKey)
        return LocateCompact(fields, normalized, keys);
    located_ = false;
    if (options.loCaseInsensitive || options.loPartialKey) {
        ReopenIfWritten();
        // A failed scan restores the position and end flags, so the current row is unchanged.
        const std::ptrdiff_t saved = cur_;
        const bool savedEof = eof_, savedBof = bof_;
        if (LocateScan(fields, compact, options)) {
            Notify(TDataEvent::deRecordChange);
            return true;
        }
        cur_ = saved;
        eof_ = savedEof;
        bof_ = savedBof;
        return false;
    }

    // Rows fetched so far are indexed by the key fields, and rows fetched, posted or
    // deleted from now on keep the index right, so each search costs one lookup.
    if (!index_.active || index_.keyFields != normalized) {
        index_ = KeyIndex{};
        index_.keyFields = normalized;
        index_.fields = fields;
        index_.active = true;
        for (std::size_t i = 0; i < rows_.Size(); ++i)
            if (rows_.Live(static_cast<std::size_t>(i)))
                IndexAdd(static_cast<std::uint32_t>(i));
    }
    // When the key is not indexed yet, rows are fetched one at a time. Each new row enters the
    // index in FetchRow, and the lookup is repeated only when that row carries the key.
    const std::string key = EncodeKey(fields, keys);
    auto found = index_.rows.find(key);
    while (found == index_.rows.end() && FetchRow())
        if (EncodeKey(fields, rows_.Values(rows_.Size() - 1)) == key)
            found = index_.rows.find(key);
    if (found == index_.rows.end() || found->second.empty())
        return false;
    // The earliest row with the key becomes current.
    cur_ = found->second.front();
    eof_ = bof_ = false;
    Notify(TDataEvent::deRecordChange);
    return true;
}

// ---------------------------------------------------------------- TIBQuery

void TIBQuery::SetSQL(std::vector<std::string> lines)
{
    // Setting identical lines keeps the dataset open. Any change closes it first.
    if (lines == selectSQL_)
        return;
    Close();
    selectSQL_ = std::move(lines);
}

bool TIBQuery::GetStringProperty(std::string_view name, std::string &value) const
{
    // Only the "SQL" property is answered, case-insensitively, as the lines each followed by CRLF.
    if (!Text::SameText(name, "SQL"))
        return false;
    value.clear();
    for (const std::string &line : selectSQL_)
        value += line + "\r\n";
    return true;
}

// ---------------------------------------------------------------- writing without keeping

bool TIBCustomDataSet::ParseKeyFields(const std::string &keyFields, std::vector<int> &fields,
                                      std::string &normalized) const
{
    fields.clear();
    normalized.clear();
    // Splits on ';', trims each name, and skips empty parts. "id; Name;" gives normalized
    // "ID;NAME;", the form both index caches are keyed by.
    for (std::size_t start = 0; start <= keyFields.size();) {
        const std::size_t end = std::min(keyFields.find(';', start), keyFields.size());
        const std::string name = Text::Trim(keyFields.substr(start, end - start));
        if (!name.empty()) {
            fields.push_back(FieldByName(name)->Index());
            normalized += Text::Upper(name) + ';';
        }
        start = end + 1;
    }
    return !fields.empty();
}

// One value per key field, converted as the field would store it, at the field's position.
std::vector<TIBValue> TIBCustomDataSet::KeyValues(const std::vector<int> &fields, const Variant &keyValues) const
{
    // Slots for fields not in the key stay default-constructed and are never read.
    std::vector<TIBValue> keys(fields_.size());
    for (std::size_t k = 0; k < fields.size(); ++k) {
        Variant v;
        // A single key field takes a scalar value; several fields need an array with at least one
        // element per field.
        if (fields.size() == 1 && !keyValues.IsArray())
            v = keyValues;
        else if (keyValues.IsArray() && k < keyValues.ArrayCount())
            v = keyValues[k];
        else
            throw EVariantError("Variant array index out of bounds");
        const auto *field = static_cast<const TIBField *>(fields_[fields[k]].get());
        keys[fields[k]] = field->ToStorage(v, false);
    }
    return keys;
}

std::string TIBCustomDataSet::QuotedName(const std::string &name) const
{
    // Dialects below 3 take names unquoted.
    return database_->SQLDialect() < 3 ? name : QuotedIdentifier(name);
}

std::string TIBCustomDataSet::ColumnType(const TIBField &field) const
{
    // Fields not taken from a table column get an empty type, and ShapeOf then refuses to batch
    // their statement.
    if (field.RelationName().empty() || field.ColumnName().empty())
        return {};
    return "TYPE OF COLUMN " + QuotedName(field.RelationName()) + "." + QuotedName(field.ColumnName());
}

void TIBCustomDataSet::ReopenIfWritten()
{
    // written_ is cleared by ClearBuffers, so the query runs again only once per batch of writes.
    if (!written_ || !Active())
        return;
    // The rows written are in the table, not in the buffers: browsing starts over.
    select_->Close();
    // Runs the same statement again; fetching then starts over from an empty buffer.
    select_->ExecQuery();
    ClearBuffers();
    pendingRow_ = !select_->Eof();
    fetchedAll_ = false;
}

void TIBCustomDataSet::WaitForWritesSent()
{
    // Whoever sent them ahead waits for them and tells their failures; this is the last
    // resort of a dataset closed meanwhile, which must not leave them travelling.
    try {
        // Errors are swallowed because this runs on Close and in the destructor.
        batch_.Wait();
    } catch (const std::exception &) {
    }
    flyingChanges_.clear();
    flyingKeys_.clear();
}

void TIBCustomDataSet::ForgetWrites()
{
    // Writes in flight are awaited, and held ones dropped without being sent, before the index
    // they changed is discarded.
    WaitForWritesSent();
    batch_.Clear();
    heldChanges_.clear();
    heldKeys_.clear();
    deferring_ = false;
    shapeQueries_.clear();
    compact_ = TCompactIndex{};
    partialUpdates_.clear();
    assigned_.clear();
}

// Reads every row of the table once, keeping the key fields and any OLD_ fields the modify and
// delete statements need. identity lists the fields that find a row, taken from the modify
// statement's OLD_ parameters. stored lists those not among the key fields. Example: key CODE with
// a modify using OLD_ID gives identity [ID] and stored [ID], read by "SELECT CODE, ID FROM T".
void TIBCustomDataSet::BuildCompactIndex(const std::vector<int> &fields, const std::string &normalized)
{
    compact_ = TCompactIndex{};
    compact_.keyFields = normalized;
    compact_.fields = fields;
    // The fields the statements find a row by: OLD_ parameters of the update and delete.
    auto oldFields = [this](const std::vector<std::string> &lines, std::vector<int> &into) {
        std::vector<std::string> names;
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        TIBSQL::PreprocessSQL(text, names);
        for (const std::string &name : names) {
            if (name.size() <= 4 || !Text::SameText(std::string_view(name).substr(0, 4), "OLD_"))
                continue;
            if (const TField *field = FindField(std::string_view(name).substr(4)))
                if (std::find(into.begin(), into.end(), field->Index()) == into.end())
                    into.push_back(field->Index());
        }
    };
    std::vector<int> needed;
    if (UpdateObject) {
        // The delete statement's OLD_ fields are added only to needed, not to identity, which the
        // partial UPDATE's WHERE uses.
        oldFields(UpdateObject->ModifySQL, compact_.identity);
        needed = compact_.identity;
        oldFields(UpdateObject->DeleteSQL, needed);
    }
    // A table without a primary key has update statements that name no row: its rows are
    // found by the keys they were located by.
    if (compact_.identity.empty())
        compact_.identity = fields;
    for (int f : needed)
        if (std::find(fields.begin(), fields.end(), f) == fields.end())
            compact_.stored.push_back(f);

    std::string columns, relation;
    for (const std::vector<int> *list : {&compact_.fields, &compact_.stored})
        for (int f : *list) {
            const auto *field = static_cast<const TIBField *>(fields_[static_cast<std::size_t>(f)].get());
            // Every key and stored field must be a column of one and the same table, or the index
            // cannot be read.
            if (field->ColumnName().empty() || field->RelationName().empty() ||
                (!relation.empty() && relation != field->RelationName()))
                throw EDatabaseError(FormatMessage(DataSetTexts::SFieldNotFound, {field->FieldName()}));
            relation = field->RelationName();
            columns += (columns.empty() ? "" : ", ") + QuotedName(field->ColumnName());
        }
    TIBSQL query(database_, transaction_);
    query.SetSQLText("SELECT " + columns + " FROM " + QuotedName(relation));
    // Reused for every row; only key slots are written, which is all EncodeKey reads.
    std::vector<TIBValue> row(fields_.size());
    const std::size_t keyCount = compact_.fields.size();
    for (query.ExecQuery(); !query.Eof(); query.Next()) {
        for (std::size_t k = 0; k < keyCount; ++k)
            row[static_cast<std::size_t>(compact_.fields[k])] = query.FieldValue(static_cast<int>(k));
        std::vector<TIBValue> stored;
        for (std::size_t k = 0; k < compact_.stored.size(); ++k)
            stored.push_back(query.FieldValue(static_cast<int>(keyCount + k)));
        // The first row of a key is the one found, as when the rows are searched in order.
        compact_.rows.AddRead(EncodeKey(compact_.fields, row), std::move(stored));
    }
    query.Close();
    compact_.rows.FinishReading();
    compact_.active = true;
}

bool TIBCustomDataSet::LocateCompact(const std::vector<int> &fields, const std::string &normalized,
                                     const std::vector<TIBValue> &keys)
{
    // The index is built again only when the key fields change.
    if (!compact_.active || compact_.keyFields != normalized)
        BuildCompactIndex(fields, normalized);
    located_ = false;
    const TIBKeyIndex::TValues *found = compact_.rows.Find(EncodeKey(fields, keys));
    if (!found)
        return false;
    // The located row holds the key and stored fields; all other fields read as null.
    locatedRow_.assign(fields_.size(), TIBValue::Null());
    for (int f : fields)
        locatedRow_[static_cast<std::size_t>(f)] = keys[static_cast<std::size_t>(f)];
    for (std::size_t k = 0; k < compact_.stored.size(); ++k)
        locatedRow_[static_cast<std::size_t>(compact_.stored[k])] = (*found)[k];
    located_ = true;
    eof_ = bof_ = false;
    Notify(TDataEvent::deRecordChange);
    return true;
}

TIBCustomDataSet::TIndexChange TIBCustomDataSet::ChangeCompactIndex(const std::vector<TIBValue> *before,
                                                                    const std::vector<TIBValue> *after)
{
    // Records each key erased or added, so the change can be undone if the write fails.
    TIndexChange change;
    if (!compact_.active)
        return change;
    auto storedOf = [this](const std::vector<TIBValue> &row) {
        std::vector<TIBValue> stored;
        for (int f : compact_.stored)
            stored.push_back(row[static_cast<std::size_t>(f)]);
        return stored;
    };
    if (before) {
        const std::string key = EncodeKey(compact_.fields, *before);
        // Erase hands back the stored values so that UndoIndexChange can put them back.
        if (compact_.rows.Erase(key, change.erasedValues)) {
            change.erased = true;
            change.erasedKey = key;
        }
    }
    if (after) {
        const std::string key = EncodeKey(compact_.fields, *after);
        if (compact_.rows.Add(key, storedOf(*after))) {
            change.added = true;
            change.addedKey = key;
        }
    }
    return change;
}

void TIBCustomDataSet::UndoIndexChange(const TIndexChange &change)
{
    TIBKeyIndex::TValues ignored;
    // The addition is removed before the erased entry is restored, which matters when both share
    // one key.
    if (change.added)
        compact_.rows.Erase(change.addedKey, ignored);
    if (change.erased)
        compact_.rows.Add(change.erasedKey, change.erasedValues);
}

// One UPDATE per pattern of assigned fields. Fields 2 and 3 of four set gives signature "0110",
// and that statement is built once and reused.
TIBCustomDataSet::TPartialUpdate &TIBCustomDataSet::PartialUpdate()
{
    std::string signature;
    for (bool a : assigned_)
        signature += a ? '1' : '0';
    TPartialUpdate &update = partialUpdates_[signature];
    if (update.query)
        return update;
    std::string relation, sets, where;
    auto column = [&](int f) {
        const auto *field = static_cast<const TIBField *>(fields_[static_cast<std::size_t>(f)].get());
        relation = field->RelationName();
        return QuotedName(field->ColumnName());
    };
    for (std::size_t f = 0; f < assigned_.size(); ++f)
        if (assigned_[f] && !fields_[f]->ReadOnly()) {
            update.setFields.push_back(static_cast<int>(f));
            sets += (sets.empty() ? "" : ", ") + column(static_cast<int>(f)) + " = ?";
        }
    // Nothing given a value still writes the row, as a whole row written back unchanged would.
    if (sets.empty())
        sets = column(compact_.identity.front()) + " = " + column(compact_.identity.front());
    for (int f : compact_.identity)
        where += (where.empty() ? "" : " AND ") + column(f) + " = ?";
    update.query = std::make_unique<TIBSQL>(database_, transaction_);
    update.query->ParamCheck = false;
    update.query->SetSQLText("UPDATE " + QuotedName(relation) + " SET " + sets + " WHERE " + where);
    if (deferring_) {
        TIBWriteBatch::TShape shape;
        shape.Text = update.query->SQLText();
        for (const std::vector<int> *list : {&update.setFields, &compact_.identity})
            for (int f : *list) {
                const auto &field = static_cast<const TIBField &>(*fields_[static_cast<std::size_t>(f)]);
                shape.Types.push_back(ColumnType(field));
                // The row size is an estimate of four bytes per character with a floor of 8
                // characters, plus 8: a field of size 10 counts 48 bytes.
                shape.RowBytes += static_cast<std::size_t>(std::max(field.Size(), 8)) * 4 + 8;
            }
        update.shape = batch_.AddShape(std::move(shape));
        shapeQueries_.resize(std::max<std::size_t>(shapeQueries_.size(), update.shape + 1));
        shapeQueries_[static_cast<std::size_t>(update.shape)] = update.query.get();
    }
    return update;
}

// Registers a statement as a batch shape. Any parameter not typed by a table column gives -1, and
// that statement then runs row by row.
int TIBCustomDataSet::ShapeOf(TIBSQL &query, std::size_t contexts)
{
    query.Prepare();
    TIBWriteBatch::TShape shape;
    shape.Contexts = contexts;
    std::vector<std::string> names;
    shape.Text = TIBSQL::PreprocessSQL(query.SQLText(), names);
    for (int i = 0; i < query.ParamCount(); ++i) {
        std::string_view name = query.ParamName(i);
        if (name.size() > 4 && Text::SameText(name.substr(0, 4), "OLD_"))
            name = name.substr(4);
        const auto *field = static_cast<const TIBField *>(FindField(name));
        const std::string type = field ? ColumnType(*field) : std::string();
        if (type.empty())
            return -1;
        shape.Types.push_back(type);
        // Each parameter counts its declared length plus 8 bytes.
        shape.RowBytes += static_cast<std::size_t>(query.ParamInfo(i).Length) + 8;
    }
    const int number = batch_.AddShape(std::move(shape));
    shapeQueries_.resize(std::max<std::size_t>(shapeQueries_.size(), number + 1));
    shapeQueries_[static_cast<std::size_t>(number)] = &query;
    return number;
}

void TIBCustomDataSet::RunStatement(TIBSQL &query, const std::vector<TIBValue> &values, const std::vector<int> &scales)
{
    query.Prepare();
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        query.SetParam(i, values[static_cast<std::size_t>(i)], scales[static_cast<std::size_t>(i)]);
    query.ExecQuery();
    // Any count other than one fails the write.
    if (query.RowsAffected() != 1)
        throw EIBClientError(IBClientErrorCode::UpdateFailed);
}

void TIBCustomDataSet::Write(TIBSQL &query, int shape, std::vector<TIBValue> values, std::vector<int> scales,
                             const std::vector<TIBValue> *before, const std::vector<TIBValue> *after)
{
    // Set even when deferred, so browsing then reopens the query.
    written_ = true;
    // Without a shape the statement runs now, and the index changes only after it succeeds.
    if (!deferring_ || shape < 0) {
        RunStatement(query, values, scales);
        ChangeCompactIndex(before, after);
        return;
    }
    batch_.Hold(shape, std::move(values), std::move(scales));
    // A held write changes the index at once, so later locates see it. heldKeys_ counts the keys
    // touched, for PendingWritesTouch.
    TIndexChange change = ChangeCompactIndex(before, after);
    for (const std::string *key : {&change.erasedKey, &change.addedKey})
        if (!key->empty())
            ++heldKeys_[*key];
    heldChanges_.push_back(std::move(change));
}

void TIBCustomDataSet::PostWithoutKeeping(bool inserting)
{
    std::vector<TIBValue> values;
    std::vector<int> scales;
    if (inserting) {
        if (!UpdateObject || TIBUpdateSQL::IsEmpty(UpdateObject->InsertSQL))
            throw EIBClientError(IBClientErrorCode::CannotInsert);
        TIBSQL &query = UpdateObject->Query(TUpdateKind::ukInsert, database_, transaction_);
        query.Prepare();
        ParamValues(query, edit_, values, scales);
        // Inserts use the shape registered in DeferWrites, if any.
        const int shape = deferring_ ? batchShapes_.insert : -1;
        Write(query, shape, std::move(values), std::move(scales), nullptr, &edit_);
    } else {
        if (!UpdateObject || TIBUpdateSQL::IsEmpty(UpdateObject->ModifySQL))
            throw EIBClientError(IBClientErrorCode::CannotUpdate);
        TPartialUpdate &update = PartialUpdate();
        auto add = [&](int f, const std::vector<TIBValue> &row) {
            const auto *field = static_cast<const TIBField *>(fields_[static_cast<std::size_t>(f)].get());
            values.push_back(row[static_cast<std::size_t>(f)]);
            scales.push_back(field->DataType() == TFieldType::ftBCD ? -field->Scale() : 0);
        };
        // SET values come from edit_ and WHERE values from old_, in the order PartialUpdate wrote
        // the '?' markers.
        for (int f : update.setFields)
            add(f, edit_);
        for (int f : compact_.identity)
            add(f, old_);
        Write(*update.query, update.shape, std::move(values), std::move(scales), &old_, &edit_);
        // The located row now shows what was written.
        locatedRow_ = edit_;
    }
    EndPost();
}

void TIBCustomDataSet::DeleteLocated()
{
    if (!UpdateObject || TIBUpdateSQL::IsEmpty(UpdateObject->DeleteSQL))
        throw EIBClientError(IBClientErrorCode::CannotDelete);
    TIBSQL &query = UpdateObject->Query(TUpdateKind::ukDelete, database_, transaction_);
    query.Prepare();
    old_ = locatedRow_;
    std::vector<TIBValue> values;
    std::vector<int> scales;
    ParamValues(query, old_, values, scales);
    // old_ is emptied before the write, so a failure leaves no stale old values behind.
    const std::vector<TIBValue> before = std::move(old_);
    old_.clear();
    Write(query, deferring_ ? batchShapes_.remove : -1, std::move(values), std::move(scales), &before, nullptr);
    // The deleted row is no longer current; a search must find the next one.
    located_ = false;
    Notify(TDataEvent::deDataSetChange);
}

bool TIBCustomDataSet::DeferWrites(int maxRows)
{
    // Any earlier batch is settled: writes in flight are awaited and held ones dropped.
    WaitForWritesSent();
    DropPendingWrites();
    deferring_ = false;
    // Deferring needs at least 2 rows per batch, unkept posts, an open dataset and an update
    // object. False means each write runs at once.
    if (maxRows <= 1 || KeepPostedRows || !Active() || !UpdateObject)
        return false;
    batch_.SetConnection(database_, transaction_);
    batch_.SetMaxRows(static_cast<std::size_t>(maxRows));
    if (batch_.Broken())
        return false;
    // Keys found before may have changed since; the index is read anew when first needed.
    compact_ = TCompactIndex{};
    partialUpdates_.clear();
    batchShapes_ = {};
    try {
        if (!TIBUpdateSQL::IsEmpty(UpdateObject->InsertSQL))
            batchShapes_.insert = ShapeOf(UpdateObject->Query(TUpdateKind::ukInsert, database_, transaction_), 1);
        if (!TIBUpdateSQL::IsEmpty(UpdateObject->DeleteSQL))
            batchShapes_.remove = ShapeOf(UpdateObject->Query(TUpdateKind::ukDelete, database_, transaction_), 2);
    } catch (const std::exception &) {
        return false; // each row gets the statement's error as it is written
    }
    deferring_ = true;
    return true;
}

// Tells whether unsent writes could change what a search on these keys finds. When unsure, it
// answers true so the caller sends them first.
bool TIBCustomDataSet::PendingWritesTouch(const std::string &keyFields, const Variant &keyValues)
{
    if (batch_.Empty() && !batch_.InFlight())
        return false;
    std::vector<int> fields;
    std::string normalized;
    try {
        if (!ParseKeyFields(keyFields, fields, normalized))
            return false;
        if (!compact_.active || compact_.keyFields != normalized)
            return true; // the index is read from the table: it must hold everything
        const std::string key = EncodeKey(fields, KeyValues(fields, keyValues));
        return heldKeys_.count(key) > 0 || flyingKeys_.count(key) > 0;
    } catch (const std::exception &) {
        return true; // the search raises its error after what came before it
    }
}

bool TIBCustomDataSet::WriteOneByOne(const std::vector<TIBWriteBatch::THeld> &writes,
                                     const std::vector<TIndexChange> &changes, int firstPosition,
                                     const TFailedWrite &failed)
{
    // Runs the writes singly in order. A failure undoes that write's index change and asks
    // failed(position, error). A true answer stops the run, undoes the later writes' changes in
    // reverse, and returns false. A false answer carries on.
    const std::size_t count = writes.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TIBWriteBatch::THeld &held = writes[i];
        try {
            RunStatement(*shapeQueries_.at(static_cast<std::size_t>(held.Shape)), held.Values, held.Scales);
        } catch (const std::exception &e) {
            UndoIndexChange(changes[i]);
            if (failed(firstPosition + static_cast<int>(i), e)) {
                for (std::size_t j = count; j-- > i + 1;)
                    UndoIndexChange(changes[j]);
                return false;
            }
        }
    }
    return true;
}

void TIBCustomDataSet::SendPendingWrites(const TFailedWrite &failed, TPendingSend how)
{
    int position = 0;
    // The batch in flight is settled first. If it failed, its rows are replayed singly to find the
    // failing ones, and positions continue from there into the held rows.
    if (batch_.InFlight()) {
        const bool sent = batch_.Wait();
        const std::vector<TIndexChange> changes = std::move(flyingChanges_);
        flyingChanges_.clear();
        flyingKeys_.clear();
        if (!sent) {
            const std::vector<TIBWriteBatch::THeld> writes = batch_.Sent();
            if (!WriteOneByOne(writes, changes, 0, failed)) {
                // A stopped run drops held writes too, undoing their index changes.
                DropHeld(); // they came after the row that ended the run
                return;
            }
            position = static_cast<int>(writes.size());
        } else {
            position = static_cast<int>(changes.size());
        }
    }
    if (batch_.Empty() || how == TPendingSend::psWaitOnly)
        return;
    // Rows get their generated values from the server as they are appended: no other
    // call may travel meanwhile.
    if (how == TPendingSend::psAhead && !GeneratorField.IsComplete() && !batch_.Broken()) {
        flyingChanges_ = std::move(heldChanges_);
        flyingKeys_ = std::move(heldKeys_);
        heldChanges_.clear();
        heldKeys_.clear();
        batch_.SendAhead();
        return;
    }
    // Clears the held writes on every way out, including a throw from failed.
    struct Done {
        TIBCustomDataSet &d;
        ~Done()
        {
            d.batch_.Clear();
            d.heldChanges_.clear();
            d.heldKeys_.clear();
        }
    } done{*this};
    // Rows are replayed singly only when the whole batch is refused.
    if (batch_.Send())
        return;
    std::vector<TIBWriteBatch::THeld> writes;
    for (std::size_t i = 0; i < batch_.Size(); ++i)
        writes.push_back(batch_.Held(i));
    WriteOneByOne(writes, heldChanges_, position, failed);
}

void TIBCustomDataSet::DropHeld()
{
    // Undone in reverse, so later changes come off before earlier ones to the same key.
    for (std::size_t j = heldChanges_.size(); j-- > 0;)
        UndoIndexChange(heldChanges_[j]);
    batch_.Clear();
    heldChanges_.clear();
    heldKeys_.clear();
}

void TIBCustomDataSet::DropPendingWrites()
{
    // What travels is sent; only the caller can tell its failures, and it waited for them.
    DropHeld();
}
