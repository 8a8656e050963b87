#pragma once
// How numbers are written in a culture ("en-US", "de-DE", ...): separators, the percent and
// currency patterns. Texts ask for it through LocalizedUtil::Format ("{0:P0}", "{0:N0}", "{0:C}").
// The process locale is never touched: save files and logs keep writing '.' decimals.
//
// Format specifiers (the letter, then an optional count of digits):
//   N  grouped with the decimal separator ("1,234.50"), 2 decimals unless given
//   F  fixed, not grouped ("1234.50"), 2 decimals unless given
//   P  times 100 with the culture's percent pattern ("46%", "46 %"), 2 decimals unless given
//   C  the culture's currency pattern ("$1.99", "1,99 €"), its own decimals unless given
//   D  whole numbers, padded with zeros to the count
//   G or none: whole numbers as digits, others shortest with the decimal separator
// Any other specifier inserts the plain (G) form.
#include <string>
#include <string_view>

namespace CorePlugin::Localization {

struct NumberCulture {
    std::string_view name;
    std::string_view decimal;   // decimal separator
    std::string_view group;     // thousands separator
    std::string_view percent;   // pattern, 'n' stands for the number: "n%", "n\u00A0%"
    std::string_view currency;  // pattern with the symbol: "$n", "n\u00A0€"
    int currencyDecimals = 2;

    // The culture of that name; "en-US" for a name not known.
    [[nodiscard]] static const NumberCulture& Get(std::string_view name);
    // The culture of the current language (Localization::CurrentCulture).
    [[nodiscard]] static const NumberCulture& Current();

    [[nodiscard]] std::string Format(double value, std::string_view spec) const;
    [[nodiscard]] std::string Format(long long value, std::string_view spec) const;
};

}  // namespace CorePlugin::Localization
