#include "qthistory/EntryJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <array>

namespace kv::history {

namespace {

constexpr std::array<const char*, 4> kKindNames{"calibration", "download", "upgrade", "load"};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QJsonValue& value) {
    return value.toString().toStdString();
}

QJsonValue Optional(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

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
    Coefficients set{};
    for (size_t i = 0; i < set.size(); ++i) {
        set[i].gain = static_cast<int>(i) / 4 + 1;
        set[i].order = static_cast<int>(i) % 4;
        if (static_cast<qsizetype>(i) >= array.size()) continue;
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
    o["title"] = Q(c.title);
    o["units"] = Q(c.units);
    o["gain"] = c.gain;
    o["method"] = Q(c.method);
    o["order"] = c.order;
    o["forced"] = c.forced;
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
    o["records"] = static_cast<qint64>(d.records);
    o["sha256"] = Q(d.sha256);
    o["verified"] = d.verified;
}

void PutDetail(QJsonObject& o, const Upgrade& u) {
    o["image"] = Q(u.image);
    o["result"] = Q(u.result);
    o["firmwareBefore"] = Q(u.firmwareBefore);
    o["firmwareAfter"] = Q(u.firmwareAfter);
}

void PutDetail(QJsonObject& o, const SettingsLoad& s) {
    o["file"] = Q(s.file);
    o["lines"] = s.lines;
}

Calibration CalibrationFrom(const QJsonObject& o) {
    Calibration c;
    c.group = o["group"].toInt(1);
    c.title = S(o["title"]);
    c.units = S(o["units"]);
    c.gain = o["gain"].toInt(1);
    c.method = S(o["method"]);
    c.order = o["order"].toInt();
    c.forced = o["forced"].toBool();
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

const char* KindName(Kind kind) {
    return kKindNames[static_cast<size_t>(kind)];
}

std::optional<Kind> KindFromName(const std::string& name) {
    for (size_t i = 0; i < kKindNames.size(); ++i) {
        if (name == kKindNames[i]) return static_cast<Kind>(i);
    }
    return std::nullopt;
}

QJsonObject ToJson(const Entry& entry) {
    QJsonObject o;
    o["id"] = Q(entry.id);
    o["kind"] = KindName(entry.kind());
    o["time"] = Q(entry.time);
    o["serial"] = Q(entry.serial);
    o["firmware"] = Q(entry.firmware);
    o["operator"] = Q(entry.operatorName);
    o["programVersion"] = Q(entry.programVersion);
    std::visit([&o](const auto& detail) { PutDetail(o, detail); }, entry.detail);
    return o;
}

std::optional<Entry> FromJson(const QJsonObject& o) {
    const std::optional<Kind> kind = KindFromName(S(o["kind"]));
    if (!kind || !o["id"].isString() || !o["time"].isString()) return std::nullopt;
    Entry entry;
    entry.id = S(o["id"]);
    entry.time = S(o["time"]);
    entry.serial = S(o["serial"]);
    entry.firmware = S(o["firmware"]);
    entry.operatorName = S(o["operator"]);
    entry.programVersion = S(o["programVersion"]);
    switch (*kind) {
        case Kind::Calibration:
            entry.detail = CalibrationFrom(o);
            break;
        case Kind::Download:
            entry.detail = Download{S(o["mode"]), S(o["file"]),
                                    static_cast<long long>(o["records"].toInteger()),
                                    S(o["sha256"]), o["verified"].toBool()};
            break;
        case Kind::Upgrade:
            entry.detail = Upgrade{S(o["image"]), S(o["result"]), S(o["firmwareBefore"]),
                                   S(o["firmwareAfter"])};
            break;
        case Kind::SettingsLoad:
            entry.detail = SettingsLoad{S(o["file"]), o["lines"].toInt()};
            break;
    }
    return entry;
}

std::string ToJsonLine(const Entry& entry) {
    return QJsonDocument(ToJson(entry)).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<Entry> FromJsonLine(const std::string& line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return FromJson(doc.object());
}

}  // namespace kv::history
