// Numbers as text and text as numbers, by the regional settings or by fixed rules.

#include "values/Variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "values/VariantHelpers.h"

using namespace variant_detail;

// Writes 15 significant digits. 1234.5 goes through "1.23450000000000e+03", giving digits "12345"
// and exponent 3, and comes out as "1234.5". 0.00012 comes out as "0.00012", while 1e15 comes out
// as "1E15".
std::string FloatToStr(double value, const TFormatSettings &fs)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    // 15 significant digits, rounded by the C library; then laid out by hand.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    std::string_view s(buffer);
    const bool negative = s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    const std::size_t e = s.find('e');
    // Takes the leading digit and the digits after the point up to the 'e', dropping trailing
    // zeros.
    std::string digits(1, s[0]);
    digits.append(s.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string_view exponentText = s.substr(e + 1);
    // std::from_chars does not take a leading '+', so it is removed.
    if (!exponentText.empty() && exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // A NUL separator falls back to '.'.
    const char dec = fs.DecimalSeparator != '\0' ? fs.DecimalSeparator : '.';
    std::string out;
    if (negative)
        out += '-';
    // Outside exponents -5 to 14 the value is written as a mantissa and E.
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += dec;
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        out += '0';
        out += dec;
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out.append(digits, 0, whole);
            out += dec;
            out.append(digits, whole, std::string::npos);
        }
    }
    return out;
}

std::string FloatToStr(double value) { return FloatToStr(value, RegionalSettings::current()); }

// Takes an optional sign, digits with at most one point (written as '.' or as the regional
// separator) and an optional exponent. Anything left over fails. With ',' as separator, " 1,5e2 "
// gives 150, while ".", "1e" and "+-5" fail. Values out of range fail through from_chars.
bool TryStrToFloat(std::string_view text, double &value, const TFormatSettings &fs)
{
    const std::string_view t = Trim(text);
    // Rebuilt in the one form std::from_chars reads, whatever the regional separator.
    std::string buffer;
    buffer.reserve(t.size());
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-')
            buffer += '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (IsDigit(c)) {
            buffer += c;
            digits = true;
        } else if (!point && (c == '.' || (c == fs.DecimalSeparator && c != '\0'))) {
            buffer += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        buffer += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            buffer += t[i++];
        bool exponentDigits = false;
        for (; i < t.size() && IsDigit(t[i]); ++i) {
            buffer += t[i];
            exponentDigits = true;
        }
        if (!exponentDigits)
            return false;
    }
    if (i != t.size())
        return false;
    double result = 0;
    const char *end = buffer.data() + buffer.size();
    const auto [ptr, ec] = std::from_chars(buffer.data(), end, result);
    if (ec != std::errc() || ptr != end)
        return false;
    value = result;
    return true;
}

bool TryStrToFloat(std::string_view text, double &value)
{
    return TryStrToFloat(text, value, RegionalSettings::current());
}

// A leading '+' is removed, and "+-1" is refused because from_chars would otherwise read it as -1.
// Values past the int64 range fail.
bool TryStrToInt64(std::string_view text, std::int64_t &value)
{
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
            return false;
    }
    if (t.empty())
        return false;
    std::int64_t result = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), result);
    if (ec != std::errc() || ptr != t.data() + t.size())
        return false;
    value = result;
    return true;
}

// Rewrites a number as plain decimal text. The sign is kept, leading zeros of the whole part are
// dropped, and trailing fraction zeros are kept. With ',' as separator, "+0012,50e1" gives
// "125.0", "5e-2" gives "0.05" and "1e100" stays "1E100". An exponent beyond ±99999, or any
// trailing text, fails.
bool TryDecimalText(std::string_view text, char decimalSeparator, std::string &decimal)
{
    std::string_view t = Trim(text);
    std::string sign;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        if (t.front() == '-')
            sign = "-";
        t.remove_prefix(1);
    }
    std::string whole, fraction;
    bool point = false;
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9')
            (point ? fraction : whole) += c;
        else if (c == decimalSeparator && !point)
            point = true;
        else
            break;
    }
    if (whole.empty() && fraction.empty())
        return false;
    long exponent = 0;
    bool hasExponent = false;
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E')
            return false;
        std::string_view e = t.substr(i + 1);
        if (!e.empty() && e.front() == '+')
            e.remove_prefix(1);
        const auto [end, error] = std::from_chars(e.data(), e.data() + e.size(), exponent);
        if (e.empty() || error != std::errc() || end != e.data() + e.size() || exponent > 99999 || exponent < -99999)
            return false;
        hasExponent = true;
    }
    // An exponent of a sensible size moves the point, so that the text is plain digits any
    // reader takes; a huge one (a DECFLOAT's) stays as it is.
    if (hasExponent && exponent >= -64 && exponent <= 64) {
        if (exponent > 0) {
            const auto moved = std::min<std::size_t>(static_cast<std::size_t>(exponent), fraction.size());
            whole += fraction.substr(0, moved);
            fraction.erase(0, moved);
            whole.append(static_cast<std::size_t>(exponent) - moved, '0');
        } else if (exponent < 0) {
            const auto moved = std::min<std::size_t>(static_cast<std::size_t>(-exponent), whole.size());
            fraction.insert(0, whole.substr(whole.size() - moved));
            whole.erase(whole.size() - moved);
            fraction.insert(0, static_cast<std::size_t>(-exponent) - moved, '0');
        }
        hasExponent = false;
    }
    const std::size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
    decimal = sign + whole;
    if (!fraction.empty())
        decimal += "." + fraction;
    if (hasExponent)
        decimal += "E" + std::to_string(exponent);
    return true;
}

// std::to_chars gives the shortest text that reads back as the same double, and TryDecimalText
// then removes its exponent. 1e21 comes out as "1000000000000000000000". Text that TryDecimalText
// refuses, such as "inf" or "nan", is returned as written. If to_chars fails, the result is empty.
std::string ShortestDecimalText(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string decimal;
    if (error != std::errc() ||
        !TryDecimalText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), '.', decimal))
        return std::string(buffer, error == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
    return decimal;
}
