/*
 * Hashes, encrypts, encodes and compresses byte strings through one-shot calls that set up their
 * library context and drop it before returning. AES and DES both go through RunCipher, which
 * reports failure as an empty optional; the encrypting callers turn that into CodecError, while
 * the decrypting ones pass it on. Wrong key or IV sizes throw in both directions. The only state
 * kept between calls is the DES providers and cipher, loaded on first use by DesCipher.
 */
#include "engine/codec.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <memory>
#include <mutex>

namespace Engine {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The deleter frees the context on every exit, so RunCipher can return early without clean-up.
CipherCtx NewCtx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw CodecError("cipher context unavailable");
    return ctx;
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Runs one EVP cipher pass; nothing on a failure (bad padding, for instance).
std::optional<std::string> RunCipher(const EVP_CIPHER* cipher, bool encrypt, bool padding,
                                     std::string_view input, std::string_view key,
                                     std::string_view iv) {
    CipherCtx ctx = NewCtx();
    // EVP takes no lengths for key and IV and reads as many bytes as the cipher needs, so callers
    // must have checked both sizes.
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Without padding, the final call fails unless the input was whole blocks.
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    // CBC output can exceed the input by up to one block of padding; the spare room covers that
    // and is cut off at the end.
    std::string out(input.size() + 2 * EVP_MAX_BLOCK_LENGTH, '\0');
    int len = 0;
    int total = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // Empty input skips the update and leaves len at 0; the final call then yields one padding
    // block when encrypting with padding, or nothing without it.
    if (!input.empty() &&
        EVP_CipherUpdate(ctx.get(), dst, &len, Bytes(input), static_cast<int>(input.size())) != 1)
        return std::nullopt;
    total = len;
    // The last block goes right after what the update wrote. When decrypting with padding, this is
    // where a bad padding shows up.
    if (EVP_CipherFinal_ex(ctx.get(), dst + total, &len) != 1) return std::nullopt;
    total += len;
    out.resize(static_cast<size_t>(total));
    return out;
}

const EVP_CIPHER* AesCipher(size_t keySize) {
    switch (keySize) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw CodecError("AES key must be 16, 24 or 32 bytes");
    }
}

// DES lives in OpenSSL's legacy provider; loading it replaces the implicit default, so both
// are loaded, once, and unloaded at exit (before OpenSSL's own clean-up, which was registered
// first because loading initialises the library).
struct DesState {
    OSSL_PROVIDER* legacy = nullptr;
    OSSL_PROVIDER* standard = nullptr;
    EVP_CIPHER* cipher = nullptr;
    DesState() {
        legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        standard = OSSL_PROVIDER_load(nullptr, "default");
        // Stays null if either provider failed to load, which DesCipher's callers see as DES being
        // unavailable.
        if (legacy && standard) cipher = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    }
    // The cipher belongs to a provider, so it is released before the providers are unloaded.
    // Freeing a null cipher does nothing.
    ~DesState() {
        EVP_CIPHER_free(cipher);
        if (standard) OSSL_PROVIDER_unload(standard);
        if (legacy) OSSL_PROVIDER_unload(legacy);
    }
};

const EVP_CIPHER* DesCipher() {
    // Built on the first call, and thread-safe as a function-local static. A failed load is
    // remembered too and is not tried again.
    static DesState state;
    return state.cipher;
}

// Must run before RunCipher is given DesCipher(), since it rules out a null cipher as well as
// wrong sizes.
void CheckDes(std::string_view key, std::string_view iv) {
    if (key.size() != 8 || iv.size() != 8) throw CodecError("DES key and IV must be 8 bytes");
    if (!DesCipher()) throw CodecError("DES-CBC is unavailable (OpenSSL legacy provider)");
}

// A digest as lower-case hex.
std::string LowerHex(const unsigned char* digest, unsigned int size) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first: 0xAF gives 'a' (10), then 'f' (15).
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

}  // namespace

std::string Codec::Md5Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw CodecError("MD5 unavailable");
    return LowerHex(digest, size);
}

std::string Codec::HmacSha256Hex(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &size))
        throw CodecError("HMAC-SHA-256 unavailable");
    return LowerHex(digest, size);
}

std::string Codec::AesCbcEncryptZeroPad(std::string_view plain, std::string_view key,
                                        std::string_view iv) {
    const EVP_CIPHER* cipher = AesCipher(key.size());
    if (iv.size() != 16) throw CodecError("AES IV must be 16 bytes");
    std::string padded(plain);
    // Rounds up to whole blocks: 17 bytes become 32, 16 stay 16 and 0 stays 0. Padding is off in
    // RunCipher, so the length must already be a multiple of 16.
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    auto out = RunCipher(cipher, true, false, padded, key, iv);
    if (!out) throw CodecError("AES encryption failed");
    return *out;
}

std::optional<std::string> Codec::AesCbcDecryptZeroPad(std::string_view cipherText,
                                                       std::string_view key, std::string_view iv) {
    const EVP_CIPHER* cipher = AesCipher(key.size());
    if (iv.size() != 16) throw CodecError("AES IV must be 16 bytes");
    if (cipherText.size() % 16 != 0) return std::nullopt;
    // The filling NULs stay in the result, because they can't be told from NULs that ended the
    // plain text. Empty cipher text gives an empty string.
    return RunCipher(cipher, false, false, cipherText, key, iv);
}

bool Codec::DesAvailable() {
    return DesCipher() != nullptr;
}

std::string Codec::DesCbcEncrypt(std::string_view plain, std::string_view key,
                                 std::string_view iv) {
    CheckDes(key, iv);
    auto out = RunCipher(DesCipher(), true, true, plain, key, iv);
    if (!out) throw CodecError("DES encryption failed");
    return *out;
}

std::optional<std::string> Codec::DesCbcDecrypt(std::string_view cipherText, std::string_view key,
                                                std::string_view iv) {
    CheckDes(key, iv);
    // PKCS#7 adds at least one byte, so even an empty plain text encrypts to one 8-byte block and
    // an empty cipher text can't be valid.
    if (cipherText.empty() || cipherText.size() % 8 != 0) return std::nullopt;
    return RunCipher(DesCipher(), false, true, cipherText, key, iv);
}

std::string Codec::Base64Encode(std::string_view bytes) {
    // Four characters for every started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. Four bytes need 8 + 1, and the resize drops the NUL again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(bytes),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> Codec::Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean.push_back(c);
    if (clean.size() % 4 != 0) return std::nullopt;
    // Has to come before the padding count, which indexes the last character.
    if (clean.empty()) return std::string();
    // '=' only as the last one or two characters.
    size_t pad = 0;
    while (pad < 2 && clean[clean.size() - 1 - pad] == '=') ++pad;
    // The first '=' must lie within the counted padding. In "A===" pad stops at 2 but the first
    // '=' is at index 1, before 4 - 2, so it is refused. With no '=' find gives npos, which
    // passes.
    if (clean.find('=') < clean.size() - pad) return std::nullopt;
    // Three bytes for every four characters. "QQ==" decodes to 3 bytes here, and taking off pad =
    // 2 leaves the single real one.
    std::string out(clean.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(clean),
                            static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string Codec::Deflate(std::string_view bytes, int level) {
    z_stream zs{};
    // Negative window bits select the raw format with a 32 KiB window; Inflate has to use the same
    // setting.
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CodecError("deflate unavailable");
    // With room for the worst case, a single deflate call with Z_FINISH can reach the end of the
    // stream.
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
    zs.next_in = const_cast<Bytef*>(Bytes(bytes));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw CodecError("deflate failed");
    out.resize(produced);
    return out;
}

// Collects the output in 16 KiB pieces, as the unpacked size isn't known beforehand. Succeeds only
// if the stream's own end marker is reached, so empty or truncated input gives nothing; bytes
// after the end are ignored.
std::optional<std::string> Codec::Inflate(std::string_view bytes) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(Bytes(bytes));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - zs.avail_out);
        // A buffer that isn't full means zlib has no more output waiting. If it is full, the loop
        // goes round again even with no input left, to fetch what may still be pending.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_BUF_ERROR;  // input ended before the stream did
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace Engine
