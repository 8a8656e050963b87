#pragma once
// The seam to the native side of the app. A phone build puts its Java bridge behind it; the
// desktop build and the tests have their own. Operations are called by method name with typed
// arguments; the native side answers through the receiver handed over with "setCallback".
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace GameClient {

// What the native side calls back: a callback id or an event name, and one text.
class NativeReceiver {
public:
    virtual ~NativeReceiver() = default;
    virtual void onCallback(int id, const std::string& content) = 0;
    virtual void onEvent(const std::string& evt, const std::string& content) = 0;
};

// A parameter map: keys are texts, values texts or doubles.
using NativeMapValue = std::variant<std::string, double>;
using NativeMap = std::vector<std::pair<std::string, NativeMapValue>>;

using NativeArg = std::variant<std::string, int32_t, int64_t, bool, NativeMap, NativeReceiver*>;
using NativeArgs = std::vector<NativeArg>;

// What an operation returns: nothing, a text or a bool.
using NativeResult = std::variant<std::monostate, std::string, bool>;

class NativeBridge {
public:
    virtual ~NativeBridge() = default;
    // The method name behind a function id, or "" when the side does not know it.
    virtual std::string GetFunc(int funcId) = 0;
    virtual NativeResult Call(const std::string& method, const NativeArgs& args) = 0;
};

// Typed reads of arguments for native sides; a wrong kind or a missing index gives the default.
template <class T>
T NativeArgAt(const NativeArgs& args, size_t index, T def = T{}) {
    if (index >= args.size()) return def;
    if (const T* v = std::get_if<T>(&args[index])) return *v;
    return def;
}

}  // namespace GameClient
