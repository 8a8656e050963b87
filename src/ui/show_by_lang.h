#pragma once
// Shows or hides objects by the current language, once, when its object is created: the targets
// (or its own object when there are none) are active when the language is in `langs` and `show`
// is set, or when it is not in `langs` and `show` is clear.
#include <vector>

#include "engine/object.h"
#include "ui/localization.h"

class ShowByLang : public Engine::Component {
public:
    std::vector<LanguageEnum> langs;
    bool show = true;
    std::vector<Engine::Ref<Engine::GameObject>> Targets;

    void Awake() override;
};
