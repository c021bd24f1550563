// ScanLink as scanctl binds it: the staged library loaded by name and every export bound by name,
// with a typed caller per export for "scanctl call".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "module/library.h"
#include "scanlink/scanlink.h"

namespace scanctl {

// One argument of "scanctl call": an integer or a pointer (to storage the run owns).
struct Value {
    int64_t number = 0;
    void* pointer = nullptr;
};

struct Export {
    FARPROC address = nullptr;
    size_t arity = 0;
    // Calls the export with the values converted to its parameter types; nullopt for a void export.
    std::function<std::optional<int64_t>(FARPROC, const std::vector<Value>&)> call;
};

namespace detail {
template <class T>
T convert(const Value& v)
{
    if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) return reinterpret_cast<T>(v.pointer);
    else if constexpr (std::is_pointer_v<T>) return static_cast<T>(v.pointer);
    else return static_cast<T>(v.number);
}

template <class R, class... A, size_t... I>
std::optional<int64_t> invoke(FARPROC address, const std::vector<Value>& values, std::index_sequence<I...>)
{
    auto fn = reinterpret_cast<R (*)(A...)>(address);
    if constexpr (std::is_void_v<R>) {
        fn(convert<A>(values[I])...);
        return std::nullopt;
    } else {
        return static_cast<int64_t>(fn(convert<A>(values[I])...));
    }
}
}  // namespace detail

template <class R, class... A>
Export exportOf(R (*)(A...))
{
    return {nullptr, sizeof...(A), [](FARPROC address, const std::vector<Value>& values) {
                return detail::invoke<R, A...>(address, values, std::index_sequence_for<A...>{});
            }};
}

class Library {
public:
    // Loads the library by its Windows path and binds the 38 exports; `why` says what failed.
    bool load(const std::u16string& path, std::string& why);
    const Export* find(const std::string& name) const;
    template <class Fn>
    Fn get(const char* name) const
    {
        auto found = find(name);
        return found ? reinterpret_cast<Fn>(found->address) : nullptr;
    }

private:
    HMODULE module_ = nullptr;
    std::map<std::string, Export> exports_;
};

}  // namespace scanctl
