#pragma once
// A label's text by key: when its object is created the label shows the key's text of the current
// language (and the Traditional face for zht). OriginStringValue keeps the text the layout was
// made with, for the two editing aids.
#include <string>

#include "engine/object.h"

namespace CoreLocalization {

class TextHelper : public Engine::Component {
public:
    std::string Key;
    std::string OriginStringValue;

    void Awake() override;
    // Editing aids: put the layout's text back into an empty label; clear the label.
    void RestoreOrigin();
    void ClearText();
};

}  // namespace CoreLocalization
