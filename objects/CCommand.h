#pragma once

#include "core/CRefObject.h"
#include "objects/PooledClass.h"

// The reference-counted command record that units execute. Its least form is the class itself.
class CCommand : public CRefObject
{
public:
    TARNHELVE_POOLED_CLASS(CCommand)
    uint32_t GetClassId() const override;
};
