#include "platform/GfxDevice.h"

namespace platform
{

GfxDevice::~GfxDevice() = default;

} // namespace platform
