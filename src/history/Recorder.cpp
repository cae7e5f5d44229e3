/*
 * Turns the engine's calibration chains, firmware transfers, downloads and settings loads into
 * history entries and hands them to the store. Coefficients that the logger reads or accepts are
 * kept per group and slot in known_. ChainStarted copies them as a calibration's before and after,
 * CoefficientAccepted updates them line by line, and LoggerIdentified clears them. A calibration's
 * method and points come from an announcement made before ChainStarted, unless commandMethod
 * overrides them. A finished transfer is held until the next identification, another transfer or
 * ProgramEnding, so that it can learn the firmware it came back with. Every entry passes through
 * Write(Entry), which stamps the id, the time and who ran the program, and counts where the store
 * kept it.
 */
#include "history/Recorder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>

#include "engine/Engine.h"
#include "groups/CoefficientCodec.h"
#include "link/FirmwareVersion.h"
#include "link/IdentificationFields.h"
#include "ports/HistoryStore.h"

namespace kv::history {

namespace {

constexpr int kSlots = 16;
constexpr int kOrdersPerGain = 4;
constexpr size_t kDigitsAt = 7;  // "SCV " group slot " " then the ten digits
constexpr size_t kDigitCount = 10;
constexpr const char* kHistoryTitle = "History:";

// One hex digit's value; -1 for anything else.
int HexValueOf(char c) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
    // isxdigit has already passed, so the base-16 parse of the single digit gives 0..15, e.g. 'b'
    // gives 11.
    return std::stoi(std::string(1, c), nullptr, 16);
}

// An empty view fails, so a reply whose digits are missing is never taken as a coefficient.
bool AllHex(std::string_view digits) {
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

std::string FirmwareText(double version) {
    // A version of zero or below means none was read, and gives empty text. With 316 hundredths
    // from FirmwareHundredths the text is "3.16"; the %02d keeps 3.05 from reading as 3.5.
    if (version <= 0) return {};
    const int hundredths = FirmwareHundredths(version);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

}  // namespace

std::string Recorder::NewId() {
    // Seeded once per process from random_device mixed with the clock, then shared by every call.
    static std::mt19937_64 generator{
        std::random_device{}() ^
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    std::array<uint8_t, 16> bytes{};
    // Two 64-bit draws fill the 16 bytes, taking the low byte of each draw first.
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t word = generator();
        for (size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    std::string id;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        id += pair;
    }
    return id;
}

std::string Recorder::UtcNow() {
    using namespace std::chrono;
    // Floored to whole milliseconds, so subseconds() below counts milliseconds 0..999 and fits
    // %03d; the floor to days separates the date from the time of day.
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

void Recorder::CoefficientRead(int group, int slot, std::string_view digits) {
    // Group and slot are both 0-based here. Anything out of range, or not exactly ten hex digits,
    // is ignored and leaves what was known.
    if (group < 0 || group >= kSlots || slot < 0 || slot >= kSlots) return;
    if (digits.size() != kDigitCount || !AllHex(digits)) return;
    std::string hex(digits);
    // Stored upper-case, so digits that come back in either case are kept the same way.
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    known_[static_cast<size_t>(group)][static_cast<size_t>(slot)] = hex;
}

Coefficients Recorder::Known(int group) const {
    Coefficients out{};
    for (int slot = 0; slot < kSlots; ++slot) {
        Coefficient& c = out[static_cast<size_t>(slot)];
        // Slots run gain-major: slot 9 is gain 9/4+1 = 3, order 9%4 = 1. Gain and order are filled
        // even for a group out of range or a slot never seen; those keep an empty hex and the
        // value 0.
        c.gain = slot / kOrdersPerGain + 1;
        c.order = slot % kOrdersPerGain;
        if (group < 0 || group >= kSlots) continue;
        c.hex = known_[static_cast<size_t>(group)][static_cast<size_t>(slot)];
        if (c.hex.empty()) continue;
        // A value that cannot be decoded is recorded as 0, with its hex kept.
        c.value = DecodeCoefficientDigits(c.hex, c.order).value_or(0);
    }
    return out;
}

void Recorder::Announce(CalibrationStart start) {
    announced_ = std::move(start);
    announcementTaken_ = false;
}

void Recorder::ChainStarted(int group, int gainIndex, int lines) {
    // A chain still open (its end never came) is written first, as far as it got.
    if (running_) ChainEnded();
    Calibration c;
    // Group and gain arrive 0-based and are stored 1-based; gain index -1, meaning all four sets,
    // is stored as 0.
    c.group = group + 1;
    c.gain = gainIndex < 0 ? 0 : gainIndex + 1;
    c.title = e_.form.txtTitle.text;
    c.units = e_.form.txtEngUnits.text;
    // The method is chosen in this order of precedence: "entered" when nothing was announced, the
    // announcement's method over that, and commandMethod (applied below) over both.
    c.method = "entered";
    if (announced_) {
        c.method = announced_->method;
        c.points = announced_->points;
        c.order = announced_->order;
        c.forced = announced_->forced;
        // A forced fit passes through the point of the smallest reading.
        if (c.forced && !c.points.empty()) {
            c.forcedThrough = *std::min_element(
                c.points.begin(), c.points.end(),
                [](const auto& a, const auto& b) { return a.reading < b.reading; });
        }
        c.r2 = announced_->r2;
        c.standardError = announced_->standardError;
        // An announcement is used by one chain only.
        announced_.reset();
    }
    announcementTaken_ = false;
    chainSerial_ = LoggerSerial(e_.SNstring);
    chainFirmware_ = FirmwareText(e_.FirmwareVersion);
    if (!commandMethod.empty()) c.method = commandMethod;
    // Before and after start out equal. After changes only as the logger echoes each accepted
    // line, so a chain that is cut short records what the logger took.
    c.before = Known(group);
    c.after = c.before;
    c.complete = false;
    running_ = std::move(c);
    expectedLines_ = lines;
}

void Recorder::CoefficientAccepted(std::string_view reply, bool ofCalibration) {
    // The reply must reach past the ten digits, so it needs at least 7 + 10 = 17 characters. In
    // "SCV 3A 0123456789" the group is 3 and the slot is 10, read from positions 4 and 5.
    if (reply.size() < kDigitsAt + kDigitCount) return;
    const int group = HexValueOf(reply[4]);
    const int slot = HexValueOf(reply[5]);
    const std::string_view digits = reply.substr(kDigitsAt, kDigitCount);
    if (group < 0 || slot < 0 || !AllHex(digits)) return;
    // Every accepted line updates known_, including the lines of a settings load, so a later
    // chain's before reflects them.
    CoefficientRead(group, slot, digits);
    // running_->group is 1-based, hence group + 1. A line for another group, or one sent outside a
    // calibration, counts toward no entry.
    if (!ofCalibration || !running_ || running_->group != group + 1) return;
    ++running_->linesAccepted;
    running_->after[static_cast<size_t>(slot)] = Known(group)[static_cast<size_t>(slot)];
}

void Recorder::ChainEnded() {
    if (!running_) {
        announced_.reset();
        announcementTaken_ = false;
        return;
    }
    // running_ is cleared before Write, so a repeated ChainEnded (e.g. from ProgramEnding) writes
    // nothing more.
    Calibration c = std::move(*running_);
    running_.reset();
    // A chain none of whose lines reached the logger changed nothing there.
    if (c.linesAccepted == 0) return;
    // With 4 lines expected and 3 accepted, the entry is written with complete false.
    c.complete = c.linesAccepted >= expectedLines_;
    Entry entry;
    entry.serial = chainSerial_;
    entry.firmware = chainFirmware_;
    entry.detail = std::move(c);
    Write(std::move(entry));
}

void Recorder::UpgradeStarted(std::string image, std::string backup) {
    // A done transfer still waiting for its new version is written first, with its firmwareAfter
    // left empty.
    WriteUpgradeDone();
    UpgradeRunning running;
    running.upgrade.image = std::move(image);
    running.upgrade.backup = std::move(backup);
    running.upgrade.firmwareBefore = FirmwareText(e_.FirmwareVersion);
    running.serial = LoggerSerial(e_.SNstring);
    upgrade_ = std::move(running);
}

void Recorder::UpgradeEnded(std::string result) {
    if (!upgrade_) return;
    UpgradeRunning running = std::move(*upgrade_);
    upgrade_.reset();
    const bool done = result == "done";
    running.upgrade.result = std::move(result);
    Entry entry;
    entry.serial = running.serial;
    entry.firmware = running.upgrade.firmwareBefore;
    // The time is fixed here, at the transfer's end. Write keeps a time that is already set, so a
    // done entry that is written later still carries this time.
    entry.time = now ? now() : UtcNow();
    entry.detail = std::move(running.upgrade);
    if (!done) {
        Write(std::move(entry));
        return;
    }
    // The new version is known only once the user has reset the logger and it identifies
    // itself again.
    WriteUpgradeDone();
    upgradeDone_ = std::move(entry);
}

void Recorder::LoggerIdentified() {
    // Another logger, or the same one back from elsewhere, where its equations may have been
    // changed: nothing read before stands for it.
    known_ = {};
    // Beyond clearing known_, an identification matters only to a held, done transfer.
    if (!upgradeDone_) return;
    const std::string serial = LoggerSerial(e_.SNstring);
    // A logger that was found only by its loader (its firmware had been lost) is named by the
    // first identification after the transfer. Another logger tells nothing of this transfer.
    if (upgradeDone_->serial.empty()) upgradeDone_->serial = serial;
    // A different serial leaves firmwareAfter empty, but the held entry is still written below, so
    // it never waits past one identification.
    if (upgradeDone_->serial == serial) {
        std::get<Upgrade>(upgradeDone_->detail).firmwareAfter = FirmwareText(e_.FirmwareVersion);
    }
    WriteUpgradeDone();
}

void Recorder::ProgramEnding() {
    // The chain is written first, then the held transfer; each call writes nothing when nothing is
    // open.
    ChainEnded();
    WriteUpgradeDone();
}

void Recorder::WriteUpgradeDone() {
    if (!upgradeDone_) return;
    Entry entry = std::move(*upgradeDone_);
    upgradeDone_.reset();
    Write(std::move(entry));
}

void Recorder::Write(decltype(Entry::detail) detail) {
    Entry entry;
    // Serial and firmware come from the engine's current identification, unlike chains and
    // transfers, which carry what they captured earlier.
    entry.serial = LoggerSerial(e_.SNstring);
    entry.firmware = FirmwareText(e_.FirmwareVersion);
    entry.detail = std::move(detail);
    Write(std::move(entry));
}

void Recorder::Write(Entry entry) {
    // With no store, nothing is written, counted or announced through onWritten.
    if (store == nullptr) return;
    // The id is always fresh, while a time the caller set is kept.
    entry.id = NewId();
    if (entry.time.empty()) entry.time = now ? now() : UtcNow();
    entry.operatorName = operatorName;
    entry.host = host;
    entry.program = program;
    entry.programVersion = programVersion;
    // Each outcome is counted once. A database write or a pending entry stays silent; a journalled
    // or lost one shows the store's last error under the History title.
    switch (store->keep(entry)) {
        case Kept::Database:
            ++outcomes_.database;
            break;
        case Kept::Pending:
            ++outcomes_.pending;
            break;
        case Kept::Journal:
            ++outcomes_.journal;
            e_.Msg(store->lastError(), kHistoryTitle);
            break;
        case Kept::Nowhere:
            ++outcomes_.nowhere;
            e_.Msg(store->lastError(), kHistoryTitle);
            break;
    }
    // The store's notice is shown whatever the outcome was.
    if (const std::string notice = store->takeNotice(); !notice.empty()) {
        e_.Msg(notice, kHistoryTitle);
    }
    if (onWritten) onWritten();
}

}  // namespace kv::history
