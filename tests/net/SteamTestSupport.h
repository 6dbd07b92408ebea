// The Steam layer on the in-memory library: a program folder and save area,
// the console's lines, steps and the asynchronous events they complete.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../builtins/BuiltinsTestSupport.h"
#include "../core/SandboxFixture.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Http/Http.h"
#include "core/Services/Core_Services.h"
#include "net/Steam/Backend/Steam_FakeLibrary.h"
#include "net/Steam/Steam.h"

namespace steamtest
{
// What one fired event saw in async_load.
struct SEvent
{
    int32_t subtype = 0;
    std::map<std::string, std::string> texts;
    std::map<std::string, double> reals;
};
inline std::vector<SEvent>& Events()
{
    static std::vector<SEvent> events;
    return events;
}
inline void CaptureEvent(int32_t subtype)
{
    SEvent e;
    e.subtype = subtype;
    CDS_Map* map = DS_MapTable.Get(Http_AsyncLoad());
    ASSERT_NE(map, nullptr);
    for (CDS_MapElement* el = map->FindFirst(); el; el = map->FindNext(&el->key))
    {
        std::string key = SValue_AsText(&el->key);
        if (SValue_IsString(&el->value))
            e.texts[key] = SValue_AsText(&el->value);
        else
            e.reals[key] = SValue_AsReal(&el->value);
    }
    Events().push_back(e);
}

class SteamFixture : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        Events().clear();
        Steam_SetLibrary(&fake);
    }
    void TearDown() override
    {
        Steam_Shutdown();
        Steam_SetLibrary(nullptr);
        Http_Shutdown();
        SandboxFixture::TearDown();
    }
    // The program as if it ran from the program folder.
    std::string Executable() const { return m_Program + "tessary"; }
    void Start(int32_t appId = 480)
    {
        Steam_Init(appId, Executable().c_str());
        ASSERT_TRUE(Steam_IsInitialised()) << console.text;
    }
    // One step: the library's callbacks, then the asynchronous pass.
    void Step()
    {
        Steam_Tick();
        HTTP_ProcessCompleted(CaptureEvent);
    }
    // The console's text since the last call.
    std::string Lines()
    {
        std::string text = console.text;
        console.text.clear();
        return text;
    }

    CSteamFakeLibrary fake;
    builtinstest::RecordingConsole console;
};
}  // namespace steamtest
