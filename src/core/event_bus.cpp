/*
 * Routes ClientEvent calls to the listener lists that the host's EventModule keeps per event id.
 * The module is looked up through Client::Ins() on every call, so an event object holds no
 * listeners itself. Subscribe registers a handler under a private key, and Disconnect removes it
 * by that key.
 */
#include "core/event_bus.h"

#include <algorithm>

#include "core/client.h"

namespace GameClient {
namespace {
EventModule* Bus() {
    Client* host = Client::Ins();
    return host ? host->Event : nullptr;
}
}  // namespace

ClientEvent::Subscription ClientEvent::Subscribe(std::function<void()> handler) const {
    return Subscribe([handler = std::move(handler)](const ClientEvent&, const EventArgs&) {
        if (handler) handler();
    });
}

ClientEvent::Subscription ClientEvent::Subscribe(
    std::function<void(const ClientEvent&, const EventArgs&)> handler) const {
    Subscription s;
    s.event_ = this;
    // The heap address is the listener's identity, so it survives a move of the Subscription.
    s.key_ = std::make_unique<char>();
    s.listener_ = Listener::Of(s.key_.get(), std::move(handler));
    Register(s.listener_);
    return s;
}

void ClientEvent::Subscription::Disconnect() {
    // A moved-from subscription may keep event_ but has no key_, so it removes nothing. Removal
    // precedes key_.reset() because a freed address could become another listener's key.
    if (event_ && key_) event_->Remove(listener_);
    event_ = nullptr;
    key_.reset();
}

void ClientEvent::Register(Listener listener) const {
    if (auto* bus = Bus()) bus->Register(*this, std::move(listener));
}

void ClientEvent::Remove(const Listener& listener) const {
    if (auto* bus = Bus()) bus->Remove(*this, listener);
}

void ClientEvent::RemoveAll() const {
    if (auto* bus = Bus()) bus->RemoveAll(*this);
}

void ClientEvent::Trigger(const EventArgs& args) const {
    if (auto* bus = Bus()) bus->Trigger(*this, args);
}

void EventModule::Register(const ClientEvent& evt, Listener listener) {
    // Duplicates are kept: a listener registered twice runs twice per trigger.
    evtMap[evt.EvtID].push_back(std::move(listener));
}

void EventModule::Remove(const ClientEvent& evt, const Listener& listener) {
    auto it = evtMap.find(evt.EvtID);
    if (it == evtMap.end()) return;
    auto& list = it->second;
    auto last = std::find(list.rbegin(), list.rend(), listener);
    // base() points one past the reverse iterator's element, hence next(): removing A from A, B, A
    // erases index 2.
    if (last != list.rend()) list.erase(std::next(last).base());
}

void EventModule::RemoveAll(const ClientEvent& evt) {
    evtMap.erase(evt.EvtID);
}

void EventModule::RemoveAll() {
    evtMap.clear();
}

void EventModule::Trigger(const ClientEvent& evt, const EventArgs& args) {
    auto it = evtMap.find(evt.EvtID);
    if (it == evtMap.end() || it->second.empty()) return;
    // Listeners may change the lists while they run; this trigger calls the list as it was.
    const std::vector<Listener> snapshot = it->second;
    for (const Listener& listener : snapshot) listener(evt, args);
}

void EventModule::Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) {
    // Nothing to load; calling back at once lets start-up move on to the next module.
    cb();
}

}  // namespace GameClient
