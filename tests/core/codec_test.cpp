/*
 * Checks the byte-level codecs against published vectors, by round trips and on malformed input.
 * Hex and Unhex turn binary into readable text and back, so vectors can be written as hex and
 * failures can be read. Decoders report bad input with an empty optional, while an unusable AES
 * key on encryption throws, and callers have to handle the two differently.
 */
#include <gtest/gtest.h>

#include "engine/codec.h"

namespace {

using Engine::Codec;

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    // The byte is taken as unsigned because a negative char would index before the digit table.
    // For 0xe5 the shift gives 14, "e", and the mask gives 5.
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Takes two digits at a time, so "6b" becomes the byte 107. A single digit left at the end is
// ignored.
std::string Unhex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

TEST(Codec, Md5KnownDigests) {
    // RFC 1321 test suite.
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"}};
    for (auto& [in, out] : cases) EXPECT_EQ(Codec::Md5Hex(in), out) << in;
}

TEST(Codec, Base64Rfc4648AndMalformedInput) {
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (auto& [plain, text] : cases) {
        EXPECT_EQ(Codec::Base64Encode(plain), text);
        EXPECT_EQ(Codec::Base64Decode(text), std::optional<std::string>(plain)) << text;
    }
    // A line break inside the text is skipped, as in wrapped Base64.
    EXPECT_EQ(Codec::Base64Decode("Zm9v\nYmFy"), std::optional<std::string>("foobar"));
    // In order: padding too short, one lone character, data after the padding, a character outside
    // the alphabet, and padding at the front.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!", "=Zm9"})
        EXPECT_FALSE(Codec::Base64Decode(bad)) << bad;
    const std::string binary("\0\xff\x10", 3);
    EXPECT_EQ(Codec::Base64Decode(Codec::Base64Encode(binary)), std::optional<std::string>(binary));
}

TEST(Codec, AesZeroPaddingFillsTheLastBlockOnly) {
    const std::string key = "0123456789abcdef", iv = "fedcba9876543210";
    // The lengths sit around the block size of 16. The rounding below gives 0 for 0, 16 for 1, 15
    // and 16, 32 for 17 and 48 for 40, so a full block gets no extra one.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 40u}) {
        std::string plain(n, 'a');
        std::string cipher = Codec::AesCbcEncryptZeroPad(plain, key, iv);
        EXPECT_EQ(cipher.size(), (n + 15) / 16 * 16) << n;
        auto back = Codec::AesCbcDecryptZeroPad(cipher, key, iv);
        ASSERT_TRUE(back);
        // Decryption leaves the padding on: one byte comes back followed by fifteen zeros. Zero
        // padding does not record the real length, so the caller must strip it or know the size.
        EXPECT_EQ(*back, plain + std::string(cipher.size() - n, '\0'));
    }
    // Three bytes are not a whole number of blocks, so there is nothing to decrypt.
    EXPECT_FALSE(Codec::AesCbcDecryptZeroPad("123", key, iv));
    EXPECT_THROW((void)Codec::AesCbcEncryptZeroPad("x", "short", iv), Engine::CodecError);
}

TEST(Codec, AesCbcMatchesTheStandardVectors) {
    // NIST SP 800-38A F.2.1 and F.2.5: one whole block, so zero padding adds nothing.
    struct Case {
        const char *key, *cipher;
    };
    const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = Unhex("6bc1bee22e409f96e93d7e117393172a");
    // The key's length picks the variant: 16 bytes for AES-128, 32 bytes for AES-256.
    for (const Case& c :
         {Case{"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d"},
          Case{"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
               "f58c4c04d6e5f1ba779eabfb5f7bfbd6"}}) {
        const std::string key = Unhex(c.key);
        EXPECT_EQ(Hex(Codec::AesCbcEncryptZeroPad(plain, key, iv)), c.cipher) << c.key;
        EXPECT_EQ(Codec::AesCbcDecryptZeroPad(Unhex(c.cipher), key, iv),
                  std::optional<std::string>(plain))
            << c.key;
    }
}

TEST(Codec, DesCbcMatchesTheStandardVector) {
    ASSERT_TRUE(Codec::DesAvailable());
    // FIPS 81 CBC example; PKCS#7 adds one whole block after the three of the vector.
    const std::string key("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
    const std::string iv("\x12\x34\x56\x78\x90\xab\xcd\xef", 8);
    const std::string plain = "Now is the time for all ";
    std::string cipher = Codec::DesCbcEncrypt(plain, key, iv);
    ASSERT_EQ(cipher.size(), 32u);
    // Only the first three blocks are compared, since the fourth holds nothing but padding and is
    // not in the published vector.
    EXPECT_EQ(Hex(cipher.substr(0, 24)), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    EXPECT_EQ(Codec::DesCbcDecrypt(cipher, key, iv), std::optional<std::string>(plain));
    // Changing one bit of the last cipher block garbles the whole last plain block, which held the
    // eight padding bytes.
    cipher.back() ^= 1;  // the padding no longer checks
    EXPECT_FALSE(Codec::DesCbcDecrypt(cipher, key, iv));
}

TEST(Codec, RawDeflateRoundTrip) {
    std::string text;
    // Makes about 15 KB of nearly identical records, so packing to under a quarter is a modest
    // demand.
    for (int i = 0; i < 500; ++i)
        text += "{\"event\":\"level_start\",\"n\":" + std::to_string(i) + "}";
    for (const std::string& in : {std::string(), std::string("x"), text}) {
        std::string packed = Codec::Deflate(in);
        EXPECT_EQ(Codec::Inflate(packed), std::optional<std::string>(in));
        if (in.size() > 1000) {
            EXPECT_LT(packed.size(), in.size() / 4);
        }
        if (packed.size() > 2) {
            // A stream cut in half has no end marker and must be refused, not returned as a
            // shorter text.
            EXPECT_FALSE(Codec::Inflate(packed.substr(0, packed.size() / 2)));
        }
    }
    // The low three bits of the first byte are all set, which announces a last block of the
    // reserved type 3, invalid in DEFLATE.
    EXPECT_FALSE(Codec::Inflate("\xff\xff\xff"));
}

}  // namespace
