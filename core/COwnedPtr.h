#pragma once

#include "core/CSerializable.h"

#include <utility>

// Owns one CSerializable-rooted object (or none): the holder alone decides when it is deleted.
template <class T = CSerializable>
class COwnedPtr
{
public:
    COwnedPtr() = default;
    explicit COwnedPtr(T* object) : m_object(object) {}
    COwnedPtr(const COwnedPtr&) = delete;
    COwnedPtr& operator=(const COwnedPtr&) = delete;
    COwnedPtr(COwnedPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    COwnedPtr& operator=(COwnedPtr&& other) noexcept
    {
        if (this != &other)
        {
            Reset(other.Detach());
        }
        return *this;
    }
    ~COwnedPtr() { Reset(); }

    // Deletes the owned object, if any, and owns `object` instead.
    void Reset(T* object = nullptr)
    {
        T* old = std::exchange(m_object, object);
        delete old;
    }
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
