// The area a geometric pen covers along a path, for drivers that leave wide lines to the engine.
#pragma once

#include "ddi/objects.h"
#include "path.h"

namespace ps::gdi {

// Positively oriented pieces (segment bodies, joins, caps) whose winding-rule union is the stroke.
Path widenPath(const Path& path, double width, ULONG join, ULONG endCap, double miterLimit);

}  // namespace ps::gdi
