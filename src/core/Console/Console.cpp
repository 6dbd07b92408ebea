#include "core/Console/Console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Memory/MemoryManager.h"
#include "core/Static/StaticTables.h"

namespace
{
constinit tagIConsole g_SilentConsole;

struct SLogFile
{
    bool enabled = false;
    std::string path;
};
SLogFile g_LogFiles[2];  // [1] debug, [0] output

ConsoleForwardProc g_ToDebugWindow = nullptr;
ConsoleForwardProc g_ToRemote = nullptr;

// The two console objects live in raw storage so that their lifetime is the
// static tables' to decide, not the order of C++ static destructors.
alignas(TConsole) unsigned char g_DebugStorage[sizeof(TConsole)];
alignas(TConsole) unsigned char g_OutputStorage[sizeof(TConsole)];

char g_ErrScratch[16384];

// Whoever uses a console links the static tables that build it.
__attribute__((used)) bool (*const g_LinkStaticTables)() = &StaticTables_Built;
}  // namespace

tagIConsole* DebugConsole = &g_SilentConsole;
tagIConsole* OutputConsole = &g_SilentConsole;

void Console_SetLogFile(bool debug, const char* path)
{
    SLogFile& f = g_LogFiles[debug ? 1 : 0];
    f.enabled = path != nullptr;
    f.path = path ? path : "";
}

ConsoleForwardProc Console_DebugWindowForwarder()
{
    return g_ToDebugWindow;
}

void Console_SetForwarders(ConsoleForwardProc toDebugWindow, ConsoleForwardProc toRemote)
{
    g_ToDebugWindow = toDebugWindow;
    g_ToRemote = toRemote;
}

void TConsole::OutputV(const char* format, va_list args)
{
    if (format == nullptr)
        return;
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(stdout, format, args);

    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);

    if (g_ToDebugWindow)
        g_ToDebugWindow(buffer);
    if (g_ToRemote)
        g_ToRemote(buffer);

    const SLogFile& log = g_LogFiles[m_DebugFlag ? 1 : 0];
    if (log.enabled)
    {
        // Opened per line so the file is complete if the process dies.
        if (FILE* f = std::fopen(log.path.c_str(), "a+"))
        {
            std::fputs(buffer, f);
            std::fclose(f);
        }
    }
    std::fflush(stdout);
}

TErrStreamConsole::TErrStreamConsole() : m_Capacity(102400), m_Length(0)
{
    m_Text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(m_Capacity), __FILE__, __LINE__, false));
    m_Text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemoryManager::Free(m_Text);
}

void TErrStreamConsole::OutputV(const char* format, va_list args)
{
    if (format == nullptr)
        return;
    int n = std::vsnprintf(g_ErrScratch, sizeof g_ErrScratch, format, args);
    if (n < 0)
        return;
    int32_t added = static_cast<int32_t>(std::strlen(g_ErrScratch));
    if (m_Length + added + 2 >= m_Capacity)
    {
        m_Capacity += added + 1024;
        m_Text = static_cast<char*>(MemoryManager::ReAlloc(m_Text, static_cast<size_t>(m_Capacity), __FILE__, __LINE__));
    }
    std::memcpy(m_Text + m_Length, g_ErrScratch, static_cast<size_t>(added) + 1);
    m_Length += added;
}

void Console_Construct()
{
    DebugConsole = new (g_DebugStorage) TConsole(1);
    OutputConsole = new (g_OutputStorage) TConsole(0);
}

void Console_Release()
{
    // No logging after this point: both pointers fall back to the silent console.
    tagIConsole* debug = DebugConsole;
    tagIConsole* output = OutputConsole;
    DebugConsole = &g_SilentConsole;
    OutputConsole = &g_SilentConsole;
    if (output != &g_SilentConsole)
        output->~tagIConsole();
    if (debug != &g_SilentConsole)
        debug->~tagIConsole();
}
