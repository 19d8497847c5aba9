#pragma once

#include <atomic>

// The slot of one service that a lower layer declares and a higher one implements: the lower layer calls Get(), which
// answers the installed implementation or, when none is installed, a default instance of the interface itself (whose
// bodies do the least). The application installs the real implementations at start-up; tests install fakes and put
// back what they found.
template <class T>
class TService
{
public:
    static T& Get()
    {
        T* service = Slot().load(std::memory_order_acquire);
        return service != nullptr ? *service : Default();
    }
    // Installs a service (null: the default again) and answers the one it replaces.
    static T* Install(T* service) { return Slot().exchange(service, std::memory_order_acq_rel); }
    static bool IsInstalled() { return Slot().load(std::memory_order_acquire) != nullptr; }

private:
    static std::atomic<T*>& Slot()
    {
        static std::atomic<T*> slot{nullptr};
        return slot;
    }
    static T& Default()
    {
        static T service;
        return service;
    }
};

// Installs a service for the lifetime of a scope and puts back the previous one.
template <class T>
class TServiceInstall
{
public:
    explicit TServiceInstall(T* service) : m_previous(TService<T>::Install(service)) {}
    ~TServiceInstall() { TService<T>::Install(m_previous); }
    TServiceInstall(const TServiceInstall&) = delete;
    TServiceInstall& operator=(const TServiceInstall&) = delete;

private:
    T* m_previous;
};
