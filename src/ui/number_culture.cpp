/*
 * Writes numbers the way a culture does, from a short format such as "N0" or "P1". A specifier is
 * parsed into a kind and a digit count; the value is rounded to plain decimal digits, grouped,
 * given the culture's decimal mark and set into its percent or currency pattern. The sign is added
 * last. The two Format overloads pass work to each other: whole numbers go to the double version
 * for everything but the G and D kinds, and doubles without a fraction go to the whole-number
 * version for D.
 */
#include "ui/number_culture.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

#include "ui/localization.h"

namespace CorePlugin::Localization {

namespace {

// NBSP before the percent sign and the currency of the cultures that space them.
constexpr std::array<NumberCulture, 14> kCultures{{
    {"en-US", ".", ",", "n%", "$n", 2},
    {"zh-CN", ".", ",", "n%", "¥n", 2},
    {"zh-TW", ".", ",", "n%", "$n", 2},
    {"vi-VN", ",", ".", "n%", "n\u00A0₫", 0},
    {"ja-JP", ".", ",", "n%", "¥n", 0},
    {"ko-KR", ".", ",", "n%", "₩n", 0},
    {"de-DE", ",", ".", "n\u00A0%", "n\u00A0€", 2},
    {"fr-FR", ",", "\u202F", "n\u00A0%", "n\u00A0€", 2},
    {"ru-RU", ",", "\u00A0", "n\u00A0%", "n\u00A0₽", 2},
    {"pt-PT", ",", "\u00A0", "n%", "n\u00A0€", 2},
    {"es-ES", ",", ".", "n\u00A0%", "n\u00A0€", 2},
    {"it-IT", ",", ".", "n%", "n\u00A0€", 2},
    {"nl-NL", ",", ".", "n%", "€\u00A0n", 2},
    {"th-TH", ".", ",", "n%", "฿n", 2},
}};

// A parsed specifier: "N0" is kind N with 0 digits, and an empty one is the plain form G.
struct Spec {
    char kind = 'G';
    int digits = -1;  // -1: the kind's default
};

// Anything it does not recognise falls back to the plain form instead of failing, so "Q2", "N99"
// and "N2x" all print the number unadorned.
Spec ParseSpec(std::string_view spec) {
    Spec s;
    if (spec.empty()) return s;
    // Clearing bit 0x20 turns an ASCII lower-case letter into upper case, so "p0" works like "P0".
    const char k = static_cast<char>(spec[0] & ~0x20);  // upper case
    std::string_view count = spec.substr(1);
    int digits = -1;
    if (!count.empty()) {
        // from_chars accepts a minus sign, which is why a negative count is tested for separately.
        auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), digits);
        if (ec != std::errc() || end != count.data() + count.size() || digits < 0 || digits > 15)
            return s;  // not a standard specifier: plain form
    }
    if (k != 'N' && k != 'F' && k != 'P' && k != 'C' && k != 'D' && k != 'G') return s;
    s.kind = k;
    s.digits = digits;
    return s;
}

// |value| rounded half away from zero to `decimals`, as "1234.50". The binary value is first
// cut to 15 significant digits so 0.285 rounds like the 0.285 the writer meant.
std::string Digits(double value, int decimals) {
    const double a = std::fabs(value);
    const int intDigits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    // Keeps about 15 significant digits, but at least the decimals asked for. For 0.285 there is 1
    // integer digit, so 14 decimals are written, and binary noise further right disappears.
    const int keep = std::max(decimals, std::max(0, 15 - intDigits));
    std::string s = fmt::format("{:.{}f}", a, keep);
    const size_t dot = s.find('.');
    std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    frac.resize(static_cast<size_t>(keep), '0');
    // Looks at the first digit that will be dropped. For 0.285 with 2 decimals the fraction starts
    // "285", so the "5" rounds "028" up to "029", giving "0.29".
    const bool up = static_cast<int>(frac.size()) > decimals && frac[size_t(decimals)] >= '5';
    std::string digits = intPart + frac.substr(0, size_t(decimals));
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[size_t(i)] == '9') {
                digits[size_t(i)] = '0';
            } else {
                ++digits[size_t(i)];
                break;
            }
        }
        // All digits were 9 and the carry ran off the front: 9.996 with 2 decimals goes from "999"
        // to "000" and then "1000".
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    // The decimal point is placed by counting from the right, so an extra leading digit lands in
    // the integer part: "1000" becomes "10.00".
    const size_t n = digits.size() - size_t(decimals);
    return decimals > 0 ? digits.substr(0, n) + "." + digits.substr(n) : digits;
}

// Puts the separator wherever the digits still to come are a multiple of three: "1234567" gets one
// before the 2 and one before the 5. Expects bare digits without a sign.
std::string Group(std::string_view intPart, std::string_view sep) {
    std::string out;
    const size_t n = intPart.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += intPart[i];
    }
    return out;
}

// Replaces each "n" with the number and copies the rest bytewise, which keeps multi-byte currency
// signs whole.
std::string Pattern(std::string_view pattern, std::string_view number) {
    std::string out;
    for (char c : pattern) {
        if (c == 'n')
            out += number;
        else
            out += c;
    }
    return out;
}

}  // namespace

// An unknown name gets the first row, en-US, so that row has to stay first.
const NumberCulture& NumberCulture::Get(std::string_view name) {
    for (const NumberCulture& c : kCultures)
        if (c.name == name) return c;
    return kCultures[0];
}

// Looked up on each call, so numbers follow a language change at once.
const NumberCulture& NumberCulture::Current() {
    return Get(Localization::CurrentCulture());
}

std::string NumberCulture::Format(double value, std::string_view specText) const {
    const Spec spec = ParseSpec(specText);
    // Must come before the digit work, since Digits sizes its integer part with log10 and cannot
    // do that for infinity.
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "∞" : "-∞");
    if (spec.kind == 'D') {
        // A fraction, or a size near the limit of long long, cannot be written as D, so the value
        // gets the plain form: 2.5 stays 2.5.
        if (value != std::floor(value) || std::fabs(value) > 9e18)
            return Format(value, std::string_view("G"));
        return Format(static_cast<long long>(value), specText);
    }
    if (spec.kind == 'G') {
        std::string s = fmt::format("{}", value);
        if (const size_t dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, decimal);
        return s;
    }
    // Without a count the default is 2 decimals, except for currency, which uses the culture's
    // own: 1234 with "C" is "$1,234.00" in en-US but "¥1,234" in ja-JP.
    int decimals = spec.digits >= 0 ? spec.digits : (spec.kind == 'C' ? currencyDecimals : 2);
    const double shown = spec.kind == 'P' ? value * 100.0 : value;
    std::string digits = Digits(shown, decimals);
    const size_t dot = digits.find('.');
    // When there is no decimal point, dot is npos and substr takes the whole string.
    std::string intPart = digits.substr(0, dot);
    std::string number = spec.kind == 'F' ? intPart : Group(intPart, group);
    if (dot != std::string::npos) number += std::string(decimal) + digits.substr(dot + 1);
    // A value that rounds to zero is written without its sign.
    bool negative = shown < 0 && digits.find_first_not_of("0.") != std::string::npos;
    if (spec.kind == 'P') number = Pattern(percent, number);
    if (spec.kind == 'C') number = Pattern(currency, number);
    // The sign goes outside the pattern, so -5 with "C" in en-US is "-$5.00".
    return negative ? "-" + number : number;
}

std::string NumberCulture::Format(long long value, std::string_view specText) const {
    const Spec spec = ParseSpec(specText);
    if (spec.kind == 'G') return std::to_string(value);
    if (spec.kind == 'D') {
        // Negating as unsigned also works for the smallest long long, whose positive counterpart
        // does not fit the signed type.
        const unsigned long long magnitude = value < 0
                                                 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        std::string digits = std::to_string(magnitude);
        if (spec.digits > static_cast<int>(digits.size()))
            digits.insert(0, size_t(spec.digits) - digits.size(), '0');
        // The zeros were added before the sign, which does not count towards the width: -42 with
        // "D5" is "-00042".
        return value < 0 ? "-" + digits : digits;
    }
    return Format(static_cast<double>(value), specText);
}

}  // namespace CorePlugin::Localization
