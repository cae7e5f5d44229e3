/*
 * Turns a history entry into one JSON object and back: the common fields and the fields of its
 * kind's detail sit side by side at the top level, with logger texts carried as Latin-1. ToJson
 * and FromJson handle whole entries, ToJsonLine and FromJsonLine wrap them as one compact line,
 * and KindDetailJson with SetKindDetail handle the detail of a download, an upgrade or a settings
 * load alone. Reading is lenient: only a known kind with a string id and time is required, and a
 * missing field takes a default.
 */
#include "qthistory/EntryJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <array>

namespace kv::history {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QJsonValue& value) {
    return value.toString().toStdString();
}

// Logger texts go through Latin-1, so each byte of the logger's text is one character in the JSON
// and reads back as the same byte.
QString L(const std::string& bytes) {
    return FromLoggerBytes(bytes);
}

std::string Bytes(const QJsonValue& value) {
    return ToLoggerBytes(value.toString());
}

QJsonValue Optional(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Anything but a number, null or a missing key alike, reads as no value.
std::optional<double> OptionalNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}

QJsonArray CoefficientsJson(const Coefficients& set) {
    QJsonArray out;
    for (const Coefficient& c : set) {
        QJsonObject o;
        o["gain"] = c.gain;
        o["order"] = c.order;
        o["hex"] = Q(c.hex);
        // A slot never read from the logger has no value to give.
        o["value"] = c.hex.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.value);
        out.append(o);
    }
    return out;
}

Coefficients CoefficientsFrom(const QJsonArray& array) {
    // Every slot first gets the gain and order its place implies, four orders to a gain: slot 6 is
    // gain 2, order 2. Slots past the end of the array keep those, with an empty hex.
    Coefficients set{};
    for (size_t i = 0; i < set.size(); ++i) {
        set[i].gain = static_cast<int>(i) / 4 + 1;
        set[i].order = static_cast<int>(i) % 4;
        if (static_cast<qsizetype>(i) >= array.size()) continue;
        // A non-object gives an empty object, so such a slot keeps its gain and order from the
        // toInt fallbacks, an empty hex and, as for a null value, a value of 0.
        const QJsonObject o = array[static_cast<qsizetype>(i)].toObject();
        set[i].gain = o["gain"].toInt(set[i].gain);
        set[i].order = o["order"].toInt(set[i].order);
        set[i].hex = S(o["hex"]);
        set[i].value = o["value"].toDouble();
    }
    return set;
}

void PutDetail(QJsonObject& o, const Calibration& c) {
    o["group"] = c.group;
    o["title"] = L(c.title);
    o["units"] = L(c.units);
    o["gain"] = c.gain;
    o["method"] = Q(c.method);
    o["order"] = c.order;
    o["forced"] = c.forced;
    // Null when the fit is not forced through a point; CalibrationFrom reads back only an object,
    // with a residual of 0.
    o["forcedThrough"] = c.forcedThrough
                             ? QJsonValue(QJsonObject{{"reading", c.forcedThrough->reading},
                                                      {"value", c.forcedThrough->value}})
                             : QJsonValue(QJsonValue::Null);
    o["complete"] = c.complete;
    o["linesAccepted"] = c.linesAccepted;
    QJsonArray points;
    for (const CalibrationPoint& p : c.points) {
        points.append(
            QJsonObject{{"reading", p.reading}, {"value", p.value}, {"residual", p.residual}});
    }
    o["points"] = points;
    o["r2"] = Optional(c.r2);
    o["standardError"] = Optional(c.standardError);
    o["before"] = CoefficientsJson(c.before);
    o["after"] = CoefficientsJson(c.after);
}

void PutDetail(QJsonObject& o, const Download& d) {
    o["mode"] = Q(d.mode);
    o["file"] = Q(d.file);
    // Stored as a qint64 and read back by SetKindDetail with toInteger into a long long.
    o["records"] = static_cast<qint64>(d.records);
    o["sha256"] = Q(d.sha256);
    // Only where it is so: entries written before the field keep their form.
    if (d.verified) o["verified"] = true;
}

void PutDetail(QJsonObject& o, const Upgrade& u) {
    o["image"] = Q(u.image);
    o["result"] = Q(u.result);
    o["firmwareBefore"] = Q(u.firmwareBefore);
    o["firmwareAfter"] = Q(u.firmwareAfter);
    // Only where there is one: entries written before the field keep their form.
    if (!u.backup.empty()) o["backup"] = Q(u.backup);
}

void PutDetail(QJsonObject& o, const SettingsLoad& s) {
    o["file"] = Q(s.file);
    o["lines"] = s.lines;
}

Calibration CalibrationFrom(const QJsonObject& o) {
    Calibration c;
    // Defaults for fields an entry may lack: group and gain 1, and complete true when the key is
    // absent.
    c.group = o["group"].toInt(1);
    c.title = Bytes(o["title"]);
    c.units = Bytes(o["units"]);
    c.gain = o["gain"].toInt(1);
    c.method = S(o["method"]);
    c.order = o["order"].toInt();
    c.forced = o["forced"].toBool();
    if (o["forcedThrough"].isObject()) {
        const QJsonObject p = o["forcedThrough"].toObject();
        c.forcedThrough = CalibrationPoint{p["reading"].toDouble(), p["value"].toDouble(), 0};
    }
    c.complete = o["complete"].toBool(true);
    c.linesAccepted = o["linesAccepted"].toInt();
    for (const QJsonValue& v : o["points"].toArray()) {
        const QJsonObject p = v.toObject();
        c.points.push_back(
            {p["reading"].toDouble(), p["value"].toDouble(), p["residual"].toDouble()});
    }
    c.r2 = OptionalNumber(o["r2"]);
    c.standardError = OptionalNumber(o["standardError"]);
    c.before = CoefficientsFrom(o["before"].toArray());
    c.after = CoefficientsFrom(o["after"].toArray());
    return c;
}

}  // namespace

QString FromLoggerBytes(const std::string& bytes) {
    // Each byte becomes the character of the same code, 0 to 255.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToLoggerBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// A calibration gives an empty object: none of its fields are put here.
QJsonObject KindDetailJson(const Entry& entry) {
    QJsonObject o;
    if (entry.kind() != Kind::Calibration) {
        std::visit([&o](const auto& detail) { PutDetail(o, detail); }, entry.detail);
    }
    return o;
}

void SetKindDetail(Entry& entry, Kind kind, const QJsonObject& o) {
    switch (kind) {
        case Kind::Calibration:
            // A calibration gets a default detail: this object holds none of its fields.
            entry.detail = Calibration{};
            break;
        case Kind::Download:
            // Absent keys give empty texts, 0 records and verified false, which is what PutDetail
            // leaves out for an unverified download.
            entry.detail = Download{S(o["mode"]), S(o["file"]),
                                    static_cast<long long>(o["records"].toInteger()),
                                    S(o["sha256"]), o["verified"].toBool()};
            break;
        case Kind::Upgrade:
            entry.detail = Upgrade{S(o["image"]), S(o["result"]), S(o["firmwareBefore"]),
                                   S(o["firmwareAfter"]), S(o["backup"])};
            break;
        case Kind::SettingsLoad:
            entry.detail = SettingsLoad{S(o["file"]), o["lines"].toInt()};
            break;
    }
}

QJsonObject ToJson(const Entry& entry) {
    QJsonObject o;
    o["id"] = Q(entry.id);
    o["kind"] = KindName(entry.kind());
    o["time"] = Q(entry.time);
    o["serial"] = L(entry.serial);
    o["firmware"] = Q(entry.firmware);
    o["operator"] = Q(entry.operatorName);
    o["host"] = Q(entry.host);
    o["program"] = Q(entry.program);
    o["programVersion"] = Q(entry.programVersion);
    // The detail's fields go into the same object as the common ones, so FromJson reads them from
    // the top level too.
    std::visit([&o](const auto& detail) { PutDetail(o, detail); }, entry.detail);
    o["previousHash"] = Q(entry.previousHash);
    o["hash"] = Q(entry.hash);
    // The server's own fields, where a server set them.
    if (!entry.receivedAt.empty()) o["receivedAt"] = Q(entry.receivedAt);
    if (!entry.databaseUser.empty()) o["databaseUser"] = Q(entry.databaseUser);
    return o;
}

std::optional<Entry> FromJson(const QJsonObject& o) {
    const std::optional<Kind> kind = KindFromName(S(o["kind"]));
    // These three are the only requirements: any other missing field reads as empty text or its
    // default.
    if (!kind || !o["id"].isString() || !o["time"].isString()) return std::nullopt;
    Entry entry;
    entry.id = S(o["id"]);
    entry.time = S(o["time"]);
    entry.serial = Bytes(o["serial"]);
    entry.firmware = S(o["firmware"]);
    entry.operatorName = S(o["operator"]);
    entry.host = S(o["host"]);
    entry.program = S(o["program"]);
    entry.programVersion = S(o["programVersion"]);
    entry.previousHash = S(o["previousHash"]);
    entry.hash = S(o["hash"]);
    entry.receivedAt = S(o["receivedAt"]);
    entry.databaseUser = S(o["databaseUser"]);
    if (*kind == Kind::Calibration) {
        entry.detail = CalibrationFrom(o);
    } else {
        SetKindDetail(entry, *kind, o);
    }
    return entry;
}

std::string ToJsonLine(const Entry& entry) {
    return QJsonDocument(ToJson(entry)).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<Entry> FromJsonLine(const std::string& line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    // Text that is not JSON, or JSON that is not an object, gives nothing.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return FromJson(doc.object());
}

}  // namespace kv::history
