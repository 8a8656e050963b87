#pragma once
// Pre-rendered anti-aliased shapes drawn 9-sliced: rounded panels and soft shadows. Each is
// made once per radius (and blur) and cached; an Image with type Sliced draws it at any size.
#include <map>
#include <utility>

#include "engine/sprite.h"

namespace Engine {

class Shapes {
public:
    // A white rounded rectangle with corner radius `radius` (reference pixels).
    SpritePtr RoundedRect(int radius);
    // A soft black shadow of a rounded rectangle: `blur` pixels of falloff around the shape.
    // Draw it over a rect grown by `blur` on every side.
    SpritePtr Shadow(int radius, int blur);
    // A white circle of `diameter` pixels (dots, the caret's ends, handles).
    SpritePtr Circle(int diameter);

private:
    std::map<std::pair<int, int>, SpritePtr> rounded_, shadows_;
    std::map<int, SpritePtr> circles_;
};

// Convenience through the app's renderer.
SpritePtr RoundedPanelSprite(int radius);
SpritePtr SoftShadowSprite(int radius, int blur);

}  // namespace Engine
