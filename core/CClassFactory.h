#pragma once

#include <cstdint>

class CSerializable;
class CStream;

// Creates objects by class id for the readers of object graphs (CObjectArchive). The game object model's class
// registry is the program's factory and installs itself at start-up; tests make small factories of their own.
class CClassFactory
{
public:
    virtual ~CClassFactory();

    // A new object of the class, holding its creation reference, or null for an unknown id or when memory runs out.
    virtual CSerializable* CreateObject(uint32_t classId) const = 0;
    virtual bool IsRegistered(uint32_t classId) const = 0;
    // Gives up the creation reference of an object made by CreateObject, by its class's own rule.
    virtual void ReleaseObject(CSerializable* object) const = 0;

    // Writes the object's class id (32-bit) when the class is registered; 1 when the stream is open and still
    // good afterwards, 0 otherwise (an unregistered class writes nothing and answers 0).
    int32_t WriteClassId(CStream& stream, CSerializable& object) const;
    // Reads a class id and creates an empty object of that class; null after a failed read or for an unknown id.
    CSerializable* ReadAndCreateObject(CStream& stream) const;

    // The factory archives use unless they are given one; null until the start-up sequence installs one.
    static const CClassFactory* GetDefault();
    static void SetDefault(const CClassFactory* factory);
};
