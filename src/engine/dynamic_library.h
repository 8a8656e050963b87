#pragma once
// A shared library opened when a feature first needs it (dlopen), for libraries most runs never
// use: until then they cost no memory, nor do the libraries they bring. Never closed.
#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "engine/log.h"

namespace Engine {

class DynamicLibrary {
public:
    // `soname` as the system installs it ("libcurl.so.4"); a failure is logged as `what`'s.
    DynamicLibrary(const char* soname, std::string what) : what_(std::move(what)) {
        handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) Log::Warning("{}: {} cannot be opened: {}", what_, soname, dlerror());
    }
    // Whether it opened and every function asked for was found.
    [[nodiscard]] bool ok() const { return handle_ && complete_; }
    // Points `fn` at the library's function `name` (declared by the library's own header).
    template <class F>
    void Get(F& fn, const char* name) {
        fn = handle_ ? reinterpret_cast<std::remove_reference_t<F>>(dlsym(handle_, name)) : nullptr;
        if (handle_ && !fn) {
            Log::Warning("{}: the library has no {}", what_, name);
            complete_ = false;
        }
    }

private:
    void* handle_ = nullptr;
    bool complete_ = true;
    std::string what_;
};

}  // namespace Engine
