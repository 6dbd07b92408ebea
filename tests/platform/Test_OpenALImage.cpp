// Sound file images are checked before freealut reads them: its memory
// reader trusts the sizes an image states.
#include <gtest/gtest.h>

#include <string>

#include "platform/openal/OpenAL.h"

namespace
{
// Low byte first, as RIFF stores its sizes. Always four bytes, zeros included: 16 becomes 10 00 00
// 00 in hex.
std::string LE(uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
// High byte first, for the AU header.
std::string BE(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// A mono 16-bit PCM format of 16 bytes. The lengths given as 4 keep the zero bytes, at which a
// plain literal would end.
std::string Fmt()
{
    return "fmt " + LE(16) + std::string("\x01\x00\x01\x00", 4) + LE(22050) + LE(44100) + std::string("\x02\x00\x10\x00", 4);
}
std::string Wav(const std::string& chunks)
{
    // The stated size counts "WAVE" too, hence the 4. It fits the chunks given, so a bad image is
    // bad inside its chunks.
    return "RIFF" + LE(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}
std::string Au(uint32_t offset, uint32_t size, size_t total)
{
    std::string s = ".snd" + BE(offset) + BE(size) + BE(3) + BE(8000) + BE(1);
    // Pads or cuts to total: 28 leaves four data bytes after the 24-byte header, and 15 cuts the
    // header itself.
    s.resize(total, '\0');
    return s;
}

TEST(OpenALImage, OnlyImagesThatHoldTheirStatedDataPass)
{
    // Sizes of 0xFFFFFFFF catch a check whose 32-bit sum of offset and size wraps to a small
    // number.
    const struct
    {
        const char* name;
        std::string image;
        bool fits;
    } cases[] = {
        {"Wav", Wav(Fmt() + "data" + LE(4) + "abcd"), true},
        {"WavExtraChunkFirst", Wav("LIST" + LE(2) + "xy" + Fmt() + "data" + LE(2) + "ab"), true},
        {"WavDataCut", Wav(Fmt() + "data" + LE(8) + "abcd"), false},
        {"WavDataFourGB", Wav(Fmt() + "data" + LE(0xFFFFFFFFu) + "abcd"), false},
        {"WavNoFormat", Wav("data" + LE(4) + "abcd"), false},
        {"WavShortFormat", Wav("fmt " + LE(4) + "abcd" + "data" + LE(0)), false},
        {"WavNoData", Wav(Fmt()), false},
        {"WavChunkHeaderCut", Wav(Fmt() + "da"), false},
        {"Au", Au(24, 4, 28), true},
        {"AuDataCut", Au(24, 8, 28), false},
        {"AuOffsetInsideHeader", Au(8, 4, 28), false},
        {"AuUnknownSize", Au(24, 0xFFFFFFFFu, 28), false},
        {"AuHeaderCut", Au(24, 0, 15), false},
        {"Mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x00\x00\x00", 12), false},
        {"Empty", std::string(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenAL_SoundImageFits(c.image.data(), static_cast<int64_t>(c.image.size())), c.fits) << c.name;
    EXPECT_FALSE(OpenAL_SoundImageFits(nullptr, 100));
}
}  // namespace
