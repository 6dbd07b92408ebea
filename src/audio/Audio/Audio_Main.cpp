// The audio engine: sounds from SOND/AUDO, voices on OpenAL sources, the
// music voice, fades counted in frames, and the per-frame tick.
#include "audio/Audio/Audio_Main.h"

#include <cstring>

#include "audio/Sound/Sound_Main.h"
#include "audio/Sound/SoundHardware.h"
#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/GameData/GameData_View.h"
#include "core/State/State.h"
#include "platform/openal/OpenAL.h"

namespace
{
TLayerState<SAudioEngine> g_Audio(EStateLayer::Audio, "audio engine");
// Hooks supplied by the host. Either one may be unset, so each is tested before it is called.
SAudioHost g_Host;

IOpenAL& AL()
{
    return OpenAL();
}

// Reading the error also clears it, so a call placed before a play keeps an older error from being
// blamed on that play.
void Check(const char* message)
{
    if (AL().GetError() != 0)
        DebugConsole->Output("%s", message);
}

bool SoundStreams(const SAudioSound* s)
{
    return s && (s->streamFromFile || s->streamed);
}

// There is no range check here: call it only for a voice with a valid sourceIndex, testing
// HasSource first where that is in doubt.
uint32_t SourceOf(const SAudioVoice* v)
{
    return g_Audio.sources[static_cast<size_t>(v->sourceIndex)];
}

bool HasSource(const SAudioVoice* v)
{
    return v->sourceIndex >= 0 && static_cast<size_t>(v->sourceIndex) < g_Audio.sources.size();
}

// A voice without a source reads as STOPPED, so an in-memory voice in that state counts as ended.
int32_t SourceState(const SAudioVoice* v)
{
    return HasSource(v) ? AL().GetSourcei(SourceOf(v), OAL::SOURCE_STATE) : OAL::STOPPED;
}

// Moves a gain one tick along its fade. The result is held between 0 and 1, but only while a fade
// runs: a gain set directly is not clamped here.
void StepFade(float& gain, float& delta, int32_t& steps)
{
    if (steps <= 0)
        return;
    gain += delta;
    if (gain < 0.0f)
        gain = 0.0f;
    else if (gain > 1.0f)
        gain = 1.0f;
    --steps;
}

// The gains of voice, sound and emitter multiply: 0.5 * 0.8 * 0.5 gives 0.2. A missing sound
// counts as 1.
float EffectiveGain(const SAudioVoice* v)
{
    const SAudioSound* s = Audio_Data(v->soundIndex);
    float g = v->gain * (s ? s->gain : 1.0f);
    if (v->emitter)
        g *= v->emitter->gain;
    return g;
}

void DeleteVoices()
{
    // Emitters hold plain pointers to the voices, so their lists are emptied before the voices are
    // deleted.
    for (SAudioEmitter* e : g_Audio.emitters)
        if (e)
            e->voices.clear();
    for (SAudioVoice* v : g_Audio.voices)
        delete v;
    g_Audio.voices.clear();
    delete g_Audio.music;
    g_Audio.music = nullptr;
}

// Callers stop all playback first, since OpenAL refuses to change the buffer of a source that is
// playing or paused.
void DeleteSources()
{
    for (uint32_t s : g_Audio.sources)
        AL().Sourcei(s, OAL::BUFFER, 0);
    if (!g_Audio.sources.empty())
        AL().DeleteSources(static_cast<int32_t>(g_Audio.sources.size()), g_Audio.sources.data());
    g_Audio.sources.clear();
}

// Fields every play sets on the voice it got.
void SetUpVoice(SAudioVoice* v, int32_t sound, float priority, int32_t loop)
{
    // A reused voice object gets a new id with every play, so a handle from an earlier play no
    // longer finds it.
    v->id = static_cast<uint32_t>(g_Audio.nextVoiceId++);
    v->priority = priority;
    v->soundIndex = sound;
    v->loop = loop > 0;
    // Clears what the previous use left behind. fadeDelta may stay, because StepFade ignores it
    // while fadeSteps is 0.
    v->gain = 1.0f;
    v->fadeSteps = 0;
}
}  // namespace

SAudioEngine& Audio_Engine()
{
    return g_Audio;
}

SAudioHost& Audio_Host()
{
    return g_Host;
}

// Turns milliseconds into a number of ticks. At room speed 30 a step is 1000 / 30 = 33 ms, so 1000
// ms gives 30 steps. The result is at least 1 because callers divide by it.
int32_t Audio_FadeSteps(int32_t ms)
{
    int32_t speed = g_Host.roomSpeed ? g_Host.roomSpeed() : 30;
    // Speed 0 would divide by zero, and a speed above 1000 would round the step down to 0; both
    // end up as a step of 1 ms.
    int32_t step = speed == 0 ? 1 : 1000 / speed;
    if (step < 1)
        step = 1;
    int32_t steps = ms / step;
    return steps < 1 ? 1 : steps;
}

// ---- loading ----

bool Audio_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    // Builds the sound table without any audio data. Audio_WAVs then links the data to these
    // entries and Audio_Prepare makes buffers from it, so the three have to run in that order.
    DebugConsole->Output("Audio_Load()\n");
    CGameDataContext context(view, "chunk SOND");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "sound list");
    if (view.Failed())
        return false;
    for (SAudioSound* s : g_Audio.sounds)
        delete s;
    g_Audio.sounds.assign(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t e = list.At(i);
        // An absent entry leaves a null in the table, so that sound indices keep matching list
        // positions. Every loop over the sounds has to expect such nulls.
        if (e == 0)
            continue;
        // The last field read starts at e + 32 and is four bytes long, which makes 36.
        if (view.Bytes(e, 36, "sound entry") == nullptr)
            return false;
        auto* s = new SAudioSound;
        // Stored at once, so that the table already owns the sound if a later check returns early.
        g_Audio.sounds[i] = s;
        int32_t kind = view.I32(e + 4);
        uint32_t nameOffset = view.U32(e + 12);
        if (nameOffset != 0)
        {
            const char* name = view.Text(nameOffset, "sound file name");
            if (name == nullptr)
                return false;
            s->hasName = true;
            s->name = name;
        }
        s->gain = view.F32(e + 20);
        s->audoIndex = view.I32(e + 32);
        // Kinds above 103 are kept in memory, as 101.
        s->streamFromFile = kind >= 1 && kind <= 100;
        // Kind 50 sets both streaming flags, 102 only this one, 103 only decompressOnLoad, and 101
        // none of them.
        s->streamed = (kind >= 1 && kind <= 100) || kind == 102;
        s->decompressOnLoad = kind == 103;
    }
    // Catches number reads that failed inside the loop, where their results are not checked one by
    // one.
    return !view.Failed();
}

bool Audio_WAVs(CGameDataView& view, uint32_t body, uint32_t size)
{
    DebugConsole->Output("Audio_WAVs()\n");
    CGameDataContext context(view, "chunk AUDO");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "embedded sound list");
    if (view.Failed())
        return false;
    for (SAudioSound* s : g_Audio.sounds)
    {
        if (s == nullptr)
            continue;
        // Cleared first, so a sound skipped below does not keep data from an earlier load.
        s->audoBytes = nullptr;
        s->audoLength = 0;
        // The negative test has to come before the cast, which would turn -1 into a huge index.
        if (s->audoIndex < 0 || static_cast<uint32_t>(s->audoIndex) >= list.count)
            continue;
        uint32_t e = list.At(static_cast<uint32_t>(s->audoIndex));
        if (e == 0)
            continue;
        uint32_t length = view.U32(e, "embedded sound length");
        // An entry is a four-byte length followed by that many bytes. The sum is made in 64 bits
        // so that it cannot wrap for an offset near the 32-bit limit.
        const uint8_t* bytes = view.Bytes(static_cast<uint64_t>(e) + 4, length, "embedded sound");
        if (bytes == nullptr)
            return false;
        // Only the pointer is kept, so the memory behind it must live as long as the sounds that
        // use it.
        s->audoBytes = bytes;
        s->audoLength = length;
    }
    return true;
}

void Audio_Prepare()
{
    if (g_Audio.noAudio || !g_Audio.active)
        return;
    for (SAudioSound* s : g_Audio.sounds)
    {
        if (s == nullptr || s->audoBytes == nullptr)
            continue;
        if (s->streamFromFile)
        {
            // Forgets any path found earlier, which makes Audio_StartVoice look the file up again
            // at the next play.
            s->hasFilePath = false;
            s->filePath.clear();
        }
        else if (s->decompressOnLoad)
        {
            // Both fields are filled in before the call because DecompressOgg is handed nothing
            // but the sound.
            s->data = s->audoBytes;
            s->dataSize = s->audoLength;
            s->buffer = DecompressOgg(s);
        }
        else if (s->streamed)
        {
            // A streamed sound gets no buffer here. It keeps its encoded bytes, and the ogg player
            // is given the sound when a voice starts.
            s->data = s->audoBytes;
            s->dataSize = s->audoLength;
        }
        else
        {
            uint32_t b = AL().CreateBufferFromFileImage(s->audoBytes, static_cast<int32_t>(s->audoLength));
            bool failed = AL().AlutGetError() != 0;
            // GetError stands on the left of the || so that it is called even after an ALUT
            // failure; otherwise a pending error would be reported by a later check. On failure
            // the buffer field is left unchanged.
            failed = (AL().GetError() != 0) || failed;
            if (!failed)
                s->buffer = b;
        }
    }
}

// ---- life cycle ----

void Audio_Init(SoundHardware* legacy)
{
    // Set before the early return below, because Audio_PauseMusic and Audio_ResumeMusic turn to
    // this device while the engine is off.
    g_Audio.legacy = legacy;
    // "-noaudio", or no sound device could be opened.
    g_Audio.noAudio = Sound_NoAudio();
    // The tests run left to right, so the host is not asked to open audio when it is disabled or
    // when no hook is set.
    g_Audio.active = !g_Audio.noAudio && g_Host.newAudio != nullptr && g_Host.newAudio();
    if (!g_Audio.active)
        return;
    // Audio_Quit keeps the listener, so a second start finds it with its last position and
    // orientation.
    if (g_Audio.listener == nullptr)
        g_Audio.listener = new SAudioListener;
    // One source for each voice plus one for the music.
    Audio_CreateSources(g_Audio.voiceLimit + 1);
    AL().DistanceModel(OAL::INVERSE_DISTANCE);
    AL().Listener3f(OAL::POSITION, 0, 0, 0);
    AL().Listenerfv(OAL::ORIENTATION, g_Audio.listener->orientation);
    Audio_CheckError("Audio_Init");
}

// Sources 0 to n - 2 serve the voices and n - 1 the music. Any earlier music voice must be deleted
// before this call, since the pointer is overwritten.
void Audio_CreateSources(int32_t n)
{
    g_Audio.sources.assign(static_cast<size_t>(n), 0);
    AL().GenSources(n, g_Audio.sources.data());
    if (int32_t error = AL().GetError())
    {
        // Generating fails whole when fewer can be made: make them one by
        // one and keep what the library gives, music source last.
        DebugConsole->Output("Error creating audio sources %d\n", error);
        std::vector<uint32_t> made;
        for (int32_t i = 0; i < n; ++i)
        {
            uint32_t s = 0;
            AL().GenSources(1, &s);
            if (AL().GetError() != 0)
                break;
            made.push_back(s);
        }
        g_Audio.sources = made;
        DebugConsole->Output("Audio channel count set to the %d sources made\n", static_cast<int32_t>(made.size()));
        n = static_cast<int32_t>(made.size());
    }
    // These follow the number of sources really made: if 128 are asked for and 32 are given,
    // voiceLimit and musicSource are both 31.
    g_Audio.channelCount = n;
    g_Audio.voiceLimit = n - 1;
    g_Audio.musicSource = n - 1;
    // With no source at all there is no music voice, and voiceLimit is -1, so Audio_AllocVoice
    // creates no voices.
    if (n >= 1)
    {
        uint32_t m = g_Audio.sources[static_cast<size_t>(n - 1)];
        // Relative to the listener and at the origin, so that moving the listener neither pans nor
        // weakens the music.
        AL().Sourcei(m, OAL::SOURCE_RELATIVE, 1);
        AL().Source3f(m, OAL::POSITION, 0, 0, 0);
        AL().Source3f(m, OAL::VELOCITY, 0, 0, 0);
        AL().Sourcef(m, OAL::GAIN, 1.0f);
        g_Audio.music = new SAudioVoice;
        // The music voice has this fixed id and is not in g_Audio.voices, so Audio_FindVoice does
        // not return it.
        g_Audio.music->id = AUDIO_VOICE_ID_BASE;
        g_Audio.music->sourceIndex = n - 1;
    }
    g_Audio.queuedMusic = -1;
    g_Audio.queuedPending = false;
    g_Audio.ogg.Init(4, n, n - 1);
    Audio_CheckError("Audio_CreateSources");
}

void Audio_SetChannelCount(int32_t n)
{
    if (!g_Audio.active)
        return;
    // Two is the least that leaves one source for a voice beside the music source.
    if (n < 2)
        n = 2;
    if (n == g_Audio.channelCount)
        return;
    DebugConsole->Output("Audio setting channel count to %d\n", n);
    // Order matters: playback stops while the sources still exist, the ogg player lets go before
    // they are deleted, and only then are new ones made. Every voice id handed out before is dead
    // afterwards.
    Audio_StopAll();
    Audio_StopMusic();
    g_Audio.ogg.Free();
    DeleteSources();
    DeleteVoices();
    Audio_CreateSources(n);
}

void Audio_Tick()
{
    if (!g_Audio.active)
        return;
    if (g_Audio.listener)
        g_Audio.listener->Apply();
    Audio_CheckError("Audio_Tick Start");
    // Runs before the queue test below, so that music whose stream ends in this tick can be
    // followed by the queued piece at once.
    g_Audio.ogg.Tick(g_Audio.voices.data(), g_Audio.voices.size(), g_Audio.music);
    if (g_Audio.queuedPending && g_Audio.music && !g_Audio.music->active)
    {
        // The music voice is inactive at this point, so Audio_PlayMusic starts the piece directly
        // instead of queueing it again.
        g_Audio.queuedPending = false;
        Audio_PlayMusic(g_Audio.queuedMusic, g_Audio.queuedLoop);
    }
    // Sounds step before voices, because EffectiveGain below reads the sound's gain and should see
    // this tick's value.
    for (SAudioSound* s : g_Audio.sounds)
        if (s)
            StepFade(s->gain, s->fadeDelta, s->fadeSteps);
    auto tickVoice = [](SAudioVoice* v) {
        StepFade(v->gain, v->fadeDelta, v->fadeSteps);
        // The gain is sent on every tick, which is how changes to the gain of a sound, voice or
        // emitter reach a source that is already playing.
        if (v->active && HasSource(v))
            AL().Sourcef(SourceOf(v), OAL::GAIN, EffectiveGain(v));
    };
    for (SAudioVoice* v : g_Audio.voices)
        tickVoice(v);
    if (g_Audio.music)
        tickVoice(g_Audio.music);
    for (SAudioEmitter* e : g_Audio.emitters)
    {
        if (e == nullptr || !e->active)
            continue;
        // Taken by reference so that the place of an ended voice can be set to null without
        // resizing the list.
        for (SAudioVoice*& v : e->voices)
        {
            if (v == nullptr)
                continue;
            // Paused voices count as playing and stay attached. An ended in-memory voice is let go
            // below, which frees both the voice and its place.
            if (Audio_IsVoicePlaying(v))
            {
                AL().Source3f(SourceOf(v), OAL::POSITION, e->x, e->y, e->z);
                AL().Source3f(SourceOf(v), OAL::VELOCITY, e->vx, e->vy, e->vz);
                Check("Error updating emitter\n");
            }
            else
            {
                v->active = false;
                v->stopping = false;
                v->emitter = nullptr;
                v = nullptr;
            }
        }
    }
    Audio_CheckError("Audio_Tick End");
}

void Audio_Quit()
{
    if (!g_Audio.active)
        return;
    // The stop functions return at once when the engine is inactive, so active may be cleared only
    // at the end.
    Audio_StopAll();
    Audio_StopMusic();
    g_Audio.ogg.Free();
    for (SAudioEmitter* e : g_Audio.emitters)
        if (e)
            e->voices.clear();
    DeleteSources();
    // Buffers go after the sources, since OpenAL refuses to delete a buffer that is still attached
    // to one. The table keeps its size, with null entries.
    for (SAudioSound*& s : g_Audio.sounds)
    {
        if (s && s->buffer != 0 && AL().IsBuffer(s->buffer))
            AL().DeleteBuffers(1, &s->buffer);
        delete s;
        s = nullptr;
    }
    delete g_Audio.music;
    g_Audio.music = nullptr;
    g_Audio.active = false;
}

// Returns the engine to its starting values. Unlike Audio_Quit it also runs while the engine is
// off, and it frees the voices, emitters and listener objects as well.
void Audio_Reset()
{
    g_Audio.ogg.Free();
    for (SAudioVoice* v : g_Audio.voices)
        delete v;
    for (SAudioEmitter* e : g_Audio.emitters)
        delete e;
    for (SAudioSound* s : g_Audio.sounds)
        delete s;
    delete g_Audio.music;
    delete g_Audio.listener;
    g_Audio.voices.clear();
    g_Audio.emitters.clear();
    g_Audio.sounds.clear();
    g_Audio.sources.clear();
    g_Audio.music = nullptr;
    g_Audio.listener = nullptr;
    g_Audio.active = false;
    g_Audio.noAudio = false;
    g_Audio.channelCount = AUDIO_DEFAULT_CHANNELS;
    // Audio_Init asks for voiceLimit + 1 sources, so the next start requests
    // AUDIO_DEFAULT_CHANNELS again.
    g_Audio.voiceLimit = AUDIO_DEFAULT_CHANNELS - 1;
    g_Audio.musicSource = AUDIO_DEFAULT_CHANNELS - 1;
    g_Audio.queuedMusic = -1;
    g_Audio.queuedLoop = false;
    g_Audio.queuedPending = false;
    // Starts one above the base, because the base itself is the id of the music voice.
    g_Audio.nextVoiceId = AUDIO_VOICE_ID_BASE + 1;
    g_Audio.legacy = nullptr;
}

void SAudioEngine::Reset()
{
    Audio_Reset();
}

int32_t Audio_IsActive()
{
    return g_Audio.active ? 1 : 0;
}

void Audio_CheckError(const char* tag)
{
    int32_t error = AL().GetError();
    if (error == 0)
        return;
    if (tag)
        DebugConsole->Output("OpenAL error: %d (%s)\n", error, tag);
    else
        DebugConsole->Output("OpenAL error: %d\n", error);
}

// ---- sound assets ----

SAudioSound* Audio_Data(int32_t index)
{
    // The result is also null for a gap left by Audio_Load, so an index in range still needs a
    // null check.
    if (index < 0 || static_cast<size_t>(index) >= g_Audio.sounds.size())
        return nullptr;
    return g_Audio.sounds[static_cast<size_t>(index)];
}

int32_t Audio_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    size_t n = std::strlen(name);
    for (size_t i = 0; i < g_Audio.sounds.size(); ++i)
    {
        const SAudioSound* s = g_Audio.sounds[i];
        // The name has to match everything up to a dot: "step" finds "step.ogg" but not
        // "step2.ogg". The size test makes sure name[n] exists. The first match in table order
        // wins.
        if (s && s->hasName && s->name.size() > n && s->name.compare(0, n, name) == 0 && s->name[n] == '.')
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Gives 1 only for sounds streamed from a file. A sound streamed from memory gives 0, and an
// unknown index -1.
int32_t Audio_GetType(int32_t index)
{
    const SAudioSound* s = Audio_Data(index);
    if (s == nullptr)
        return -1;
    return s->streamFromFile ? 1 : 0;
}

float Audio_SoundGain(int32_t index)
{
    const SAudioSound* s = Audio_Data(index);
    return s ? s->gain : 1.0f;
}

float Audio_SoundPitch(int32_t index)
{
    const SAudioSound* s = Audio_Data(index);
    return s ? s->pitch : 1.0f;
}

void Audio_SetSoundGain(int32_t x, float gain, int32_t ms)
{
    if (!g_Audio.active)
        return;
    // Voice ids and sound indices share one parameter: values from the base up are voices, smaller
    // ones are sounds.
    if (x >= AUDIO_VOICE_ID_BASE)
    {
        SAudioVoice* v = Audio_FindVoice(x);
        if (v)
            Audio_FadeVoiceGain(v, gain, ms);
        return;
    }
    SAudioSound* s = Audio_Data(x);
    if (s == nullptr)
        return;
    if (ms == 0)
    {
        s->gain = gain;
        // Cancels a running fade, which would otherwise move the gain away again on the next tick.
        s->fadeSteps = 0;
        return;
    }
    int32_t steps = Audio_FadeSteps(ms);
    // Going from 1.0 to 0.4 in 10 steps gives -0.06 per tick. Audio_Tick applies it, also to
    // voices of this sound that are already playing.
    s->fadeDelta = (gain - s->gain) / static_cast<float>(steps);
    s->fadeSteps = steps;
}

void Audio_SetSoundPitch(int32_t x, float pitch)
{
    if (!g_Audio.active)
        return;
    if (x >= AUDIO_VOICE_ID_BASE)
    {
        SAudioVoice* v = Audio_FindVoice(x);
        // For a voice the pitch goes straight to its source and is not stored. For a sound it is
        // only stored and takes effect at the next play.
        if (v && HasSource(v))
            AL().Sourcef(SourceOf(v), OAL::PITCH, pitch);
        return;
    }
    if (SAudioSound* s = Audio_Data(x))
        s->pitch = pitch;
}

float Audio_SoundLength(int32_t x)
{
    if (!g_Audio.active)
        return -1.0f;
    SAudioSound* s = nullptr;
    if (x < AUDIO_VOICE_ID_BASE)
        s = Audio_Data(x);
    else if (SAudioVoice* v = Audio_FindVoice(x))
        s = Audio_Data(v->soundIndex);
    if (s == nullptr)
        return -1.0f;
    // A negative length means not measured yet; once known, it is served from here.
    if (s->length >= 0.0f)
        return s->length;
    if (SoundStreams(s))
    {
        s->length = g_Audio.ogg.SoundLength(s);
        return s->length;
    }
    // Drops any older error, so that the check after the four queries speaks for them alone.
    AL().GetError();
    uint32_t size = static_cast<uint32_t>(AL().GetBufferi(s->buffer, OAL::SIZE));
    uint32_t bits = static_cast<uint32_t>(AL().GetBufferi(s->buffer, OAL::BITS));
    uint32_t channels = static_cast<uint32_t>(AL().GetBufferi(s->buffer, OAL::CHANNELS));
    int32_t frequency = AL().GetBufferi(s->buffer, OAL::FREQUENCY);
    if (AL().GetError() != 0 || s->buffer == 0)
        return -1.0f;
    // A buffer that states no channels, bits or rate has no length to give.
    if (channels == 0 || bits / 8 == 0 || frequency <= 0)
        return -1.0f;
    // 176400 bytes in 2 channels of 16 bits are 176400 / 2 / 2 = 44100 frames, which is one second
    // at 44100 Hz.
    uint32_t frames = size / channels / (bits / 8);
    s->length = static_cast<float>(frames) / static_cast<float>(frequency);
    return s->length;
}

// ---- voices ----

SAudioVoice* Audio_AllocVoice(float priority, int32_t sound)
{
    // Looks for a voice in order of cost: an idle or finished one, then a new one while the limit
    // allows, and last an active one of lower priority. Null means the new sound has to give way.
    bool streamed = SoundStreams(Audio_Data(sound));
    for (size_t i = 0; i < g_Audio.voices.size(); ++i)
    {
        SAudioVoice* v = g_Audio.voices[i];
        if (!v->active)
            return v;
        if (!v->streamed)
        {
            // Voice i always owns source i, because a new voice takes the list size as its
            // sourceIndex. A paused source is neither STOPPED nor INITIAL, so its voice is not
            // taken here.
            int32_t state = AL().GetSourcei(g_Audio.sources[i], OAL::SOURCE_STATE);
            if (state == OAL::STOPPED || state == OAL::INITIAL)
            {
                Audio_ReleaseVoice(v);
                return v;
            }
        }
        else if (v->stopping && streamed)
        {
            // A stream that is being stopped is still active. Only another streamed sound may take
            // it over, since the ogg player handles both on the same source.
            if (v->emitter)
                v->emitter->DetachVoice(v);
            return v;
        }
    }
    // Compared as signed numbers because voiceLimit can be negative when no source could be made.
    if (static_cast<int32_t>(g_Audio.voices.size()) < g_Audio.voiceLimit)
    {
        auto* v = new SAudioVoice;
        v->sourceIndex = static_cast<int32_t>(g_Audio.voices.size());
        g_Audio.voices.push_back(v);
        return v;
    }
    float threshold = priority;
    SAudioVoice* candidate = nullptr;
    for (SAudioVoice* v : g_Audio.voices)
    {
        // The threshold drops with each find, so the lowest priority wins. For a new sound of 4
        // against voices of 5, 2 and 3, the voice with 2 is taken. Equal priority does not
        // displace a voice, and an in-memory sound cannot displace a stream.
        if (threshold > v->priority && (!v->streamed || streamed))
        {
            candidate = v;
            threshold = v->priority;
        }
    }
    if (candidate)
        Audio_StopVoice(candidate);
    return candidate;
}

bool Audio_StartVoice(int32_t sound, SAudioVoice* v)
{
    SAudioSound* s = Audio_Data(sound);
    if (s == nullptr || !HasSource(v))
        return false;
    bool streams = SoundStreams(s);
    if (!streams)
    {
        // Zero means no buffer was made for this sound, so there is nothing to play.
        if (s->buffer == 0)
            return false;
        AL().Sourcei(SourceOf(v), OAL::BUFFER, static_cast<int32_t>(s->buffer));
        Check("Error setting sample buffer\n");
        AL().Sourcei(SourceOf(v), OAL::LOOPING, v->loop ? 1 : 0);
        AL().SourcePlay(SourceOf(v));
    }
    else
    {
        // The path is looked up at the first play and then kept in the sound. If no file is found
        // the ogg player is still asked, with hasFilePath false.
        if (s->streamFromFile && !s->hasFilePath && s->hasName)
        {
            char mapped[1024];
            if (LoadSave_MapReadPath(mapped, sizeof mapped, s->name.c_str()) && LoadSave_BundleFileExists(mapped))
            {
                s->filePath = mapped;
                s->hasFilePath = true;
            }
        }
        if (!g_Audio.ogg.PlaySound(v->sourceIndex, s, v->loop))
            return false;
    }
    // Reached only once playback was started, so a failed start does not mark the voice active.
    v->stopping = false;
    v->streamed = streams;
    v->active = true;
    return true;
}

SAudioVoice* Audio_FindVoice(int32_t id)
{
    // Inactive voices keep their old id, so the active test is needed to make ids of ended plays
    // invalid.
    for (SAudioVoice* v : g_Audio.voices)
        if (v->active && v->id == static_cast<uint32_t>(id))
            return v;
    return nullptr;
}

// An in-memory voice is released before this returns. A streamed one is only marked as stopping
// and handed to the ogg player, so it can still be active afterwards.
void Audio_StopVoice(SAudioVoice* v)
{
    if (v == nullptr || !v->active)
        return;
    v->stopping = true;
    if (SoundStreams(Audio_Data(v->soundIndex)) || v->streamed)
    {
        g_Audio.ogg.StopSound(v->sourceIndex);
        return;
    }
    AL().SourceStop(SourceOf(v));
    if (int32_t error = AL().GetError())
        DebugConsole->Output("Error stopping sound %d error code %d\n", static_cast<int32_t>(v->id), error);
    Audio_ReleaseVoice(v);
}

void Audio_ReleaseVoice(SAudioVoice* v)
{
    v->active = false;
    v->stopping = false;
    if (v->emitter)
    {
        v->emitter->DetachVoice(v);
        // DetachVoice clears this only when it finds the voice in its list; this line covers the
        // other case.
        v->emitter = nullptr;
    }
}

void Audio_PauseVoice(SAudioVoice* v)
{
    if (v == nullptr || !v->active || Audio_Data(v->soundIndex) == nullptr)
        return;
    if (v->streamed)
    {
        g_Audio.ogg.PauseSound(v->sourceIndex);
        return;
    }
    // Only a playing source is paused, so one that has finished or never started is left as it is.
    if (SourceState(v) != OAL::PLAYING)
        return;
    AL().SourcePause(SourceOf(v));
    if (int32_t error = AL().GetError())
        DebugConsole->Output("Error pausing sound %d error code %d\n", static_cast<int32_t>(v->id), error);
}

void Audio_ResumeVoice(SAudioVoice* v)
{
    if (v == nullptr || !v->active || Audio_Data(v->soundIndex) == nullptr)
        return;
    if (v->streamed)
    {
        g_Audio.ogg.ResumeSound(v->sourceIndex);
        return;
    }
    // Playing a source that is already playing would restart it from the beginning, so only a
    // paused one is resumed.
    if (SourceState(v) != OAL::PAUSED)
        return;
    AL().SourcePlay(SourceOf(v));
    if (int32_t error = AL().GetError())
        DebugConsole->Output("Error resuming sound %d error code %d\n", static_cast<int32_t>(v->id), error);
}

bool Audio_IsVoicePlaying(SAudioVoice* v)
{
    if (v == nullptr || !v->active)
        return false;
    // The active flag decides for streams, because a source whose queue runs dry reads as stopped
    // although more data may follow.
    if (v->streamed)
        return true;
    int32_t state = SourceState(v);
    return state == OAL::PLAYING || state == OAL::PAUSED;
}

bool Audio_IsVoicePaused(SAudioVoice* v)
{
    return v && v->active && SourceState(v) == OAL::PAUSED;
}

void Audio_FadeVoiceGain(SAudioVoice* v, float gain, int32_t ms)
{
    if (v == nullptr)
        return;
    // Zero sets the gain at once and ends any running fade. Otherwise the change is spread over
    // ticks from the current gain, so a new fade takes over smoothly from an unfinished one.
    if (ms == 0)
    {
        v->gain = gain;
        v->fadeSteps = 0;
        return;
    }
    int32_t steps = Audio_FadeSteps(ms);
    v->fadeDelta = (gain - v->gain) / static_cast<float>(steps);
    v->fadeSteps = steps;
}

namespace
{
// A voice id reaches at most one voice, a sound index every active voice playing that sound. The
// music voice is not among them. Actions may release a voice but must not resize the voice list.
template <typename F>
void ForSoundOrVoice(int32_t x, F action)
{
    if (!g_Audio.active)
        return;
    if (x >= AUDIO_VOICE_ID_BASE)
    {
        if (SAudioVoice* v = Audio_FindVoice(x))
            action(v);
        return;
    }
    for (SAudioVoice* v : g_Audio.voices)
        if (v->active && v->soundIndex == x)
            action(v);
}

// Inactive voices are passed as well, so the action has to check the active flag itself.
template <typename F>
void ForAllVoices(F action)
{
    if (!g_Audio.active)
        return;
    for (SAudioVoice* v : g_Audio.voices)
        action(v);
}
}  // namespace

void Audio_StopSound(int32_t x)
{
    ForSoundOrVoice(x, Audio_StopVoice);
}
void Audio_PauseSound(int32_t x)
{
    ForSoundOrVoice(x, Audio_PauseVoice);
}
void Audio_ResumeSound(int32_t x)
{
    ForSoundOrVoice(x, Audio_ResumeVoice);
}
// Leaves the music playing, which is why Audio_SetChannelCount and Audio_Quit call Audio_StopMusic
// as well.
void Audio_StopAll()
{
    ForAllVoices(Audio_StopVoice);
}
void Audio_PauseAll()
{
    ForAllVoices(Audio_PauseVoice);
}
void Audio_ResumeAll()
{
    ForAllVoices(Audio_ResumeVoice);
}

bool Audio_IsPlaying(int32_t x)
{
    if (!g_Audio.active)
        return false;
    if (x >= AUDIO_VOICE_ID_BASE)
        return Audio_IsVoicePlaying(Audio_FindVoice(x));
    for (SAudioVoice* v : g_Audio.voices)
        if (v->soundIndex == x && Audio_IsVoicePlaying(v))
            return true;
    // By sound index the music counts too, although the stop, pause and resume calls above do not
    // reach it.
    return g_Audio.music && g_Audio.music->soundIndex == x && Audio_IsVoicePlaying(g_Audio.music);
}

bool Audio_IsPaused(int32_t x)
{
    if (!g_Audio.active)
        return false;
    if (x >= AUDIO_VOICE_ID_BASE)
        return Audio_IsVoicePaused(Audio_FindVoice(x));
    for (SAudioVoice* v : g_Audio.voices)
        if (v->soundIndex == x && Audio_IsVoicePaused(v))
            return true;
    return g_Audio.music && g_Audio.music->soundIndex == x && Audio_IsVoicePaused(g_Audio.music);
}

bool Audio_Exists(int32_t x)
{
    // A voice exists while it plays or is paused. A sound index is looked up in the table alone,
    // so that works with the engine off too.
    if (x >= AUDIO_VOICE_ID_BASE)
        return g_Audio.active && Audio_IsVoicePlaying(Audio_FindVoice(x));
    return Audio_Data(x) != nullptr;
}

void Audio_SetMasterGain(float gain)
{
    if (!g_Audio.active || g_Audio.listener == nullptr)
        return;
    // Negative gain becomes 0; no upper limit is applied here.
    g_Audio.listener->SetGain(gain < 0.0f ? 0.0f : gain);
}

void Audio_SetFalloffModel(int32_t model)
{
    // The position in this table is the model number callers pass, so the order must not change,
    // and the range test below has to match its seven entries.
    static const int32_t kModels[] = {OAL::NONE,
                                      OAL::INVERSE_DISTANCE,
                                      OAL::INVERSE_DISTANCE_CLAMPED,
                                      OAL::LINEAR_DISTANCE,
                                      OAL::LINEAR_DISTANCE_CLAMPED,
                                      OAL::EXPONENT_DISTANCE,
                                      OAL::EXPONENT_DISTANCE_CLAMPED};
    if (model < 0 || model > 6)
    {
        DebugConsole->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    // Without "-noaudio" there may be a context even when the engine is off;
    // with it no AL call is made at all.
    if (g_Audio.noAudio || !AL().HasContext())
        return;
    AL().DistanceModel(kModels[model]);
}

// ---- playing ----

int32_t Audio_PlaySimpleSound(int32_t sound, float priority, int32_t loop)
{
    // Returns -1 when the engine is off or no voice is free, 0 for an unknown sound, and otherwise
    // the voice id.
    if (!g_Audio.active)
        return -1;
    SAudioSound* s = Audio_Data(sound);
    if (s == nullptr)
    {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", sound);
        return 0;
    }
    SAudioVoice* v = Audio_AllocVoice(priority, sound);
    if (v == nullptr)
        return -1;
    Check("Error before playing sample\n");
    // Has to come before Audio_StartVoice, which reads the loop flag from the voice.
    SetUpVoice(v, sound, priority, loop);
    uint32_t src = SourceOf(v);
    AL().Sourcei(src, OAL::SOURCE_RELATIVE, 1);
    AL().Sourcef(src, OAL::MAX_DISTANCE, 100000.0f);
    AL().Sourcef(src, OAL::GAIN, s->gain);
    AL().Sourcef(src, OAL::PITCH, s->pitch);
    // A point or emitter voice may have left its falloff on this source; a
    // listener-relative sound at the origin must not be scaled by it.
    AL().Sourcef(src, OAL::ROLLOFF_FACTOR, 0.0f);
    AL().Source3f(src, OAL::POSITION, 0, 0, 0);
    AL().Source3f(src, OAL::VELOCITY, 0, 0, 0);
    Audio_StartVoice(sound, v);
    Check("Error playing simple sound\n");
    return static_cast<int32_t>(v->id);
}

int32_t Audio_PlaySoundAt(int32_t sound, float x, float y, float z, float ref, float max, float factor, int32_t loop,
                          float priority)
{
    if (!g_Audio.active)
        return -1;
    SAudioSound* s = Audio_Data(sound);
    if (s == nullptr)
    {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", sound);
        return 0;
    }
    SAudioVoice* v = Audio_AllocVoice(priority, sound);
    if (v == nullptr)
        return -1;
    SetUpVoice(v, sound, priority, loop);
    Check("Error prior to playing sample\n");
    uint32_t src = SourceOf(v);
    // Sources are reused, so the relative mode a simple sound may have set is switched off to make
    // x, y and z world coordinates.
    AL().Sourcei(src, OAL::SOURCE_RELATIVE, 0);
    AL().Sourcef(src, OAL::GAIN, s->gain);
    AL().Sourcef(src, OAL::PITCH, s->pitch);
    Check("Error setting sample buffer\n");
    AL().Sourcef(src, OAL::MAX_DISTANCE, max);
    Check("Error playing sample\n");
    AL().Sourcef(src, OAL::REFERENCE_DISTANCE, ref);
    AL().Sourcef(src, OAL::ROLLOFF_FACTOR, factor);
    AL().Source3f(src, OAL::POSITION, x, y, z);
    AL().Source3f(src, OAL::VELOCITY, 0, 0, 0);
    Check("Error updating sample position\n");
    Audio_StartVoice(sound, v);
    return static_cast<int32_t>(v->id);
}

int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, float priority)
{
    if (!g_Audio.active)
        return -1;
    SAudioSound* s = Audio_Data(sound);
    if (s == nullptr)
    {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", sound);
        return 0;
    }
    SAudioVoice* v = Audio_AllocVoice(priority, sound);
    if (v == nullptr)
        return -1;
    Check("Error prior to playing sample 2\n");
    if (emitter < 0 || static_cast<size_t>(emitter) >= g_Audio.emitters.size())
        return -1;
    SAudioEmitter* e = g_Audio.emitters[static_cast<size_t>(emitter)];
    if (e == nullptr || !e->active)
    {
        DebugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitter);
        return -1;
    }
    SetUpVoice(v, sound, priority, loop);
    // Attached before the start, so the first tick already moves the voice with its emitter and
    // applies the emitter's gain.
    e->AttachVoice(v);
    Check("Error prior to playing sample\n");
    uint32_t src = SourceOf(v);
    AL().Sourcei(src, OAL::SOURCE_RELATIVE, 0);
    AL().Sourcef(src, OAL::MAX_DISTANCE, e->falloffMax);
    // This is the value EffectiveGain gives for a fresh voice of gain 1, so the next tick causes
    // no jump in loudness.
    AL().Sourcef(src, OAL::GAIN, e->gain * s->gain);
    AL().Sourcef(src, OAL::PITCH, s->pitch * e->pitch);
    AL().Sourcef(src, OAL::REFERENCE_DISTANCE, e->falloffRef);
    AL().Sourcef(src, OAL::ROLLOFF_FACTOR, e->falloffFactor);
    AL().Source3f(src, OAL::POSITION, e->x, e->y, e->z);
    AL().Source3f(src, OAL::VELOCITY, e->vx, e->vy, e->vz);
    Audio_StartVoice(sound, v);
    Check("Error playing sample\n");
    return static_cast<int32_t>(v->id);
}

// ---- music ----

void Audio_PlayMusic(int32_t sound, bool loop)
{
    if (!g_Audio.active || g_Audio.music == nullptr)
        return;
    SAudioSound* s = Audio_Data(sound);
    if (s == nullptr)
    {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", sound);
        return;
    }
    SAudioVoice* m = g_Audio.music;
    Audio_StopVoice(m);
    // In-memory music is inactive as soon as it is stopped, but a stream may still hold the
    // source. A new stream can follow it through the ogg player, while an in-memory sound has to
    // wait until Audio_Tick sees the voice go inactive.
    if (m->active && !SoundStreams(s))
    {
        // There is room for one waiting piece, so a later request replaces an earlier one.
        g_Audio.queuedMusic = sound;
        g_Audio.queuedLoop = loop;
        g_Audio.queuedPending = true;
        return;
    }
    m->loop = loop;
    m->soundIndex = sound;
    // The music voice keeps its own gain from one piece to the next, so a level set with
    // Audio_SetMusicGain carries over.
    AL().Sourcef(SourceOf(m), OAL::GAIN, m->gain * s->gain);
    AL().Sourcef(SourceOf(m), OAL::PITCH, s->pitch);
    Audio_StartVoice(sound, m);
}

void Audio_StopMusic()
{
    if (!g_Audio.active)
        return;
    // Without this, a waiting piece would start in the next tick after the music was stopped.
    g_Audio.queuedPending = false;
    Audio_StopVoice(g_Audio.music);
}

// While the engine is off, the legacy device's music is paused instead.
void Audio_PauseMusic()
{
    if (g_Audio.active)
        Audio_PauseVoice(g_Audio.music);
    else if (g_Audio.legacy)
        g_Audio.legacy->PauseMP3();
}

void Audio_ResumeMusic()
{
    if (g_Audio.active)
        Audio_ResumeVoice(g_Audio.music);
    else if (g_Audio.legacy)
        g_Audio.legacy->ResumeMP3();
}

bool Audio_IsMusicPlaying()
{
    return g_Audio.active && Audio_IsVoicePlaying(g_Audio.music);
}

void Audio_SetMusicGain(float gain, int32_t ms)
{
    // The new level is stored in the music voice and reaches the source with the next tick. A
    // missing music voice is ignored.
    if (g_Audio.active)
        Audio_FadeVoiceGain(g_Audio.music, gain, ms);
}
