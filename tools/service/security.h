#pragma once
// Secrets and checks of the service: OS randomness, digests, password hashing, and the input
// patterns of the account service.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Service::Security {

// `bytes` bytes from the operating system's random source, as lower-case hex.
std::string RandomHex(size_t bytes);
// Random text of `length` characters from `alphabet`, without bias.
std::string RandomText(size_t length, std::string_view alphabet);

std::string Sha256Hex(std::string_view data);
std::string HmacSha256Hex(std::string_view key, std::string_view data);
// Compares without leaking where the texts differ (the length is not secret).
bool ConstantTimeEquals(std::string_view a, std::string_view b);

struct Argon2Cost {
    uint32_t timeCost = 2;       // passes
    uint32_t memoryKiB = 19456;  // 19 MiB
    uint32_t parallelism = 1;
};
// An encoded Argon2id hash ("$argon2id$v=19$m=...,t=...,p=...$salt$hash") with a random salt.
std::string HashPassword(std::string_view password, const Argon2Cost& cost);
bool VerifyPassword(std::string_view encoded, std::string_view password);

// The account service's patterns, matched against the whole input.
bool ValidUsername(std::string_view name);  // ^[a-zA-Z0-9_]{6,16}$
bool ValidPassword(std::string_view pwd);   // ^[A-Za-z0-9+=-_.,<>?]{6,16}$
// ^[\u4E00-\u9FA5\uf900-\ufa2d·s]{2,20}$ over the UTF-8 text's characters.
bool ValidCardName(std::string_view name);
// The 18-character form with its ISO 7064 MOD 11-2 check character, or the short form of the
// game's own pattern (which, as the game spells it, is 14 characters long).
bool ValidCardId(std::string_view id);

// An address range: "10.0.0.0/8", "fd00::/8", or one address ("127.0.0.1", "::1").
struct Network {
    int family = 0;  // AF_INET or AF_INET6
    std::array<unsigned char, 16> bytes{};
    int prefix = 0;  // leading bits that must match
};
// A comma-separated list of ranges; nothing (and `error` naming the entry) when one does not
// read.
std::optional<std::vector<Network>> ParseNetworks(std::string_view list, std::string& error);
// Whether an address written as text lies in the range.
bool InNetwork(const Network& network, std::string_view address);
// Whether the text is one IPv4 or IPv6 address.
bool ValidAddress(std::string_view address);

}  // namespace Service::Security
