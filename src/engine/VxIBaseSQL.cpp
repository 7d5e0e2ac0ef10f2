// Script mode: the statement text of a row.

#include "engine/VxIBase.h"

#include "engine/ImpCnst.h"
#include "engine/VxIBaseHelpers.h"
#include "engine/VxIConvert.h"
#include "expr/VxIPars.h"
#include "expr/VxIParsFunctions.h"
#include "values/DateMask.h"
#include "values/RegionalSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

using namespace vxibase_detail;

// ---------------------------------------------------------------- SQL text

std::string TVxImportBaseComponent::FormatFieldName(const std::string &name) const
{
    // Case is changed first and quoting decided after, on the changed text. With ifcProper, "order
    // DATE" becomes "Order date", and its blank gets it wrapped in SQLQuoteOpen and SQLQuoteClose.
    std::string result = name;
    switch (SQLOptions.FieldNameCharCase) {
    case TVxIFieldCharCase::ifcNormal: break;
    case TVxIFieldCharCase::ifcUpperCase: result = Text::Upper(name); break;
    case TVxIFieldCharCase::ifcLowerCase: result = Text::Lower(name); break;
    case TVxIFieldCharCase::ifcProper:
        result = Text::Lower(name);
        if (!result.empty())
            result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
        break;
    }
    // These names are matched case-insensitively, so "Type" and "type" are quoted as well as
    // "TYPE".
    static constexpr const char *reserved[] = {"NAME", "TYPE", "SIZE", "ASC", "DESC"};
    const bool needsQuotes = result.find(' ') != std::string::npos ||
                             std::any_of(std::begin(reserved), std::end(reserved),
                                         [&](const char *r) { return Text::SameText(result, r); });
    if (needsQuotes)
        result = SQLOptions.FieldNameOptions.SQLQuoteOpen + result + SQLOptions.FieldNameOptions.SQLQuoteClose;
    return result;
}

// A number goes into the script as the digits it holds, never as the text it came as: a
// value that is no number must not reach the script raw.
std::string TVxImportBaseComponent::NumberLiteral(const Variant &value) const
{
    // A value that already holds exact decimal text keeps every digit it has.
    if (const std::string *decimal = value.DecimalText())
        return *decimal;
    if (value.IsOrdinal() || value.VarType() == TVarType::varBoolean)
        return std::to_string(value.AsInt64());
    // Numbers of other kinds go through ShortestDecimalText, so the script receives the fewest
    // digits that read back as the same double.
    if (!value.IsString())
        return ShortestDecimalText(value.AsDouble());
    std::string decimal;
    const std::string &text = *value.StringPointer();
    // The configured separator is tried first, then '.'. With ',' configured, "1,5" gives "1.5" at
    // once, "1.5" only on the second try, and "abc" fails both and throws.
    if (TryDecimalText(text, DataFormats.DecimalSeparator, decimal) || TryDecimalText(text, '.', decimal))
        return decimal;
    throw EDatabaseError(FormatMessage(DataSetTexts::SInvalidFloat, {text}));
}

// Returns bare digits for the listed numeric field types and quoted text for every other type.
// Without a field, every non-null value is quoted.
std::string TVxImportBaseComponent::FormatLiteral(const Variant &value, const TField *field) const
{
    if (value.IsNull())
        return "NULL";
    // Array values become empty text, which yields an empty quoted string.
    std::string text = value.IsArray() ? std::string() : value.AsString();
    if (field) {
        switch (field->DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
        case TFieldType::ftAutoInc: return NumberLiteral(value);
        case TFieldType::ftFMTBcd:
            // As a string the server reads every digit of it, an exponent past a double's
            // range and DECFLOAT's negative zero too; a bare literal would be a DOUBLE.
            text = NumberLiteral(value);
            break;
        default: break;
        }
    }
    const char quote = SQLOptions.SQLQuote;
    std::string quoted(1, quote);
    // A quote character inside the text is doubled. With ' as the quote, O'Brien becomes
    // 'O''Brien'.
    for (char c : text) {
        quoted += c;
        if (c == quote)
            quoted += quote;
    }
    return quoted + quote;
}

// Appends to whatever sqlCondition_ already holds, joining each key with AND. Each KeyColumns
// entry holds its name at [0] and its value at [2]. Keys ID=5 and CODE=Null give "(ID=5) AND (CODE
// IS NULL)" when ID is an integer field. IS NULL is used because "=NULL" never matches.
void TVxImportBaseComponent::BuildSQLCondition()
{
    for (int k = 0; k < count(KeyColumns); ++k) {
        const Variant &key = KeyColumns[k];
        const std::string name = key[0].AsString();
        if (!sqlCondition_.empty())
            sqlCondition_ += " AND ";
        if (key[2].IsNull())
            sqlCondition_ += "(" + name + " IS NULL)";
        else
            sqlCondition_ += "(" + name + "=" + FormatLiteral(key[2], DataSet ? DataSet->FindField(name) : nullptr) +
                             ")";
    }
}

// The field name always goes to sqlFields_, but a value item is made only for an add or an update.
void TVxImportBaseComponent::AddSQLField(const TField *field, const Variant &value)
{
    const std::string name = FormatFieldName(field->FieldName());
    if (!sqlFields_.empty())
        sqlFields_ += ", ";
    sqlFields_ += name;
    std::string item;
    if (Statistic.LastAction == TVxIAction::iaAdd) {
        item = FormatLiteral(value, field);
    } else if (Statistic.LastAction == TVxIAction::iaUpdate) {
        // DatasetKeys is wrapped in ';' so that only whole names match, ignoring case. In
        // ";ID;CODE;" the text ";ID;" is found, but ";I;" is not. Key fields get no SET item on an
        // update, since they only locate the row.
        const std::string keys = ";" + Text::Upper(DatasetKeys) + ";";
        if (keys.find(";" + Text::Upper(field->FieldName()) + ";") == std::string::npos)
            item = name + "=" + FormatLiteral(value, field);
    }
    // On a delete, an unknown action or an updated key field, nothing is added to sqlValues_.
    if (item.empty())
        return;
    if (!sqlValues_.empty())
        sqlValues_ += ", ";
    sqlValues_ += item;
}

// Builds the statement into Statistic.LastSQL from the parts gathered for this row. The WHERE
// clause is left off when no key condition was built.
void TVxImportBaseComponent::ComposeSQL()
{
    const std::string table = GetTableName();
    std::string &sql = Statistic.LastSQL;
    switch (Statistic.LastAction) {
    case TVxIAction::iaAdd: sql = "INSERT INTO " + table + " (" + sqlFields_ + ") VALUES (" + sqlValues_ + ")"; break;
    case TVxIAction::iaUpdate:
        sql = "UPDATE " + table + " SET " + sqlValues_;
        if (!sqlCondition_.empty())
            sql += " WHERE " + sqlCondition_;
        break;
    case TVxIAction::iaDelete:
        sql = "DELETE FROM " + table;
        if (!sqlCondition_.empty())
            sql += " WHERE " + sqlCondition_;
        break;
    case TVxIAction::iaUnknown: sql.clear(); break;
    }
}

// Lowers the counter that the mode's action raised for this row. Here found means the row was
// located by its key. When that action raises no counter (an unfound update or delete, or a found
// row in imAppendNewOnly), nothing is changed.
void TVxImportBaseComponent::TakeBackCounter(bool found)
{
    TVxIStatistic &s = Statistic;
    switch (Mode) {
    case TImportMode::imAppend:
    case TImportMode::imCopy: --s.TotalAdded; break;
    case TImportMode::imUpdate:
        if (found)
            --s.TotalUpdated;
        break;
    case TImportMode::imAppendUpdate:
        if (found)
            --s.TotalUpdated;
        else
            --s.TotalAdded;
        break;
    case TImportMode::imDelete:
        if (found)
            --s.TotalDeleted;
        break;
    case TImportMode::imAppendNewOnly:
        if (!found)
            --s.TotalAdded;
        break;
    }
}

// The destination field of a row-value slot: by its position, else by its name.
