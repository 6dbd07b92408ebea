// Worker threads and the recursive lock they share data with the main
// thread under.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

class Thread;
using ThreadProc = int (*)(Thread* thread);

class Thread
{
public:
    Thread();
    ~Thread();  // waits for a thread that was started and not waited for
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the function on a new thread; false (with LastError set) when
    // no thread could be made.
    bool Start(ThreadProc function, void* userData);
    void WaitForExit();
    static int EntryPoint(Thread* thread);

    bool Running() const { return m_Running.load(); }
    uint32_t LastError() const { return m_LastError; }
    void* UserData() const { return m_UserData; }
    int Result() const { return m_Result; }

private:
    struct Handle;
    std::unique_ptr<Handle> m_Handle;
    uint32_t m_LastError = 0;
    std::atomic<bool> m_Running{false};
    void* m_UserData = nullptr;
    ThreadProc m_Function = nullptr;
    int m_Result = 0;
};

// A plain sleep of the calling thread.
void Thread_Sleep(uint32_t milliseconds);

// A real lock that the holding thread may take again; each Lock is matched
// by one Unlock. The name is only a label.
class Mutex
{
public:
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    bool Lock();
    void Unlock();
    const char* Name() const { return m_Name; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    const char* m_Name;
};
