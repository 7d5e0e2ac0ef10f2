/*
 * Parses the program's arguments against a list of known options into a name-to-value map, then
 * answers lookups from that map. Each argument must start with "--" and name a known option. Its
 * value comes after "=" in the same argument or, for an option that takes a value, from the next
 * argument. Every usage problem throws EUsageError. Value, IntValue and Required only read the map
 * the constructor filled.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

TCommandLine::TCommandLine(const std::vector<Option> &known, int argc, const char *const *argv)
{
    // Starts at 1 because argv[0] is the program and is never parsed as an option.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0)
            throw EUsageError("unexpected argument: " + arg);
        std::string name = arg.substr(2);
        std::string value;
        bool inlineValue = false;
        // Only the first "=" splits: "--out=a=b" gives name "out" and value "a=b".
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
            inlineValue = true;
        }
        const auto option = std::find_if(known.begin(), known.end(), [&](const Option &o) { return name == o.name; });
        if (option == known.end())
            throw EUsageError("unknown option: --" + name);
        // The map doubles as the duplicate check: the second "--out" throws even if both values
        // agree.
        if (values_.count(name))
            throw EUsageError("option given twice: --" + name);
        // An inline "--count=" passes here with an empty value, which IntValue later rejects.
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= argc)
                throw EUsageError("option --" + name + " needs a value");
            value = argv[++i];
        } else if (!option->takesValue && inlineValue) {
            throw EUsageError("option --" + name + " takes no value");
        }
        // Options without a value are stored with an empty string, so only presence in the map
        // tells they were given.
        values_[name] = value;
    }
}

std::string TCommandLine::Value(const std::string &name, const std::string &fallback) const
{
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

int TCommandLine::IntValue(const std::string &name, int fallback) const
{
    if (!Has(name))
        return fallback;
    const std::string text = Value(name);
    char *end = nullptr;
    // strtol stops at the first non-digit, so "12x" leaves end on 'x' and is rejected below; "" is
    // caught by the empty test.
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX)
        throw EUsageError("option --" + name + " needs a whole number, not \"" + text + "\"");
    return static_cast<int>(n);
}

std::string TCommandLine::Required(const std::string &name) const
{
    if (!Has(name))
        throw EUsageError("option --" + name + " is required");
    return Value(name);
}
