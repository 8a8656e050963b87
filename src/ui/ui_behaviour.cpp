/*
 * Turns the runtime types of show arguments into readable text for signatures and messages.
 */
#include "ui/ui_behaviour.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace CoreUI {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string out = status == 0 && name ? name.get() : type.name();
    // Replaces the long basic_string spelling that demangling gives.
    if (type == typeid(std::string)) out = "std::string";
    return out;
}

std::string DescribeArgs(const UIShowArgs& args) {
    std::string out = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i].has_value() ? TypeName(args[i].type()) : "empty";
    }
    return out + ")";
}

}  // namespace CoreUI
