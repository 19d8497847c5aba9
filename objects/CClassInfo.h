#pragma once

#include <cstdint>

class CSerializable;

// What the class registry knows of one registered class.
struct CClassInfo
{
    uint32_t classId = 0;
    // A new instance made by the class's own allocation (its pool for pooled classes), holding its creation
    // reference; null when memory runs out.
    CSerializable* (*create)() = nullptr;
    // Gives up the creation reference by the class's own rule: Release for reference-counted classes, delete else.
    void (*release)(CSerializable* object) = nullptr;
    // The size of one instance in bytes (0 when not known).
    uint32_t instanceSize = 0;

    template <class T>
    static CClassInfo For(uint32_t classId)
    {
        return CClassInfo{classId, &CreateInstance<T>, &ReleaseInstance<T>, static_cast<uint32_t>(sizeof(T))};
    }

private:
    template <class T>
    static CSerializable* CreateInstance()
    {
        return new T();
    }

    template <class T>
    static void ReleaseInstance(CSerializable* object)
    {
        T* instance = static_cast<T*>(object);
        if constexpr (requires { instance->Release(); })
            instance->Release();
        else
            delete instance;
    }
};
