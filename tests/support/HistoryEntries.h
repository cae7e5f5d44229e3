#pragma once

#include <cstdio>
#include <string>

#include "history/HistoryEntry.h"

namespace kv::test {

// A coefficient's stand-in for the logger's hex: the value's digits, enough to tell them apart.
inline std::string FakeHex(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%010X", static_cast<unsigned>(value * 1000 + 0x1000000));
    return text;
}

// Sixteen coefficients where the coefficient of gain g and order o is base + 10 g + o.
inline history::Coefficients MakeCoefficients(double base) {
    history::Coefficients k{};
    for (int g = 1; g <= 4; ++g) {
        for (int o = 0; o <= 3; ++o) {
            const double value = base + 10 * g + o;
            k[static_cast<size_t>((g - 1) * 4 + o)] = {g, o, FakeHex(value), value};
        }
    }
    return k;
}

// An entry of `serial` at `time` by "technician" with program and firmware 3.16; no detail yet.
inline history::Entry MakeEntry(const std::string& id, const std::string& time,
                                const std::string& serial) {
    history::Entry e;
    e.id = id;
    e.time = time;
    e.serial = serial;
    e.firmware = "3.16";
    e.operatorName = "technician";
    e.programVersion = "3.16";
    return e;
}

// A complete calibration of `group`, gain set `gain`, whose "after" is MakeCoefficients(after).
inline history::Entry MakeCalibration(const std::string& id, const std::string& time,
                                      const std::string& serial, int group, int gain = 1,
                                      double after = 100) {
    history::Calibration c;
    c.group = group;
    c.title = "Conductivity";
    c.units = "uS/cm";
    c.gain = gain;
    c.method = "assisted";
    c.points = {{12.5, 100, 0.25}, {250.75, 1413, -0.5}, {1900.125, 12880, 0.125}};
    c.order = 2;
    c.forced = false;
    c.r2 = 0.999871;
    c.standardError = 0.4375;
    c.before = MakeCoefficients(after - 50);
    c.after = MakeCoefficients(after);
    history::Entry e = MakeEntry(id, time, serial);
    e.detail = c;
    return e;
}

inline history::Entry MakeDownload(const std::string& id, const std::string& time,
                                   const std::string& serial) {
    history::Entry e = MakeEntry(id, time, serial);
    e.detail =
        history::Download{"all", "/data/site4.csv", 1234,
                          "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"};
    return e;
}

}  // namespace kv::test
