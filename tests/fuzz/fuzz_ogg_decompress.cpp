// libFuzzer entry for whole-sound Ogg decoding: DecompressOgg over any bytes
// (the stream states its own length, which is not to be trusted), through
// the memory reader that Tremor drives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzAudio.h"
#include "audio/Audio/Audio_Main.h"
#include "audio/Ogg/Audio_Ogg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzAudio_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    SAudioSound sound;
    sound.hasName = true;
    sound.name = "fuzz.ogg";
    sound.data = bytes.empty() ? nullptr : bytes.data();
    sound.dataSize = static_cast<uint32_t>(bytes.size());
    FuzzAudio_Drop(DecompressOgg(&sound));
    return 0;
}
