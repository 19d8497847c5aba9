#pragma once

#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CStream.h"
#include "objects/CParCategory.h"
#include "objects/CParReader.h"
#include "objects/CResearchEntry.h"

#include <cstdint>

// A table of a parameter file: int32 count, int32 grow-by, then the elements. Grow-by -1 keeps the table's growth
// step; any other value (0: the common growth rule) becomes it. The grow-by word read is kept and written back, so
// a table saves exactly what it read. Unlike the other arrays, an element whose read fails is kept with what was
// read and the next one is read.
template <class T, int32_t MinElementBytes>
class TParTable : public CDynArray<T, CConstructedRule<T>>
{
    using Base = CDynArray<T, CConstructedRule<T>>;

public:
    int Load(CStream& stream) override { return LoadParElement(*this, stream); }

    // Replaces the content with the table that follows in the stream; 1 (the reader tells of damage).
    int Read(CParReader& reader)
    {
        const int32_t count = reader.ReadCount("table count", MinElementBytes);
        m_fileGrowBy = reader.ReadInt();
        this->SetSize(0, reader.CheckGrowBy("table grow-by", m_fileGrowBy), 1);
        for (int32_t i = 0; i < count; ++i)
        {
            this->SetSize(this->GetSize() + 1, -1, 1);
            if (!(*this)[this->GetSize() - 1].Read(reader))
                reader.MarkDamaged();
        }
        return 1;
    }

    int Save(CStream& stream) override
    {
        stream.WriteInt(this->GetSize()).WriteInt(m_fileGrowBy);
        for (T& element : *this)
        {
            if (!element.Save(stream))
                stream.SetState(CStream::StateNotAllowed);
        }
        return CSerializable::StreamResult(stream);
    }

    // The grow-by word of the file (what Save writes).
    int32_t GetFileGrowBy() const { return m_fileGrowBy; }
    // Sets the word Save writes and applies it to the table as a read would.
    void SetFileGrowBy(int32_t growBy)
    {
        m_fileGrowBy = growBy;
        if (growBy >= 0 && growBy <= Base::MaxStoredStep)
            this->SetSize(this->GetSize(), growBy, 1);
    }

private:
    int32_t m_fileGrowBy = 0;
};

// Least bytes of a category (race, type, record count) and of a research entry (five values, three text lengths,
// two values, the prerequisite count).
class CParamCategoryArray : public TParTable<CParCategory, 12>
{
};
class CResearchArray : public TParTable<CResearchEntry, 44>
{
};
