// The Steam layer on the in-memory library: a program folder and save area,
// the console's lines, steps and the asynchronous events they complete.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../builtins/BuiltinsTestSupport.h"
#include "../core/SandboxFixture.h"
#include "AsyncEvents.h"
#include "core/Http/Http.h"
#include "net/Steam/Backend/Steam_FakeLibrary.h"
#include "net/Steam/Steam.h"

namespace steamtest
{
using SEvent = testsupport::SAsyncEvent;
inline std::vector<SEvent>& Events()
{
    return testsupport::AsyncEvents();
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
        HTTP_ProcessCompleted(testsupport::CaptureAsyncEvent);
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
