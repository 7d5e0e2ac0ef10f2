#pragma once

#include <string>
#include <string_view>

// A date and time text with the time zone written after it.
struct TZonedText {
    std::string_view moment; // the date and time, or the time, as written
    std::string zone;        // "Europe/Berlin", "+05:30" ("Z" and "-0530" written so), or ""
};

// Separates the zone a text ends with: a region name ("Europe/Berlin", "UTC", "GMT"), an
// offset after a time ("+05:30", "-0530", "+05") or ISO's "Z". A text without one is all moment.
TZonedText SplitZone(std::string_view text);

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]", or with timeOnly "HH:MM[:SS[.fff]]", into
// days since 1899-12-30; false for anything else, an impossible date or time among it.
bool TryIsoDateTime(std::string_view text, bool timeOnly, double &dateTime);

// "YYYY-MM-DD HH:MM:SS.fff", or with timeOnly "HH:MM:SS.fff": the layout every Firebird reads.
std::string IsoDateTimeText(double dateTime, bool timeOnly);
