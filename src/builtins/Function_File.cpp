// The "File.." group: INI documents, files and folders, programs, the registry, HTTP, file handles and JSON.
// The file-handle bodies are in Function_FileHandle.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "builtins/Builtins.h"
#include "builtins/Function_Args.h"
#include "builtins/Function_FileBodies.h"
#include "builtins/Function_Frame.h"
#include "core/Console/Console.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/Error/Code_Error.h"
#include "core/File/Function_File.h"
#include "core/File/LoadSave.h"
#include "core/File/Support_File.h"
#include "core/Http/Http.h"
#include "core/Ini/IniFile.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"

namespace
{
// Reals are held as text too, so one entry can be read either as a string or as a real.
struct SRegistryPair
{
    std::string name;
    std::string value;
};

// The group's state: the current INI document, the file search and the
// registry kept in memory.
struct SFileGroupState
{
    // Owned here, and null while no document is open; the INI functions test this before they use
    // it.
    IniFile* ini = nullptr;
    std::vector<std::string> found;
    // Index in found of the name handed out last.
    int32_t findPosition = 0;
    bool findActive = false;
    std::vector<SRegistryPair> registry;
    void Reset()
    {
        // The plain pointer has to be deleted before the fresh state overwrites it, or the
        // document would leak.
        delete ini;
        *this = SFileGroupState{};
    }
};
TLayerState<SFileGroupState> g_FileGroup(EStateLayer::Builtins, "file group");

// Writes the current document (when changed) and ends it; the text it
// was, or null. A failed write is told.
char* EndIni()
{
    if (!g_FileGroup.ini)
        return nullptr;
    bool written = true;
    // The text is taken and the file name is used before the delete below ends the document. The
    // caller owns the returned text: CloseIni frees it, and F_IniClose passes it on as the
    // script's result.
    char* text = g_FileGroup.ini->Flush(&written);
    if (!written)
        File_TellFailedSave(g_FileGroup.ini->FileName());
    delete g_FileGroup.ini;
    g_FileGroup.ini = nullptr;
    return text;
}

// For the open functions, which need the old document ended but have no use for its text.
void CloseIni()
{
    MEM_FREE(EndIni());
}

// ---- INI ----

void F_IniOpen(FUNCTION_ARGS)
{
    if (argc != 1 || !Arg_IsString(args, argc, 0))
    {
        Code_Error_ShowRuntime("invalid parameter", true);
        return;
    }
    // Script calls and compiled code open a document by the same route.
    Compiled_IniOpen(Arg_Text(args, argc, 0));
}

void F_IniOpenFromString(FUNCTION_ARGS)
{
    // The previous document is ended first, so its changes are written before the pointer is
    // replaced.
    CloseIni();
    g_FileGroup.ini = new IniFile();
    // An argument that is not a string opens an empty document instead of raising an error.
    const char* text = Arg_IsString(args, argc, 0) ? args[0].str : nullptr;
    g_FileGroup.ini->OpenString(text ? text : "");
}

void F_IniClose(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        // Closing with no document open is no error and gives an empty text.
        Result_String(result, "");
        return;
    }
    Result_StringOwned(result, EndIni());
}

// The count must match exactly; because it is tested first, the loop reads no argument that was
// not passed.
bool AllStrings(const SValue* args, int32_t argc, int32_t n)
{
    if (argc != n)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (!Arg_IsString(args, argc, i))
            return false;
    return true;
}
bool StringsThenReal(const SValue* args, int32_t argc)
{
    // The shape shared by ini_read_real and ini_write_real: section, key, then the default or the
    // value.
    return argc == 3 && Arg_IsString(args, argc, 0) && Arg_IsString(args, argc, 1) && Arg_IsReal(args, argc, 2);
}

constexpr const char* kIniUndefinedRead = "Trying to read from undefined INI file";

void F_IniReadString(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime(kIniUndefinedRead, false);
        return;
    }
    // Set before the type check, so a call with wrong types still yields a text.
    Result_String(result, "");
    if (!AllStrings(args, argc, 3))
    {
        Code_Error_ShowRuntime("ini_read_string wrong type of arguments", false);
        return;
    }
    // The third argument is the default, used when the section and key are not found.
    IniKey* key = g_FileGroup.ini->FindKey(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1));
    Result_String(result, key ? key->value : Arg_Text(args, argc, 2));
}

void F_IniReadReal(FUNCTION_ARGS)
{
    if (!StringsThenReal(args, argc))
    {
        Code_Error_ShowRuntime("ini_read_real wrong type of arguments", false);
        return;
    }
    // The default is stored before the document is looked for, so a script reading with no
    // document open gets the error and its default too.
    Result_Real(result, Arg_Real(args, 2));
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime(kIniUndefinedRead, false);
        return;
    }
    IniKey* key = g_FileGroup.ini->FindKey(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1));
    // strtod reads the leading number and gives 0 when there is none: "12px" reads as 12 and "abc"
    // as 0. The default does not come back once the key exists.
    if (key)
        Result_Real(result, std::strtod(key->value ? key->value : "", nullptr));
}

void F_IniWriteString(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime(kIniUndefinedRead, false);
        return;
    }
    if (!AllStrings(args, argc, 3))
    {
        Code_Error_ShowRuntime("Wrong argument types for ini_write_string", false);
        return;
    }
    g_FileGroup.ini->WriteString(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1), Arg_Text(args, argc, 2));
}

void F_IniWriteReal(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime(kIniUndefinedRead, false);
        return;
    }
    if (!StringsThenReal(args, argc))
    {
        Code_Error_ShowRuntime("Wrong argument types for ini_write_real", false);
        return;
    }
    char text[256];
    // Six decimals are kept: 0.1 is stored as 0.100000, and 0.0000001 as 0.000000, which reads
    // back as 0.
    std::snprintf(text, sizeof text, "%f", Arg_Real(args, 2));
    g_FileGroup.ini->WriteString(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1), text);
}

void F_IniKeyExists(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime(kIniUndefinedRead, false);
        return;
    }
    // Tests for the key alone; what its value holds makes no difference.
    Result_Real(result, g_FileGroup.ini->FindKey(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1)) ? 1 : 0);
}

void F_IniSectionExists(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime(kIniUndefinedRead, false);
        return;
    }
    Result_Real(result, g_FileGroup.ini->FindSection(Arg_Text(args, argc, 0)) ? 1 : 0);
}

void F_IniKeyDelete(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime("Trying to change undefined INI file", false);
        return;
    }
    g_FileGroup.ini->DeleteKey(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1));
}

void F_IniSectionDelete(FUNCTION_ARGS)
{
    if (!g_FileGroup.ini)
    {
        Code_Error_ShowRuntime("Trying to change undefined INI file", false);
        return;
    }
    g_FileGroup.ini->DeleteSection(Arg_Text(args, argc, 0));
}

// ---- files and folders ----

void F_FileExists(FUNCTION_ARGS)
{
    const char* name = Arg_Text(args, argc, 0);
    // True for a file in either place, although file_delete and file_rename act on the save area
    // alone.
    Result_Real(result, (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name)) ? 1 : 0);
}

void F_FileDelete(FUNCTION_ARGS)
{
    const char* name = Arg_Text(args, argc, 0);
    // A file that is only in the program folder is left alone, and the result is not set in that
    // case.
    if (!LoadSave_SaveFileExists(name))
        return;
    // std::remove works on real paths, so the script name is mapped first; an empty mapping counts
    // as a failure and gives 0.
    std::string path = LoadSave_MapWritePath(name);
    Result_Real(result, (!path.empty() && std::remove(path.c_str()) == 0) ? 1 : 0);
}

void F_FileRename(FUNCTION_ARGS)
{
    const char* from = Arg_Text(args, argc, 0);
    if (!LoadSave_SaveFileExists(from))
        return;
    // Both names are mapped into the save area, so a rename cannot move a file out of it or into
    // the program folder.
    std::string oldPath = LoadSave_MapWritePath(from);
    std::string newPath = LoadSave_MapWritePath(Arg_Text(args, argc, 1));
    bool ok = !oldPath.empty() && !newPath.empty() && std::rename(oldPath.c_str(), newPath.c_str()) == 0;
    Result_Real(result, ok ? 1 : 0);
}

void F_FileCopy(FUNCTION_ARGS)
{
    // Stands for every early return below; 0 replaces it only after the finished copy has taken
    // the destination's name.
    Result_Real(result, -1);
    const char* source = Arg_Text(args, argc, 0);
    const char* dest = Arg_Text(args, argc, 1);
    // The source may come from the save area or the program folder, while the destination goes
    // through the write mapping.
    std::string from = File_ExistingPath(source);
    std::string to = LoadSave_MapWritePath(dest);
    FILE* in = from.empty() ? nullptr : LoadSave_OpenStream(from.c_str(), "rb");
    if (!in)
    {
        OutputConsole->Output("Unable to open source file %s\n", source);
        return;
    }
    // The copy replaces the destination only once it is whole; the
    // destination's folders must exist.
    SLoadSaveReplace replace;
    FILE* out = to.empty() ? nullptr : LoadSave_BeginReplace(to.c_str(), "wb", &replace, 0);
    if (!out)
    {
        // The source is already open here, so this exit has to close it.
        std::fclose(in);
        OutputConsole->Output("Unable to open destination file %s\n", dest);
        return;
    }
    char block[4096];
    size_t n;
    bool ok = true;
    // Copies block by block: a file of 10,000 bytes goes as 4096, 4096 and 1808. A short write
    // stops the loop, and a read of 0 bytes ends it, be it the end of the file or an error.
    while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0)
        ok = std::fwrite(block, 1, n, out) == n;
    // Tells a read error from the normal end of the file; it must be asked before the stream is
    // closed.
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    // Called after a failed copy as well, with ok false, because the replacement that was begun
    // has to be ended either way.
    if (!LoadSave_FinishReplace(out, &replace, ok))
    {
        OutputConsole->Output("Unable to write destination file %s\n", dest);
        return;
    }
    Result_Real(result, 0);
}

void F_DirectoryExists(FUNCTION_ARGS)
{
    const char* name = Arg_Text(args, argc, 0);
    std::string w = LoadSave_MapWritePath(name);
    std::string r = LoadSave_MapReadPath(name);
    // A folder counts when it is in the save area or in the program folder; an empty mapping is
    // skipped.
    bool found = (!w.empty() && Support_DirectoryExists(w.c_str())) || (!r.empty() && Support_DirectoryExists(r.c_str()));
    Result_Real(result, found ? 1 : 0);
}

void F_DirectoryCreate(FUNCTION_ARGS)
{
    std::string path = LoadSave_MapWritePath(Arg_Text(args, argc, 0));
    if (path.empty())
        return;
    // Support_CreateDirectoryTree takes a writable, zero-terminated buffer, so the path is copied
    // instead of passing its c_str().
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    Support_CreateDirectoryTree(buffer.data());
}

void F_FileFindFirst(FUNCTION_ARGS)
{
    Result_String(result, "");
    // There is one search for the whole group: starting another drops the names of the first, even
    // when the new one finds nothing.
    g_FileGroup.findActive = false;
    g_FileGroup.found.clear();
    const char* mask = Arg_Text(args, argc, 0);
    std::string savePattern = LoadSave_MapWritePath(mask);
    std::string programPattern = LoadSave_MapReadPath(mask);
    // All names from both places are gathered now, so files created or deleted later do not change
    // what file_find_next returns.
    File_FindAll(g_FileGroup.found, savePattern.c_str(), programPattern.c_str(), Arg_Real(args, 1));
    g_FileGroup.findPosition = 0;
    if (!g_FileGroup.found.empty())
    {
        g_FileGroup.findActive = true;
        Result_String(result, g_FileGroup.found[0].c_str());
    }
}

void F_FileFindNext(FUNCTION_ARGS)
{
    Result_String(result, "");
    // Without a search that found something, the empty text set above is the answer.
    if (!g_FileGroup.findActive)
        return;
    // With three names found, file_find_first gives index 0 and the next two calls give 1 and 2.
    // The call after that moves to 3, which is past the end, and returns the empty text, as do
    // further calls until a new search.
    ++g_FileGroup.findPosition;
    if (g_FileGroup.findPosition < static_cast<int32_t>(g_FileGroup.found.size()))
        Result_String(result, g_FileGroup.found[static_cast<size_t>(g_FileGroup.findPosition)].c_str());
}

void F_FileFindClose(FUNCTION_ARGS)
{
    g_FileGroup.found.clear();
    g_FileGroup.findActive = false;
}

void F_FileAttributes(FUNCTION_ARGS)
{
    std::string path = File_ExistingPath(Arg_Text(args, argc, 0));
    // A name found in neither place gives 0.
    Result_Real(result, path.empty() ? 0 : File_Attributes(path.c_str()));
}

// ---- file names ----

void F_FilenameName(FUNCTION_ARGS)
{
    // The helper's text is handed over to the result, so it is not freed here; the other filename
    // functions that use a Support_ helper do the same.
    Result_StringOwned(result, Support_FilenameName(Arg_Text(args, argc, 0)));
}

void F_FilenamePath(FUNCTION_ARGS)
{
    // Returns the folder as the helper gives it; filename_dir uses the same helper and then drops
    // a closing separator.
    Result_StringOwned(result, Support_FilenameDir(Arg_Text(args, argc, 0)));
}

void F_FilenameDir(FUNCTION_ARGS)
{
    char* part = Support_FilenameDir(Arg_Text(args, argc, 0));
    size_t n = std::strlen(part);
    // The length test keeps an empty folder text from being indexed at -1. One separator is cut,
    // in place, as the buffer belongs to this function until it is handed over: "saves/" becomes
    // "saves".
    if (n > 0 && (part[n - 1] == '\\' || part[n - 1] == '/'))
        part[n - 1] = '\0';
    Result_StringOwned(result, part);
}

void F_FilenameDrive(FUNCTION_ARGS)
{
    Result_StringOwned(result, Support_FilenameDrive(Arg_Text(args, argc, 0)));
}

void F_FilenameExt(FUNCTION_ARGS)
{
    Result_StringOwned(result, Support_FilenameExt(Arg_Text(args, argc, 0)));
}

void F_FilenameChangeExt(FUNCTION_ARGS)
{
    Result_String(result, "");
    if (!Arg_HasText(args, argc, 0) || !Arg_HasText(args, argc, 1))
        return;
    std::string path = Arg_Text(args, argc, 0);
    const char* ext = Arg_Text(args, argc, 1);
    // The last dot is dropped together with what follows it, so the new extension brings its own:
    // "a.txt" with ".bak" gives "a.bak".
    size_t dot = path.rfind('.');
    std::string out = dot == std::string::npos ? path + "." + ext : path.substr(0, dot) + ext;
    Result_String(result, out.c_str());
}

// ---- programs and the environment ----

void F_ExecuteProgram(FUNCTION_ARGS)
{
    const char* program = Arg_Text(args, argc, 0);
    char* folder = Support_GetCurrentDirectory();
    bool ok = File_ExecuteProgram(program, Arg_Text(args, argc, 1), folder, Arg_Bool(args, 2) ? 1 : 0);
    // The folder text is owned by this function and is needed only during the call.
    MEM_FREE(folder);
    if (!ok)
        OutputConsole->Output("Cannot execute %s\n", program);
    // 0 means started and -1 failed, unlike the file functions, where 1 stands for success.
    Result_Real(result, ok ? 0 : -1);
}

void F_ExecuteShell(FUNCTION_ARGS)
{
    const char* file = Arg_Text(args, argc, 0);
    char* folder = Support_GetCurrentDirectory();
    bool ok = File_ExecuteShell(file, Arg_Text(args, argc, 1), folder);
    MEM_FREE(folder);
    if (!ok)
        OutputConsole->Output("Cannot execute %s\n", file);
    Result_Real(result, ok ? 0 : -1);
}

void F_ParameterCount(FUNCTION_ARGS)
{
    Result_Real(result, File_ParameterCount());
}

void F_ParameterString(FUNCTION_ARGS)
{
    Result_StringOwned(result, File_ParameterString(nullptr, Arg_Round(args, 0)));
}

void F_EnvironmentGetVariable(FUNCTION_ARGS)
{
    // getenv gives null for a variable that is not set; the script then sees an empty text, the
    // same as for a variable set to nothing.
    const char* value = std::getenv(Arg_Text(args, argc, 0));
    Result_String(result, value ? value : "");
}

// ---- the registry, kept in memory ----

SRegistryPair* RegistryFind(const char* name)
{
    // Names are compared without regard to case, so writing "Score" and then "score" changes one
    // entry. The pointer returned is good only until an entry is added, since the vector may then
    // move its contents.
    for (SRegistryPair& p : g_FileGroup.registry)
        if (strcasecmp(p.name.c_str(), name) == 0)
            return &p;
    return nullptr;
}

void RegistryWrite(const char* name, const char* value)
{
    SRegistryPair* p = RegistryFind(name);
    if (!p)
    {
        g_FileGroup.registry.push_back({name, ""});
        // The entry is fetched again after the push, and the value is set below for old and new
        // entries alike.
        p = &g_FileGroup.registry.back();
    }
    p->value = value;
}

void F_RegistryWriteString(FUNCTION_ARGS)
{
    RegistryWrite(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1));
}

void F_RegistryWriteReal(FUNCTION_ARGS)
{
    // Large enough for any double in this format: the largest has 309 digits before the point, so
    // with a sign, the point and six decimals it takes 317 characters.
    char text[1024];
    std::snprintf(text, sizeof text, "%f", Arg_Real(args, 1));
    RegistryWrite(Arg_Text(args, argc, 0), text);
}

void F_RegistryReadString(FUNCTION_ARGS)
{
    SRegistryPair* p = RegistryFind(Arg_Text(args, argc, 0));
    // A missing name reads as an empty text, and as 0 in registry_read_real; registry_exists tells
    // these apart from stored values.
    Result_String(result, p ? p->value.c_str() : "");
}

void F_RegistryReadReal(FUNCTION_ARGS)
{
    SRegistryPair* p = RegistryFind(Arg_Text(args, argc, 0));
    Result_Real(result, p ? std::strtod(p->value.c_str(), nullptr) : 0);
}

void F_RegistryExists(FUNCTION_ARGS)
{
    Result_Real(result, RegistryFind(Arg_Text(args, argc, 0)) ? 1 : 0);
}

// Accepts the call, stores nothing and leaves the result as it was; several of the registry names
// in the table share it.
void F_RegistryNothing(FUNCTION_ARGS) {}

void F_RegistryReadStringExt(FUNCTION_ARGS)
{
    // Gives the caller a text, unlike F_RegistryNothing, which sets no result.
    Result_String(result, "");
}

// ---- HTTP ----

int32_t Http_AsyncComplete(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad)
{
    // The body is built as a string of its own because the received bytes come with a length and
    // need not end in a zero. It stays empty when nothing was received.
    std::string body;
    if (request->data && request->received > 0)
        body.assign(reinterpret_cast<const char*>(request->data), static_cast<size_t>(request->received));
    body = body.c_str();  // a text ends at its first zero byte
    // An entry with a null text is a number, the others are texts. The pairs point into body and
    // the request, so both must last until the map is made. The status entry is 0 when data
    // arrived and -1 when not, apart from the server's own code in http_status.
    SDSMapPair pairs[] = {
        {"id", static_cast<double>(request->id), nullptr},
        {"url", 0, request->url ? request->url : ""},
        {"result", 0, body.c_str()},
        {"http_status", static_cast<double>(request->status), nullptr},
        {"status", Http_DataArrived(request) ? 0.0 : -1.0, nullptr},
    };
    *asyncLoad = DS_CreateMapFromPairs(5, pairs);
    return 62;
}

void F_HttpGet(FUNCTION_ARGS)
{
    const char* url = Arg_Text(args, argc, 0);
    // A text that is not a URL gives -1 and no request is started.
    if (!Http_IsUrl(url))
    {
        Result_Real(result, -1);
        return;
    }
    // The script gets the value of Http_Get at once; the answer comes later, when
    // Http_AsyncComplete turns the finished request into a map.
    Result_Real(result, Http_Get(url, Http_AsyncComplete, nullptr, nullptr));
}

void F_HttpPostString(FUNCTION_ARGS)
{
    const char* url = Arg_Text(args, argc, 0);
    if (!Http_IsUrl(url))
    {
        Result_Real(result, -1);
        return;
    }
    // The second argument is the body to send; the answer takes the same way back as for http_get.
    Result_Real(result, Http_Post(url, Arg_Text(args, argc, 1), Http_AsyncComplete, nullptr, nullptr));
}


// Each row gives the script name, its body and the number of arguments. The file_bin, file_text
// and legacy file bodies, and the JSON ones, are declared in Function_FileBodies.h.
const SFunctionEntry g_FileFunctions[] = {
    {"ini_open", F_IniOpen, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"registry_write_string", F_RegistryWriteString, 2},
    {"registry_write_real", F_RegistryWriteReal, 2},
    {"registry_read_string", F_RegistryReadString, 1},
    {"registry_read_real", F_RegistryReadReal, 1},
    {"registry_exists", F_RegistryExists, 1},
    {"registry_write_string_ext", F_RegistryNothing, 3},
    {"registry_write_real_ext", F_RegistryNothing, 3},
    {"registry_read_string_ext", F_RegistryReadStringExt, 2},
    {"registry_read_real_ext", F_RegistryNothing, 2},
    {"registry_exists_ext", F_RegistryNothing, 2},
    {"registry_set_root", F_RegistryNothing, 1},
    {"http_get", F_HttpGet, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadln, 0},
    {"file_eof", F_FileEof, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteln, 0},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
};
}  // namespace

// The save area is asked first, so a changed copy there hides the program folder's file of the
// same name. Callers must test for the empty text before opening the path.
std::string File_ExistingPath(const char* name)
{
    if (LoadSave_SaveFileExists(name))
        return LoadSave_MapWritePath(name);
    if (LoadSave_BundleFileExists(name))
        return LoadSave_MapReadPath(name);
    return std::string();
}

void InitFileFunctions()
{
    Function_AddTable(g_FileFunctions);
}

// ---- direct entry of compiled game code ----

void Compiled_IniOpen(const char* fileName)
{
    // Tested before CloseIni, so a null name leaves the current document open.
    if (!fileName)
        return;
    // The old document is written out before the new one is made, so opening the same file again
    // finds the changes just saved.
    CloseIni();
    g_FileGroup.ini = new IniFile(fileName, false);
}
