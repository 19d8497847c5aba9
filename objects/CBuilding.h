#pragma once

#include "objects/buildings/CBuilding.h"
