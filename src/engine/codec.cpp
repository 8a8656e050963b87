/*
 * Turns byte strings into digests, cipher text, Base64 and compressed data, and back where that is
 * possible. The cipher methods check key and IV lengths first, bring the data to whole blocks, and
 * then call AesCbc or DesCbc, which rely on both having been done. Keys or IVs of the wrong length
 * throw CodecError, while malformed input to a decoding method gives nullopt, so callers have two
 * kinds of failure to handle. No state is kept between calls.
 */
#include "engine/codec.h"

// MD5, AES and DES go through libcrypto's own block functions rather than EVP: the first EVP
// fetch sets up OpenSSL's provider machinery (about 1.9 MiB resident, DES needing the legacy
// provider on top), and every start-up reads the settings and the client config through these.
// HMAC stays on EVP; only a payment notification signs with it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>
#include <zlib.h>

#include <memory>

namespace Engine {
namespace {

// libcrypto and zlib take unsigned bytes where strings hold char. The length always travels
// separately, so zero bytes inside the data do no harm.
const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

void CheckAes(std::string_view key, std::string_view iv) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw CodecError("AES key must be 16, 24 or 32 bytes");
    if (iv.size() != 16) throw CodecError("AES IV must be 16 bytes");
}

// AES-CBC over whole blocks.
std::string AesCbc(std::string_view input, std::string_view key, std::string_view iv,
                   bool encrypt) {
    AES_KEY schedule;
    const int bits = static_cast<int>(key.size() * 8);
    const int made = encrypt ? AES_set_encrypt_key(Bytes(key), bits, &schedule)
                             : AES_set_decrypt_key(Bytes(key), bits, &schedule);
    if (made != 0) throw CodecError("AES key schedule failed");
    // The library overwrites the chaining block as it goes, so it works on a copy of the IV. The
    // copy fits because CheckAes has required exactly 16 bytes.
    unsigned char chain[16];
    std::copy(iv.begin(), iv.end(), chain);
    // As long as the input, which is enough only for whole blocks: for a partial last block the
    // library would still write all 16 bytes.
    std::string out(input.size(), '\0');
    AES_cbc_encrypt(Bytes(input), Bytes(out), input.size(), &schedule, chain,
                    encrypt ? AES_ENCRYPT : AES_DECRYPT);
    // OPENSSL_cleanse is used because a plain memset on a variable about to go out of scope may be
    // optimised away, leaving key material on the stack.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return out;
}

void CheckDes(std::string_view key, std::string_view iv) {
    if (key.size() != 8 || iv.size() != 8) throw CodecError("DES key and IV must be 8 bytes");
}

// DES-CBC over whole blocks. Parity bits are ignored, as OpenSSL's cipher ignores them.
std::string DesCbc(std::string_view input, std::string_view key, std::string_view iv,
                   bool encrypt) {
    DES_cblock k, chain;
    std::copy(key.begin(), key.end(), k);
    std::copy(iv.begin(), iv.end(), chain);
    DES_key_schedule schedule;
    // The unchecked variant also accepts weak keys, so no key of the right length is refused here.
    DES_set_key_unchecked(&k, &schedule);
    std::string out(input.size(), '\0');
    DES_ncbc_encrypt(Bytes(input), Bytes(out), static_cast<long>(input.size()), &schedule, &chain,
                     encrypt ? DES_ENCRYPT : DES_DECRYPT);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(k, sizeof k);
    return out;
}

// A digest as lower-case hex.
std::string LowerHex(const unsigned char* digest, unsigned int size) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    // The high half of each byte comes first: 60 gives 60 >> 4 = 3 and 60 & 15 = 12, written as
    // "3c".
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

}  // namespace

std::string Codec::Md5Hex(std::string_view data) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(Bytes(data), data.size(), digest);
    return LowerHex(digest, MD5_DIGEST_LENGTH);
}

// The buffer has room for the largest digest OpenSSL knows; HMAC reports the real size, 32 bytes
// for SHA-256, so the result has 64 characters.
std::string Codec::HmacSha256Hex(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(data), data.size(),
              digest, &size))
        throw CodecError("HMAC-SHA-256 unavailable");
    return LowerHex(digest, size);
}

std::string Codec::AesCbcEncryptZeroPad(std::string_view plain, std::string_view key,
                                        std::string_view iv) {
    CheckAes(key, iv);
    std::string padded(plain);
    // Rounds up to a multiple of 16: 17 bytes become 32, while 16 stay 16 and empty input stays
    // empty, with no extra block added.
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    return AesCbc(padded, key, iv, true);
}

// The padding zeros stay on the result, because they can't be told from zeros that belonged to the
// data. A wrong key isn't noticed either: it just gives different bytes.
std::optional<std::string> Codec::AesCbcDecryptZeroPad(std::string_view cipherText,
                                                       std::string_view key, std::string_view iv) {
    CheckAes(key, iv);
    if (cipherText.size() % 16 != 0) return std::nullopt;
    return AesCbc(cipherText, key, iv, false);
}

bool Codec::DesAvailable() {
    return true;  // libcrypto's own DES, built in every configuration the game uses
}

std::string Codec::DesCbcEncrypt(std::string_view plain, std::string_view key,
                                 std::string_view iv) {
    CheckDes(key, iv);
    // PKCS#7: 1 to 8 bytes, each the count.
    const size_t fill = 8 - plain.size() % 8;
    // Padding is added even when the text already fits: 5 bytes get three bytes of value 3, and 8
    // bytes get eight of value 8. Decryption can therefore always read the count from the last
    // byte.
    std::string padded(plain);
    padded.append(fill, static_cast<char>(fill));
    return DesCbc(padded, key, iv, true);
}

std::optional<std::string> Codec::DesCbcDecrypt(std::string_view cipherText, std::string_view key,
                                                std::string_view iv) {
    CheckDes(key, iv);
    // Padded text fills at least one block, so empty input can't be valid; refusing it also keeps
    // plain.back() below from reading an empty string.
    if (cipherText.empty() || cipherText.size() % 8 != 0) return std::nullopt;
    std::string plain = DesCbc(cipherText, key, iv, false);
    const auto fill = static_cast<unsigned char>(plain.back());
    // Must come before the loop: a count above 8 could exceed the text and make the start index
    // wrap around. A wrong key usually fails in these checks, but can pass them by chance.
    if (fill < 1 || fill > 8) return std::nullopt;
    for (size_t i = plain.size() - fill; i < plain.size(); ++i)
        if (static_cast<unsigned char>(plain[i]) != fill) return std::nullopt;
    plain.resize(plain.size() - fill);
    return plain;
}

std::string Codec::Base64Encode(std::string_view bytes) {
    // The extra byte is for the terminating zero that EVP_EncodeBlock writes. For 5 bytes the
    // buffer is 4 * (7 / 3) + 1 = 9, and the returned length of 8 cuts it off again.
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
    // Text whose '=' padding was left off is refused here unless its length happens to be a
    // multiple of four.
    if (clean.size() % 4 != 0) return std::nullopt;
    // Has to precede the padding scan, where clean.size() - 1 would wrap around for an empty
    // string.
    if (clean.empty()) return std::string();
    // '=' only as the last one or two characters.
    size_t pad = 0;
    while (pad < 2 && clean[clean.size() - 1 - pad] == '=') ++pad;
    // "QQ==" has pad 2 and its first '=' at 2, so it passes and its 3 decoded bytes are cut to 1.
    // "Q=Q=" has pad 1 but an '=' at 1, before 3, and is refused.
    if (clean.find('=') < clean.size() - pad) return std::nullopt;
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
    // Negative window bits make zlib write a raw stream without header or checksum, so Inflate has
    // to pass the same -15. A level zlib doesn't accept also ends in this exception.
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CodecError("deflate unavailable");
    // deflateBound gives the worst-case size, which lets a single deflate call with Z_FINISH
    // complete the stream.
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

std::optional<std::string> Codec::Inflate(std::string_view bytes) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(Bytes(bytes));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    // Unpacks in 16 KiB pieces until the stream marks its own end; bytes after that end are
    // ignored. On an error the output gathered so far is dropped.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - zs.avail_out);
        // Space left in the buffer means inflate had nothing more to give. If the buffer came out
        // exactly full, output may still be waiting, so the loop goes round once more even with no
        // input left.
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
