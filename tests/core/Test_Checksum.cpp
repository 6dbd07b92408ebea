/*
 * Checks the CRC-32, MD5 and SHA-1 routines against fixed expected values. Two helpers run a full
 * start, input and finish sequence on a context and turn the digest into lowercase hex, so that
 * the tests can compare plain strings. Text is fed whole, in pieces and repeatedly, because the
 * digest must not depend on how the input is split between calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Checksum/Checksum.h"

namespace
{
// A chunk of 0 hashes the text in one call. Otherwise it goes in steps of chunk bytes with a
// shorter last one: 26 letters with chunk 7 give 7, 7, 7 and 5.
std::string Md5Hex(const std::string& text, size_t chunk = 0)
{
    MD5Context c;
    MD5_Init(&c);
    if (chunk == 0)
        MD5_Update(&c, text.data(), text.size());
    else
        for (size_t i = 0; i < text.size(); i += chunk)
            MD5_Update(&c, text.data() + i, std::min(chunk, text.size() - i));
    MD5_Final(&c);
    std::string hex;
    char b[3];
    for (uint8_t byte : c.digest)
    {
        std::snprintf(b, sizeof b, "%02x", byte);
        hex += b;
    }
    return hex;
}

std::string Sha1Hex(const std::string& text, int repeat = 1)
{
    SHA1Context c;
    SHA1_Reset(&c);
    for (int i = 0; i < repeat; ++i)
        SHA1_Input(&c, text.data(), text.size());
    if (!SHA1_Result(&c))
        return "corrupted";
    std::string hex;
    char b[9];
    // Printing each word as a number puts its high digit first, whatever the byte order of the
    // machine.
    for (uint32_t w : c.intermediateHash)
    {
        std::snprintf(b, sizeof b, "%08x", w);
        hex += b;
    }
    return hex;
}
}  // namespace

TEST(Checksum, Crc32HasNoFinalInversion)
{
    Crc32_Init();
    EXPECT_EQ(Crc32_String("123456789"), 0x340BC6D9u);
    EXPECT_EQ(Crc32_Buffer("123456789", 9), 0x340BC6D9u);
    // Without the inversion, empty input leaves the all-ones start value.
    EXPECT_EQ(Crc32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Buffer("a\0b", 3), 0xEA17878Eu) << "bytes after a zero count";
}

TEST(Checksum, Md5Rfc1321Suite)
{
    struct Case
    {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text;
        // Seven does not divide the 64-byte block, so in the 80-character case a piece straddles
        // the block boundary. Empty text makes no update call at all.
        EXPECT_EQ(Md5Hex(c.text, 7), c.digest) << "in pieces: " << c.text;
    }
}

TEST(Checksum, Sha1Rfc3174Suite)
{
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // At 56 bytes the padding and the 8-byte length no longer fit in the first block, so a second
    // one is needed.
    EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1Hex("a", 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Sha1Hex("0123456701234567012345670123456701234567012345670123456701234567", 10),
              "dea356a2cddd90c7a7ecedc5ebb563934f460452");
}

TEST(Checksum, Sha1PadsOnceAndRefusesLateInput)
{
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&c));
    uint32_t first = c.intermediateHash[0];
    ASSERT_TRUE(SHA1_Result(&c));
    EXPECT_EQ(c.intermediateHash[0], first) << "a second result does not pad again";
    SHA1_Input(&c, "x", 1);
    EXPECT_FALSE(SHA1_Result(&c));
}
