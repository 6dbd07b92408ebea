// SHA-1 as RFC 3174 gives it.
#include <cstring>

#include "core/Checksum/Checksum.h"

namespace
{
// Hashes a message into five 32-bit words, collecting bytes in the context's block and folding
// each full block into the hash. SHA1_Reset comes first, SHA1_Input may be called repeatedly, and
// SHA1_Result pads the message and leaves the digest as words in intermediateHash. The computed
// and corrupted flags guard that order: non-empty input after the result spoils the context until
// the next SHA1_Reset.
inline uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void ProcessBlock(SHA1Context* context)
{
    static const uint32_t kK[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    // Words are read high byte first, the opposite of MD5.
    for (int t = 0; t < 16; ++t)
        w[t] = static_cast<uint32_t>(context->messageBlock[t * 4]) << 24 |
               static_cast<uint32_t>(context->messageBlock[t * 4 + 1]) << 16 |
               static_cast<uint32_t>(context->messageBlock[t * 4 + 2]) << 8 |
               static_cast<uint32_t>(context->messageBlock[t * 4 + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = context->intermediateHash[0], b = context->intermediateHash[1], c = context->intermediateHash[2],
             d = context->intermediateHash[3], e = context->intermediateHash[4];
    for (int t = 0; t < 80; ++t)
    {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40)
            f = b ^ c ^ d;
        else if (t < 60)
            f = (b & c) | (b & d) | (c & d);
        else
            f = b ^ c ^ d;
        // Each constant serves 20 steps: t = 45 uses kK[2].
        uint32_t temp = Rotl(a, 5) + f + e + w[t] + kK[t / 20];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    context->intermediateHash[0] += a;
    context->intermediateHash[1] += b;
    context->intermediateHash[2] += c;
    context->intermediateHash[3] += d;
    context->intermediateHash[4] += e;
    // SHA1_Input and PadMessage both rely on this to start the next block at byte 0.
    context->messageBlockIndex = 0;
}

void PadMessage(SHA1Context* context)
{
    // The 0x80 byte and the 8 length bytes must fit: at index 55 the marker takes the last free
    // byte before 56, while from 56 on a second block is needed.
    if (context->messageBlockIndex > 55)
    {
        context->messageBlock[context->messageBlockIndex++] = 0x80;
        while (context->messageBlockIndex < 64)
            context->messageBlock[context->messageBlockIndex++] = 0;
        ProcessBlock(context);
        // ProcessBlock has set the index to 0, so this zeroes the first 56 bytes of the extra
        // block.
        while (context->messageBlockIndex < 56)
            context->messageBlock[context->messageBlockIndex++] = 0;
    }
    else
    {
        context->messageBlock[context->messageBlockIndex++] = 0x80;
        while (context->messageBlockIndex < 56)
            context->messageBlock[context->messageBlockIndex++] = 0;
    }
    for (int i = 0; i < 4; ++i)
    {
        context->messageBlock[56 + i] = static_cast<uint8_t>(context->lengthHigh >> (24 - 8 * i));
        context->messageBlock[60 + i] = static_cast<uint8_t>(context->lengthLow >> (24 - 8 * i));
    }
    ProcessBlock(context);
}
}  // namespace

void SHA1_Reset(SHA1Context* context)
{
    std::memset(context, 0, sizeof *context);
    context->intermediateHash[0] = 0x67452301;
    context->intermediateHash[1] = 0xEFCDAB89;
    context->intermediateHash[2] = 0x98BADCFE;
    context->intermediateHash[3] = 0x10325476;
    context->intermediateHash[4] = 0xC3D2E1F0;
}

void SHA1_Input(SHA1Context* context, const void* bytes, size_t length)
{
    // Empty input returns before the computed check, so it does no harm even after the result.
    if (length == 0 || context->corrupted)
        return;
    if (context->computed)
    {
        context->corrupted = 1;
        return;
    }
    const auto* input = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length && !context->corrupted; ++i)
    {
        context->messageBlock[context->messageBlockIndex++] = input[i];
        context->lengthLow += 8;
        // The count grows in steps of 8, which divide 2^32, so an overflow lands exactly on 0 and
        // carries into the high word.
        if (context->lengthLow == 0)
        {
            context->lengthHigh++;
            if (context->lengthHigh == 0)
                context->corrupted = 1;  // message too long
        }
        if (context->messageBlockIndex == 64)
            ProcessBlock(context);
    }
}

bool SHA1_Result(SHA1Context* context)
{
    if (context->corrupted)
        return false;
    // Padding again would change the hash, so later calls skip it and the same digest stays in
    // place.
    if (!context->computed)
    {
        PadMessage(context);
        std::memset(context->messageBlock, 0, sizeof context->messageBlock);
        context->lengthLow = 0;
        context->lengthHigh = 0;
        context->computed = 1;
    }
    return true;
}
