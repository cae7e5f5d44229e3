/*
 * Writes history entries as JSON text straight into a string. AppendEntryJson opens one object
 * with the Writer helper and writes the fields every entry carries. It then hands the entry's
 * detail variant to the Detail overload for that kind, which appends its own members to the same
 * object. Nested objects (coefficients, points, the forced-through point) get their own Writer
 * over the same string, so each object tracks its own comma placement. Numbers go through
 * JsonNumber, and logger text such as serial, title and units goes through Latin1ToUtf8 before
 * quoting.
 */
#include "cli/HistoryJson.h"

#include <cmath>

#include "cli/Json.h"
#include "engine/TextNumbers.h"

namespace kv::cli {

namespace {

// Tracks only whether the current object has a member yet. Callers must pair open() with close(),
// and they write array brackets and the separators between elements by hand, as Coefficients and
// the points list do.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void open() {
        out_ += '{';
        first_ = true;
    }
    void close() {
        out_ += '}';
        first_ = false;
    }
    void key(const char* name) {
        // The program's one JSON style (cli/Json): a blank after each colon and comma.
        if (!first_) out_ += ", ";
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }
    void text(const char* name, const std::string& utf8) {
        key(name);
        out_ += JsonQuote(utf8);
    }
    void number(const char* name, double value) {
        key(name);
        out_ += JsonNumber(value);
    }
    void whole(const char* name, long long value) {
        key(name);
        out_ += std::to_string(value);
    }
    void flag(const char* name, bool value) {
        key(name);
        out_ += value ? "true" : "false";
    }
    // An absent value is written as null, and so is a present NaN or infinity, through JsonNumber.
    void optional(const char* name, const std::optional<double>& value) {
        key(name);
        out_ += value ? JsonNumber(*value) : "null";
    }
    // Gives raw access for writing arrays and for nested objects written by a second Writer over
    // the same string.
    std::string& out() { return out_; }

private:
    std::string& out_;
    bool first_ = true;
};

void Coefficients(Writer& w, const char* name, const history::Coefficients& set) {
    w.key(name);
    std::string& out = w.out();
    out += '[';
    for (size_t i = 0; i < set.size(); ++i) {
        const history::Coefficient& c = set[i];
        if (i > 0) out += ", ";
        // A fresh Writer per element starts with first_ set, so the element's first member gets no
        // leading comma and the outer writer's state is left alone.
        Writer item(out);
        item.open();
        item.whole("gain", c.gain);
        item.whole("order", c.order);
        item.text("hex", c.hex);
        // A slot never read from the logger has no value to give.
        item.key("value");
        out += c.hex.empty() ? "null" : JsonNumber(c.value);
        item.close();
    }
    out += ']';
}

// Members of a calibration entry, written after the common fields. Title and units are logger
// bytes, so they are converted from Latin-1; method is written as it stands.
void Detail(Writer& w, const history::Calibration& c) {
    w.whole("group", c.group);
    w.text("title", Latin1ToUtf8(c.title));
    w.text("units", Latin1ToUtf8(c.units));
    w.whole("gain", c.gain);
    w.text("method", c.method);
    w.whole("order", c.order);
    w.flag("forced", c.forced);
    // The key is always written: an object with reading and value when a forced point is set, null
    // otherwise.
    w.key("forcedThrough");
    if (c.forcedThrough) {
        Writer point(w.out());
        point.open();
        point.number("reading", c.forcedThrough->reading);
        point.number("value", c.forcedThrough->value);
        point.close();
    } else {
        w.out() += "null";
    }
    w.flag("complete", c.complete);
    w.whole("linesAccepted", c.linesAccepted);
    w.key("points");
    w.out() += '[';
    for (size_t i = 0; i < c.points.size(); ++i) {
        if (i > 0) w.out() += ", ";
        Writer point(w.out());
        point.open();
        point.number("reading", c.points[i].reading);
        point.number("value", c.points[i].value);
        point.number("residual", c.points[i].residual);
        point.close();
    }
    w.out() += ']';
    w.optional("r2", c.r2);
    w.optional("standardError", c.standardError);
    Coefficients(w, "before", c.before);
    Coefficients(w, "after", c.after);
}

void Detail(Writer& w, const history::Download& d) {
    w.text("mode", d.mode);
    w.text("file", d.file);
    w.whole("records", d.records);
    w.text("sha256", d.sha256);
}

void Detail(Writer& w, const history::Upgrade& u) {
    w.text("image", u.image);
    w.text("result", u.result);
    w.text("firmwareBefore", u.firmwareBefore);
    w.text("firmwareAfter", u.firmwareAfter);
}

void Detail(Writer& w, const history::SettingsLoad& s) {
    w.text("file", s.file);
    w.whole("lines", s.lines);
}

}  // namespace

// Non-finite doubles have no JSON number form, so they become null. Finite ones use ShortestNumber
// rather than the 17-digit form that JsonValue::dump uses.
std::string JsonNumber(double value) {
    return std::isfinite(value) ? ShortestNumber(value) : "null";
}

// Each byte below 0x80 is copied. Each higher byte becomes two UTF-8 bytes, because a Latin-1 code
// point equals its byte value. For example, 0xE9 gives 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
// The output is at most twice the input; the reserve covers the all-ASCII case.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            out += ch;
            continue;
        }
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return out;
}

void AppendEntryJson(std::string& out, const history::Entry& e) {
    Writer w(out);
    w.open();
    w.text("id", e.id);
    w.text("kind", history::KindName(e.kind()));
    w.text("time", e.time);
    w.text("serial", Latin1ToUtf8(e.serial));
    w.text("firmware", e.firmware);
    w.text("operator", e.operatorName);
    w.text("host", e.host);
    w.text("program", e.program);
    w.text("programVersion", e.programVersion);
    // std::visit picks the Detail overload that matches the detail alternative. Its members
    // continue the same object, so the comma state carries over from the common fields.
    std::visit([&w](const auto& detail) { Detail(w, detail); }, e.detail);
    w.text("previousHash", e.previousHash);
    w.text("hash", e.hash);
    // These two members are left out entirely when empty, instead of being written as empty
    // strings.
    if (!e.receivedAt.empty()) w.text("receivedAt", e.receivedAt);
    if (!e.databaseUser.empty()) w.text("databaseUser", e.databaseUser);
    w.close();
}

}  // namespace kv::cli
