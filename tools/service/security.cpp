/*
 * Supplies random text and salts, digests in hex, Argon2id password hashing, checks on what
 * players type in, and matching of addresses against ranges. Nothing but compiled patterns and
 * constant tables outlives a call, so the functions need no set-up; InNetwork only expects a
 * Network in the form that ParseNetworks builds. Failing to get random bytes or to compute a
 * password hash throws, while input that does not fit comes back as false or an empty optional.
 */
#include "security.h"

#include <argon2.h>
#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <regex>
#include <stdexcept>
#include <vector>

namespace Service::Security {

namespace {

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// until the buffer is full. Any other error throws, so no caller continues with a partly filled
// token or salt.
void OsRandom(unsigned char* out, size_t n) {
    while (n > 0) {
        ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        out += got;
        n -= static_cast<size_t>(got);
    }
}

std::string Hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Code points of UTF-8 text; nothing when it is not well-formed.
bool Decode(std::string_view s, std::vector<char32_t>& out) {
    // When this ends in false, `out` may already hold the characters read before the bad byte, so
    // callers must drop it.
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the length: 0 one byte, 110 two, 1110 three, 11110 four. A stray
        // continuation byte, or a byte from 0xF8 up, gives 0 and fails.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        // Strips the length marker. For three bytes the mask is 0x7F >> 3 = 0x0F, so 0xE4 0xB8
        // 0x80 starts as 4, becomes 0x138 and ends as 0x4E00.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return true;
}

}  // namespace

// The text is twice as long as `bytes`: RandomHex(16) gives the 32 characters that the token
// checks of the service demand.
std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    OsRandom(buf.data(), bytes);
    return Hex(buf.data(), bytes);
}

// `alphabet` must hold 1 to 256 characters. An empty one would divide by zero, and with more than
// 256 the limit is 0 and the loop would not end.
std::string RandomText(size_t length, std::string_view alphabet) {
    std::string out;
    // With 10 characters the limit is 250: bytes 250 to 255 are drawn again, because they would
    // favour the first six characters.
    size_t limit = 256 - 256 % alphabet.size();  // rejection keeps every character equally likely
    while (out.size() < length) {
        unsigned char b = 0;
        OsRandom(&b, 1);
        if (b < limit) out += alphabet[b % alphabet.size()];
    }
    return out;
}

std::string Sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    return Hex(md, len);
}

std::string HmacSha256Hex(std::string_view key, std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &len);
    return Hex(md, len);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The salt is new on each call, so two hashes of one password differ and can only be checked
// through VerifyPassword, not by comparing them.
std::string HashPassword(std::string_view password, const Argon2Cost& cost) {
    unsigned char salt[16];
    OsRandom(salt, sizeof salt);
    constexpr size_t kHashLen = 32;
    std::string encoded(argon2_encodedlen(cost.timeCost, cost.memoryKiB, cost.parallelism,
                                          sizeof salt, kHashLen, Argon2_id),
                        '\0');
    int rc = argon2id_hash_encoded(cost.timeCost, cost.memoryKiB, cost.parallelism, password.data(),
                                   password.size(), salt, sizeof salt, kHashLen, encoded.data(),
                                   encoded.size());
    if (rc != ARGON2_OK) throw std::runtime_error(argon2_error_message(rc));
    // The buffer was sized with room for the terminating NUL, which must not become part of the
    // stored text.
    encoded.resize(encoded.find('\0'));
    return encoded;
}

bool VerifyPassword(std::string_view encoded, std::string_view password) {
    // The C function needs a terminated string, which a string_view does not promise. It reads
    // cost and salt from the encoded text, so hashes made with other cost settings still verify.
    std::string e(encoded);
    return argon2id_verify(e.c_str(), password.data(), password.size()) == ARGON2_OK;
}

bool ValidUsername(std::string_view name) {
    static const std::regex re("^[a-zA-Z0-9_]{6,16}$");
    return std::regex_match(name.begin(), name.end(), re);
}

bool ValidPassword(std::string_view pwd) {
    static const std::regex re("^[A-Za-z0-9+=-_.,<>?]{6,16}$");
    return std::regex_match(pwd.begin(), pwd.end(), re);
}

bool ValidCardName(std::string_view name) {
    std::vector<char32_t> cps;
    // Counts characters, not bytes: two Chinese characters take six bytes and just meet the
    // minimum.
    if (!Decode(name, cps) || cps.size() < 2 || cps.size() > 20) return false;
    for (char32_t c : cps) {
        bool ok =
            (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xF900 && c <= 0xFA2D) || c == U'·' || c == U's';
        if (!ok) return false;
    }
    return true;
}

bool ValidCardId(std::string_view id) {
    static const std::regex re(
        "^[1-9]\\d{5}(18|19|([23]\\d))\\d{2}((0[1-9])|(10|11|12))(([0-2][1-9])|10|20|30|31)"
        "\\d{3}[0-9Xx]$|^[1-9]\\d{5}\\d{2}((0[1-9])|(10|11|12))(([0-2][1-9])|10|20|30|31)\\d{2}$");
    if (!std::regex_match(id.begin(), id.end(), re)) return false;
    // The short form has no check character, so the pattern is its whole test.
    if (id.size() != 18) return true;
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    // The pattern has made sure that the first 17 characters are digits. Their weighted sum modulo
    // 11 picks the check character: a sum of 167 leaves 2, which selects 'X'.
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (id[static_cast<size_t>(i)] - '0') * weights[i];
    const char* check = "10X98765432";
    char last = id[17] == 'x' ? 'X' : id[17];
    return check[sum % 11] == last;
}

namespace {
// An address's family and bytes, or nothing.
std::optional<Network> ReadAddress(std::string_view text) {
    // The prefix starts at the full length of the family, so a bare address becomes a range of
    // one.
    std::string s(text);
    Network n;
    if (inet_pton(AF_INET, s.c_str(), n.bytes.data()) == 1) {
        n.family = AF_INET;
        n.prefix = 32;
    } else if (inet_pton(AF_INET6, s.c_str(), n.bytes.data()) == 1) {
        n.family = AF_INET6;
        n.prefix = 128;
    } else {
        return std::nullopt;
    }
    return n;
}
}  // namespace

std::optional<std::vector<Network>> ParseNetworks(std::string_view list, std::string& error) {
    std::vector<Network> out;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        // A trailing comma just ends the list, whereas an empty entry before a comma is refused
        // below.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        size_t slash = entry.find('/');
        auto n = ReadAddress(entry.substr(0, slash));
        bool ok = n.has_value();
        if (ok && slash != std::string_view::npos) {
            std::string bits(entry.substr(slash + 1));
            int max = n->prefix;
            // Three digits at most keep stoi in range. "/33" fails for IPv4, whose limit is 32;
            // "/0" passes and matches the whole family.
            ok = !bits.empty() && bits.size() <= 3 &&
                 bits.find_first_not_of("0123456789") == std::string::npos &&
                 std::stoi(bits) <= max;
            if (ok) n->prefix = std::stoi(bits);
        }
        if (!ok) {
            error = "not an address or range: \"" + std::string(entry) + "\"";
            return std::nullopt;
        }
        out.push_back(*n);
    }
    if (out.empty()) {
        error = "no address given";
        return std::nullopt;
    }
    return out;
}

bool InNetwork(const Network& network, std::string_view address) {
    auto a = ReadAddress(address);
    // Families are not converted into each other: an IPv4 address written in mapped IPv6 form does
    // not match an IPv4 range.
    if (!a || a->family != network.family) return false;
    int full = network.prefix / 8, rest = network.prefix % 8;
    for (int i = 0; i < full; ++i)
        if (a->bytes[static_cast<size_t>(i)] != network.bytes[static_cast<size_t>(i)]) return false;
    // Also keeps a /128 from reading past the 16 bytes, as `full` is then 16.
    if (rest == 0) return true;
    // For a /20, two bytes are compared whole and the third under 0xF0, so bits set beyond the
    // prefix make no difference.
    auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (a->bytes[static_cast<size_t>(full)] & mask) ==
           (network.bytes[static_cast<size_t>(full)] & mask);
}

bool ValidAddress(std::string_view address) {
    return ReadAddress(address).has_value();
}

}  // namespace Service::Security
