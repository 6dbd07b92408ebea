// The legacy sound layer as a game with the audio engine off would have it:
// the host the runner installs, a program folder and save area of its own
// for sound files, and the table emptied before and after.
#pragma once
#include <sys/stat.h>

#include <string>

#include "TestSupport.h"
#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "core/File/LoadSave.h"
#include "platform/mci/Mci.h"

namespace testsupport
{
struct SLegacySoundHost
{
    int32_t roomSpeed = 30;
    bool newAudio = false;
    bool noAudio = false;
};
inline SLegacySoundHost& LegacySoundHost()
{
    static SLegacySoundHost host;
    return host;
}

class LegacySound
{
public:
    explicit LegacySound(bool noAudio = false, bool newAudio = false)
    {
        m_SavedHost = Audio_Host();
        LegacySoundHost() = SLegacySoundHost{30, newAudio, noAudio};
        SAudioHost& host = Audio_Host();
        host.roomSpeed = [] { return LegacySoundHost().roomSpeed; };
        host.newAudio = [] { return LegacySoundHost().newAudio; };
        host.noAudio = [] { return LegacySoundHost().noAudio; };
        Sound_End();
        mkdir(Program().c_str(), 0700);
        mkdir(Save().c_str(), 0700);
        LoadSave_SetWorkingDirectory(Program().c_str());
        LoadSave_SetProgramDirectory(Program().c_str());
        LoadSave_SetSaveDirectory(Save().c_str());
    }
    ~LegacySound()
    {
        Sound_Quit();
        Mci_CloseAll();
        Sound_End();
        Sound_FreeSlots();
        LoadSave_SetWorkingDirectory(nullptr);
        LoadSave_SetProgramDirectory(nullptr);
        LoadSave_SetSaveDirectory(nullptr);
        Audio_Host() = m_SavedHost;
    }
    LegacySound(const LegacySound&) = delete;
    LegacySound& operator=(const LegacySound&) = delete;

    // Opens the device (on whatever OpenAL is installed), as the game's
    // preparation does.
    void Start() { Sound_InitDevice(); }

    std::string Program() const { return m_Dir / "program"; }
    std::string Save() const { return m_Dir / "save"; }
    // Writes a file into the program folder; gives its name there.
    std::string AddFile(const std::string& name, const std::string& bytes)
    {
        WriteFile(Program() + "/" + name, bytes);
        return name;
    }

private:
    TempDir m_Dir;
    SAudioHost m_SavedHost;
};
}  // namespace testsupport
