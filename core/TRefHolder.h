#pragma once

#include <utility>

// One counted reference to an object with AddRef and Release (the shared body of CRefPtr and CRefCountedPtr).
// Taking a plain pointer adds a reference; Adopt takes over one the caller already owns (a creation reference).
template <class T>
class TRefHolder
{
public:
    TRefHolder() = default;
    TRefHolder(T* object) : m_object(object)
    {
        if (m_object != nullptr)
        {
            m_object->AddRef();
        }
    }
    TRefHolder(const TRefHolder& other) : TRefHolder(other.m_object) {}
    TRefHolder(TRefHolder&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~TRefHolder() { Clear(); }

    TRefHolder& operator=(const TRefHolder& other)
    {
        Set(other.m_object);
        return *this;
    }
    TRefHolder& operator=(TRefHolder&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    TRefHolder& operator=(T* object)
    {
        Set(object);
        return *this;
    }

    // Holds `object` (adding a reference), then releases the one held before.
    void Set(T* object)
    {
        if (object != nullptr)
        {
            object->AddRef();
        }
        T* old = std::exchange(m_object, object);
        if (old != nullptr)
        {
            old->Release();
        }
    }

    // Releases the held object (null-safe) and empties the holder.
    void Clear()
    {
        T* old = std::exchange(m_object, nullptr);
        if (old != nullptr)
        {
            old->Release();
        }
    }
    void Release() { Clear(); }

    // Takes over a reference the caller owns, releasing the one held before.
    void Adopt(T* object)
    {
        T* old = std::exchange(m_object, object);
        if (old != nullptr)
        {
            old->Release();
        }
    }
    // Gives the reference to the caller without releasing it.
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const TRefHolder& other) const { return m_object == other.m_object; }
    bool operator==(const T* object) const { return m_object == object; }

private:
    T* m_object = nullptr;
};
