// Conversion of source text for a destination field.

#include "engine/VxIBase.h"

#include "engine/ImpCnst.h"
#include "engine/VxIBaseHelpers.h"
#include "engine/VxIConvert.h"
#include "expr/VxIPars.h"
#include "expr/VxIParsFunctions.h"
#include "values/DateMask.h"
#include "values/RegionalSettings.h"
#include "values/ZonedTime.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

using namespace vxibase_detail;

// Only string values are trimmed. A blank is any byte up to the space, so tabs and other control
// characters are trimmed too.
void TVxImportBaseComponent::TrimSourceText(Variant &value, TVxITrimSpaces trimSpaces)
{
    if (!value.IsString() || trimSpaces == TVxITrimSpaces::tsNoTrim)
        return;
    const std::string &text = *value.StringPointer();
    // Left is trimmed in every mode but tsTrimRight, and right in every mode but tsTrimLeft, so
    // any other trimming mode trims both ends.
    const bool left = trimSpaces != TVxITrimSpaces::tsTrimRight;
    const bool right = trimSpaces != TVxITrimSpaces::tsTrimLeft;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    // Most values have nothing to trim: they keep their text as it is.
    if (!text.empty() && ((left && blank(text.front())) || (right && blank(text.back()))))
        value = Variant::WideString(left && right ? Text::Trim(text)
                                    : left        ? Text::TrimLeft(text)
                                                  : Text::TrimRight(text));
}

// Gathers what the static overload needs from the field and the component. Masks are fetched only
// for date, time and zoned types, where the static overload reads them; every other type gets
// nullptr.
void TVxImportBaseComponent::ConvertForField(TField *field, Variant &value, bool wasString)
{
    const TFieldType type = field->DataType();
    const bool dated = isDateField(type) || type == TFieldType::ftTime || isZonedField(type);
    const bool blobEncoded = IsBLOBEncoded();
    ConvertForField(type, field->FieldName(), blobEncoded && field->IsBlob(), value, wasString, directEvaluation_,
                    blobEncoded, DataFormats, dated ? &CachedMasks() : nullptr);
}

// Reads only its arguments, never the component, so a planned slot can be finished from the plan's
// copies. The text is first unwrapped from CDATA or Base64, then converted by field type. Where
// wasString is false, integer, number, zoned, date and time values are left untouched; booleans
// are matched whatever their origin.
void TVxImportBaseComponent::ConvertForField(TFieldType type, const std::string &fieldName, bool isBlob, Variant &value,
                                             bool wasString, bool direct, bool blobEncoded, const TVxIDataFormats &df,
                                             const TMasks *masks)
{
    if (const std::string *pointer = value.StringPointer()) {
        // The CDATA wrapper is cut as seven leading and two trailing characters: "[CDATA[abc]]"
        // (12 long) gives substr(7, 3), "abc". Anything under 9 characters becomes empty.
        const bool cdata = pointer->rfind("[CDATA[", 0) == 0;
        // Base64 is a BLOB's form only: a CDATA section bound for a text field is its text.
        const bool decode = blobEncoded && isBlob;
        if (cdata || decode) {
            std::string text = *pointer;
            if (cdata)
                text = text.size() >= 9 ? text.substr(7, text.size() - 9) : std::string();
            // Decoding follows unwrapping, so a Base64 BLOB inside a CDATA section is decoded from
            // its inner text.
            if (decode)
                text = DecodeBase64(text);
            value = Variant(std::move(text));
        }
    }

    // The value's own text, trimmed, without copying it; valid until value changes.
    std::string held;
    // Views the string in place when the value holds one; otherwise it converts into held and
    // views that.
    const auto trimmed = [&]() -> std::string_view {
        if (const std::string *text = value.StringPointer())
            return Text::TrimmedView(*text);
        held = value.AsString();
        return Text::TrimmedView(held);
    };
    if (isIntegerField(type)) {
        if (!wasString)
            return;
        const std::string_view t = trimmed();
        // Empty text, or text equal to the field's name (ignoring case, as when a header row is
        // read as data), becomes 0. Any other text is left for the destination to convert.
        if (t.empty() || Text::SameText(t, fieldName))
            value = Variant(0);
    } else if (type == TFieldType::ftBoolean) {
        // Compared untrimmed and exactly: the configured words first, then 1/T/Y and 0/F/N. "-1"
        // becomes Null, and any other text is kept as it is.
        const std::string t = value.AsString();
        if (t == df.BooleanTrue || t == "1" || t == "T" || t == "Y")
            value = Variant(true);
        else if (t == df.BooleanFalse || t == "0" || t == "F" || t == "N")
            value = Variant(false);
        else if (t == "-1")
            value = Variant::Null();
    } else if (isNumberField(type)) {
        if (!wasString)
            return;
        std::string t(trimmed());
        if (t.empty() || Text::SameText(t, fieldName)) {
            value = Variant(0);
            return;
        }
        // Every thousand separator goes, but only the first occurrence of the currency string:
        // with ',' and "$", "$1,234.5" becomes "1234.5".
        if (df.ThousandSeparator != '\0')
            t.erase(std::remove(t.begin(), t.end(), df.ThousandSeparator), t.end());
        if (!df.CurrencyString.empty())
            if (const auto at = t.find(df.CurrencyString); at != std::string::npos)
                t.erase(at, df.CurrencyString.size());
        // Checked again because the stripped text may now equal the field's name.
        if (Text::SameText(t, fieldName)) {
            value = Variant(0);
            return;
        }
        if (Text::SameText(t, "NULL")) {
            value = Variant::Null();
            return;
        }
        // A leading separator gets a zero, so ".5" reads as "0.5".
        if (!t.empty() && t.front() == df.DecimalSeparator)
            t.insert(0, "0");
        double number = 0;
        std::string exact;
        // With direct evaluation, or text that does not read as a number, the stripped text is
        // kept for the destination. Exact numeric fields carry the decimal text alongside the
        // double when it parses.
        if (direct || !readNumber(t, df.DecimalSeparator, number))
            value = Variant(std::move(t));
        else if (isExactNumberField(type) && TryDecimalText(t, df.DecimalSeparator, exact))
            value = Variant::Decimal(number, std::move(exact));
        else
            value = Variant(number);
    } else if (isZonedField(type)) {
        if (!wasString)
            return;
        const std::string_view t = trimmed();
        if (t.empty() || Text::SameText(t, fieldName)) {
            value = Variant::Null();
            return;
        }
        // A time-offset field is read as a time alone; every other zoned type is read as a date
        // and time.
        value = Variant(ZonedText(t, type == TFieldType::ftTimeOffset, masks, df));
    } else if (isDateField(type)) {
        if (!wasString)
            return;
        const std::string_view t = trimmed();
        if (t.empty() || Text::SameText(t, fieldName)) {
            value = Variant::Null();
            return;
        }
        // masks is non-null here because the member overload passes masks for date types. A result
        // of 0 is taken as unreadable and leaves the value as it was, untrimmed.
        const double d = ParseDateTimeByMask(t, masks->dateTime, df.DateSeparator, df.TimeSeparator);
        if (d != 0)
            value = Variant::DateTime(d);
    } else if (type == TFieldType::ftTime) {
        if (!wasString)
            return;
        const std::string_view t = trimmed();
        if (t.empty() || Text::SameText(t, fieldName)) {
            value = Variant(0);
            return;
        }
        // Unlike the date branch, the parsed time is stored even when it is 0.
        value = Variant::DateTime(ParseDateTimeByMask(t, masks->time, df.DateSeparator, df.TimeSeparator));
    }
}

// A date and time (or a time) with an optional zone after it: a region name, an offset or
// ISO's "Z". The text the server gets names the zone as the source did, or none, so that the
// session's applies.
std::string TVxImportBaseComponent::ZonedText(std::string_view text, bool timeOnly, const TMasks *masks,
                                              const TVxIDataFormats &df)
{
    // Digits either side of a "T" mark it as the ISO separator, which becomes a space so both
    // readers see one layout. A "T" elsewhere is kept.
    const TZonedText split = SplitZone(text);
    std::string moment(split.moment);
    // ISO 8601 writes a "T" between the date and the time.
    if (const auto t = moment.find('T'); t != std::string::npos && t > 0 && t + 1 < moment.size() &&
                                         std::isdigit(static_cast<unsigned char>(moment[t - 1])) &&
                                         std::isdigit(static_cast<unsigned char>(moment[t + 1])))
        moment[t] = ' ';
    // Zones are mostly written by programs, in ISO's layout; anything else is read by the
    // data formats like an unzoned date.
    double dt = 0;
    // ISO is tried first, then the masks when given. An EVariantError counts as unreadable, like a
    // zero result.
    if (!TryIsoDateTime(moment, timeOnly, dt)) {
        try {
            if (masks)
                dt = ParseDateTimeByMask(moment, timeOnly ? masks->time : masks->dateTime, df.DateSeparator,
                                         df.TimeSeparator);
        } catch (const EVariantError &) {
            dt = 0;
        }
        if (dt == 0)
            return std::string(text); // not a date the formats read: the server judges the text itself
    }
    // Readable moments are rewritten as ISO text, with the zone appended after one space when the
    // source had one.
    std::string result = IsoDateTimeText(dt, timeOnly);
    if (!split.zone.empty())
        result += " " + std::string(split.zone);
    return result;
}

// The masks follow the data formats; they are rebuilt only when those change.
const TVxImportBaseComponent::TMasks &TVxImportBaseComponent::CachedMasks()
{
    // The table type is compared too, because the time mask gains a leading "T" for XML.
    if (!masks_.valid || !(masks_.formats == DataFormats) || masks_.tableType != TableType) {
        masks_.formats = DataFormats;
        masks_.tableType = TableType;
        masks_.dateTime = GetDateTimeMask();
        masks_.time = GetTimeMask();
        masks_.valid = true;
    }
    return masks_;
}

std::string TVxImportBaseComponent::GetTimeMask() const
{
    const char sep = DataFormats.TimeSeparator;
    // With ':' as separator this gives "HH:NN:SS", or "THH:NN:SS" for XML. A zero separator runs
    // the parts together as "HHNNSS".
    std::string mask = TableType == TTableTypeImport::teXML ? "T" : "";
    mask += "HH";
    if (sep != '\0')
        mask += sep;
    mask += "NN";
    if (sep != '\0')
        mask += sep;
    return mask + "SS";
}

std::string TVxImportBaseComponent::GetDateTimeMask() const
{
    // A custom format overrides the date order, the year width and the time mask, and it is used
    // upper-cased.
    if (!DataFormats.CustomDateTimeFormat.empty())
        return Text::Upper(DataFormats.CustomDateTimeFormat);
    const std::string year = DataFormats.FourDigitYear ? "YYYY" : "YY";
    // "MDY" stays the order when DateOrder is none of the cases below.
    const char *order = "MDY";
    switch (DataFormats.DateOrder) {
    case TVxIDateOrder::doMDY: order = "MDY"; break;
    case TVxIDateOrder::doDMY: order = "DMY"; break;
    case TVxIDateOrder::doYMD: order = "YMD"; break;
    case TVxIDateOrder::doYDM: order = "YDM"; break;
    case TVxIDateOrder::doDYM: order = "DYM"; break;
    case TVxIDateOrder::doMYD: order = "MYD"; break;
    }
    std::string mask;
    // For example, DMY with '/', a four-digit year and ':' builds "DD/MM/YYYY HH:NN:SS".
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && DataFormats.DateSeparator != '\0')
            mask += DataFormats.DateSeparator;
        mask += order[i] == 'D' ? "DD" : order[i] == 'M' ? "MM" : year;
    }
    return mask + " " + GetTimeMask();
}
