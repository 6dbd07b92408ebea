// Every function-pointer hook of the engine, listed once in layer order.
// Runner_Hooks.cpp installs the required ones, before main() or at each run
// (Runner_InstallRunHooks), except where the owner of the answer does:
//   SVariableHost.*, SExecHost.*, SWithHost.gather
//                                    the instance-id table's static-table
//                                    step (Instance_InstallVariableAccess)
//   SNetworkHooks.runEvent           the built-in groups' registration
// Optional ones are empty (or keep their stand-in) in an ordinary run:
//   SErrorContextHooks.shaderName    set only while a shader compiles
//   SErrorContextHooks.vmFrame, vmCaller, vmLocals
//                                    the VM sets them before its first run
//   STimerHooks.sleep                the thread's sleep; tests watch it
//   SVMHost.pauseLoop                only while the remote debugger serves
//   SDebugServerHooks.*              only while the remote debugger serves
//   STimingHooks.clock               tests' clock; the microsecond timer else
//   SOperatorHooks.errorSink         the compiler's error record; tests
//                                    collect errors in its place
//   SGraphicsOptions.pumpMessages    an argument of device creation, not kept
//   SDialogsModuleHost.*, SHttpModuleHost.*
//                                    the platform's own, handed to the module
//                                    it opens; no layer installs them
//   SExitHost.catcher, SMciHost.observer, SPostHost.backend
//                                    tests only: an exit caught, the MCI
//                                    commands watched, a post service
#include "runner/Runner/Runner_HookCheck.h"

#include "audio/Audio/Audio_Main.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/Http/Http.h"
#include "core/Time/Timer.h"
#include "core/Variable/Code_Variable.h"
#include "graphics/Device/Graphics_FrameTiming.h"
#include "debugger/DebugForm/DebugForm.h"
#include "net/Networking/Networking_Manager.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Window.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
#define REQUIRE(structName, object, field) \
    if ((object).field == nullptr)         \
        empty.push_back(#structName "." #field);
// A hook kept inside its module, read through the module's query.
#define REQUIRE_SET(name, installed) \
    if (!(installed))                \
        empty.push_back(name);
}  // namespace

std::vector<std::string> Runner_EmptyRequiredHooks()
{
    std::vector<std::string> empty;
    // core
    const SErrorHost& error = Code_Error_Host();
    REQUIRE(SErrorHost, error, leaveFullscreen)
    REQUIRE(SErrorHost, error, updateDebugger)
    REQUIRE(SErrorHost, error, abortOnAllErrors)
    REQUIRE(SErrorHost, error, dialogsShown)
    REQUIRE(SErrorHost, error, showDialog)
    REQUIRE(SErrorHost, error, clearInput)
    REQUIRE(SErrorHost, error, abortGame)
    const SErrorContextHooks& context = Code_Error_Hooks();
    REQUIRE(SErrorContextHooks, context, currentEvent)
    REQUIRE(SErrorContextHooks, context, objectName)
    REQUIRE(SErrorContextHooks, context, timelineName)
    REQUIRE(SErrorContextHooks, context, selfVariables)
    const SVariableHost& variables = Variable_Host();
    REQUIRE(SVariableHost, variables, variablesOf)
    REQUIRE(SVariableHost, variables, getOnTarget)
    REQUIRE(SVariableHost, variables, setOnTarget)
    REQUIRE(SVariableHost, variables, getSlotOnTarget)
    REQUIRE(SVariableHost, variables, setSlotOnTarget)
    REQUIRE(SVariableHost, variables, unsetReadsFail)
    REQUIRE_SET("SLoadSaveHost.findProgramDirectory", LoadSave_HasProgramFolderFinder())
    REQUIRE_SET("SLoadSaveHost.findSaveDirectory", LoadSave_HasSaveFolderFinder())
    REQUIRE_SET("SLoadSaveHost.openFileDialog", LoadSave_HasOpenFileDialog())
    REQUIRE_SET("SHttpHost.transport", Http_HasTransport())
    REQUIRE_SET("STimerHooks.pump", Timer_HasPump())
    REQUIRE_SET("SWithHost.gather", Compiled_HasWithGather())
    // script
    const SCodeSource& code = Code_Source();
    REQUIRE(SCodeSource, code, present)
    REQUIRE(SCodeSource, code, find)
    const SExecHost& exec = Code_Exec_Host();
    REQUIRE(SExecHost, exec, usable)
    REQUIRE(SExecHost, exec, forEachActive)
    REQUIRE(SExecHost, exec, findById)
    REQUIRE(SExecHost, exec, forEachOfObject)
    const SVMHost& vm = VM_Host();
    REQUIRE(SVMHost, vm, pumpMessages)
    // graphics
    const SFrameTimingHooks& timing = GR_FrameTimingHooks();
    REQUIRE(SFrameTimingHooks, timing, init)
    REQUIRE(SFrameTimingHooks, timing, beginFrame)
    REQUIRE(SFrameTimingHooks, timing, endFrame)
    REQUIRE(SFrameTimingHooks, timing, reportFPS)
    REQUIRE(SFrameTimingHooks, timing, push)
    REQUIRE(SFrameTimingHooks, timing, pop)
    // runtime world
    REQUIRE(SIOWindowHooks, IO_WindowHooks(), lostFocusToOtherProgram)
    REQUIRE_SET("SGameDataHooks.functionRegistration", GameData_HasFunctionRegistration())
    // audio, net
    const SAudioHost& audio = Audio_Host();
    REQUIRE(SAudioHost, audio, roomSpeed)
    REQUIRE(SAudioHost, audio, newAudio)
    REQUIRE(SAudioHost, audio, noAudio)
    REQUIRE(SNetworkHooks, Network_Hooks(), runEvent)
    const SDebugFormHost& form = DebugForm_Host();
    REQUIRE(SDebugFormHost, form, run)
    REQUIRE(SDebugFormHost, form, pause)
    REQUIRE(SDebugFormHost, form, step)
    REQUIRE(SDebugFormHost, form, restart)
    REQUIRE(SDebugFormHost, form, stop)
    return empty;
}

int Runner_CheckHooks()
{
    std::vector<std::string> empty = Runner_EmptyRequiredHooks();
    for (const std::string& name : empty)
        OutputConsole->Output("Hook not installed: %s\n", name.c_str());
    return static_cast<int>(empty.size());
}
