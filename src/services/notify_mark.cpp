/*
 * Keeps a boolean per mark and passes changes upwards: a parent counts its set children and is
 * itself set while that count is above zero. Parents are updated before a mark's own handlers run.
 * CommonRedPoint subscribes to one mark and mirrors it in a dot object.
 */
#include "services/notify_mark.h"

#include <algorithm>

namespace GameClient {

void NotifyMark::ChangeNotify(bool isNotify) {
    if (isNotify_ == isNotify) return;
    isNotify_ = isNotify;
    for (NotifyMark* parent : ParentMarks) {
        if (!parent) continue;
        // With two children set the count is 2; clearing one leaves 1, so the parent stays set and
        // its own parents hear nothing.
        parent->SubNotifyCount += isNotify ? 1 : -1;
        parent->ChangeNotify(parent->SubNotifyCount > 0);
    }
    // Iterates over a copy, because a handler may add or remove handlers while it runs.
    std::vector<NotifyHandler> handlers = onChange_;
    for (const auto& h : handlers) h(isNotify);
}

void NotifyMark::AddOnChange(NotifyHandler handler) {
    onChange_.push_back(handler);
    handler(isNotify_);
}

void NotifyMark::RemoveOnChange(const NotifyHandler& handler) {
    auto pos = std::find(onChange_.rbegin(), onChange_.rend(), handler);
    // std::next before base() yields the forward iterator of the very element found.
    if (pos != onChange_.rend()) onChange_.erase(std::next(pos).base());
}

void NotifyMark::Reset() {
    SubNotifyCount = 0;
    isNotify_ = false;
    ParentMarks.clear();
    onChange_.clear();
}

void NotifyMark::CleanSub() {
    SubNotifyCount = 0;
    isNotify_ = false;
}

void CommonRedPoint::SetDot(bool shown) {
    if (auto* dot = goRedPoint.Get()) dot->SetActive(shown);
}

void CommonRedPoint::OnChange(bool isNotify) {
    SetDot(isNotify);
}

void CommonRedPoint::SetData(NotifyMark* newMark) {
    if (mark && hasAdd) mark->RemoveOnChange(NotifyHandler::Of(this, &CommonRedPoint::OnChange));
    hasAdd = false;
    mark = newMark;
    if (!mark) {
        SetDot(false);
        return;
    }
    mark->AddOnChange(NotifyHandler::Of(this, &CommonRedPoint::OnChange));
    hasAdd = true;
}

void CommonRedPoint::OnEnable() {
    if (mark && !hasAdd) {
        mark->AddOnChange(NotifyHandler::Of(this, &CommonRedPoint::OnChange));
        hasAdd = true;
    } else if (!mark) {
        SetDot(false);
    }
}

void CommonRedPoint::OnDisable() {
    if (mark && hasAdd) mark->RemoveOnChange(NotifyHandler::Of(this, &CommonRedPoint::OnChange));
    hasAdd = false;
    // With the mark dropped, SetData has to be called again after re-enabling; until then OnEnable
    // hides the dot.
    mark = nullptr;
}

}  // namespace GameClient
