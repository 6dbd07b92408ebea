// The registry of external functions. Libraries load only from the program
// folder, by a plain file name: never from the save area, which scripts can
// write, and never through the system's search path.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Value/SValue.h"
#include "platform/ffi/NativeCall.h"
#include "script/External/External.h"

namespace
{
// Holds one definition; its index in the registry is the id that DLL_Define returned. Records with
// the same path share one module handle, and a freed record stays in place so that later ids keep
// their meaning.
struct SDLLFunction
{
    char* path;          // memory-manager text
    void* module;        // null once freed
    char* externalName;  // memory-manager text
    void* procedure;
    // Kept from the definition; DLL_Call does not pass it on.
    int32_t callConvention;
    int32_t argCount;
    int32_t argKinds[DLL_MAX_ARGS];
    int32_t resultKind;
};

// The run's external functions; their libraries stay loaded for the process.
struct SDLLRegistry
{
    // Array of capacity slots, the first count of them filled.
    SDLLFunction** functions = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    bool callsDisabled = false;
    // DLL_Shutdown leaves the calls switch alone, so it is cleared here as well.
    void Reset()
    {
        DLL_Shutdown();
        callsDisabled = false;
    }
};
TLayerState<SDLLRegistry> g_DLLs(EStateLayer::Script, "external functions");

// Refuses separators, a drive colon and ".." anywhere, even inside a name such as "a..b.so", so
// that joining the name to the folder cannot lead out of it.
bool IsPlainFileName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    if (std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr)
        return false;
    return std::strcmp(name, ".") != 0;
}

bool EndsWith(const std::string& text, const char* tail)
{
    // The size test must come first, or the unsigned subtraction would wrap for a text shorter
    // than the tail.
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The program-folder path of a library name, or "" when it names none.
std::string Resolve(const char* dll)
{
    if (dll == nullptr)
        return "";
    std::string folder = LoadSave_ProgramDirectory();
    // Without a folder the path would be a bare name, which a loader may look for along the system
    // path.
    if (folder.empty())
        return "";
    std::string name = dll;
    // The extension packages pass the folder's path joined with the name.
    if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0)
        name = name.substr(folder.size());
    // Checked after the folder prefix is cut off, so a joined path passes while "sub/x.so" is
    // refused.
    if (!IsPlainFileName(name.c_str()))
        return "";
    // "Sound.dll" becomes "Sound.so"; a mixed-case ending such as ".Dll" is left as it is.
    if (EndsWith(name, ".dll") || EndsWith(name, ".DLL"))
        name = name.substr(0, name.size() - 4) + ".so";
    std::string path = folder + name;
    if (path.size() > static_cast<size_t>(DLL_PATH_MAX))
        return "";
    return path;
}

// Leaves the module open, since other records may share the handle.
void DeleteRecord(SDLLFunction* f)
{
    if (f == nullptr)
        return;
    MEM_FREE(f->path);
    MEM_FREE(f->externalName);
    delete f;
}

// Tries the plain name first, then the decorated one: "add" with a real and a text counts 8 + 4
// bytes and gives "_add@12". Null argKinds count as reals.
void* FindProcedure(void* module, const char* name, int32_t argc, const int32_t* argKinds)
{
    if (void* p = NativeLib_Symbol(module, name))
        return p;
    // The stdcall decoration counts 8 bytes per real and 4 per text.
    int32_t bytes = 0;
    for (int32_t i = 0; i < argc; ++i)
        bytes += argKinds && argKinds[i] != 0 ? 4 : 8;
    // Large enough because DLL_Define limits names to 512 characters and the byte count to 16 * 8
    // = 128.
    char decorated[600];
    std::snprintf(decorated, sizeof decorated, "_%s@%d", name, bytes);
    return NativeLib_Symbol(module, decorated);
}
}  // namespace

void DLL_SetCallsDisabled(bool disabled)
{
    g_DLLs.callsDisabled = disabled;
}

int32_t DLL_Count()
{
    return g_DLLs.count;
}

// Adds a record only after the library and the procedure are both found, so a failure leaves the
// registry unchanged. Defining the same function twice gives two ids.
int32_t DLL_Define(const char* dll, const char* name, int32_t callConvention, int32_t argc, const int32_t* argKinds,
                   int32_t resultKind)
{
    if (argc < 0 || argc > DLL_MAX_ARGS || name == nullptr || std::strlen(name) > 512)
        return -1;
    if (argc > DLL_MAX_TEXT_ARGS)
        for (int32_t i = 0; i < argc; ++i)
            if (argKinds && argKinds[i] != 0)
                return -1;
    std::string path = Resolve(dll);
    if (path.empty())
        return -1;

    // A library that an earlier definition loaded is shared.
    void* module = nullptr;
    // Goes from the newest record back: after DLL_Free the older records of a path hold null,
    // while a later definition may have loaded the library again.
    for (int32_t i = g_DLLs.count - 1; i >= 0; --i)
        if (std::strcmp(g_DLLs.functions[i]->path, path.c_str()) == 0)
        {
            module = g_DLLs.functions[i]->module;
            break;
        }
    bool loadedHere = false;
    if (module == nullptr)
    {
        module = NativeLib_Open(path.c_str());
        if (module == nullptr)
            return -1;
        loadedHere = true;
    }
    void* procedure = FindProcedure(module, name, argc, argKinds);
    if (procedure == nullptr)
    {
        // A shared handle must stay open here, because earlier definitions still call through it.
        if (loadedHere)
            NativeLib_Close(module);
        return -1;
    }

    if (g_DLLs.count >= g_DLLs.capacity)
    {
        g_DLLs.capacity = g_DLLs.count + 5;
        g_DLLs.functions =
            static_cast<SDLLFunction**>(MEM_REALLOC(g_DLLs.functions, sizeof(SDLLFunction*) * g_DLLs.capacity));
    }
    // The braces zero the whole record, so argKinds past argc are 0.
    auto* f = new SDLLFunction{};
    f->path = MEM_STRDUP(path.c_str());
    f->module = module;
    f->externalName = MEM_STRDUP(name);
    f->procedure = procedure;
    f->callConvention = callConvention;
    f->argCount = argc;
    for (int32_t i = 0; i < argc; ++i)
        f->argKinds[i] = argKinds ? argKinds[i] : 0;
    f->resultKind = resultKind == 1 ? 1 : 0;
    g_DLLs.functions[g_DLLs.count] = f;
    return g_DLLs.count++;
}

void DLL_Call(int32_t id, int32_t argc, const SValue* args, SValue* result)
{
    if (result == nullptr)
        return;
    // Set before the checks, so that each early return below leaves real 0.
    SValue_SetReal(result, 0);
    if (id < 0 || id >= g_DLLs.count || g_DLLs.functions[id]->module == nullptr)
        return;
    SDLLFunction* f = g_DLLs.functions[id];
    // The count must match the definition exactly; extra arguments are not dropped, nor missing
    // ones filled in.
    if (argc != f->argCount || (argc > 0 && args == nullptr))
        return;
    double reals[DLL_MAX_ARGS + 1] = {};
    const char* texts[DLL_MAX_ARGS + 1] = {};
    int32_t textArgs[DLL_MAX_ARGS + 1] = {};
    // A value of the other kind than declared passes 0 or "", never null.
    for (int32_t i = 0; i < argc; ++i)
    {
        textArgs[i] = f->argKinds[i] != 0 ? 1 : 0;
        reals[i] = SValue_IsReal(&args[i]) ? args[i].real : 0.0;
        texts[i] = SValue_IsString(&args[i]) && args[i].str ? args[i].str : "";
    }
    if (g_DLLs.callsDisabled)
        return;
    double real = 0;
    const char* text = nullptr;
    if (!NativeCall_Invoke(f->procedure, argc, textArgs, reals, texts, f->resultKind == 1, &real, &text))
        return;
    if (f->resultKind == 1)
    {
        // The text is copied into memory-manager memory, so the result does not depend on the
        // library's own buffer.
        SValue_Free(result);
        *result = SValue_MakeStringOwned(text ? MEM_STRDUP(text) : nullptr);
    }
    else
        SValue_SetReal(result, real);
}

void DLL_Free(const char* dll)
{
    if (dll == nullptr)
        return;
    std::string resolved = Resolve(dll);
    bool closed = false;
    for (int32_t i = 0; i < g_DLLs.count; ++i)
    {
        SDLLFunction* f = g_DLLs.functions[i];
        // Matches the stored path itself or the resolved name, so "x.dll" finds records stored
        // with the ".so" path.
        if (std::strcmp(f->path, dll) != 0 && (resolved.empty() || resolved != f->path))
            continue;
        // The matching records share one handle that was opened once, so it is closed once,
        // however many functions used it.
        if (f->module && !closed)
        {
            NativeLib_Close(f->module);
            closed = true;
        }
        f->module = nullptr;
    }
}

// Frees the records before the array that points to them. Ids start again at 0 afterwards.
void DLL_Shutdown()
{
    for (int32_t i = 0; i < g_DLLs.count; ++i)
        DeleteRecord(g_DLLs.functions[i]);
    MEM_FREE(g_DLLs.functions);
    g_DLLs.functions = nullptr;
    g_DLLs.count = 0;
    g_DLLs.capacity = 0;
}
