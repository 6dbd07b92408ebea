// Files that a packaging step flattened into the current folder carry their
// folders in their names, "@" standing for the separator: gfx@ui@icon
// becomes gfx/ui/icon. Only folders below the current one are made, and an
// existing file is never replaced.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/Runner/Runner_MoveAtPath.h"

namespace
{
bool IsSafeComponent(const std::string& c)
{
    return !c.empty() && c != "." && c != ".." && c.find('\\') == std::string::npos;
}

// Makes the folder, or accepts an existing real folder (never a link out).
bool EnsureFolder(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return mkdir(path.c_str(), 0777) == 0;
}

bool RenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: link() also refuses an existing target.
    if (link(from, to) != 0)
        return false;
    unlink(from);
    return true;
}
}  // namespace

bool MoveAtPathFile(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    if (name.find('@') == std::string::npos || name.size() >= 2048)
        return false;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t at = name.find('@', start);
        parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    for (const std::string& p : parts)
        if (!IsSafeComponent(p))
            return false;

    std::string target;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
    {
        target += parts[i];
        if (!EnsureFolder(target))
            return false;
        target += '/';
    }
    target += parts.back();
    return RenameNoReplace(name.c_str(), target.c_str());
}

void MoveAtPathFiles()
{
    DIR* dir = opendir(".");
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
    {
        std::string n = e->d_name;
        if (n.empty() || n[0] == '.')  // hidden
            continue;
        struct stat st;
        if (lstat(n.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (access(n.c_str(), W_OK) != 0)  // read-only
            continue;
        if (n.find('@') != std::string::npos)
            names.push_back(n);
    }
    closedir(dir);
    for (const std::string& n : names)
        MoveAtPathFile(n.c_str());
}
