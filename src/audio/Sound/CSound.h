// One sound of the legacy sound table: what is known about it and its data
// (a file image embedded in the game data, or a whole file read at run
// time), loaded into a slot of the legacy device when first needed.
#pragma once
#include <cstdint>
#include <string>

class CGameDataView;
class CStream;

class CSound
{
public:
    CSound() { Clear(); }
    ~CSound() { Clear(); }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Forgets everything but the embedded data and its AUDO index, and
    // gives the slot back.
    void Clear();
    // From a SOND entry (36 bytes at the offset); false when it does not lie
    // inside the game data.
    bool LoadFromChunk(CGameDataView& view, uint32_t entry);
    // From a file through the file sandbox; false (and cleared) when there
    // is no such file.
    bool LoadFromFile(const char* path, int32_t kind, bool preload);
    // Ties the sound to a device slot; the slot or -1.
    int32_t LoadBackend();
    int32_t GetSlot();
    void Prepare();
    void Discard();

    int32_t kind = -1;  // 0 normal, 1 background music, 2 3D, 3 multimedia; -1 cleared
    std::string extension;  // with its dot, such as ".wav"; "" for none
    std::string fileName;   // without folders; "" for none
    CStream* fileData = nullptr;
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t slot = -1;
    // The AUDO entry's file image (borrowed from the game data), null for none.
    const uint8_t* embedded = nullptr;
    uint32_t embeddedLength = 0;
    int32_t audoIndex = -1;
};
