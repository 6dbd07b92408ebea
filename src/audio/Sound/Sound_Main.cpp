// The legacy sound table and the slot layer of the legacy device.
#include "audio/Sound/Sound_Main.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Audio/Audio_Main.h"
#include "core/Console/Console.h"
#include "core/GameData/GameData_View.h"
#include "core/State/State.h"
#include "core/Stream/CStream.h"

namespace
{
// One index of the table, which owns its CSound through a raw pointer. A null sound marks an index
// that is empty or deleted. hasName keeps a missing name apart from an empty one, because
// Sound_Name returns null only for the former.
struct SSoundEntry
{
    CSound* sound = nullptr;
    bool hasName = false;
    std::string name;
};

struct SSoundTable
{
    std::vector<SSoundEntry> entries;  // one per sound index
    bool hasMusicName = false;
    std::string musicName;  // the file name Sound_Play last sent to the music path
    void Reset();
};
TLayerState<SSoundTable> g_Sound(EStateLayer::Audio, "sounds");

// The device's slots: they live as long as the device (Sound_FreeSlots).
struct SSoundSlots
{
    std::vector<SSoundSlot> slots;
};
SSoundSlots g_SoundSlots;

// Leaves the entries in place with null sounds, so a second call does no harm and the caller
// decides whether to clear or resize the table. The slot list must still exist here, because the
// CSound destructor releases into it.
void DeleteSounds()
{
    // A sound's slot goes back to the device as the sound goes.
    for (SSoundEntry& e : g_Sound.entries)
    {
        delete e.sound;
        e.sound = nullptr;
    }
}

// A sound's slot goes back to the device as it goes, as at the run's end.
void SSoundTable::Reset()
{
    DeleteSounds();
    entries.clear();
    hasMusicName = false;
    musicName.clear();
}

void SetName(SSoundEntry& e, const char* name)
{
    e.hasName = name != nullptr;
    e.name = name ? name : "";
}

// Compares bytes, so case matters and "a.MP3" is not an ".mp3" name. The length test keeps name +
// n - m from pointing before the text.
bool EndsWith(const char* name, const char* ending)
{
    size_t n = std::strlen(name), m = std::strlen(ending);
    return n >= m && std::memcmp(name + n - m, ending, m) == 0;
}

// Null for a number outside the list, but a released slot is still returned. The pointer holds
// only until Sound_AllocSlot grows the list or Sound_FreeSlots empties it.
SSoundSlot* Slot(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(g_SoundSlots.slots.size()))
        return nullptr;
    return &g_SoundSlots.slots[static_cast<size_t>(slot)];
}

// Matches only the piece most recently sent to the music path, and only by the exact name given
// then. Other names are handled through their slot.
bool IsMusicName(const char* fileName)
{
    return fileName && g_Sound.hasMusicName && g_Sound.musicName == fileName;
}
}  // namespace

// ---- chunks and life cycle ----

void Sound_Startup() {}

bool Sound_Init(CGameDataView& view, uint32_t body, uint32_t size)
{
    DebugConsole->Output("Sound_Init()\n");
    CGameDataContext context(view, "chunk SOND");
    // The end is added up in 64 bits so that a large body and size cannot wrap round to a small
    // offset.
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "sound list");
    if (view.Failed())
        return false;
    // Comes after the list has been checked, so a bad list leaves the old table alone, and before
    // resize, which could drop entries without deleting their sounds.
    DeleteSounds();
    g_Sound.entries.resize(list.count);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        SSoundEntry& e = g_Sound.entries[i];
        e.sound = nullptr;
        SetName(e, nullptr);
        uint32_t entry = list.At(i);
        // An empty entry still takes up its index, so the sounds after it keep their numbers.
        if (entry == 0)
            continue;
        std::string where = "sound " + std::to_string(i);
        CGameDataContext inner(view, where.c_str());
        auto* sound = new CSound;
        // Stored before loading, so the table already owns the sound if the load fails and returns
        // early.
        e.sound = sound;
        if (!sound->LoadFromChunk(view, entry))
            return false;
        // The name offset is the first word of the entry; CSound::LoadFromChunk reads the fields
        // from byte 4 on.
        uint32_t nameOffset = view.U32(entry);
        if (nameOffset != 0)
        {
            const char* name = view.Text(nameOffset, "sound name");
            if (name == nullptr)
                return false;
            SetName(e, name);
        }
    }
    return true;
}

// Has to follow Sound_Init, whose entries hold the audoIndex values matched here. Sounds with the
// same index share the same bytes.
bool Wave_Init(CGameDataView& view, uint32_t body, uint32_t size)
{
    DebugConsole->Output("Wave_Init()\n");
    CGameDataContext context(view, "chunk AUDO");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "embedded sound list");
    if (view.Failed())
        return false;
    for (SSoundEntry& e : g_Sound.entries)
    {
        CSound* s = e.sound;
        // The negative test must come before the cast, which would turn -1 into a huge index.
        if (s == nullptr || s->audoIndex < 0 || static_cast<uint32_t>(s->audoIndex) >= list.count)
            continue;
        uint32_t entry = list.At(static_cast<uint32_t>(s->audoIndex));
        if (entry == 0)
            continue;
        uint32_t length = view.U32(entry, "embedded sound length");
        // The entry is a 4-byte length followed by the data: at offset 1000 with length 500, the
        // bytes run from 1004 to 1503.
        const uint8_t* bytes = view.Bytes(static_cast<uint64_t>(entry) + 4, length, "embedded sound");
        if (bytes == nullptr)
            return false;
        // Borrowed and not copied, so the game data must outlive every load of this sound.
        s->embedded = bytes;
        s->embeddedLength = length;
    }
    return true;
}

// Needs the bytes from Wave_Init, since LoadBackend gives a sound of kind 0, 1 or 2 no slot
// without data. Sounds not marked for preload wait for their first GetSlot.
bool Sound_Prepare()
{
    for (SSoundEntry& e : g_Sound.entries)
        if (e.sound)
            e.sound->Prepare();
    return true;
}

void Sound_Free()
{
    // Must come before the clear, because an entry does not delete its sound when it is destroyed.
    // The remembered music name is kept here, while Sound_End drops it too.
    DeleteSounds();
    g_Sound.entries.clear();
}

void Sound_End()
{
    DeleteSounds();
    g_Sound.entries.clear();
    g_Sound.hasMusicName = false;
    g_Sound.musicName.clear();
    Audio_Reset();
}

// ---- the table ----

int32_t Sound_Count()
{
    // Counts indexes, including those whose sound is null, so it is a bound for loops and not the
    // number of sounds.
    return static_cast<int32_t>(g_Sound.entries.size());
}

CSound* Sound_Data(int32_t index)
{
    if (index < 0 || index >= Sound_Count())
        return nullptr;
    return g_Sound.entries[static_cast<size_t>(index)].sound;
}

bool Sound_Exists(int32_t index)
{
    return Sound_Data(index) != nullptr;
}

// Three answers are possible: "<undefined>" for an index without a sound, null for a sound without
// a name, and otherwise text owned by the table, valid only until that entry changes.
const char* Sound_Name(int32_t index)
{
    if (!Sound_Exists(index))
        return "<undefined>";
    const SSoundEntry& e = g_Sound.entries[static_cast<size_t>(index)];
    return e.hasName ? e.name.c_str() : nullptr;
}

int32_t Sound_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    // With duplicate names the lowest index wins; deleted entries are passed over.
    for (int32_t i = 0; i < Sound_Count(); ++i)
    {
        const SSoundEntry& e = g_Sound.entries[static_cast<size_t>(i)];
        if (e.sound && e.hasName && e.name == name)
            return i;
    }
    return -1;
}

int32_t Sound_Add(const char* path, int32_t kind, bool preload)
{
    // New sounds go at the end and do not fill deleted indexes, so a number once handed out is not
    // given to another sound by adding.
    int32_t index = Sound_Count();
    g_Sound.entries.emplace_back();
    SSoundEntry& e = g_Sound.entries.back();
    SetName(e, path);
    e.sound = new CSound;
    return e.sound->LoadFromFile(path, kind, preload) ? index : -1;
}

bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload)
{
    // Only the range is tested, so a deleted index can be filled again. The entry's name is left
    // as it was.
    if (index < 0 || index >= Sound_Count())
        return false;
    SSoundEntry& e = g_Sound.entries[static_cast<size_t>(index)];
    delete e.sound;
    e.sound = new CSound;
    return e.sound->LoadFromFile(path, kind, preload);
}

bool Sound_Delete(int32_t index)
{
    if (!Sound_Exists(index))
        return false;
    SSoundEntry& e = g_Sound.entries[static_cast<size_t>(index)];
    delete e.sound;
    // The entry stays as a gap; erasing it would shift the number of each later sound.
    e.sound = nullptr;
    SetName(e, nullptr);
    return true;
}

// ---- slots ----

int32_t Sound_SlotCount()
{
    return static_cast<int32_t>(g_SoundSlots.slots.size());
}

const SSoundSlot* Sound_Slot(int32_t slot)
{
    return Slot(slot);
}

int32_t Sound_AllocSlot(int32_t kind)
{
    size_t i = 0;
    // Takes the lowest free slot and grows the list only when none is free: with 0 and 2 in use,
    // the answer is 1.
    while (i < g_SoundSlots.slots.size() && g_SoundSlots.slots[i].inUse)
        ++i;
    if (i == g_SoundSlots.slots.size())
        g_SoundSlots.slots.emplace_back();
    SSoundSlot& s = g_SoundSlots.slots[i];
    s.inUse = true;
    // Kind 3 is stored as 1, so its volume goes to the music and Sound_LoadFromMemory makes no
    // buffer for it.
    s.kind = kind == 3 ? 1 : kind;
    s.buffer = nullptr;
    return static_cast<int32_t>(i);
}

void Sound_FreeSlots()
{
    for (SSoundSlot& s : g_SoundSlots.slots)
        if (Sound_Device())
            Sound_Device()->Free(s.buffer);
        else
            delete s.buffer;
    g_SoundSlots.slots.clear();
}

int32_t Sound_LoadFromMemory(const uint8_t* bytes, uint32_t length, int32_t kind)
{
    int32_t slot = Sound_AllocSlot(kind);
    SSoundSlot& s = g_SoundSlots.slots[static_cast<size_t>(slot)];
    // Other kinds, null bytes or a missing device give a slot without a buffer, which is still a
    // valid result: playing it does nothing. The length limit is there because Load takes a signed
    // count.
    if (bytes && (s.kind == 0 || s.kind == 2) && Sound_Device() && length <= INT32_MAX)
        s.buffer = Sound_Device()->Load(bytes, static_cast<int32_t>(length), slot);
    return slot;
}

int32_t Sound_LoadFromStream(CStream* stream, int32_t kind)
{
    int32_t slot = Sound_AllocSlot(kind);
    if (stream && Sound_Device())
        g_SoundSlots.slots[static_cast<size_t>(slot)].buffer =
            Sound_Device()->Load(stream->GetBuffer(), stream->GetSize(), slot);
    return slot;
}

void Sound_ReleaseSlot(int32_t slot)
{
    SSoundSlot* s = Slot(slot);
    // Makes a second release of the same number harmless.
    if (s == nullptr || !s->inUse)
        return;
    if (Sound_Device())
        Sound_Device()->Free(s->buffer);
    else
        delete s->buffer;
    // Sound_StopAll passes on every slot's buffer without looking at inUse, so a stale pointer
    // here would reach the device.
    s->buffer = nullptr;
    s->inUse = false;
}

// ---- playing ----

void Sound_Play(const char* fileName, int32_t slot, bool loop)
{
    SoundHardware* device = Sound_Device();
    // The file name alone picks the music path, and the slot is then ignored. Both MIDI endings
    // are needed, as "song.midi" does not end in ".mid".
    if (fileName && (EndsWith(fileName, ".mp3") || EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi")))
    {
        // Remembered even without a device, so that later calls with this name still take the
        // music path.
        g_Sound.hasMusicName = true;
        g_Sound.musicName = fileName;
        if (device == nullptr)
            return;
        if (EndsWith(fileName, ".mp3"))
            device->PlayMP3(fileName, loop);
        else
            device->PlayMIDI(fileName, loop);
        return;
    }
    if (SSoundSlot* s = Slot(slot); s && device)
        device->Play(s->buffer, loop);
}

void Sound_Stop(const char* fileName, int32_t slot)
{
    SoundHardware* device = Sound_Device();
    if (IsMusicName(fileName))
    {
        if (device)
            device->StopMusic();
        g_Sound.hasMusicName = false;
        g_Sound.musicName.clear();
        return;
    }
    if (SSoundSlot* s = Slot(slot); s && device)
        device->Stop(s->buffer);
}

bool Sound_IsPlaying(const char* fileName, int32_t slot)
{
    SoundHardware* device = Sound_Device();
    if (device == nullptr)
        return false;
    if (IsMusicName(fileName))
        return device->PlayingMP3();
    SSoundSlot* s = Slot(slot);
    return s && device->Playing(s->buffer);
}

void Sound_StopAll()
{
    SoundHardware* device = Sound_Device();
    if (device == nullptr)
        return;
    for (SSoundSlot& s : g_SoundSlots.slots)
        device->Stop(s.buffer);
    // The remembered name stays, so asking about it afterwards still queries the music player.
    device->StopMusic();
}

void Sound_SetVolume(int32_t slot, double volume, int32_t ms)
{
    SSoundSlot* s = Slot(slot);
    SoundHardware* device = Sound_Device();
    if (s == nullptr || device == nullptr)
        return;
    // Slots of kind 1 share the one music volume, so setting it through any of them changes it for
    // all.
    if (s->kind == 1)
        device->SetMusicVolume(static_cast<float>(volume), ms);
    else
        device->SetVolume(s->buffer, static_cast<float>(volume), ms);
}

void Sound_SetMasterVolume(double volume)
{
    // Without a device the value is dropped; Sound_InitDevice starts the master volume at 1.0 in
    // any case.
    if (Sound_Device())
        Sound_Device()->SetMasterVolume(static_cast<float>(volume));
}

// ---- features with nothing to do here ----

void Sound_SetPan(int32_t, double) {}
// CSound::LoadBackend still calls this for sounds that state effects, and they play without them.
void Sound_SetEffect(int32_t, int32_t) {}
void Sound_SetBackgroundTempo(double) {}
void Sound_SetSearchDirectory(const char*) {}
void Sound_EffectChorus(int32_t, const double*, int32_t) {}
void Sound_EffectCompressor(int32_t, const double*, int32_t) {}
void Sound_EffectEcho(int32_t, const double*, int32_t) {}
void Sound_EffectFlanger(int32_t, const double*, int32_t) {}
void Sound_EffectGargle(int32_t, const double*, int32_t) {}
void Sound_EffectEqualizer(int32_t, const double*, int32_t) {}
void Sound_EffectReverb(int32_t, const double*, int32_t) {}
// Sounds of kind 2 are loaded and played just like kind 0, because position, velocity, distance
// and cone are ignored.
void Sound_3DSetPosition(int32_t, const double*, int32_t) {}
void Sound_3DSetVelocity(int32_t, const double*, int32_t) {}
void Sound_3DSetDistance(int32_t, const double*, int32_t) {}
void Sound_3DSetCone(int32_t, const double*, int32_t) {}
