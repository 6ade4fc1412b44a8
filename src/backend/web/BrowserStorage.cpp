/*
 * Small JavaScript functions do the work on localStorage and catch whatever it throws, and the C++
 * functions below wrap them. Failure crosses the border as 0, which becomes nullopt or false. The
 * wrappers copy each string_view into a std::string first, because the JavaScript side reads up to
 * a terminating zero.
 */
#include "backend/web/BrowserStorage.h"

#include <emscripten.h>

#include <cstdlib>

namespace web::storage {

namespace {

EM_JS(char*, web_storage_get, (const char* key), {
    try {
        const value = window.localStorage.getItem(UTF8ToString(key));
        // The string is allocated on the C heap; Get owns it and frees it.
        return value === null ? 0 : webNewString(value);
    } catch (e) {
        return 0;
    }
});

EM_JS(int, web_storage_set, (const char* key, const char* value), {
    try {
        // setItem throws when the quota is full as well as when storage is blocked.
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, web_storage_remove, (const char* key, int prefix), {
    try {
        const k = UTF8ToString(key);
        const store = window.localStorage;
        if (!prefix) {
            store.removeItem(k);
            return 1;
        }
        // Names are gathered before anything is removed, since a removal during the index loop
        // could shift the remaining keys and make it skip some.
        const doomed = [];
        for (let i = 0; i < store.length; ++i)
            if (store.key(i).startsWith(k)) doomed.push(store.key(i));
        doomed.forEach((name) => store.removeItem(name));
        return 1;
    } catch (e) {
        return 0;
    }
});

} // namespace

std::optional<std::string> Get(std::string_view key) {
    char* value = web_storage_get(std::string(key).c_str());
    if (!value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

bool Set(std::string_view key, std::string_view value) {
    return web_storage_set(std::string(key).c_str(), std::string(value).c_str()) != 0;
}

bool Remove(std::string_view key) { return web_storage_remove(std::string(key).c_str(), 0) != 0; }

bool RemovePrefix(std::string_view prefix) { return web_storage_remove(std::string(prefix).c_str(), 1) != 0; }

} // namespace web::storage
