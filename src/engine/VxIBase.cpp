// The base import component: settings, columns, parameters and value lists.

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

// ---------------------------------------------------------------- registry

TVxIDataSetRegistry &TVxIDataSetRegistry::Instance()
{
    // A function-local static, so the one registry is created on the first call and shared by
    // every later caller.
    static TVxIDataSetRegistry registry;
    return registry;
}

// Names are stored upper-cased, so registering "Orders" and then "ORDERS" replaces the first
// pointer. The registry only points at datasets and never deletes them.
void TVxIDataSetRegistry::Register(const std::string &name, TDataSet *dataSet) { byName_[Text::Upper(name)] = dataSet; }

void TVxIDataSetRegistry::Unregister(const std::string &name) { byName_.erase(Text::Upper(name)); }

TDataSet *TVxIDataSetRegistry::Find(const std::string &name) const
{
    // The lookup upper-cases the same way as Register, so case is ignored; an unknown name gives
    // nullptr.
    const auto it = byName_.find(Text::Upper(name));
    return it == byName_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- small types

void TVxIDataFormats::ApplyRegionalSettings()
{
    const TFormatSettings &fs = RegionalSettings::current();
    DateSeparator = fs.DateSeparator;
    TimeSeparator = fs.TimeSeparator;
    const std::string format = Text::Upper(fs.ShortDateFormat);
    // The order comes from the first letter of each of the first three parts of the upper-cased
    // short date format. For example, "dd/MM/yyyy" with "/" splits into "DD", "MM", "YYYY", which
    // gives "DMY" and so doDMY.
    const std::vector<std::string> parts = splitAt(format, fs.DateSeparator);
    // Default used when the format has fewer than three non-empty parts or its letters form none
    // of the six orders.
    DateOrder = TVxIDateOrder::doMDY;
    if (parts.size() >= 3 && !parts[0].empty() && !parts[1].empty() && !parts[2].empty()) {
        const std::string order{parts[0][0], parts[1][0], parts[2][0]};
        if (order == "DMY")
            DateOrder = TVxIDateOrder::doDMY;
        else if (order == "DYM")
            DateOrder = TVxIDateOrder::doDYM;
        else if (order == "MDY")
            DateOrder = TVxIDateOrder::doMDY;
        else if (order == "MYD")
            DateOrder = TVxIDateOrder::doMYD;
        else if (order == "YMD")
            DateOrder = TVxIDateOrder::doYMD;
        else if (order == "YDM")
            DateOrder = TVxIDateOrder::doYDM;
    }
    DecimalSeparator = fs.DecimalSeparator;
    ThousandSeparator = fs.ThousandSeparator;
    CurrencyString = fs.CurrencyString;
    // Read from the same upper-cased format. "d/M/yy" leaves both flags false, while "dd.MM.yyyy"
    // sets both.
    FourDigitYear = format.find("YYYY") != std::string::npos;
    LeadingZerosInDate = format.find("DD") != std::string::npos;
    // Emptied so that the regional formats just read are the ones in force.
    CustomDateTimeFormat.clear();
}

void TVxIParameter::SetName(const std::string &name)
{
    // A caption still equal to the old name follows the rename; a caption set to anything else is
    // kept.
    if (Caption == name_)
        Caption = name;
    name_ = name;
}

void TVxIParameter::Assign(const TVxIParameter &other)
{
    // Copies name_ directly rather than through SetName, so Caption comes from the other parameter
    // instead of following the rename rule.
    name_ = other.name_;
    Caption = other.Caption;
    Description = other.Description;
    Expression = other.Expression;
    ParameterEditor = other.ParameterEditor;
    ParameterMode = other.ParameterMode;
    ParamPromptValues = other.ParamPromptValues;
    Required = other.Required;
    Value = other.Value;
}

TVxIParameter &TVxIParameters::Add()
{
    items_.push_back(std::make_unique<TVxIParameter>());
    // The default name uses the count after the push, so a third parameter gets "Parameter3". No
    // check is made that the name is unique.
    items_.back()->SetName("Parameter" + std::to_string(items_.size()));
    return *items_.back();
}

TVxIParameter *TVxIParameters::Find(std::string_view name)
{
    // Exact, case-sensitive comparison; the first parameter with that name wins.
    for (auto &p : items_)
        if (p->Name() == name)
            return p.get();
    return nullptr;
}

void TVxIParameters::Assign(const TVxIParameters &other)
{
    // Needed because the clear below would destroy the source's items before they were copied.
    if (&other == this)
        return;
    items_.clear();
    for (const auto &p : other.items_) {
        // Each parameter gets its own new object, filled field by field, so the two lists share no
        // items.
        items_.push_back(std::make_unique<TVxIParameter>());
        items_.back()->Assign(*p);
    }
}

// ---------------------------------------------------------------- component

TVxImportBaseComponent::TVxImportBaseComponent(TVxImportBaseComponent *owner) : owner_(owner)
{
    TitleStatus = ImpTexts().Importing;
    DataFormats.ApplyRegionalSettings();
    DataFormats.BooleanTrue = ImpTexts().True;
    DataFormats.BooleanFalse = ImpTexts().False;
    // Runs inside the constructor, so calls made from here use this class's own members, not those
    // of a derived class.
    ApplyDefaultSourceFileName();
}

TVxImportBaseComponent::~TVxImportBaseComponent() = default;

void TVxImportBaseComponent::ApplyDefaultSourceFileName()
{
    std::string ext;
    GetDefaultExt(ext);
    // The file name is "VxImport" followed by whatever GetDefaultExt wrote; an empty extension
    // leaves just "VxImport".
    SourceFileName = "VxImport" + ext;
}

void TVxImportBaseComponent::SetFieldDelimiter(TVxIFieldDelimiter value)
{
    // The kind and the delimiter character are kept in step. fdCustom keeps the character already
    // set.
    fieldDelimiter_ = value;
    switch (value) {
    case TVxIFieldDelimiter::fdNone: fieldDelimiterCustom_ = '\0'; break;
    case TVxIFieldDelimiter::fdCustom: break;
    case TVxIFieldDelimiter::fdTab: fieldDelimiterCustom_ = '\t'; break;
    case TVxIFieldDelimiter::fdSemicolon: fieldDelimiterCustom_ = ';'; break;
    case TVxIFieldDelimiter::fdComma: fieldDelimiterCustom_ = ','; break;
    case TVxIFieldDelimiter::fdSpace: fieldDelimiterCustom_ = ' '; break;
    }
}

void TVxImportBaseComponent::SetFieldDelimiterCustom(char value)
{
    fieldDelimiterCustom_ = value;
    // The inverse of SetFieldDelimiter: a known character maps back to its named kind, so setting
    // ';' here gives fdSemicolon and any other character gives fdCustom.
    switch (value) {
    case '\0': fieldDelimiter_ = TVxIFieldDelimiter::fdNone; break;
    case '\t': fieldDelimiter_ = TVxIFieldDelimiter::fdTab; break;
    case ';': fieldDelimiter_ = TVxIFieldDelimiter::fdSemicolon; break;
    case ',': fieldDelimiter_ = TVxIFieldDelimiter::fdComma; break;
    case ' ': fieldDelimiter_ = TVxIFieldDelimiter::fdSpace; break;
    default: fieldDelimiter_ = TVxIFieldDelimiter::fdCustom; break;
    }
}

void TVxImportBaseComponent::SetTextQualifier(TVxITextQualifier value)
{
    // Same pairing as the field delimiter: tqCustom leaves the stored character unchanged.
    textQualifier_ = value;
    switch (value) {
    case TVxITextQualifier::tqNone: textQualifierCustom_ = '\0'; break;
    case TVxITextQualifier::tqCustom: break;
    case TVxITextQualifier::tqQuot: textQualifierCustom_ = '"'; break;
    case TVxITextQualifier::tqApos: textQualifierCustom_ = '\''; break;
    }
}

void TVxImportBaseComponent::SetTextQualifierCustom(char value)
{
    textQualifierCustom_ = value;
    switch (value) {
    case '\0': textQualifier_ = TVxITextQualifier::tqNone; break;
    case '"': textQualifier_ = TVxITextQualifier::tqQuot; break;
    case '\'': textQualifier_ = TVxITextQualifier::tqApos; break;
    default: textQualifier_ = TVxITextQualifier::tqCustom; break;
    }
}

void TVxImportBaseComponent::SetRecordSeparator(TVxIRecordSeparator value)
{
    // rsCustom keeps the current separator string; each other kind writes its line-ending bytes.
    recordSeparator_ = value;
    switch (value) {
    case TVxIRecordSeparator::rsCustom: break;
    case TVxIRecordSeparator::rsCRLF: recordSeparatorCustom_ = "\r\n"; break;
    case TVxIRecordSeparator::rsCR: recordSeparatorCustom_ = "\r"; break;
    case TVxIRecordSeparator::rsLF: recordSeparatorCustom_ = "\n"; break;
    }
}

void TVxImportBaseComponent::SetRecordSeparatorCustom(const std::string &value)
{
    recordSeparatorCustom_ = value;
    // Only these three exact strings map to named kinds. Any other value, the empty string
    // included, becomes rsCustom.
    if (value == "\r\n")
        recordSeparator_ = TVxIRecordSeparator::rsCRLF;
    else if (value == "\r")
        recordSeparator_ = TVxIRecordSeparator::rsCR;
    else if (value == "\n")
        recordSeparator_ = TVxIRecordSeparator::rsLF;
    else
        recordSeparator_ = TVxIRecordSeparator::rsCustom;
}

void TVxImportBaseComponent::Assign(const TVxImportBaseComponent &s)
{
    if (&s == this)
        return;
    TableType = s.TableType;
    AnimatedStatus = s.AnimatedStatus;
    ActionKind = s.ActionKind;
    // Both components then refer to the same dataset through their own links. The event handlers
    // below are copied, so both also call the same handlers.
    DataSet = s.DataSet;
    DatasetKeys = s.DatasetKeys;
    Fixed = s.Fixed;
    UseDisplayNames = s.UseDisplayNames;
    // Copied through the character setters, so each kind is derived from the source's character
    // and the two stay consistent.
    SetFieldDelimiterCustom(s.FieldDelimiterCustom());
    SetTextQualifierCustom(s.TextQualifierCustom());
    SetRecordSeparatorCustom(s.RecordSeparatorCustom());
    RowFirst = s.RowFirst;
    RowLast = s.RowLast;
    RowFieldNames = s.RowFieldNames;
    // Mappings and parameters are deep-copied through their own Assign, not shared.
    Mappings.Assign(s.Mappings);
    Parameters.Assign(s.Parameters);
    Mode = s.Mode;
    Options = s.Options;
    SourceFileName = s.SourceFileName;
    CharacterSet = s.CharacterSet;
    TrimSpaces = s.TrimSpaces;
    TitleStatus = s.TitleStatus;
    OnCreateStructure = s.OnCreateStructure;
    OnErrorEvent = s.OnErrorEvent;
    OnGetCellParams = s.OnGetCellParams;
    OnParsedValue = s.OnParsedValue;
    OnBeforeRecordEvent = s.OnBeforeRecordEvent;
    OnAfterRecordEvent = s.OnAfterRecordEvent;
    OnLocateRecord = s.OnLocateRecord;
    OnBeforeUpdate = s.OnBeforeUpdate;
    OnBeforeFieldUpdate = s.OnBeforeFieldUpdate;
    OnStartTransaction = s.OnStartTransaction;
    OnFinishTransaction = s.OnFinishTransaction;
    Statistic.Assign(s.Statistic);
    DataFormats.Assign(s.DataFormats);
    LoadCondition.Assign(s.LoadCondition);
    SQLOptions.Assign(s.SQLOptions);
    CommitCount = s.CommitCount;
}

void TVxImportBaseComponent::GetFileFilter(std::string &filter) const { filter = ImpTexts().AllFilesFilter; }

// The result is inverted: true means a required property is missing, and its name is put in
// propertyName. False means nothing is missing.
bool TVxImportBaseComponent::CheckProperties(std::string &propertyName)
{
    if (DataSet)
        return false;
    propertyName = "DataSet";
    return true;
}

bool TVxImportBaseComponent::CheckPropertiesAndSourceFile(std::string &propertyName)
{
    // The call is qualified, so it runs this class's check even when a derived class overrides
    // CheckProperties.
    if (TVxImportBaseComponent::CheckProperties(propertyName))
        return true;
    if (!SourceFileName.empty())
        return false;
    propertyName = "SourceFileName";
    return true;
}

TVxIDataType TVxImportBaseComponent::FieldTypeToDataType(TFieldType type)
{
    // Every integer kind, auto-increment included, becomes itInteger. Float, currency and both BCD
    // kinds become itFloat. Offset variants map like their plain forms. Every other kind, large
    // integers and text and blobs among them, falls to itString.
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc: return TVxIDataType::itInteger;
    case TFieldType::ftBoolean: return TVxIDataType::itBoolean;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return TVxIDataType::itFloat;
    case TFieldType::ftDate: return TVxIDataType::itDate;
    case TFieldType::ftTime:
    case TFieldType::ftTimeOffset: return TVxIDataType::itTime;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStampOffset: return TVxIDataType::itDateTime;
    default: return TVxIDataType::itString;
    }
}

void TVxImportBaseComponent::CreateColumns()
{
    if (!DataSet)
        return;
    // Columns are appended without clearing the existing ones, so a second call adds a second set.
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        const TField *f = DataSet->Fields(i);
        TVxIColumn &c = Columns.Add();
        c.FieldName = f->FieldName();
        c.Caption = f->DisplayLabel();
        c.DataType = FieldTypeToDataType(f->DataType());
        c.Alignment = f->Alignment();
        c.Size = f->Size();
        // Only float fields pass their precision on; every other column keeps its default
        // Precision.
        if (f->DataType() == TFieldType::ftFloat)
            c.Precision = f->Precision();
    }
}

void TVxImportBaseComponent::AutoMapColumns()
{
    Mappings.Clear();
    if (!DataSet)
        return;
    bool anyMatch = false;
    for (int c = 0; c < Columns.Count(); ++c) {
        // For each column, the first field that matches wins and gives one "FIELD=column" line. A
        // name with a space may also match in bracketed or quoted form, so "[Order Date]" matches
        // the field "Order Date". When UseDisplayNames is set, a field's display label can also
        // match.
        const std::string &name = Columns[c].FieldName;
        const bool spaced = name.find(' ') != std::string::npos;
        for (int f = 0; f < DataSet->FieldCount(); ++f) {
            const TField *field = DataSet->Fields(f);
            const std::string &fn = field->FieldName();
            const bool match = Text::SameText(fn, name) ||
                               (spaced &&
                                (Text::SameText("[" + fn + "]", name) || Text::SameText("\"" + fn + "\"", name))) ||
                               (UseDisplayNames && Text::SameText(field->DisplayLabel(), name));
            if (match) {
                Mappings.Add(fn + "=" + name);
                anyMatch = true;
                break;
            }
        }
    }
    if (anyMatch)
        return;
    // Fallback when no name matched at all: fields and columns are paired by position up to the
    // shorter list. Three columns and five fields give three lines.
    for (int i = 0; i < Columns.Count() && i < DataSet->FieldCount(); ++i)
        Mappings.Add(DataSet->Fields(i)->FieldName() + "=" + Columns[i].FieldName);
}

void TVxImportBaseComponent::AutoMapColumnsToCaptions()
{
    Mappings.Clear();
    if (!DataSet)
        return;
    for (int c = 0; c < Columns.Count(); ++c) {
        const TVxIColumn &column = Columns[c];
        for (int f = 0; f < DataSet->FieldCount(); ++f) {
            const TField *field = DataSet->Fields(f);
            if (Text::SameText(field->FieldName(), column.FieldName) ||
                (UseDisplayNames && Text::SameText(field->DisplayLabel(), column.FieldName))) {
                // Matches like AutoMapColumns but writes the column's Caption on the right-hand
                // side. It has no positional fallback, so with no match Mappings stays empty.
                Mappings.Add(field->FieldName() + "=" + column.Caption);
                break;
            }
        }
    }
}

std::string TVxImportBaseComponent::GetTableName() const
{
    // An explicit TableName takes precedence over anything derived from the dataset.
    if (!TableName.empty())
        return TableName;
    return DataSetTableName();
}

std::string TVxImportBaseComponent::DataSetTableName() const
{
    std::string name;
    // Asks for TableName, then CommandText. Only when both are absent does it parse the SQL.
    if (DataSet && !DataSet->GetStringProperty("TableName", name) && !DataSet->GetStringProperty("CommandText", name)) {
        std::string sql;
        if (DataSet->GetStringProperty("SQL", sql)) {
            const std::string upperSql = Text::Upper(sql);
            const auto from = upperSql.find("FROM ");
            if (from != std::string::npos) {
                // The same offset is used in the original text, so the name keeps its case. In
                // "select * from Orders where id=1", the text after "FROM " is cut at the first
                // space or line break, giving "Orders".
                name = sql.substr(from + 5);
                name = name.substr(0, name.find_first_of(" \r\n"));
                const auto where = Text::Upper(name).find("WHERE ");
                if (where != std::string::npos)
                    name.erase(where);
            }
        }
    }
    // Keeps only the text before the first dot, so "A.B" gives "A". A name without a dot is
    // unchanged, and an empty result means nothing was found.
    return name.substr(0, name.find('.'));
}

void TVxImportBaseComponent::OpenSource()
{
    // Re-reads the regional settings at open time. This overwrites separators and orders set by
    // hand and clears CustomDateTimeFormat.
    if (DataFormats.UseRegionalSettings)
        DataFormats.ApplyRegionalSettings();
}

void TVxImportBaseComponent::ExecuteFromStream(std::istream &stream)
{
    SourceStream = &stream;
    // The guard clears SourceStream when the scope ends, even if Execute throws. The component
    // therefore keeps no pointer to the caller's stream afterwards.
    struct Reset {
        std::istream *&s;
        ~Reset() { s = nullptr; }
    } reset{SourceStream};
    Execute();
}

// ---------------------------------------------------------------- value lists

void TVxImportBaseComponent::PrepareMappings()
{
    const bool shortNames = ShortSourceNames();
    auto expressionOf = [&](int line) {
        std::string e = Mappings.ValueFromIndex(line);
        // When short source names apply, the expression is cut to its first 10 characters before
        // trimming, so "CustomerName" becomes "CustomerNa".
        if (shortNames)
            e = e.substr(0, 10);
        return Text::Trim(e);
    };

    KeyColumns = Variant::Null();
    if (!DatasetKeys.empty() && isKeyedMode(Mode)) {
        std::vector<Variant> keys;
        // A ";" is appended so the last key is also ended by a delimiter. "ID;CODE" gives "ID" and
        // "CODE", kept in that order.
        const std::string keyText = Text::Upper(DatasetKeys) + ";";
        std::size_t start = 0;
        for (std::size_t end; (end = keyText.find(';', start)) != std::string::npos; start = end + 1) {
            const std::string key = keyText.substr(start, end - start);
            // A key with no mapping line for its field is silently left out of KeyColumns.
            for (int i = 0; i < Mappings.Count(); ++i)
                if (Text::Upper(Text::Trim(Mappings.Names(i))) == key) {
                    keys.push_back(entry(key, expressionOf(i)));
                    break;
                }
        }
        if (!keys.empty())
            KeyColumns = Variant::Array(std::move(keys));
    }

    std::vector<Variant> mapped;
    for (int i = 0; i < Mappings.Count(); ++i) {
        // Lines without "=" are skipped, as are lines with an empty expression, so that field is
        // left unmapped.
        if (Mappings[i].find('=') == std::string::npos)
            continue;
        const std::string expression = expressionOf(i);
        if (!expression.empty())
            mapped.push_back(entry(Text::Upper(Text::Trim(Mappings.Names(i))), expression));
    }
    // Null rather than an empty array when nothing is mapped; the same holds for KeyColumns.
    MappedColumns = mapped.empty() ? Variant::Null() : Variant::Array(std::move(mapped));
}

void TVxImportBaseComponent::PrepareRowValues()
{
    const bool keyed = Mode != TImportMode::imAppend && Mode != TImportMode::imCopy;
    const int mappedCount = count(MappedColumns);
    const int keyCount = keyed ? count(KeyColumns) : 0;
    // With nothing mapped and no keys, there are no row slots at all.
    if (mappedCount == 0 && keyCount == 0) {
        RowValues = Variant::Null();
        return;
    }
    // Names were upper-cased in PrepareMappings, so an exact comparison of element 0 is enough
    // here.
    auto sameName = [](const Variant &a, const Variant &b) { return a[0].AsString() == b[0].AsString(); };

    int extra = 0;
    for (int k = 0; k < keyCount; ++k) {
        bool mappedToo = false;
        for (int m = 0; m < mappedCount && !mappedToo; ++m)
            mappedToo = sameName(KeyColumns[k], MappedColumns[m]);
        extra += mappedToo ? 0 : 1;
    }
    // One slot per mapped column plus one per key that is not also mapped. For mapped A, B, C and
    // keys B, D, that is 3 + 1 = 4 slots.
    std::vector<Variant> slots(static_cast<std::size_t>(mappedCount + extra));
    for (int m = 0; m < mappedCount; ++m)
        slots[m] = MappedColumns[m];
    for (int k = 0; k < keyCount; ++k) {
        auto target = std::find_if(slots.begin(), slots.end(),
                                   [&](const Variant &s) { return s.IsArray() && sameName(s, KeyColumns[k]); });
        if (target == slots.end())
            target = std::find_if(slots.begin(), slots.end(), [](const Variant &s) { return s.IsEmpty(); });
        if (target != slots.end())
            *target = KeyColumns[k];
    }
    for (Variant &slot : slots) {
        const TField *field = DataSet ? DataSet->FindField(slot[0].AsString()) : nullptr;
        // Element 3 of each slot receives the field's position in the dataset, or -1 when the
        // dataset is missing or has no such field.
        slot[3] = Variant(field ? field->Index() : -1);
    }
    RowValues = Variant::Array(std::move(slots));

    auto firstSlotNamed = [&](const Variant &e) {
        for (int s = 0; s < count(RowValues); ++s)
            if (sameName(RowValues[s], e))
                return s;
        return -1;
    };
    // Element 3 of each mapped and key entry is set to the position of its row slot. In the
    // example, B gets 1 and D gets 3.
    for (int m = 0; m < mappedCount; ++m)
        MappedColumns[m][3] = Variant(firstSlotNamed(MappedColumns[m]));
    for (int k = 0; k < keyCount; ++k)
        KeyColumns[k][3] = Variant(firstSlotNamed(KeyColumns[k]));
}
