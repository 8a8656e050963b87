#pragma once
// Named events from modules to screens. An event is a ClientEvent, usually a static field of its
// owning module; the listener lists live in the host's EventModule, keyed by the event's id.
//
//     static inline ClientEvent EventOnRefreshGameBoard;
//     LevelModule::EventOnRefreshGameBoard.Register(Listener::Of(this, &GameBoard::OnRefresh));
//     LevelModule::EventOnRefreshGameBoard.Trigger();
//     subscription = GameModule::EventOnRefreshCoinDiamond.Subscribe([this] { Refresh(); });
//
// Listeners run synchronously, in registration order, on a snapshot of the list taken when the
// trigger starts. An exception from a listener stops that trigger and reaches its caller.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/base_module.h"
#include "core/delegate.h"

namespace GameClient {

class ClientEvent;

// Boxed arguments; ItemAmountChange sends three ints (item id, previous amount, new amount).
using EventArgs = std::vector<std::any>;
// (the triggering event, its arguments)
using Listener = Delegate<const ClientEvent&, const EventArgs&>;

class ClientEvent {
public:
    // Ids are 1, 2, 3, ... in creation order.
    ClientEvent() : EvtID(++ID) {}
    ClientEvent(const ClientEvent&) = delete;
    ClientEvent& operator=(const ClientEvent&) = delete;

    const int EvtID;
    static inline int ID = 0;

    // A registration that ends when the subscription is destroyed or disconnected: hold it in
    // the listening object and the object can never be called after it has gone.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                Disconnect();
                event_ = other.event_;
                key_ = std::move(other.key_);
                listener_ = std::move(other.listener_);
                other.event_ = nullptr;
            }
            return *this;
        }
        ~Subscription() { Disconnect(); }
        void Disconnect();
        [[nodiscard]] bool Connected() const { return event_ != nullptr && key_ != nullptr; }

    private:
        friend class ClientEvent;
        const ClientEvent* event_ = nullptr;
        std::unique_ptr<char> key_;  // the listener's identity
        Listener listener_;
    };
    [[nodiscard]] Subscription Subscribe(std::function<void()> handler) const;
    [[nodiscard]] Subscription Subscribe(
        std::function<void(const ClientEvent&, const EventArgs&)> handler) const;

    // All four go to Client::Ins()->Event and do nothing while there is no host.
    void Register(Listener listener) const;
    // Removes the last registration of that listener.
    void Remove(const Listener& listener) const;
    void RemoveAll() const;
    void Trigger(const EventArgs& args = {}) const;
};

class EventModule : public BaseModule {
public:
    std::map<int, std::vector<Listener>> evtMap;

    void Register(const ClientEvent& evt, Listener listener);
    void Remove(const ClientEvent& evt, const Listener& listener);
    void RemoveAll(const ClientEvent& evt);
    void Trigger(const ClientEvent& evt, const EventArgs& args = {});
    // Empties the whole map.
    void RemoveAll();

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }
};

}  // namespace GameClient
