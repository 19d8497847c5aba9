#pragma once

#include "objects/CRPGCharacterData.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"

#include <cstdint>

// The build worker's class by its id.
using C11300111 = CBuildWorker;
