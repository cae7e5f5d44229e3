#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kv::cli {

// A command's result: one JSON value, objects keeping their keys in the order they were set,
// so the output reads as the documentation shows it.
class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::vector<std::pair<std::string, JsonValue>>;

    JsonValue() = default;  // null
    JsonValue(bool b) : v_(b) {}
    JsonValue(int n) : v_(static_cast<int64_t>(n)) {}
    JsonValue(int64_t n) : v_(n) {}
    JsonValue(double d) : v_(d) {}
    JsonValue(const char* s) : v_(std::string(s)) {}
    JsonValue(std::string s) : v_(std::move(s)) {}
    JsonValue(Array a) : v_(std::move(a)) {}
    JsonValue(Object o) : v_(std::move(o)) {}

    static JsonValue object() { return JsonValue(Object{}); }

    // Adds (or replaces) a key of an object.
    JsonValue& set(const std::string& key, JsonValue value);

    bool isObject() const { return std::holds_alternative<Object>(v_); }
    const Object& members() const { return std::get<Object>(v_); }

    // Compact JSON. Numbers that are not whole are written with 17 significant digits, so they
    // read back to the same double; NaN and infinities become null.
    std::string dump() const;
    // The same result for a person: "key: value" lines; arrays one element per line, indented.
    std::string text() const;

private:
    void dumpTo(std::string& out) const;
    void textTo(std::string& out) const;

    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Object> v_;
};

std::string JsonQuote(const std::string& text);

}  // namespace kv::cli
