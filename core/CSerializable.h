#pragma once

#include <cstdint>

class CStream;

// An object that writes and reads itself and tells its class id. The defaults make a class that is not creatable
// by id (class id 0) and that saves and loads as an empty record.
class CSerializable
{
public:
    CSerializable() = default;
    CSerializable(const CSerializable&) = default;
    CSerializable& operator=(const CSerializable&) = default;
    virtual ~CSerializable();

    virtual uint32_t GetClassId() const;
    // Both answer 1, or 0 when the stream is in error afterwards (its sticky state stays for the caller).
    virtual int Load(CStream& stream);
    virtual int Save(CStream& stream);

protected:
    // 1 when the stream is still good, else 0: the answer of every Load and Save of the bases.
    static int StreamResult(const CStream& stream);
};
