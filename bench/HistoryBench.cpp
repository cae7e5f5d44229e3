// History benchmark: a local history of 10,000 calibrations (each with its points and the
// sixteen coefficients before and after), opened and listed newest first as the History window
// and `keldervox-cli history` do, and written out as the command line's JSON. Goal: the listing
// of 10,000 entries in under a second.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "history/Recorder.h"
#include "qthistory/EntryJson.h"
#include "qthistory/SqlHistoryStore.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kRuns = 5;

kv::history::Entry Calibration(int n) {
    kv::history::Entry e;
    e.id = kv::history::Recorder::NewId();
    char time[32];
    std::snprintf(time, sizeof time, "2026-%02d-%02dT%02d:%02d:00Z", 1 + n / 40000 % 12,
                  1 + n / 1440 % 28, n / 60 % 24, n % 60);
    e.time = time;
    e.serial = "KV" + std::to_string(1000 + n % 25);
    e.firmware = "3.16";
    e.operatorName = "tech";
    e.programVersion = "3.16";
    kv::history::Calibration c;
    c.group = 1 + n % 16;
    c.title = "Nitrate";
    c.units = "mg/L";
    c.method = "assisted";
    c.order = 2;
    c.r2 = 0.9999;
    c.standardError = 0.01;
    for (int p = 0; p < 6; ++p) c.points.push_back({100.0 * p + n % 7, 20.0 * p, 0.001 * p});
    for (size_t i = 0; i < c.before.size(); ++i) {
        c.before[i] = {static_cast<int>(i) / 4 + 1, static_cast<int>(i) % 4, "4140000000", 12.5};
    }
    c.after = c.before;
    e.detail = c;
    return e;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    kv::DatabaseAddress address;
    address.file = (folder.path() + "/history.sqlite").toStdString();
    {
        kv::SqlHistoryStore store(address);
        std::vector<kv::history::Entry> entries;
        for (int n = 0; n < kEntries; ++n) entries.push_back(Calibration(n));
        const auto start = std::chrono::steady_clock::now();
        if (!store.addAll(entries)) {
            std::fprintf(stderr, "%s\n", store.lastError().c_str());
            return 1;
        }
        std::printf("written: %d entries in one transaction, %.3f s\n", kEntries,
                    Seconds(std::chrono::steady_clock::now() - start));
    }
    std::vector<double> listing;
    std::vector<double> withJson;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Opened afresh each time, as a new window or command opens it.
        kv::SqlHistoryStore store(address);
        const auto entries = store.list({});
        if (!entries || entries->size() != static_cast<size_t>(kEntries)) {
            std::fprintf(stderr, "listing failed: %s\n", store.lastError().c_str());
            return 1;
        }
        listing.push_back(Seconds(std::chrono::steady_clock::now() - start));
        QJsonArray array;
        for (const auto& e : *entries) array.append(kv::history::ToJson(e));
        const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
        withJson.push_back(Seconds(std::chrono::steady_clock::now() - start));
        if (text.isEmpty()) return 1;
    }
    std::sort(listing.begin(), listing.end());
    std::sort(withJson.begin(), withJson.end());
    std::printf("open and list %d entries newest first: median %.3f s (best %.3f, worst %.3f)\n",
                kEntries, listing[kRuns / 2], listing.front(), listing.back());
    std::printf("the same and written as JSON: median %.3f s\n", withJson[kRuns / 2]);
    std::printf("goal: under 1 s: %s\n", listing[kRuns / 2] < 1.0 ? "met" : "NOT MET");
    return 0;
}
