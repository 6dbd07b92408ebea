// The script table: one CScript per script index, read from SCPT. A script
// runs as the game's native function, as bytecode of the CODE chunk, or as
// code compiled from its text.
#pragma once
#include <cstdint>

class CCode;
class CInstance;
class CGameDataView;
struct SValue;
struct SCompiledCodeEntry;

// Script function ids are this plus the script index.
constexpr int32_t SCRIPT_FUNCTION_BASE = 100000;

class CScript
{
public:
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Takes the record's second word: a code index when the game data has
    // native code or a CODE chunk, else the script's source text.
    void Load(const char* name, int32_t codeIndex, const char* text);
    bool Prepare();
    CCode* GetCode() const { return m_pCode; }
    // A new memory-manager copy of the source text (empty when none); the
    // caller frees it.
    char* GetText() const;
    const char* GetName() const { return m_pName; }
    const SCompiledCodeEntry* GetCompiledEntry() const { return m_pCompiledEntry; }

private:
    CCode* m_pCode = nullptr;
    const SCompiledCodeEntry* m_pCompiledEntry = nullptr;
    int32_t m_CodeIndex = -1;
    char* m_pText = nullptr;  // own copy of the source text, or null
    char* m_pName = nullptr;  // own copy
};

void Script_Init();
// Reads the SCPT chunk body at the container offset; false on a broken chunk
// (the view holds the error).
bool Script_Load(CGameDataView& view, uint32_t body, uint32_t size);
bool Script_Prepare();
void Script_Free();
void Script_FreeAll();  // shutdown
void Script_End();

int32_t Script_Count();
bool Script_Exists(int32_t index);
const char* Script_GetName(int32_t index);  // "<undefined>" when there is none
int32_t Script_Find(const char* name);      // exact case; -1 when none
CScript* Script_Get(int32_t index);         // null when out of range

// Runs a script with n arguments (at most 16 are used) around saved and
// restored argument slots. False when the index names no script or the
// script's code failed (the last error text then names the script).
bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, SValue* result,
                    const SValue* args);
