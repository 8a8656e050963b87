#pragma once
// Clips the drawing and the pointer hits of everything below to this object's rect (its
// axis-aligned world bounds); nested masks intersect.
#include "engine/object.h"

namespace Engine {

class RectMask final : public Component {
public:
    RectMask() : Component(DrawRole::RectMask) {}
};

}  // namespace Engine
