#pragma once
// Digests, ciphers, Base64 and raw DEFLATE over OpenSSL libcrypto and zlib.
// Byte strings travel in std::string; nothing here is text-specific.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Codec {
public:
    // 32 lower-case hex characters.
    [[nodiscard]] static std::string Md5Hex(std::string_view data);
    // HMAC-SHA-256 as 64 lower-case hex characters.
    [[nodiscard]] static std::string HmacSha256Hex(std::string_view key, std::string_view data);

    // AES-CBC with zero padding: the plain text is filled with NULs up to the block size (an
    // empty text stays empty) and nothing is removed on decryption. Key 16/24/32 bytes, IV 16;
    // other sizes throw CodecError. Decrypt gives nothing when the cipher text is not whole blocks.
    [[nodiscard]] static std::string AesCbcEncryptZeroPad(std::string_view plain,
                                                          std::string_view key,
                                                          std::string_view iv);
    [[nodiscard]] static std::optional<std::string> AesCbcDecryptZeroPad(std::string_view cipher,
                                                                         std::string_view key,
                                                                         std::string_view iv);

    // DES-CBC with PKCS#7 padding. Key and IV 8 bytes (other sizes throw CodecError);
    // Decrypt gives nothing on a bad padding.
    [[nodiscard]] static std::string DesCbcEncrypt(std::string_view plain, std::string_view key,
                                                   std::string_view iv);
    [[nodiscard]] static std::optional<std::string> DesCbcDecrypt(std::string_view cipher,
                                                                  std::string_view key,
                                                                  std::string_view iv);
    [[nodiscard]] static bool DesAvailable();

    // Standard alphabet with '=' padding; Decode ignores ASCII whitespace and gives nothing for
    // anything that is not well-formed Base64.
    [[nodiscard]] static std::string Base64Encode(std::string_view bytes);
    [[nodiscard]] static std::optional<std::string> Base64Decode(std::string_view text);

    // Raw DEFLATE (RFC 1951, no zlib or gzip header).
    [[nodiscard]] static std::string Deflate(std::string_view bytes, int level = -1);
    [[nodiscard]] static std::optional<std::string> Inflate(std::string_view bytes);
};

}  // namespace Engine
