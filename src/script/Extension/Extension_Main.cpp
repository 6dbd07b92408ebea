/*
 * Reads the extension chunk of the game data, readies the functions in it and runs them by id.
 * Extension_Load builds the packages with their files and functions, and Extension_Prepare then
 * defines constants and fills the per-id tables with library handles or compiled code. The call
 * functions choose their route from those tables, so they refuse every id until Extension_Prepare
 * has run. Packages own the functions and the tables only point at them, so the tables are
 * released before the packages.
 */
#include "script/Extension/Extension_Main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Value/SValue.h"
#include "core/GameData/GameData_View.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/External/External.h"
#include "script/Script/Script_Main.h"

namespace
{
// Packages whose first string equals this are deleted by Extension_Prepare, and
// Extension_FindFunction passes over them even before that.
const char kSkippedPackage[] = "ZudoGames";

// The game's packages and the per-id tables, (largest id + 1) entries each.
struct SExtensionState
{
    // Owns the packages. A place can be null, for a record absent from the chunk or a package
    // dropped by Extension_Prepare.
    CExtensionPackage** packages = nullptr;
    int32_t packageCount = 0;
    // Largest valid index of the tables, not their length; -1 means there are no tables.
    int32_t maxId = -1;
    int32_t* dllHandles = nullptr;
    int32_t* callKinds = nullptr;
    // Owned here and set only for functions of the TQL kind. Each object must go before its text
    // in codeTexts.
    CCode** codes = nullptr;
    char** codeTexts = nullptr;  // the texts the code objects point at
    // Borrowed from the packages; only the array itself is freed with the tables.
    CExtensionFunction** functions = nullptr;
    void Reset() { Extension_Free(); }
};
TLayerState<SExtensionState> g_Extensions(EStateLayer::Script, "extensions");

// Releases the tables but leaves the packages alone. The loop needs maxId to know their length, so
// it is reset last.
void FreeTables()
{
    if (g_Extensions.codes)
        for (int32_t i = 0; i <= g_Extensions.maxId; ++i)
        {
            // The code object points at its text, so it is deleted first.
            delete g_Extensions.codes[i];
            MEM_FREE(g_Extensions.codeTexts[i]);
        }
    MEM_FREE(g_Extensions.codeTexts);
    g_Extensions.codeTexts = nullptr;
    MEM_FREE(g_Extensions.dllHandles);
    MEM_FREE(g_Extensions.callKinds);
    MEM_FREE(g_Extensions.codes);
    MEM_FREE(g_Extensions.functions);
    g_Extensions.dllHandles = nullptr;
    g_Extensions.callKinds = nullptr;
    g_Extensions.codes = nullptr;
    g_Extensions.functions = nullptr;
    g_Extensions.maxId = -1;
}

// Guards every access by id. The check on callKinds covers all tables, as they are allocated and
// freed together.
bool InTable(int32_t id)
{
    return id >= 0 && id <= g_Extensions.maxId && g_Extensions.callKinds != nullptr;
}

// A file name from the game data names a file in the program's folder and
// nothing else: names that climb out of it or name a folder are refused.
bool IsPlainFileName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    // The colon is refused along with both slashes because a name such as "C:a.dll" leaves the
    // folder without containing a slash.
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':'))
        return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Visits functions in package, file and list order, passing over null packages. A false from visit
// ends the whole walk, not just the current file.
template <typename Visit>
void ForEachFunction(Visit visit)
{
    for (int32_t p = 0; p < g_Extensions.packageCount; ++p)
    {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (package == nullptr)
            continue;
        for (int32_t f = 0; f < package->m_FileCount; ++f)
        {
            CExtensionFile* file = package->m_Files[f];
            for (int32_t i = 0; i < file->m_FunctionCount; ++i)
                if (!visit(package, file, file->m_Functions[i]))
                    return;
        }
    }
}
}  // namespace

// Replaces whatever was loaded before. A read failure or an id out of range throws away everything
// read so far, so the result is either the complete set or nothing.
bool Extension_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    Extension_Free();
    CGameDataContext context(view, "chunk EXTN");
    // Added in 64 bits so that a large body plus size cannot wrap round to a small limit.
    uint64_t limit = static_cast<uint64_t>(body) + size;
    SGameDataList packages = view.List(body, limit, "package list");
    if (view.Failed())
        return false;
    int32_t count = static_cast<int32_t>(packages.count);
    // One place is allocated even for an empty list. Places of absent records are not written
    // below but are tested for null later, so this relies on MEM_ALLOC giving zeroed memory.
    g_Extensions.packages =
        static_cast<CExtensionPackage**>(MEM_ALLOC(sizeof(CExtensionPackage*) * (count > 0 ? count : 1)));
    g_Extensions.packageCount = count;
    for (int32_t p = 0; p < count && !view.Failed(); ++p)
    {
        uint32_t record = packages.At(static_cast<uint32_t>(p));
        if (record == 0)
            continue;
        // The package is stored in the list before its fields are read, so Extension_Free finds it
        // if a later read fails.
        auto* package = new CExtensionPackage();
        g_Extensions.packages[p] = package;
        package->SetFirstString(view.Text(view.U32(record, "package first string"), "package first string"));
        package->SetName(view.Text(view.U32(record + 4ull, "package name"), "package name"));
        SGameDataList files = view.List(record + 8ull, 0, "file list");
        package->SetFileCount(static_cast<int32_t>(files.count));
        for (uint32_t f = 0; f < files.count && !view.Failed(); ++f)
        {
            uint32_t fileRecord = files.At(f);
            CExtensionFile* file = package->m_Files[f];
            // An absent file record leaves an empty file in its place, so the file count still
            // agrees with the list.
            if (fileRecord == 0)
                continue;
            file->SetFileName(view.Text(view.U32(fileRecord, "file name"), "file name"));
            // The finalisation name is stored at offset 4, ahead of the initialisation name at 8.
            file->SetFinalName(view.Text(view.U32(fileRecord + 4ull, "finalisation name"), "finalisation name"));
            file->SetInitName(view.Text(view.U32(fileRecord + 8ull, "initialisation name"), "initialisation name"));
            file->m_Kind = view.I32(fileRecord + 12ull, "file kind");
            SGameDataList functions = view.List(fileRecord + 16ull, 0, "function list");
            file->SetFunctionCount(static_cast<int32_t>(functions.count));
            for (uint32_t i = 0; i < functions.count && !view.Failed(); ++i)
            {
                uint32_t at = functions.At(i);
                CExtensionFunction* function = file->m_Functions[i];
                if (at == 0)
                    continue;
                function->SetName(view.Text(view.U32(at, "function name"), "function name"));
                function->m_Id = view.I32(at + 4ull, "function id");
                function->m_CallConvention = view.I32(at + 8ull, "calling convention");
                function->m_ResultKind = view.I32(at + 12ull, "result kind");
                function->SetExternalName(view.Text(view.U32(at + 16ull, "external name"), "external name"));
                function->m_ArgCount = view.I32(at + 20ull, "argument count");
                // A negative argument count is kept in m_ArgCount but reads no kinds.
                int32_t kinds = function->m_ArgCount < 0 ? 0 : function->m_ArgCount;
                // Kinds are four bytes each from offset 24, so the third is at 32. Those beyond
                // EXTENSION_MAX_ARGS are not read, though m_ArgCount keeps the number stated.
                for (int32_t k = 0; k < kinds && k < EXTENSION_MAX_ARGS; ++k)
                    function->m_ArgKinds[k] = view.I32(at + 24ull + 4ull * k, "argument kind");
            }
        }
    }
    // The per-id tables are as large as the largest id, so an id must lie
    // within the functions the chunk states (numbered from 0 or from 1).
    int64_t stated = 0;
    // Counts the functions first, since the limit for each id depends on the total.
    ForEachFunction([&](CExtensionPackage*, CExtensionFile*, CExtensionFunction*) {
        ++stated;
        return true;
    });
    // With three functions the ids 0 to 3 pass, and 4 or -1 fails the load. This keeps a single
    // huge id from making Extension_Prepare allocate huge tables.
    ForEachFunction([&](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        if (function->m_Id >= 0 && function->m_Id <= stated)
            return true;
        view.Fail("extension function \"%s\" has id %d, outside 0 to %lld (the chunk states %lld functions)",
                  function->m_pName ? function->m_pName : "", function->m_Id, static_cast<long long>(stated),
                  static_cast<long long>(stated));
        return false;
    });
    if (view.Failed())
    {
        Extension_Free();
        return false;
    }
    return true;
}

// Turns the loaded packages into callable functions, in three steps: drop the skipped packages and
// define constants, find the largest id, then fill the tables. Returns false when a function's
// code does not compile.
bool Extension_Prepare(const char* programFolder)
{
    // Old tables go first, while maxId still tells their length.
    FreeTables();
    // Starting from 0 gives the tables one entry even when there are no functions.
    int32_t maxId = 0;
    for (int32_t p = 0; p < g_Extensions.packageCount; ++p)
    {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (package == nullptr)
            continue;
        if (package->m_pFirstString && std::strcmp(package->m_pFirstString, kSkippedPackage) == 0)
        {
            delete package;
            // The null place keeps the walks below and Extension_Free from touching the deleted
            // package.
            g_Extensions.packages[p] = nullptr;
            continue;
        }
        for (int32_t f = 0; f < package->m_FileCount; ++f)
        {
            CExtensionFile* file = package->m_Files[f];
            // All constants are defined before the last walk compiles any code, so code in one
            // package can use constants of another.
            for (int32_t c = 0; c < file->m_ConstantCount; ++c)
                Code_Constant_Define(file->m_Constants[c]->m_pName, file->m_Constants[c]->m_pValue);
        }
    }
    ForEachFunction([&](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        if (function->m_Id > maxId)
            maxId = function->m_Id;
        return true;
    });

    // Ids are used directly as indexes, so a largest id of 7 needs eight entries.
    size_t entries = static_cast<size_t>(maxId) + 1;
    g_Extensions.maxId = maxId;
    g_Extensions.dllHandles = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * entries));
    g_Extensions.callKinds = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * entries));
    g_Extensions.codes = static_cast<CCode**>(MEM_ALLOC(sizeof(CCode*) * entries));
    g_Extensions.codeTexts = static_cast<char**>(MEM_ALLOC(sizeof(char*) * entries));
    g_Extensions.functions = static_cast<CExtensionFunction**>(MEM_ALLOC(sizeof(CExtensionFunction*) * entries));
    // Marks every id as having no library. The other tables are not filled here and count on
    // starting out as zero.
    for (size_t i = 0; i < entries; ++i)
        g_Extensions.dllHandles[i] = -1;

    std::string folder = programFolder ? programFolder : "";
    bool ok = true;
    // The table entry for an id is overwritten by each function that carries it, so with a
    // repeated id the last one stands.
    ForEachFunction([&](CExtensionPackage* package, CExtensionFile* file, CExtensionFunction* function) {
        function->m_pPackage = package;
        int32_t id = function->m_Id;
        if (id < 0)
            return true;  // no place in the tables
        g_Extensions.functions[id] = function;
        switch (file->m_Kind)
        {
        case EXTENSION_KIND_DLL:
        {
            if (!IsPlainFileName(file->m_pFileName))
            {
                DebugConsole->Output("Extension file name \"%s\" refused: not a file of the program folder\n",
                                     file->m_pFileName ? file->m_pFileName : "");
                // The function stays a library function without a handle, so a call to its id
                // still goes to DLL_Call, with -1, and counts as handled.
                g_Extensions.dllHandles[id] = -1;
                g_Extensions.callKinds[id] = EXTENSION_CALL_DLL;
                break;
            }
            int32_t textArgs[EXTENSION_MAX_ARGS];
            // Reduces the argument kinds to a flag per argument: 1 for kind 1, and 0 for all
            // others.
            for (int32_t k = 0; k < EXTENSION_MAX_ARGS; ++k)
                textArgs[k] = function->m_ArgKinds[k] == 1 ? 1 : 0;
            // No separator is added, so programFolder must end in one: "game/" and "a.dll" give
            // "game/a.dll".
            std::string path = folder + file->m_pFileName;
            g_Extensions.dllHandles[id] =
                DLL_Define(path.c_str(), function->m_pExternalName ? function->m_pExternalName : "",
                           function->m_CallConvention == 12 ? 0 : 1, function->m_ArgCount, textArgs,
                           function->m_ResultKind == 1 ? 1 : 0);
            g_Extensions.callKinds[id] = EXTENSION_CALL_DLL;
            break;
        }
        case EXTENSION_KIND_TQL:
            // An earlier function with the same id may have left code here. It is released before
            // being replaced, again ahead of its text.
            delete g_Extensions.codes[id];
            g_Extensions.codes[id] = nullptr;
            MEM_FREE(g_Extensions.codeTexts[id]);
            g_Extensions.codeTexts[id] = nullptr;
            if (function->m_pCodeText)
            {
                // The code object points at its text, so the text leaves the
                // function and lives as long as the code does.
                char* text = function->m_pCodeText;
                // Without this the function's destructor would free the text a second time.
                function->m_pCodeText = nullptr;
                g_Extensions.codeTexts[id] = text;
                auto* code = new CCode(text, false);
                g_Extensions.codes[id] = code;
                char name[256];
                std::snprintf(name, sizeof name, "Extension.%s.%s", package->m_pName ? package->m_pName : "",
                              function->m_pName ? function->m_pName : "");
                // The call kind is set only after this succeeds, so code that failed to compile is
                // not marked as callable.
                bool compiled = code->Compile(name);
                if (!compiled)
                {
                    std::string message = std::string("COMPILATION ERROR in extension package ") +
                                          (package->m_pName ? package->m_pName : "") + "\n" +
                                          (g_pCompileErrorText ? g_pCompileErrorText : "");
                    Code_Error_Show(message.c_str(), true);
                    ok = false;
                    // Ends the walk at the first failure; functions after it get no table entries.
                    return false;
                }
                g_Extensions.callKinds[id] = EXTENSION_CALL_TQL;
            }
            break;
        // Such functions have nothing to run. Calls to them succeed and leave the result as it
        // was.
        case EXTENSION_KIND_NONE:
            g_Extensions.codes[id] = nullptr;
            function->SetCodeText(nullptr);
            g_Extensions.callKinds[id] = EXTENSION_CALL_NONE;
            break;
        default:
            break;
        }
        return true;
    });
    return ok;
}

// Afterwards the list is null and the count 0, so another call finds nothing to release.
// Extension_Load relies on this by calling it both at the start and on failure.
void Extension_Free()
{
    FreeTables();
    for (int32_t p = 0; p < g_Extensions.packageCount; ++p)
        delete g_Extensions.packages[p];
    MEM_FREE(g_Extensions.packages);
    g_Extensions.packages = nullptr;
    g_Extensions.packageCount = 0;
}

int32_t Extension_PackageCount()
{
    return g_Extensions.packageCount;
}

// Null means either an index out of range or an empty place in the list, so callers that loop up
// to Extension_PackageCount must still check each package.
CExtensionPackage* Extension_GetPackage(int32_t index)
{
    return (index >= 0 && index < g_Extensions.packageCount) ? g_Extensions.packages[index] : nullptr;
}

// Gives the id of the first function with this name, or -1. A package without a first string is
// searched like any other.
int32_t Extension_FindFunction(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t p = 0; p < g_Extensions.packageCount; ++p)
        if (g_Extensions.packages[p] && (g_Extensions.packages[p]->m_pFirstString == nullptr ||
                              std::strcmp(g_Extensions.packages[p]->m_pFirstString, kSkippedPackage) != 0))
            if (CExtensionFunction* function = g_Extensions.packages[p]->FindFunctionByName(name))
                return function->m_Id;
    return -1;
}

// When several functions share the id, the first count that is not negative wins: counts of -1 and
// then 2 answer 2. If all are negative the last is returned, and FUNCTION_NO_SUCH_ID if none has
// the id.
int32_t Extension_GetArgCount(int32_t id)
{
    int32_t answer = FUNCTION_NO_SUCH_ID;
    ForEachFunction([&](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        if (function->m_Id != id)
            return true;
        answer = function->m_ArgCount;
        return answer < 0;  // search on past a negative count
    });
    return answer;
}

// Returns a copy the caller must free, or null. A function without a name does not end the search,
// as another with the same id may have one.
char* Extension_GetFunctionName(int32_t id)
{
    char* name = nullptr;
    ForEachFunction([&](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        if (function->m_Id == id && function->m_pName && function->m_pName[0] != '\0')
        {
            name = function->GetName();
            return false;
        }
        return true;
    });
    return name;
}

// True means the call was handled here, not that the library function worked, as nothing from
// DLL_Call is checked.
bool Extension_CallVM(int32_t id, int32_t argc, const SValue* args, SValue* result)
{
    if (!InTable(id))
        return false;
    switch (g_Extensions.callKinds[id])
    {
    case EXTENSION_CALL_DLL:
        DLL_Call(g_Extensions.dllHandles[id], argc, args, result);
        return true;
    case EXTENSION_CALL_NONE:
        return true;
    default:
        return false;  // TQL functions do not run from the VM
    }
}

// Like Extension_CallVM, but also runs TQL functions, with self and other as their instances.
// Library functions do not receive the two. For TQL functions the return value tells whether the
// code ran without error.
bool Extension_Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, const SValue* args, SValue* result)
{
    if (!InTable(id))
        return false;
    switch (g_Extensions.callKinds[id])
    {
    case EXTENSION_CALL_DLL:
        DLL_Call(g_Extensions.dllHandles[id], argc, args, result);
        return true;
    case EXTENSION_CALL_NONE:
        return true;
    case EXTENSION_CALL_TQL:
        break;
    default:
        return false;
    }
    CCode* code = g_Extensions.codes[id];
    if (code == nullptr)
        return false;
    // Limits the count to the number of script arguments there are; surplus arguments are dropped.
    if (argc > CODE_ARGUMENT_COUNT)
        argc = CODE_ARGUMENT_COUNT;
    // A negative count or a missing array becomes a call without arguments, so args is not read.
    if (argc < 0 || args == nullptr)
        argc = 0;
    // Lives until the function returns, so it spans the whole run of the code below.
    SArgumentScope scope;
    scope.Set(argc, args);
    bool ok = Code_ExecuteOrError(self, other, code, result) != 0;
    if (!ok)
    {
        CExtensionFunction* function = g_Extensions.functions[id];
        // Puts the function's name ahead of the error text. The new text is built in full before
        // the old one is freed, because it copies from it.
        std::string text = std::string("In extension function ") +
                           (function && function->m_pName ? function->m_pName : "") + ": \n" +
                           (g_pCompileErrorText ? g_pCompileErrorText : "");
        MEM_FREE(g_pCompileErrorText);
        g_pCompileErrorText = MEM_STRDUP(text.c_str());
    }
    return ok;
}

// Is -1 until Extension_Prepare has run and at least 0 afterwards, even without any functions.
int32_t Extension_MaxId()
{
    return g_Extensions.maxId;
}

int32_t Extension_CallKind(int32_t id)
{
    return InTable(id) ? g_Extensions.callKinds[id] : -1;
}

// The answer -1 covers an id outside the tables, a function that is not from a library and a
// library whose file name was refused.
int32_t Extension_DllHandle(int32_t id)
{
    return InTable(id) ? g_Extensions.dllHandles[id] : -1;
}
