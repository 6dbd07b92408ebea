// Emitters (positioned sources voices attach to) and the listener.
#include "audio/Audio/Audio_Main.h"
#include "core/Console/Console.h"
#include "platform/openal/OpenAL.h"

namespace
{
// Gives null for an index out of range, for a slot that was never filled and while the engine is
// off. It does not look at the active flag, so callers that care test that themselves.
SAudioEmitter* Emitter(int32_t index)
{
    SAudioEngine& a = Audio_Engine();
    if (!a.active || index < 0 || static_cast<size_t>(index) >= a.emitters.size())
        return nullptr;
    return a.emitters[static_cast<size_t>(index)];
}

uint32_t SourceOf(const SAudioVoice* v)
{
    const SAudioEngine& a = Audio_Engine();
    if (v->sourceIndex < 0 || static_cast<size_t>(v->sourceIndex) >= a.sources.size())
        return 0;
    return a.sources[static_cast<size_t>(v->sourceIndex)];
}
}  // namespace

// The first place that is null or holds an inactive voice is reused, so the list grows only when
// every place is held by an active voice.
void SAudioEmitter::AttachVoice(SAudioVoice* voice)
{
    voice->emitter = this;
    for (SAudioVoice*& place : voices)
        if (place == nullptr || !place->active)
        {
            place = voice;
            return;
        }
    voices.push_back(voice);
}

// The place is set to null rather than erased, so the indices of the other voices do not shift.
// Returns the index that was freed, or voices.size() when the voice is not listed, in which case
// its emitter pointer is left alone.
size_t SAudioEmitter::DetachVoice(SAudioVoice* voice)
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i] == voice)
        {
            voices[i] = nullptr;
            voice->emitter = nullptr;
            return i;
        }
    return voices.size();
}

// Returns the lowest free index, or -1 while the engine is off. A slot is free when it is null or
// its emitter is inactive.
int32_t Audio_CreateEmitter()
{
    SAudioEngine& a = Audio_Engine();
    if (!a.active)
        return -1;
    for (size_t i = 0; i < a.emitters.size(); ++i)
    {
        if (a.emitters[i] == nullptr)
            a.emitters[i] = new SAudioEmitter;
        if (!a.emitters[i]->active)
        {
            a.emitters[i]->active = true;
            return static_cast<int32_t>(i);
        }
    }
    // Every slot is in use, so the table grows by eight. With 8 full slots, index 8 is created
    // here and 9 to 15 stay null until the loop above fills them.
    size_t index = a.emitters.size();
    a.emitters.resize(index + 8, nullptr);
    a.emitters[index] = new SAudioEmitter;
    a.emitters[index]->active = true;
    return static_cast<int32_t>(index);
}

// The object stays allocated with active cleared, so the slot can be handed out again by
// Audio_CreateEmitter.
void Audio_FreeEmitter(int32_t index)
{
    SAudioEmitter* e = Emitter(index);
    if (e == nullptr)
        return;
    // Stopping an in-memory voice detaches it: walk a copy.
    std::vector<SAudioVoice*> voices = e->voices;
    for (SAudioVoice* v : voices)
        if (v && v->active && v->sourceIndex >= 0)
            Audio_StopSound(static_cast<int32_t>(v->id));
    e->active = false;
}

bool Audio_EmitterExists(int32_t index)
{
    SAudioEmitter* e = Emitter(index);
    return e && e->active;
}

// Only stored here. Audio_Tick copies position and velocity to the sources of the attached voices,
// so a move is heard from the next tick on.
void Audio_SetEmitterPosition(int32_t index, float x, float y, float z)
{
    if (SAudioEmitter* e = Emitter(index))
    {
        e->x = x;
        e->y = y;
        e->z = z;
    }
}

void Audio_SetEmitterVelocity(int32_t index, float x, float y, float z)
{
    if (SAudioEmitter* e = Emitter(index))
    {
        e->vx = x;
        e->vy = y;
        e->vz = z;
    }
}

// The tick refreshes only position, velocity and gain, so falloff has to be sent to voices already
// playing here. Later voices read the stored values in Audio_PlaySound.
void Audio_SetEmitterFalloff(int32_t index, float ref, float max, float factor)
{
    SAudioEmitter* e = Emitter(index);
    if (e == nullptr)
        return;
    e->falloffRef = ref;
    e->falloffMax = max;
    e->falloffFactor = factor;
    IOpenAL& al = OpenAL();
    for (SAudioVoice* v : e->voices)
    {
        // This also drops null places. Paused voices count as playing and get the new values too.
        if (!Audio_IsVoicePlaying(v))
            continue;
        al.Sourcef(SourceOf(v), OAL::MAX_DISTANCE, max);
        al.Sourcef(SourceOf(v), OAL::REFERENCE_DISTANCE, ref);
        al.Sourcef(SourceOf(v), OAL::ROLLOFF_FACTOR, factor);
        if (al.GetError() != 0)
            DebugConsole->Output("Error updating emitter\n");
    }
}

// Nothing is sent to OpenAL here, because the tick multiplies this gain into each attached voice.
// Negative values and NaN are ignored.
void Audio_SetEmitterGain(int32_t index, float gain)
{
    SAudioEmitter* e = Emitter(index);
    if (e && gain >= 0.0f)
        e->gain = gain;
}

void Audio_SetEmitterPitch(int32_t index, float pitch)
{
    SAudioEmitter* e = Emitter(index);
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (e == nullptr || !(pitch >= 0.0f))
        return;
    e->pitch = pitch;
    // A source holds the product of both pitches: a sound at 1.5 on an emitter at 2 plays at 3.
    for (SAudioVoice* v : e->voices)
        if (v && v->active && v->sourceIndex >= 0)
            OpenAL().Sourcef(SourceOf(v), OAL::PITCH, Audio_SoundPitch(v->soundIndex) * pitch);
}

void Audio_SetListenerPosition(float x, float y, float z)
{
    if (SAudioListener* l = Audio_Engine().listener)
    {
        l->position[0] = x;
        l->position[1] = y;
        l->position[2] = z;
    }
}

void Audio_SetListenerVelocity(float x, float y, float z)
{
    if (SAudioListener* l = Audio_Engine().listener)
    {
        l->velocity[0] = x;
        l->velocity[1] = y;
        l->velocity[2] = z;
    }
}

void Audio_SetListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz)
{
    if (SAudioListener* l = Audio_Engine().listener)
    {
        // OpenAL expects the "at" vector first and the "up" vector after it, in one array of six
        // floats.
        const float o[6] = {ax, ay, az, ux, uy, uz};
        for (int i = 0; i < 6; ++i)
            l->orientation[i] = o[i];
    }
}

// Sends the stored listener values, once per Audio_Tick. The error is read after each call, so the
// message names the setting that failed.
void SAudioListener::Apply()
{
    IOpenAL& al = OpenAL();
    if (!al.HasContext())
        return;
    al.Listener3f(OAL::POSITION, position[0], position[1], position[2]);
    if (int32_t error = al.GetError())
        DebugConsole->Output("Error setting listener position %d\n", error);
    al.Listener3f(OAL::VELOCITY, velocity[0], velocity[1], velocity[2]);
    if (int32_t error = al.GetError())
        DebugConsole->Output("Error setting listener velocity %d\n", error);
    al.Listenerfv(OAL::ORIENTATION, orientation);
    if (int32_t error = al.GetError())
        DebugConsole->Output("Error setting listener orientation %d\n", error);
}

// Goes straight to OpenAL and is not kept in the listener object.
void SAudioListener::SetGain(float gain)
{
    OpenAL().Listenerf(OAL::GAIN, gain);
}
