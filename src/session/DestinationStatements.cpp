/*
 * Reads what an import needs to know about a Firebird destination table and writes the statements
 * its dataset posts with. LoadDestinationMetadata runs the system-table queries through query
 * objects the caller owns and gathers columns, primary-key columns, generators and identity
 * columns. WrittenFields picks the columns a run writes from that metadata and the mappings.
 * GenerateUpdateStatements then turns the key and written columns into the delete, insert, modify
 * and refresh texts of a TIBUpdateSQL. Names placed inside quoted literals go through literal();
 * the table name in BrowseStatement and CountStatement is inserted as given.
 */
#include "session/DestinationStatements.h"

#include "dbaccess/IBErrors.h"
#include "values/StringList.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Doubles each single quote so the text fits between quotes that the callers add. For example, O'K
// becomes O''K.
std::string literal(const std::string &text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

// Rewinds with First before reading, so a query that was already read is read again from its first
// row. The query is left at Eof.
std::vector<std::string> columnValues(TIBQuery &query, const char *column)
{
    std::vector<std::string> values;
    for (query.First(); !query.Eof(); query.Next())
        values.push_back(query.FieldByName(column)->AsString());
    return values;
}

// Closing first lets the new text take effect even when the query is still open from an earlier
// call.
void reopen(TIBQuery &query, const std::string &statement)
{
    query.Close();
    query.SetSQL({statement});
    query.Open();
}

} // namespace

std::string TableListStatement(bool showSystemTables)
{
    return showSystemTables ? "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"
                            : "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0";
}

std::string BrowseStatement(const std::string &tableName) { return "select * from " + tableName; }

std::string CountStatement(const std::string &tableName) { return "select count(*) from " + tableName; }

std::string FieldsStatement(const std::string &table)
{
    return "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME= '" + literal(table) +
           "' ORDER BY RDB$FIELD_POSITION";
}

// In LIKE, _ matches any single character and % any tail. The pattern therefore also matches the
// blank in the constraint type and the padding of the fixed-width column.
std::string PrimaryKeyStatement(const std::string &table)
{
    return "SELECT RDB$CONSTRAINT_NAME, RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS "
           "WHERE RDB$CONSTRAINT_TYPE LIKE 'PRIMARY_KEY%' "
           "AND RDB$RELATION_NAME = '" +
           literal(table) + "'";
}

// Ordering by position keeps the columns of a composite key in index order.
std::string PrimaryKeyFieldsStatement(const std::string &index)
{
    return "SELECT RDB$FIELD_POSITION, RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME='" + literal(index) +
           "' ORDER BY RDB$FIELD_POSITION";
}

std::string GeneratorsStatement()
{
    // Firebird 3 marks the user's own generators with 0 where older servers left the flag
    // empty; the system's generators carry other values either way.
    return "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0";
}

// Only identity columns have RDB$IDENTITY_TYPE set. LoadDestinationMetadata reads type 0 as ALWAYS
// and any other value as BY DEFAULT.
std::string IdentityStatement(const std::string &table)
{
    return "SELECT RDB$FIELD_NAME, RDB$IDENTITY_TYPE FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" +
           literal(table) + "' AND RDB$IDENTITY_TYPE IS NOT NULL";
}

bool TDestinationMetadata::IsIdentity(const std::string &field) const
{
    // The given name is trimmed and then compared exactly, so case counts. The stored identity
    // names were trimmed when they were loaded.
    const std::string name = Text::Trim(field);
    for (const auto *list : {&IdentityAlways, &IdentityByDefault})
        for (const std::string &identity : *list)
            if (identity == name)
                return true;
    return false;
}

// Keeps every non-identity column in meta.Fields order. An identity column is kept only when a
// mapping gives it a non-blank value and it is BY DEFAULT. A mapped ALWAYS column is left out, and
// it throws in every mode except update and delete. With ID mapped as ALWAYS plus NAME, imUpdate
// gives {NAME}, while imAppend throws.
std::vector<std::string> WrittenFields(const TDestinationMetadata &meta, const TStringList &mappings, TImportMode mode)
{
    const bool inserts = mode != TImportMode::imUpdate && mode != TImportMode::imDelete;
    // Mapping names and field names are compared trimmed and case-insensitively. A mapping whose
    // value is blank counts as unmapped.
    auto isMapped = [&](const std::string &field) {
        for (int i = 0; i < mappings.Count(); ++i)
            if (Text::SameText(Text::Trim(mappings.Names(i)), Text::Trim(field)) &&
                !Text::Trim(mappings.ValueFromIndex(i)).empty())
                return true;
        return false;
    };
    std::vector<std::string> written;
    for (const std::string &field : meta.Fields) {
        if (!meta.IsIdentity(field)) {
            written.push_back(field);
            continue;
        }
        if (!isMapped(field))
            continue; // the server fills it
        const bool always = std::find(meta.IdentityAlways.begin(), meta.IdentityAlways.end(), Text::Trim(field)) !=
                            meta.IdentityAlways.end();
        if (!always) {
            written.push_back(field);
            continue;
        }
        // Its value still finds rows to update or delete; it is never written.
        if (inserts)
            throw std::runtime_error("The field " + Text::Trim(field) +
                                     " is GENERATED ALWAYS AS IDENTITY: the server gives its values, and rows "
                                     "cannot be added with a value mapped to it");
    }
    return written;
}

TDestinationMetadata LoadDestinationMetadata(const std::string &table, TIBQuery &fields, TIBQuery &primaryKey,
                                             TIBQuery &primaryKeyFields, TIBQuery &generators)
{
    const std::string t = Text::Trim(table);
    TDestinationMetadata m;
    reopen(fields, FieldsStatement(t));
    m.Fields = columnValues(fields, "RDB$FIELD_NAME");
    reopen(primaryKey, PrimaryKeyStatement(t));
    primaryKey.First();
    // The key's columns are those of the index behind the constraint. An unnamed key
    // (INTEG_n) has an index of another name (RDB$PRIMARYn), so the constraint's own name
    // would find no column.
    const std::string index = primaryKey.Eof() ? std::string() : primaryKey.FieldByName("RDB$INDEX_NAME")->AsString();
    // With no primary key the index name is empty, the segment query finds no row and KeyFields
    // stays empty.
    reopen(primaryKeyFields, PrimaryKeyFieldsStatement(index));
    m.KeyFields = columnValues(primaryKeyFields, "RDB$FIELD_NAME");
    // The generator list is queried only while the query is inactive. A later call reuses its
    // rows, and columnValues rewinds to read them again.
    if (!generators.Active()) {
        generators.SetSQL({GeneratorsStatement()});
        generators.Open();
    }
    m.Generators = columnValues(generators, "RDB$GENERATOR_NAME");
    try {
        // Runs on the primary-key query's database and transaction, so it sees the same state as
        // the queries above.
        TIBSQL identity(primaryKey.Database(), primaryKey.Transaction());
        identity.SetSQLText(IdentityStatement(t));
        for (identity.ExecQuery(); !identity.Eof(); identity.Next())
            (identity.FieldAsInteger(1) == 0 ? m.IdentityAlways : m.IdentityByDefault)
                .push_back(Text::Trim(identity.FieldAsString(0)));
    } catch (const EIBInterBaseError &) {
        // servers before Firebird 3 have no identity columns
    }
    return m;
}

std::string QuoteName(const std::string &name, int quotingDialect)
{
    // In dialect 1 a name is sent trimmed and upper-cased, without quotes.
    return quotingDialect == 1 ? Text::Upper(Text::Trim(name)) : QuotedIdentifier(name);
}

void GenerateUpdateStatements(const std::string &table, const std::vector<std::string> &keysIn,
                              const std::vector<std::string> &fieldsIn, int q, TIBUpdateSQL &update)
{
    std::vector<std::string> keys, fields;
    for (const auto &k : keysIn)
        keys.push_back(Text::Trim(k));
    for (const auto &f : fieldsIn)
        fields.push_back(Text::Trim(f));
    const std::string T = Text::Trim(table);
    // Columns are qualified with the table only outside dialect 1. Parameters are named after the
    // quoted column.
    const std::string P = q == 1 ? std::string() : QuoteName(T, q) + ".";
    auto Q = [q](const std::string &n) { return QuoteName(n, q); };
    // In the WHERE lines of delete and modify, keys bind to OLD_ parameters so that the row is
    // found by its value before the change. Refresh binds to the current values. In dialect 1, the
    // key ID in table t gives "ID = :OLD_ID". Every line but the last ends with "and".
    auto keyLines = [&](std::vector<std::string> &lines, bool old) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            lines.push_back(P + Q(keys[i]) + " = :" + Q((old ? "OLD_" : "") + keys[i]) +
                            (i + 1 < keys.size() ? " and" : ""));
    };

    update.DeleteSQL = {"delete from " + Q(T), "where "};
    keyLines(update.DeleteSQL, true);

    std::string columns, values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        columns += (i ? ", " : "") + P + Q(fields[i]);
        values += (i ? ", " : "") + std::string(":") + Q(fields[i]);
    }
    // In dialect 1, fields ID and NAME of table t give "insert into T", "(ID, NAME)", "values",
    // "(:ID, :NAME)".
    update.InsertSQL = {" insert into " + Q(T), "  (" + columns + ")", "values", "  (" + values + ")"};

    update.ModifySQL = {" update " + Q(T), "set"};
    for (std::size_t i = 0; i < fields.size(); ++i)
        update.ModifySQL.push_back(P + Q(fields[i]) + " = :" + Q(fields[i]) + (i + 1 < fields.size() ? "," : ""));
    update.ModifySQL.push_back("where");
    keyLines(update.ModifySQL, true);

    update.RefreshSQL = {" select "};
    for (std::size_t i = 0; i < fields.size(); ++i)
        update.RefreshSQL.push_back(P + Q(fields[i]) + (i + 1 < fields.size() ? "," : ""));
    update.RefreshSQL.push_back(" from " + Q(T));
    update.RefreshSQL.push_back("where");
    keyLines(update.RefreshSQL, false);
}
