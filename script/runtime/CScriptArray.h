#pragma once

#include "core/ArrayTypes.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>

// An array a script keeps: 32-bit integers, or counted references to engine objects of one script class. Scripts
// hold it by its handle; every element of an object array holds one reference to its object (or is null), kept as
// the object's handle so that an object destroyed by other means is never reached again. Arrays are owned by the
// script variable that holds them and are not counted themselves.
class CScriptArray final : public CScriptHandleTarget
{
public:
    enum Type : int32_t
    {
        Ints = 0,
        GameObjects = 1,
        Units = 2,
        Class7Objects = 3,
        Platoons = 4
    };
    static constexpr int32_t TypeCount = 5;
    // The most elements an array holds: clamped sizes and indexes, growth and loading stop here.
    static constexpr int32_t MaxCount = 0xFFFF;
    // Class ids of the array types: a bit no engine class uses, and one bit per type.
    static constexpr uint32_t ArrayBit = 0x4;
    static constexpr uint32_t ClassIdOf(int32_t type) { return ArrayBit | (0x8U << type); }

    // The class mask the objects of an object array's type must carry (the game sets them; any object with the
    // mask's bits counts).
    static void SetElementMask(int32_t type, uint32_t mask);
    static uint32_t GetElementMask(int32_t type);
    // "wrong object" report of a word that is no live object a native can take.
    static void ReportWrongObject(uint32_t word, const char* name);

    explicit CScriptArray(int32_t type) : m_type(type) {}
    // Releases every object element.
    ~CScriptArray() override;

    uint32_t GetScriptClassId() const override { return ClassIdOf(m_type); }
    void AddScriptReference() override {}
    void ReleaseScriptReference() override {}

    int32_t GetType() const { return m_type; }
    bool HoldsObjects() const { return m_type != Ints; }
    int32_t GetCount() const { return m_words.GetSize(); }
    int32_t GetCapacity() const { return m_words.GetCapacity(); }
    // The value, or the object's handle (no reference is added); index in range.
    uint32_t Get(int32_t i) const { return static_cast<uint32_t>(m_words[i]); }
    CScriptHandleTarget* GetObject(int32_t i) const;

    // Stores a value, or an object given by its handle (the element takes a reference, the old one is released).
    // A word that is no live object of the element class stores null, reported with the native's name.
    void Set(int32_t i, uint32_t word, const char* name);
    // New elements 0 or null; elements cut off are released; 0 frees the data block.
    void SetSize(int32_t count);
    // Inserts one element before index (index <= count): later elements move up without changing their counts.
    void InsertAt(int32_t index, uint32_t word, const char* name);
    // Releases the element and moves the later ones down; capacity and block stay.
    void RemoveAt(int32_t index);
    // References move with their elements.
    void Swap(int32_t i, int32_t j);
    // An object read back from a save that brings its reference with it.
    void AdoptLoaded(int32_t i, CScriptHandleTarget* target);

    int32_t* GetValues() { return m_words.GetData(); }

private:
    uint32_t Take(uint32_t word, const char* name) const;
    void Drop(uint32_t handle) const;

    int32_t m_type;
    CIntArray m_words;
};
