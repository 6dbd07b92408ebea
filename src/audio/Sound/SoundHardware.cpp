// The legacy sound device's life cycle and its tick, on freealut.
#include "audio/Sound/SoundHardware.h"

#include "audio/Audio/Audio_Main.h"
#include "audio/Services/Audio_Services.h"
#include "core/Console/Console.h"
#include "platform/openal/OpenAL.h"

namespace
{
struct SSoundDeviceState
{
    SoundHardware* device = nullptr;
    bool initialised = false;
};
SSoundDeviceState g_Device;

bool NoAudio()
{
    const SAudioHost& host = Audio_Host();
    return host.noAudio == nullptr || host.noAudio();
}
}  // namespace

SoundHardware* Sound_Device()
{
    return g_Device.device;
}

bool SoundHardware_Initialised()
{
    return g_Device.initialised;
}

void SoundHardware_CheckErrors()
{
    IOpenAL& al = OpenAL();
    if (int32_t e = al.GetError())
        DebugConsole->Output("AL Error : %08x(%d)\n", static_cast<unsigned>(e), e);
    if (int32_t e = al.AlutGetError())
        DebugConsole->Output("ALUT Error : %s\n", al.AlutGetErrorString(e));
}

int SoundHardware::Init()
{
    if (NoAudio())
        return 0;
    g_Device.initialised = true;
    OpenAL().AlutInit();
    SoundHardware_CheckErrors();
    return 0;
}

void SoundHardware::Quit()
{
    if (NoAudio() || !g_Device.initialised)
        return;
    Audio_Quit();
    OpenAL().AlutExit();
    g_Device.initialised = false;
}

void SoundHardware::Tick()
{
    if (NoAudio() || !g_Device.initialised)
        return;
    Audio_CheckError("SoundHardware::Tick");
}

void Sound_InitDevice()
{
    if (g_Device.device == nullptr)
        g_Device.device = new SoundHardware;
    g_Device.device->Init();
    Audio_Init(g_Device.device);
}

void Sound_Tick()
{
    if (g_Device.device)
        g_Device.device->Tick();
    Audio_Tick();
}

bool Sound_Quit()
{
    if (g_Device.device)
        g_Device.device->Quit();
    return true;
}

void Sound_End()
{
    Audio_Reset();
}
