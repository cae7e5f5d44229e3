/*
 * Serialises JsonValue trees. dump writes compact JSON recursively through dumpTo, with ", "
 * between elements and ": " after keys. text renders the same value as "key: value" lines for
 * reading. JsonQuote is shared by both and is also used outside the class.
 */
#include "cli/Json.h"

#include <cmath>
#include <cstdio>

namespace kv::cli {

namespace {

// Seventeen significant digits let any double read back exactly; for example, 0.1 prints as
// 0.10000000000000001.
std::string numberText(double d) {
    if (!std::isfinite(d)) return "null";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

}  // namespace

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;  // UTF-8 passes as it is
                }
        }
    }
    return out + "\"";
}

// Throws std::bad_variant_access unless the value holds an object. An existing key is replaced
// where it stands, keeping its position; a new key goes at the end. The lookup is linear in the
// number of members.
JsonValue& JsonValue::set(const std::string& key, JsonValue value) {
    Object& o = std::get<Object>(v_);
    for (auto& [k, v] : o) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    o.emplace_back(key, std::move(value));
    return *this;
}

std::string JsonValue::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

// Tests the alternatives in turn; a value that is none of the first six must be an Object.
void JsonValue::dumpTo(std::string& out) const {
    if (std::holds_alternative<std::monostate>(v_)) {
        out += "null";
    } else if (const bool* b = std::get_if<bool>(&v_)) {
        out += *b ? "true" : "false";
    } else if (const int64_t* n = std::get_if<int64_t>(&v_)) {
        out += std::to_string(*n);
    } else if (const double* d = std::get_if<double>(&v_)) {
        out += numberText(*d);
    } else if (const std::string* s = std::get_if<std::string>(&v_)) {
        out += JsonQuote(*s);
    } else if (const Array* a = std::get_if<Array>(&v_)) {
        out += '[';
        for (size_t i = 0; i < a->size(); ++i) {
            if (i > 0) out += ", ";
            (*a)[i].dumpTo(out);
        }
        out += ']';
    } else {
        const Object& o = std::get<Object>(v_);
        out += '{';
        for (size_t i = 0; i < o.size(); ++i) {
            if (i > 0) out += ", ";
            out += JsonQuote(o[i].first);
            out += ": ";
            o[i].second.dumpTo(out);
        }
        out += '}';
    }
}

// A non-object prints as a single line. For an object, each member is one line, except that an
// array member puts its key alone on a line and each element on its own line indented by two
// blanks. For example, "lines": [1, 2] gives "lines:", "  1" and "  2". String elements appear
// unquoted.
std::string JsonValue::text() const {
    std::string out;
    if (!isObject()) {
        textTo(out);
        return out + "\n";
    }
    for (const auto& [key, value] : members()) {
        out += key + ":";
        if (const Array* a = std::get_if<Array>(&value.v_)) {
            out += "\n";
            for (const JsonValue& item : *a) {
                out += "  ";
                item.textTo(out);
                out += "\n";
            }
            continue;
        }
        out += " ";
        value.textTo(out);
        out += "\n";
    }
    return out;
}

// Strings as they stand; anything else as JSON.
void JsonValue::textTo(std::string& out) const {
    if (const std::string* s = std::get_if<std::string>(&v_)) {
        out += *s;
        return;
    }
    dumpTo(out);
}

}  // namespace kv::cli
