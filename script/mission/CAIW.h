#pragma once

#include "core/CRefSerializable.h"

// The world script host that runs a world's mission script. Its least form is the class itself.
class CAIW : public CRefSerializable
{
public:
    uint32_t GetClassId() const override;
};
