// Hooks through which the layers below reach the program around them,
// installed before main(), and those each run installs again
// (Runner_InstallRunHooks); Runner_HookCheck.cpp lists every hook and checks
// the required ones after start-up. Linked whole into every engine program (see
// tq_subsystem), so each engine program has them even where nothing names this file.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "builtins/Builtins.h"
#include "core/Error/Code_Error.h"
#include "core/File/Function_File.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Quit.h"
#include "core/Text/TextUtil.h"
#include "core/Time/Timer.h"
#include "graphics/Background/Background.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Font/Font.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Window/Window_Main.h"
#include "debugger/DebugForm/DebugForm.h"
#include "net/Steam/Steam.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/http/Http_Curl.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Window.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Path/Path_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "runner/Runner/Runner_DebugHooks.h"
#include "runner/Runner/Runner_HookCheck.h"
#include "runner/Runner/Runner_Main.h"
#include "runtime/Run/Run_Paths.h"
#include "runtime/Timeline/Timeline.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
constexpr int ROOM_REQUEST_ABORT_CODE = -400;

bool ErrorHost_ShowDialog(const char* text, bool allowIgnore)
{
    if (!Dialog_IsScripted())
    {
        // Let the main window finish what it was drawing before the dialog
        // takes over.
        for (int i = 0; i < 2; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            IO_ServeMessages();
        }
    }
    return Dialog_ShowError(text, allowIgnore);
}

void InstallErrorHost()
{
    SErrorHost& host = Code_Error_Host();
    host.leaveFullscreen = GR_D3D_ExitFullscreen;
    host.updateDebugger = Debug_UpdateForm;
    host.abortOnAllErrors = [] { return GameOptions.abortOnAllErrors; };
    host.dialogsShown = [] { return g_ShowErrorDialog; };
    host.showDialog = ErrorHost_ShowDialog;
    host.clearInput = IO_Clear;
    host.abortGame = [] {
        Run_SetRoomRequest(ROOM_REQUEST_ABORT_CODE);
        PostQuitToMainWindow();
    };
    // The heading of a runtime error names the event, object or timeline.
    SErrorContextHooks& context = Code_Error_Hooks();
    context.currentEvent = [] {
        return SErrorEvent{Event_CurrentType(), Event_CurrentNumber(), Event_CurrentObject(), Event_CurrentAction()};
    };
    context.objectName = Object_Name;
    context.timelineName = TimeLine_Name;
    // The variables printed after the report: the failing code's self.
    context.selfVariables = Code_Exec_ErrorSelfVariables;
}

// ShowMessage: a top-most box captioned like the window (the game's display
// name while the window has no caption getter), out of full screen.
// The game-file dialog of a start that finds no game data.
bool OpenFileDialog(void*, const char* filter, char* out, size_t outSize)
{
    std::string path;
    if (!Dialog_OpenFileName(filter, "", "", "", path) || path.size() >= outSize)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

int ShowMessageBox(const char* text)
{
    GR_D3D_ExitFullscreen();
    const char* caption = Dialog_Caption();
    if (caption == nullptr)
        caption = GameHeader_Loaded() ? GameHeader_DisplayName() : "";
    return Dialog_MessageBox(text, caption, MESSAGEBOX_TOPMOST);
}

void PumpMainWindow()
{
    // A quit taken while waiting is left for the frame loop's own pump.
    if (!IO_ProcessMessages())
        Window_PostQuit();
}

// Long VM loops keep the window answering.
void InstallVMHost()
{
    SVMHost& host = VM_Host();
    // A quit taken in the pump (or signalled) ends the running code, so the
    // frame loop reaches its normal shutdown.
    host.pumpMessages = [] {
        IO_ServeMessages();
        if (Process_QuitRequested())
            VM_StopRun();
    };
}

// Resource names in code resolve through each resource module's lookup.
void RegisterResourceFinders()
{
    Code_Constant_SetFinder(EConstantResource::Object, Object_Find);
    Code_Constant_SetFinder(EConstantResource::Sprite, Sprite_Find);
    Code_Constant_SetFinder(EConstantResource::Background, Background_Find);
    Code_Constant_SetFinder(EConstantResource::Path, Path_Find);
    Code_Constant_SetFinder(EConstantResource::Font, Font_Find);
    Code_Constant_SetFinder(EConstantResource::Room, Room_Find);
    Code_Constant_SetFinder(EConstantResource::Sound, Sound_Find);
    Code_Constant_SetFinder(EConstantResource::Audio, Audio_Find);
    Code_Constant_SetFinder(EConstantResource::TimeLine, TimeLine_Find);
}

// The world tells the built-in library above it of the OS pause.
void InstallWorldListeners()
{
    IO_WindowHooks().lostFocusToOtherProgram = Zudo_OnOSPause;
}

// The audio engine's room speed, engine choice and "-noaudio".
void InstallAudioHost()
{
    SAudioHost& host = Audio_Host();
    host.roomSpeed = [] { return g_RunState.currentRoom ? g_RunState.currentRoom->m_Speed : 30; };
    host.newAudio = [] { return GameOptions.newAudio; };
    host.noAudio = [] { return g_Runner.noAudio; };
}

struct SRunnerHooks
{
    SRunnerHooks()
    {
        InstallErrorHost();
        Memory_SetMessageBoxHook(Dialog_OutOfMemoryBox);
        ShowMessage_SetHandler(ShowMessageBox);
        Timer_SetPump(PumpMainWindow);
        File_SetCommandLine(g_CommandLine);
        File_SetWaitPump(IO_ServeMessages);
        LoadSave_SetFolderFinders(GetProgramDirectory, GetSaveDirectory);
        LoadSave_SetOpenFileDialogHook(OpenFileDialog);
        InstallVMHost();
        HttpCurl_Install();
        GameData_InstallCodeSource();
        RegisterResourceFinders();
        InstallWorldListeners();
        Runner_InstallDebugHooks();
        InstallAudioHost();
    }
};
SRunnerHooks g_RunnerHooks;
}  // namespace

void Runner_InstallRunHooks()
{
    GameData_SetFunctionRegistration(InitTQLFunctions);
}
