#include "core/Console/Console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Static/StaticTables.h"

namespace
{
struct SLogFile
{
    bool enabled = false;
    std::string path;
};

// What the command line of a run sets.
struct SConsoleState
{
    SLogFile logFiles[2];  // [1] debug, [0] output
};
TLayerState<SConsoleState> g_Console(EStateLayer::Core, "console");

// The consoles themselves and the debugger's hooks live as long as the process.
struct SConsoleProcess
{
    tagIConsole silent;
    ConsoleForwardProc toDebugWindow = nullptr;
    ConsoleForwardProc toRemote = nullptr;
    // The two console objects live in raw storage so that their lifetime is the
    // static tables' to decide, not the order of C++ static destructors.
    alignas(TConsole) unsigned char debugStorage[sizeof(TConsole)] = {};
    alignas(TConsole) unsigned char outputStorage[sizeof(TConsole)] = {};
    char errScratch[16384] = {};
    tagIConsole* debug = &silent;
    tagIConsole* output = &silent;
};
constinit SConsoleProcess g_ConsoleProcess;

// Whoever uses a console links the static tables that build it.
__attribute__((used)) bool (*const g_LinkStaticTables)() = &StaticTables_Built;
}  // namespace

tagIConsole*& DebugConsole = g_ConsoleProcess.debug;
tagIConsole*& OutputConsole = g_ConsoleProcess.output;

void Console_SetLogFile(bool debug, const char* path)
{
    SLogFile& f = g_Console.logFiles[debug ? 1 : 0];
    f.enabled = path != nullptr;
    f.path = path ? path : "";
}

ConsoleForwardProc Console_DebugWindowForwarder()
{
    return g_ConsoleProcess.toDebugWindow;
}

void Console_SetForwarders(ConsoleForwardProc toDebugWindow, ConsoleForwardProc toRemote)
{
    g_ConsoleProcess.toDebugWindow = toDebugWindow;
    g_ConsoleProcess.toRemote = toRemote;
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

    if (g_ConsoleProcess.toDebugWindow)
        g_ConsoleProcess.toDebugWindow(buffer);
    if (g_ConsoleProcess.toRemote)
        g_ConsoleProcess.toRemote(buffer);

    const SLogFile& log = g_Console.logFiles[m_DebugFlag ? 1 : 0];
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
    int n = std::vsnprintf(g_ConsoleProcess.errScratch, sizeof g_ConsoleProcess.errScratch, format, args);
    if (n < 0)
        return;
    int32_t added = static_cast<int32_t>(std::strlen(g_ConsoleProcess.errScratch));
    if (m_Length + added + 2 >= m_Capacity)
    {
        m_Capacity += added + 1024;
        m_Text = static_cast<char*>(MemoryManager::ReAlloc(m_Text, static_cast<size_t>(m_Capacity), __FILE__, __LINE__));
    }
    std::memcpy(m_Text + m_Length, g_ConsoleProcess.errScratch, static_cast<size_t>(added) + 1);
    m_Length += added;
}

void Console_Construct()
{
    DebugConsole = new (g_ConsoleProcess.debugStorage) TConsole(1);
    OutputConsole = new (g_ConsoleProcess.outputStorage) TConsole(0);
}

void Console_Release()
{
    // No logging after this point: both pointers fall back to the silent console.
    tagIConsole* debug = DebugConsole;
    tagIConsole* output = OutputConsole;
    DebugConsole = &g_ConsoleProcess.silent;
    OutputConsole = &g_ConsoleProcess.silent;
    if (output != &g_ConsoleProcess.silent)
        output->~tagIConsole();
    if (debug != &g_ConsoleProcess.silent)
        debug->~tagIConsole();
}
