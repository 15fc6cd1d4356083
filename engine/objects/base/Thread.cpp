#include "engine/objects/base/Thread.h"

#include <cassert>
#include <system_error>

namespace Zelk {
namespace {

// The Thread whose Run the calling thread is executing, so that a Stop from inside Run does
// not wait for itself.
thread_local const Thread* t_current = nullptr;

} // namespace

Thread::~Thread()
{
    // A subclass stops its run in its own destructor. Here its members are gone already, and a
    // Run still going would be using them: joining now would only hide that.
    assert(!m_running.load() && "a running Thread is destroyed: its subclass must Stop it first");
    Stop();
}

bool Thread::Start()
{
    std::lock_guard lock(m_control);
    if (m_running.exchange(true))
        return false;
    // A previous run that ended by itself is still to be joined; it has finished, so this does
    // not wait for long.
    JoinLocked();
    m_stop.store(false);
    try {
        m_thread = std::thread(&Thread::Routine, this);
    } catch (const std::system_error&) {
        m_running.store(false);
        return false;
    }
    return true;
}

void Thread::Routine()
{
    t_current = this;
    uint32_t code = kFailedExitCode;
    try {
        code = Run();
    } catch (...) {
        // An exception may not end the process from a worker; the engine's own exceptions have
        // logged themselves already.
    }
    m_exitCode.store(code);
    t_current = nullptr;
    m_running.store(false);
}

void Thread::JoinLocked()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Thread::Stop()
{
    if (t_current == this) {
        m_stop.store(true);
        return;
    }
    std::lock_guard lock(m_control);
    m_stop.store(true);
    JoinLocked();
    m_stop.store(false);
}

} // namespace Zelk
