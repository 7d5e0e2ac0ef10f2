/*
 * Splits a trailing time zone off date and time text, and converts between ISO-style date and time
 * text and day-count doubles. SplitZone tries three forms in order: a final 'Z', then a numeric
 * offset found by offsetAt, then a region token after the last space tested by isRegion. Offsets
 * are rewritten as '+HH:MM'. TryIsoDateTime walks a shared position index through the text with
 * digits and readTime, each of which fails on the first mismatch, and adds the TryEncodeDate and
 * TryEncodeTime results. IsoDateTimeText goes the other way, formatting DecodeDate and DecodeTime
 * output.
 */
#include "values/ZonedTime.h"

#include "values/StringList.h"
#include "values/Variant.h"

#include <cctype>
#include <cstdio>

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "+HH", "+HHMM" or "+HH:MM" at the end of text: its position, or npos.
std::size_t offsetAt(std::string_view text)
{
    // The candidate tails are 6, 5 and 3 characters long. For example, "10:00+05:30" is tested at
    // position 5 for the six-character shape.
    for (std::size_t length : {6u, 5u, 3u}) {
        // A tail as long as the whole text is skipped, so a bare "+05:30" is never taken as an
        // offset.
        if (text.size() <= length)
            continue;
        const std::size_t at = text.size() - length;
        const std::string_view o = text.substr(at);
        if (o[0] != '+' && o[0] != '-')
            continue;
        const bool shaped = length == 6
                                ? isDigit(o[1]) && isDigit(o[2]) && o[3] == ':' && isDigit(o[4]) && isDigit(o[5])
                            : length == 5 ? isDigit(o[1]) && isDigit(o[2]) && isDigit(o[3]) && isDigit(o[4])
                                          : isDigit(o[1]) && isDigit(o[2]);
        // Only after a time: "2026-12-13" ends in "-13", which is the day.
        const std::string_view before = Text::TrimmedView(text.substr(0, at));
        // The text before the sign must end in a digit and contain a ':' somewhere. For
        // "10:00-05", the 3-character tail "-05" passes and the function returns 5. A text with no
        // ':' never yields an offset.
        if (shaped && !before.empty() && isDigit(before.back()) && before.find(':') != std::string_view::npos)
            return at;
    }
    return std::string_view::npos;
}

// Accepts "UTC" or "GMT" in any letter case. Otherwise the token must start with a letter, contain
// a '/', and hold only letters, digits, '/', '_', '-' or '+'. So "Area/City" passes, while a
// slash-free name other than UTC or GMT does not.
bool isRegion(std::string_view token)
{
    if (token.empty() || !std::isalpha(static_cast<unsigned char>(token.front())))
        return false;
    if (Text::SameText(token, "UTC") || Text::SameText(token, "GMT"))
        return true;
    if (token.find('/') == std::string_view::npos)
        return false;
    for (char c : token)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' && c != '+')
            return false;
    return true;
}

// Reads n digits at text[at]; false when they are not there.
bool digits(std::string_view text, std::size_t &at, std::size_t n, int &value)
{
    // On failure, at is left where it was, but value may already hold the digits read so far.
    if (at + n > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isDigit(text[at + i]))
            return false;
        value = value * 10 + (text[at + i] - '0');
    }
    at += n;
    return true;
}

// HH:MM is required and ':SS' is optional. A fraction after '.' or ',' is read only when seconds
// are present. Ranges are left to TryEncodeTime.
bool readTime(std::string_view text, std::size_t &at, double &time)
{
    int h = 0, mi = 0, s = 0, ms = 0;
    if (!digits(text, at, 2, h) || at >= text.size() || text[at++] != ':' || !digits(text, at, 2, mi))
        return false;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!digits(text, at, 2, s))
            return false;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            // The digit weights go 100, 10, 1 and then 0 through integer division. So ".25" gives
            // 250 ms, and digits past the third are consumed but add nothing.
            int scale = 100;
            while (at < text.size() && isDigit(text[at])) {
                ms += (text[at++] - '0') * scale;
                scale /= 10;
            }
        }
    }
    return TryEncodeTime(h, mi, s, ms, time);
}

} // namespace

// moment is a view into the caller's text, so it is valid only as long as that text is.
TZonedText SplitZone(std::string_view text)
{
    text = Text::TrimmedView(text);
    TZonedText split{text, {}};
    // 'Z' counts only right after a digit. For example, "10:00Z" gives moment "10:00" and zone
    // "+00:00".
    if (text.size() > 1 && (text.back() == 'Z' || text.back() == 'z') && isDigit(text[text.size() - 2])) {
        split.moment = text.substr(0, text.size() - 1);
        split.zone = "+00:00";
        return split;
    }
    if (const std::size_t at = offsetAt(text); at != std::string_view::npos) {
        const std::string_view o = text.substr(at);
        split.moment = Text::TrimmedView(text.substr(0, at));
        // The sign and hours come first, then the last two characters as minutes. "+0530" and
        // "+05:30" both give "+05:30", and "+05" gives "+05:00".
        split.zone = std::string(o.substr(0, 3)) + ":" + std::string(o.size() == 3 ? "00" : o.substr(o.size() - 2));
        return split;
    }
    // Only the token after the last space is tested. When it is not a region, the whole trimmed
    // text stays the moment and zone stays empty.
    if (const std::size_t blank = text.find_last_of(' '); blank != std::string_view::npos) {
        const std::string_view token = text.substr(blank + 1);
        if (isRegion(token)) {
            split.moment = Text::TrimmedView(text.substr(0, blank));
            split.zone = std::string(token);
        }
    }
    return split;
}

bool TryIsoDateTime(std::string_view text, bool timeOnly, double &dateTime)
{
    text = Text::TrimmedView(text);
    std::size_t at = 0;
    // The time must use up the whole text, so any trailing characters make the parse fail.
    if (timeOnly)
        return readTime(text, at, dateTime) && at == text.size();
    int y = 0, mo = 0, d = 0;
    if (!digits(text, at, 4, y) || at >= text.size() || text[at++] != '-' || !digits(text, at, 2, mo) ||
        at >= text.size() || text[at++] != '-' || !digits(text, at, 2, d))
        return false;
    double date = 0;
    if (!TryEncodeDate(y, mo, d, date))
        return false;
    double time = 0;
    if (at < text.size()) {
        // A time may follow the date after one ' ' or 'T'. Anything else, or leftover characters
        // after the time, fails.
        if (text[at] != ' ' && text[at] != 'T')
            return false;
        ++at;
        if (!readTime(text, at, time) || at != text.size())
            return false;
    }
    // For dates before day zero the time is subtracted, so the fraction moves away from zero with
    // the day count: date -1 with time 0.5 gives -1.5.
    dateTime = date + (date < 0 ? -time : time);
    return true;
}

std::string IsoDateTimeText(double dateTime, bool timeOnly)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeTime(dateTime, h, mi, s, ms);
    // snprintf cuts the text at the buffer size rather than writing past it when the numbers are
    // wider than the format expects.
    char buffer[48];
    if (timeOnly) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", h, mi, s, ms);
    } else {
        DecodeDate(dateTime, y, mo, d);
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
    }
    return buffer;
}
