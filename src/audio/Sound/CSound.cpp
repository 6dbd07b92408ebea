// One sound of the legacy sound table and the decisions that tie it to a
// slot of the legacy device.
#include "audio/Sound/CSound.h"

#include <cstring>

#include "audio/Sound/Sound_Main.h"
#include "core/File/LoadSave.h"
#include "core/File/Support_File.h"
#include "core/GameData/GameData_View.h"
#include "core/Memory/MemoryManager.h"
#include "core/Stream/CStream.h"

namespace
{
// A memory-manager text taken into a string ("" for null) and freed.
std::string Take(char* text)
{
    std::string s = text ? text : "";
    MEM_FREE(text);
    return s;
}
}  // namespace

void CSound::Clear()
{
    kind = -1;
    extension.clear();
    fileName.clear();
    if (fileData)
    {
        CStream_Delete(fileData);
        fileData = nullptr;
    }
    volume = 1.0;
    pan = 0.0;
    effects = 0;
    preload = true;
    if (slot >= 0)
    {
        Sound_ReleaseSlot(slot);
        slot = -1;
    }
}

bool CSound::LoadFromChunk(CGameDataView& view, uint32_t entry)
{
    Clear();
    if (view.Bytes(entry, 36, "sound entry") == nullptr)
        return false;
    auto text = [&](uint32_t at, const char* what) -> std::string {
        uint32_t offset = view.U32(at);
        const char* t = offset != 0 ? view.Text(offset, what) : nullptr;
        return t ? t : "";
    };
    kind = view.I32(entry + 4);
    extension = text(entry + 8, "sound extension");
    fileName = text(entry + 12, "sound file name");
    effects = view.I32(entry + 16);
    volume = view.F32(entry + 20);
    pan = view.F32(entry + 24);
    preload = view.U32(entry + 28) != 0;
    audoIndex = view.I32(entry + 32);
    return !view.Failed();
}

bool CSound::LoadFromFile(const char* path, int32_t newKind, bool newPreload)
{
    Clear();
    // Only files the sandbox gives: the save area, then the program folder.
    if (path == nullptr || !(LoadSave_SaveFileExists(path) || LoadSave_BundleFileExists(path)))
        return false;
    extension = Take(Support_FilenameExt(path));
    fileName = Take(Support_FilenameName(path));
    fileData = new CStream(0);
    fileData->LoadFile(path, 0);
    kind = newKind;
    preload = newPreload;
    if (preload)
        LoadBackend();
    return true;
}

int32_t CSound::LoadBackend()
{
    int32_t got = -1;
    // Plays as MCI music by its file name: a slot without a buffer.
    bool music = kind != 0 && extension.compare(0, 4, ".mp3") == 0;
    if (music)
        got = Sound_LoadFromMemory(nullptr, 0, kind);
    else if (kind == 0 || kind == 1 || kind == 2)
    {
        if (embedded == nullptr && fileData == nullptr)
            return slot;
        got = embedded ? Sound_LoadFromMemory(embedded, embeddedLength, kind) : Sound_LoadFromStream(fileData, kind);
    }
    else if (kind == 3)
        got = Sound_LoadFromMemory(nullptr, 0, 3);
    if (got < 0)
        return slot;
    // The slot given up for the new one is released, so that restoring a
    // loaded sound does not keep the old buffer and sources for good.
    if (slot >= 0 && slot != got)
        Sound_ReleaseSlot(slot);
    slot = got;
    if (music)
        return slot;
    if (effects > 0)
        Sound_SetEffect(slot, effects);
    Sound_SetVolume(slot, volume, 0);
    Sound_SetPan(slot, pan);
    return slot;
}

int32_t CSound::GetSlot()
{
    if (slot < 0)
        LoadBackend();
    return slot;
}

void CSound::Prepare()
{
    if (preload)
        LoadBackend();
}

void CSound::Discard()
{
    if (slot >= 0)
        Sound_ReleaseSlot(slot);
    slot = -1;
}
