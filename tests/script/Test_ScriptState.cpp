// The script layer's run state resets as a whole; what start-up installs stays.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/State/State.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Script/Script_Main.h"
#include "script/VM/Exec/VM_Run.h"
#include "script/VM/VM.h"

namespace
{
const SCompiledCodeEntry kEntries[] = {{"e", nullptr}};
const SCompiledGameCode kGame = {kEntries, 1, nullptr, nullptr, 4, 0};

class ScriptLayerState : public scripttest::ScriptFixture
{
protected:
    void TearDown() override
    {
        Compiled_SetGameCode(nullptr);
        ScriptFixture::TearDown();
    }
    scripttest::ScriptSource m_Scripts;
};

TEST_F(ScriptLayerState, ARunStartsFromWhatTheLayerStartedWithAndKeepsWhatStartUpInstalled)
{
    struct SCase
    {
        const char* what;
        std::function<void(scripttest::ScriptSource&)> change;
        std::function<double()> probe;
    };
    // Code that outlives the reset, as code of a layer below the world would.
    std::unique_ptr<CCode> code;
    auto wordAtStart = [&code] {
        uint32_t word = 0;
        std::memcpy(&word, code->m_pCode->m_pData, 4);
        return word;
    };
    const std::vector<SCase> cases = {
        {"vm breakpoints",
         [&](auto&) {
             code = std::make_unique<CCode>("var a; a = 1; return a", false);
             ASSERT_TRUE(code->Compile("state"));
             ASSERT_GE(VM_SetBreakpoint(code->m_pCode, 0), 0);
         },
         // The record kept, looked at armed.
         [&] {
             if (!code)
                 return false;
             const bool armed = VM_BreakpointsArmed();
             VM_ArmBreakpoints();
             uint32_t saved;
             const bool kept = VM_BreakpointSavedWord(code->m_pCode, 0, &saved);
             if (!armed)
                 VM_DisarmBreakpoints();
             return kept;
         }},
        {"vm breakpoints disarmed", [](auto&) { VM_DisarmBreakpoints(); }, [] { return VM_BreakpointsArmed(); }},
        {"vm branches", [](auto&) { g_VMBranches.count += 5; }, [] { return g_VMBranches.count; }},
        {"constants", [](auto&) { Code_Constant_AddReal("tq_state", 1); }, [] { return Code_Constant_Count(); }},
        {"scripts", [](auto& s) { s.Load({{"scr_one", "return 1"}}); }, [] { return Script_Count(); }},
        {"global slots", [](auto&) { Compiled_AllocGlobalSlots(); }, [] { return Compiled_GlobalSlots() != nullptr; }},
        {"engine", [](auto&) { Code_SetExecuteThroughVM(false); }, [] { return Code_ExecuteThroughVM(); }},
        {"vm evaluation", [](auto&) { VM_SetEvaluating(true); }, [] { return VM_IsEvaluating(); }},
        // A run that unwound left its locals taken: where the next run's go.
        {"vm locals",
         [](auto&) { vm::TakeLocals(4); },
         [] {
             vm::SVMLocal* block = vm::TakeLocals(1);
             vm::GiveBackLocals(block);
             return static_cast<double>(reinterpret_cast<uintptr_t>(block));
         }},
        {"vm step asked", [](auto&) { VM_StepLine(); }, [] { return VM_GetStepState().lineMode * 2 + g_VMStepPending.on; }},
        // The loop's flag alone, as a run that stopped stepping midway leaves it.
        {"vm step pending", [](auto&) { g_VMStepPending.on = true; }, [] { return g_VMStepPending.on; }},
        {"arguments",
         [](auto&) {
             SValue_SetString(&g_Arguments[2], "kept?");
             g_Arguments.m_Count = 3;
         },
         [] { return Code_CountArguments() * 100 + g_Arguments.m_Count; }},
        // A run that ends inside a script call leaves windows open.
        {"argument windows",
         [](auto&) {
             SValue_SetString(&g_Arguments[0], "below");
             Code_ArgumentWritten(0);
             g_Arguments.Open();
             SValue_SetString(&g_Arguments[1], "above");
             Code_ArgumentWritten(1);
         },
         [] { return (g_Arguments.m_pWindow - g_Arguments.m_pFirst) / CODE_ARGUMENT_COUNT * 100 + Code_CountArguments(); }},
    };
    // What the runner installs before a run.
    const SCodeSource savedSource = Code_Source();
    bool (*present)() = [] { return false; };
    Code_Source().present = present;
    Compiled_SetGameCode(&kGame);

    std::vector<double> start;
    for (const SCase& c : cases)
        start.push_back(c.probe());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        cases[i].change(m_Scripts);
        EXPECT_NE(cases[i].probe(), start[i]) << cases[i].what << ": the change did not show";
    }
    State_ResetLayer(EStateLayer::Script);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].probe(), start[i]) << cases[i].what;
    // The break word the reset took out is the code's own again.
    EXPECT_NE(wordAtStart(), VM_BREAK_WORD);
    EXPECT_EQ(Code_Source().present, present);
    EXPECT_EQ(Compiled_GetGameCode(), &kGame);

    Code_Source() = savedSource;
}
}  // namespace
