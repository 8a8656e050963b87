#include "ui/text_helper.h"

#include "engine/text.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"

namespace CoreLocalization {

void TextHelper::Awake() {
    auto* text = GetComponent<Engine::Text>();
    if (!text) return;
    if (OriginStringValue.empty()) OriginStringValue = text->text();
    if (!Key.empty()) text->SetText(LocalizedUtil::ToLocalized(Key));
    // Our fonts cover the three shipped languages; zht only needs the Traditional face. (Other
    // languages would switch to a general Latin font here.)
    auto lang = CorePlugin::Localization::Localization::Language();
    if (lang == LanguageEnum::zht) text->SetScript(Engine::TextScript::Traditional);
}

void TextHelper::RestoreOrigin() {
    if (auto* text = GetComponent<Engine::Text>(); text && text->text().empty())
        text->SetText(OriginStringValue);
}

void TextHelper::ClearText() {
    if (auto* text = GetComponent<Engine::Text>()) text->SetText("");
}

}  // namespace CoreLocalization
