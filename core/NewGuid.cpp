#include "core/NewGuid.h"

#include "platform/Guid.h"

CGuid NewGuid()
{
    return CGuid::FromBytes(platform::NewGuid().data());
}
