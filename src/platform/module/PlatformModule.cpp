#include "platform/module/PlatformModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

#ifndef TQ_MODULE_DIR
#define TQ_MODULE_DIR ""
#endif

namespace
{
struct SModuleState
{
    std::mutex lock;  // HTTP workers open their module from any thread
    std::string folder;
    bool folderSet = false;
};
SModuleState g_Modules;

std::string ProgramFolder()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    std::string path(exe, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool IsFile(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void* PlatformModule_Open(const char* fileName, const char* entry, std::string& error)
{
    std::lock_guard<std::mutex> hold(g_Modules.lock);
    std::vector<std::string> folders;
    if (g_Modules.folderSet)
        folders.push_back(g_Modules.folder);
    else
    {
        folders.push_back(ProgramFolder());
        if (*TQ_MODULE_DIR)
            folders.emplace_back(TQ_MODULE_DIR);
    }
    std::string path;
    for (const std::string& folder : folders)
        if (!folder.empty() && folder[0] == '/' && IsFile(folder + "/" + fileName))
        {
            path = folder + "/" + fileName;
            break;
        }
    if (path.empty())
    {
        error = std::string("the module ") + fileName + " is missing beside the program";
        if (!folders.empty() && !folders[0].empty())
            error += " (" + folders[0] + ")";
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
    {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    void* symbol = dlsym(handle, entry);
    if (!symbol)
    {
        error = path + " is not a Tessary module (no " + entry + ")";
        return nullptr;
    }
    return symbol;
}

void PlatformModule_SetFolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(g_Modules.lock);
    g_Modules.folderSet = folder != nullptr;
    g_Modules.folder = folder ? folder : "";
}
