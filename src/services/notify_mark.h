#pragma once
// Red dots: a mark that something new waits behind a button, aggregated by parent marks, and
// the component that shows a dot object while its mark is set.
#include <vector>

#include "core/delegate.h"
#include "engine/object.h"

namespace GameClient {

using NotifyHandler = Delegate<bool>;

class NotifyMark {
public:
    std::vector<NotifyMark*> ParentMarks;
    int SubNotifyCount = 0;

    [[nodiscard]] bool IsNotify() const { return isNotify_; }
    explicit operator bool() const { return isNotify_; }
    // A missing mark counts as not set.
    [[nodiscard]] static bool Test(const NotifyMark* mark) { return mark && mark->isNotify_; }

    void ChangeNotify(bool isNotify);
    // Adding a handler calls it at once with the current state.
    void AddOnChange(NotifyHandler handler);
    void RemoveOnChange(const NotifyHandler& handler);
    void Reset();
    void CleanSub();

private:
    bool isNotify_ = false;
    std::vector<NotifyHandler> onChange_;
};

class CommonRedPoint final : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> goRedPoint;
    NotifyMark* mark = nullptr;
    bool hasAdd = false;

    void SetData(NotifyMark* newMark);
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnChange(bool isNotify);
    void SetDot(bool shown);
};

}  // namespace GameClient
