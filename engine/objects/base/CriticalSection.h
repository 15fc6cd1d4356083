#pragma once

// CriticalSection: a lock that the thread holding it may take again (each Enter is matched by
// one Leave), guarding engine data shared between the UI thread and the workers. Locker holds
// one for the length of a scope, so that the lock is left even when an exception passes;
// OptionalLocker does the same for a lock that may be absent (data used by one thread only).
#include <mutex>

namespace Zelk {

class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    virtual ~CriticalSection() = default;

    // Waits until no other thread holds the lock, then takes it. Returns true.
    virtual bool Enter()
    {
        m_mutex.lock();
        return true;
    }
    // Gives back one Enter of the calling thread, which must hold the lock. Returns true.
    virtual bool Leave()
    {
        m_mutex.unlock();
        return true;
    }

private:
    std::recursive_mutex m_mutex;
};

class Locker
{
public:
    explicit Locker(CriticalSection& section) : m_section(section) { m_section.Enter(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;
    virtual ~Locker() { m_section.Leave(); }

private:
    CriticalSection& m_section;
};

class OptionalLocker
{
public:
    explicit OptionalLocker(CriticalSection* section) : m_section(section)
    {
        if (m_section)
            m_section->Enter();
    }
    OptionalLocker(const OptionalLocker&) = delete;
    OptionalLocker& operator=(const OptionalLocker&) = delete;
    ~OptionalLocker()
    {
        if (m_section)
            m_section->Leave();
    }

private:
    CriticalSection* m_section;
};

} // namespace Zelk
