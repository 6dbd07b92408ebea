/*
 * Keeps the game's scripts in one table and runs them by index. Script_Load fills the table from
 * the game data, Script_Prepare then gives each script something to run, and Script_Execute runs
 * one, so they are called in that order. All of them share g_Scripts, which Script_Free empties.
 * Load and the reset of the script layer go through Script_Free too, so a CScript pointer taken
 * from the table is valid only until then.
 */
#include "script/Script/Script_Main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Value/SValue.h"
#include "core/GameData/GameData_View.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"

namespace
{
// The game's scripts by index, with their names.
struct SScriptTable
{
    // Parallel to names, with count slots each. A slot is null in both when the game data has no
    // script at that index.
    CScript** scripts = nullptr;
    char** names = nullptr;
    int32_t count = 0;
    void Reset() { Script_Free(); }
};
TLayerState<SScriptTable> g_Scripts(EStateLayer::Script, "scripts");

// The old text is freed before the new one is copied, so text must not point into *holder.
void ReplaceText(char** holder, const char* text)
{
    MEM_FREE(*holder);
    *holder = text ? MEM_STRDUP(text) : nullptr;
}
}  // namespace

// ---- CScript ----

CScript::CScript(const char* name)
{
    ReplaceText(&m_pName, name);
}

CScript::~CScript()
{
    // The code goes before the text, because compiled code keeps a pointer to m_pText.
    delete m_pCode;
    MEM_FREE(m_pText);
    MEM_FREE(m_pName);
}

void CScript::Load(const char* name, int32_t codeIndex, const char* text)
{
    delete m_pCode;
    m_pCode = nullptr;
    m_pCompiledEntry = nullptr;
    ReplaceText(&m_pText, nullptr);
    ReplaceText(&m_pName, name);
    m_CodeIndex = codeIndex;
    if (text)
        ReplaceText(&m_pText, text);
}

bool CScript::Prepare()
{
    // Native code wins over a CODE chunk, and that over source text. The entry points into the
    // game's own table, so the script never frees it.
    if (const SCompiledGameCode* game = Compiled_GetGameCode())
    {
        // An index the native table lacks leaves a script that runs as nothing.
        m_pCompiledEntry = (m_CodeIndex >= 0 && m_CodeIndex < game->entryCount) ? &game->entries[m_CodeIndex] : nullptr;
        return true;
    }
    if (Code_HasCodeChunk())
    {
        delete m_pCode;
        m_pCode = new CCode(m_CodeIndex, false);
        return true;
    }
    // Copied before m_pText is freed below. A script without text gets an empty string, so the
    // compiler is never handed null.
    char* text = GetText();
    delete m_pCode;
    // The code object keeps the text pointer, so the script keeps the text.
    MEM_FREE(m_pText);
    m_pText = text;
    m_pCode = new CCode(m_pText, false);
    Code_ListForDebugger(m_pCode);
    char name[256];
    // "Script." takes 7 of the 255 usable characters, so a script name is cut after 248.
    std::snprintf(name, sizeof name, "Script.%s", m_pName ? m_pName : "");
    return m_pCode->Compile(name);
}

char* CScript::GetText() const
{
    return MEM_STRDUP(m_pText ? m_pText : "");
}

// ---- the table ----

void Script_Init()
{
    Script_Free();
}

bool Script_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    // The old table goes first, so a broken chunk leaves an empty table, not the previous scripts.
    Script_Free();
    CGameDataContext context(view, "chunk SCPT");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "script list");
    if (view.Failed())
        return false;
    bool byIndex = Code_HasNativeCode() || Code_HasCodeChunk();
    int32_t count = static_cast<int32_t>(list.count);
    g_Scripts.scripts = static_cast<CScript**>(MEM_ALLOC(sizeof(CScript*) * (count > 0 ? count : 1)));
    g_Scripts.names = static_cast<char**>(MEM_ALLOC(sizeof(char*) * (count > 0 ? count : 1)));
    // Set before the loop, so that Script_Free on a broken record walks the slots filled so far.
    // The slots not reached must be null for that.
    g_Scripts.count = count;
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t record = list.At(static_cast<uint32_t>(i));
        // The slot stays empty instead of being closed up, so later scripts keep their index.
        if (record == 0)
            continue;
        const char* name = view.Text(view.U32(record, "script name offset"), "script name");
        // A record is two words: at offset 100, the name offset is at 100 and this word at 104. It
        // is a code index or a text offset, as byIndex decided for the whole table.
        uint32_t second = view.U32(static_cast<uint64_t>(record) + 4, "script code");
        const char* text = byIndex ? nullptr : view.Text(second, "script text");
        if (view.Failed())
        {
            Script_Free();
            return false;
        }
        auto* script = new CScript(name);
        script->Load(name, byIndex ? static_cast<int32_t>(second) : -1, text);
        g_Scripts.scripts[i] = script;
        g_Scripts.names[i] = MEM_STRDUP(name ? name : "");
    }
    return true;
}

bool Script_Prepare()
{
    // Stops at the first script that fails; empty slots are passed over.
    for (int32_t i = 0; i < g_Scripts.count; ++i)
    {
        CScript* script = g_Scripts.scripts[i];
        if (script == nullptr || script->Prepare())
            continue;
        std::string message = std::string("COMPILATION ERROR in Script: ") + (script->GetName() ? script->GetName() : "") +
                              "\n" + (g_pCompileErrorText ? g_pCompileErrorText : "");
        Code_Error_Show(message.c_str(), true);
        return false;
    }
    return true;
}

void Script_Free()
{
    for (int32_t i = 0; i < g_Scripts.count; ++i)
    {
        delete g_Scripts.scripts[i];
        MEM_FREE(g_Scripts.names[i]);
    }
    MEM_FREE(g_Scripts.scripts);
    MEM_FREE(g_Scripts.names);
    // Cleared so that a second call finds nothing to free.
    g_Scripts.scripts = nullptr;
    g_Scripts.names = nullptr;
    g_Scripts.count = 0;
}

void Script_End()
{
    Script_Free();
}

int32_t Script_Count()
{
    return g_Scripts.count;
}

bool Script_Exists(int32_t index)
{
    return index >= 0 && index < g_Scripts.count && g_Scripts.scripts[index] != nullptr;
}

const char* Script_GetName(int32_t index)
{
    return Script_Exists(index) ? g_Scripts.names[index] : "<undefined>";
}

int32_t Script_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    // With duplicate names the lowest index wins; empty slots have a null name and are skipped.
    for (int32_t i = 0; i < g_Scripts.count; ++i)
        if (g_Scripts.names[i] && std::strcmp(g_Scripts.names[i], name) == 0)
            return i;
    return -1;
}

CScript* Script_Get(int32_t index)
{
    return (index >= 0 && index < g_Scripts.count) ? g_Scripts.scripts[index] : nullptr;
}

bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, SValue* result,
                    const SValue* args)
{
    if (!Script_Exists(index))
        return false;
    CScript* script = g_Scripts.scripts[index];
    // With 16 slots, an argc of 20 becomes 16; a negative one, or any without args, becomes 0.
    if (argc > CODE_ARGUMENT_COUNT)
        argc = CODE_ARGUMENT_COUNT;
    if (argc < 0 || args == nullptr)
        argc = 0;

    // Takes the result when the caller wants none, and is freed at the end with whatever the
    // script left in it.
    SValue scratch = SValue_MakeReal(0);
    if (result == nullptr)
        result = &scratch;

    bool ok = true;
    {
        SArgumentScope scope;
        scope.Set(argc, args);
        if (CCode* code = script->GetCode())
        {
            ok = Code_ExecuteOrError(self, other, code, result) != 0;
            // An overflow was reported in its own box: its many levels add
            // nothing to the error text.
            if (!ok && !Code_Exec_Overflowed())
            {
                // Built in full before the old error text is freed, since it contains that text.
                std::string text = std::string("In script ") + (script->GetName() ? script->GetName() : "") + ":\n" +
                                   (g_pCompileErrorText ? g_pCompileErrorText : "");
                MEM_FREE(g_pCompileErrorText);
                g_pCompileErrorText = MEM_STRDUP(text.c_str());
            }
        }
        else if (const SCompiledCodeEntry* entry = script->GetCompiledEntry(); entry && entry->function)
        {
            // Native functions get a pointer to every argument slot, also those past argc, and
            // work on g_Arguments itself. This path reports no failure: ok stays true, as it does
            // for a script with nothing to run.
            SValue* pointers[CODE_ARGUMENT_COUNT];
            for (int32_t i = 0; i < CODE_ARGUMENT_COUNT; ++i)
                pointers[i] = &g_Arguments[i];
            entry->Script()(self, other, result, argc, pointers);
        }
    }
    SValue_Free(&scratch);
    return ok;
}

void Script_FreeAll()
{
    Script_Free();
}
