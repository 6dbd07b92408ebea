// Game-data bytes for the SOND and AUDO readers: offsets count from the
// first byte, as in the container.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
class SoundChunkBytes
{
public:
    uint32_t Here() const { return static_cast<uint32_t>(data.size()); }
    uint32_t U32(uint32_t v)
    {
        uint32_t at = Here();
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return at;
    }
    void Set(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    uint32_t Text(const char* t)
    {
        uint32_t at = Here();
        data.insert(data.end(), t, t + std::strlen(t) + 1);
        return at;
    }
    // An AUDO entry: the length, then the bytes.
    uint32_t File(const std::string& bytes)
    {
        uint32_t at = U32(static_cast<uint32_t>(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
        return at;
    }

    struct SSound
    {
        const char* name = nullptr;  // null: offset 0
        int32_t kind = 0;
        const char* extension = nullptr;
        const char* fileName = nullptr;
        int32_t effects = 0;
        float volume = 1.0f;
        float pan = 0.0f;
        uint32_t preload = 0;
        int32_t audo = -1;
    };
    // A SOND entry with its texts placed before it.
    uint32_t Sound(const SSound& s)
    {
        uint32_t name = s.name ? Text(s.name) : 0;
        uint32_t extension = s.extension ? Text(s.extension) : 0;
        uint32_t fileName = s.fileName ? Text(s.fileName) : 0;
        uint32_t at = U32(name);
        U32(static_cast<uint32_t>(s.kind));
        U32(extension);
        U32(fileName);
        U32(static_cast<uint32_t>(s.effects));
        F32(s.volume);
        F32(s.pan);
        U32(s.preload);
        U32(static_cast<uint32_t>(s.audo));
        return at;
    }
    // A SOND entry: name, kind, extension, file name, effects, volume, pan, preload, AUDO index.
    uint32_t Entry(int32_t kind, uint32_t fileName, float volume, int32_t audo)
    {
        uint32_t at = U32(0);
        U32(static_cast<uint32_t>(kind));
        U32(0);
        U32(fileName);
        U32(0);
        F32(volume);
        F32(0);
        U32(0);
        U32(static_cast<uint32_t>(audo));
        return at;
    }
    // A counted list of offsets (0: none); gives the body's offset.
    uint32_t List(const std::vector<uint32_t>& offsets)
    {
        uint32_t at = U32(static_cast<uint32_t>(offsets.size()));
        for (uint32_t o : offsets)
            U32(o);
        return at;
    }
    std::vector<uint8_t> data{'F', 'O', 'R', 'M', 0, 0, 0, 0};
};
}  // namespace testsupport
