#pragma once
// The interface every module of the host implements.
#include <functional>
#include <string>

#include "core/json_lite_db.h"
#include "json/json.h"

namespace GameClient {

using CorePlugin::Data::JsonLiteDB;
using CorePlugin::Data::Json::JArray;
using CorePlugin::Data::Json::JArrayPtr;
using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JObjectPtr;
using CorePlugin::Data::Json::JToken;
using CorePlugin::Data::Json::JTokenPtr;

class BaseModule {
public:
    virtual ~BaseModule() = default;

    // Builds the module from the tables and from the whole save document (the module reads only
    // its own key). `cb` must be called exactly once, at once or later.
    virtual void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) = 0;
    // After every module has finished Init.
    virtual void Ready() = 0;
    // When the host goes away.
    virtual void Destroy() = 0;
    // The module's key in the save document; empty saves nothing.
    virtual std::string ToJsonKey() = 0;
    // The module's state; null writes nothing this time.
    virtual JObjectPtr ToJsonValue() = 0;
    // The app went to the background (true) or came back (false); before the host saves.
    virtual void OnApplicationPause(bool /*paused*/) {}
};

}  // namespace GameClient
