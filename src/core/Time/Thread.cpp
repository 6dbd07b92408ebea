/*
 * Runs a caller's function on a std::thread and keeps its result, beside a recursive lock and a
 * sleep; Start and the destructor both join any earlier thread through WaitForExit.
 */
#include "core/Time/Thread.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

struct Thread::Handle
{
    std::thread thread;
};

Thread::Thread() : m_Handle(std::make_unique<Handle>()) {}

Thread::~Thread()
{
    WaitForExit();
}

bool Thread::Start(ThreadProc function, void* userData)
{
    WaitForExit();  // a thread object runs one thread at a time
    m_UserData = userData;
    m_Function = function;
    m_LastError = 0;
    // Set before the thread exists, or it could overwrite the false a quick function has already
    // stored.
    m_Running = true;
    try
    {
        m_Handle->thread = std::thread(&Thread::EntryPoint, this);
    }
    catch (const std::system_error& e)
    {
        m_LastError = static_cast<uint32_t>(e.code().value());
        m_Running = false;
        return false;
    }
    return true;
}

int Thread::EntryPoint(Thread* thread)
{
    int result = thread->m_Function ? thread->m_Function(thread) : 0;
    // Stored before m_Running drops, so whoever sees Running() false reads the finished result.
    thread->m_Result = result;
    thread->m_Running = false;
    return result;
}

void Thread::WaitForExit()
{
    // Joining itself would throw; after a join, a repeated call returns at once.
    if (m_Handle->thread.joinable() && m_Handle->thread.get_id() != std::this_thread::get_id())
        m_Handle->thread.join();
}

void Thread_Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct Mutex::Impl
{
    std::recursive_mutex lock;
};

// Only the pointer is kept, so the name must outlive the mutex.
Mutex::Mutex(const char* name) : m_Impl(std::make_unique<Impl>()), m_Name(name) {}

Mutex::~Mutex() = default;

bool Mutex::Lock()
{
    m_Impl->lock.lock();
    return true;
}

void Mutex::Unlock()
{
    m_Impl->lock.unlock();
}
