// The engine's consoles: DebugConsole carries the engine's own progress lines,
// OutputConsole what concerns the game's author (error reports, script
// messages). TErrStreamConsole collects a text in memory.
#pragma once
#include <cstdarg>
#include <cstdint>

struct tagIConsole
{
    constexpr tagIConsole() = default;
    virtual ~tagIConsole() = default;
    // An operation nothing calls; kept so the interface has its full shape.
    virtual bool Reserved(int32_t, int32_t) { return true; }
    virtual void OutputV(const char* /*format*/, va_list /*args*/) {}

    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        OutputV(format, args);
        va_end(args);
    }
};

class TConsole : public tagIConsole
{
public:
    explicit constexpr TConsole(uint8_t debugFlag) : m_DebugFlag(debugFlag) {}
    void OutputV(const char* format, va_list args) override;
    uint8_t DebugFlag() const { return m_DebugFlag; }

private:
    uint8_t m_DebugFlag;  // 1: DebugConsole, 0: OutputConsole
};

class TErrStreamConsole : public tagIConsole
{
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void OutputV(const char* format, va_list args) override;
    const char* Text() const { return m_Text; }
    int32_t Capacity() const { return m_Capacity; }

private:
    int32_t m_Capacity;
    int32_t m_Length;
    char* m_Text;
};

// Never null: before the consoles are built and after they are gone these
// point at a console that prints nothing.
extern tagIConsole*& DebugConsole;
extern tagIConsole*& OutputConsole;

// Log files of "-debugoutput" (debug = true) and "-output"; null path switches off.
void Console_SetLogFile(bool debug, const char* path);

// Hooks of the debugger: the window's message list and the remote output.
using ConsoleForwardProc = void (*)(const char* text);
void Console_SetForwarders(ConsoleForwardProc toDebugWindow, ConsoleForwardProc toRemote);
ConsoleForwardProc Console_DebugWindowForwarder();

// Built and torn down by the static tables, in their order.
void Console_Construct();
void Console_Release();

