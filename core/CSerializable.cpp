/*
 * Supplies the defaults for a record without content: Load and Save move no bytes and merely
 * report the stream's present state.
 */
#include "core/CSerializable.h"

#include "core/CStream.h"

CSerializable::~CSerializable() = default;

uint32_t CSerializable::GetClassId() const
{
    return 0;
}

int CSerializable::Load(CStream& stream)
{
    return StreamResult(stream);
}

int CSerializable::Save(CStream& stream)
{
    return StreamResult(stream);
}

int CSerializable::StreamResult(const CStream& stream)
{
    return stream.IsGood() ? 1 : 0;
}
