/*
 * Computes and checks the hash of a history entry. CanonicalText writes a fixed header line, then
 * one "name=value" line per field. The shared fields come first, then those of the entry's kind,
 * chosen by std::visit, then the previous entry's hash. EntryHash is the SHA-256 hex of that text.
 * EntryFailure compares that hash with the stored one and asks the caller whether the previous
 * hash is known, so a changed or deleted entry breaks the chain.
 */
#include "history/EntryHash.h"

#include <variant>

#include "engine/TextNumbers.h"
#include "history/Sha256.h"

namespace kv::history {

namespace {

constexpr const char* kCanonicalHeader = "keldervox-history-entry 2";
constexpr size_t kShownHashDigits = 12;

// Backslash is escaped as well as line breaks. This keeps every value on one line, and a value
// holding a literal "\n" still differs from one holding a newline.
std::string Escaped(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// The shortest text that reads back as the same double: the same on every platform.
class Canonical {
public:
    void put(const char* name, const std::string& value) {
        text_ += name;
        text_ += '=';
        text_ += Escaped(value);
        text_ += '\n';
    }
    void put(const char* name, double value) { put(name, ShortestNumber(value)); }
    void put(const char* name, int value) { put(name, std::to_string(value)); }
    void put(const char* name, long long value) { put(name, std::to_string(value)); }
    void put(const char* name, bool value) { put(name, std::string(value ? "true" : "false")); }
    // An absent value writes an empty field, the same text as an empty string.
    void put(const char* name, const std::optional<double>& value) {
        put(name, value ? ShortestNumber(*value) : std::string());
    }
    std::string text_;
};

// The point count comes before the points, each point one line of reading, value and residual.
// Then come "before" and "after" coefficient lines, their value empty where no digits were stored.
void PutDetail(Canonical& out, const Calibration& c) {
    out.put("group", c.group);
    out.put("title", c.title);
    out.put("units", c.units);
    out.put("gain", c.gain);
    out.put("method", c.method);
    out.put("order", c.order);
    out.put("forced", c.forced);
    out.put("forcedReading",
            c.forcedThrough ? std::optional(c.forcedThrough->reading) : std::optional<double>());
    out.put("forcedValue",
            c.forcedThrough ? std::optional(c.forcedThrough->value) : std::optional<double>());
    out.put("r2", c.r2);
    out.put("standardError", c.standardError);
    out.put("complete", c.complete);
    out.put("linesAccepted", c.linesAccepted);
    out.put("points", static_cast<int>(c.points.size()));
    for (const CalibrationPoint& p : c.points) {
        out.put("point", ShortestNumber(p.reading) + " " + ShortestNumber(p.value) + " " +
                             ShortestNumber(p.residual));
    }
    for (const auto* stage : {&c.before, &c.after}) {
        const char* name = stage == &c.before ? "before" : "after";
        for (const Coefficient& k : *stage) {
            out.put(name, std::to_string(k.gain) + " " + std::to_string(k.order) + " " + k.hex +
                              " " + (k.hex.empty() ? std::string() : ShortestNumber(k.value)));
        }
    }
}

void PutDetail(Canonical& out, const Download& d) {
    out.put("mode", d.mode);
    out.put("file", d.file);
    out.put("records", d.records);
    out.put("sha256", d.sha256);
    // Only where it is so, so that entries from before downloads were verified keep their hash.
    if (d.verified) out.put("verified", true);
}

void PutDetail(Canonical& out, const Upgrade& u) {
    out.put("image", u.image);
    out.put("result", u.result);
    out.put("firmwareBefore", u.firmwareBefore);
    out.put("firmwareAfter", u.firmwareAfter);
    // Only where there is one, so that entries from before backups were named keep their hash.
    if (!u.backup.empty()) out.put("backup", u.backup);
}

void PutDetail(Canonical& out, const SettingsLoad& s) {
    out.put("file", s.file);
    out.put("lines", s.lines);
}

}  // namespace

// The field names and the order of the put calls are part of the hashed text. Renaming, reordering
// or adding a field changes every hash, and EntryFailure then reports stored entries as changed.
std::string CanonicalText(const Entry& entry) {
    Canonical out;
    out.text_ = std::string(kCanonicalHeader) + "\n";
    out.put("id", entry.id);
    out.put("kind", std::string(KindName(entry.kind())));
    out.put("time", entry.time);
    out.put("serial", entry.serial);
    out.put("firmware", entry.firmware);
    out.put("operator", entry.operatorName);
    out.put("host", entry.host);
    out.put("program", entry.program);
    out.put("programVersion", entry.programVersion);
    // Each alternative of the detail variant needs a PutDetail overload, or this visit does not
    // compile.
    std::visit([&out](const auto& detail) { PutDetail(out, detail); }, entry.detail);
    out.put("previousHash", entry.previousHash);
    return out.text_;
}

std::string EntryHash(const Entry& entry) {
    return Sha256Hex(CanonicalText(entry));
}

std::optional<std::string> EntryFailure(const Entry& entry,
                                        const std::function<bool(const std::string&)>& present) {
    // Checks run in order and the first failure is returned; std::nullopt means all three passed.
    if (entry.hash.empty()) return "it has no hash";
    if (EntryHash(entry) != entry.hash) {
        return "its content does not match its hash: it was changed after it was recorded";
    }
    // An empty previousHash starts a chain and needs no predecessor.
    if (!entry.previousHash.empty() && !present(entry.previousHash)) {
        return "the entry before it in the logger's chain (hash " +
               entry.previousHash.substr(0, kShownHashDigits) +
               "...) is missing: deleted, or its hash changed";
    }
    return std::nullopt;
}

}  // namespace kv::history
