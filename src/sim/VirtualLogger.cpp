#include "sim/VirtualLogger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/RecordLines.h"

namespace kv::sim {

namespace {

constexpr const char* kPrefixes[] = {"Varsko Designs, Inc.; Firmware Ver.",
                                     "Quendal Instruments ; Firmware Ver."};
constexpr const char* kLoaderAnnouncement1 = "ADuC812 Loader V1.4";
constexpr const char* kLoaderAnnouncement2 = "ADI 812 Loader V2.1";
constexpr double kOldFirmware = 1.08;  // below: no memory reads, DLD answered without "*"
constexpr int64_t kAnnounceDelayMs = 50;
constexpr int64_t kMinReadingPeriodMs = 100;
constexpr int64_t kBurstsPerSecond = 30;
constexpr uint32_t kBlockBytes = 16;
constexpr uint32_t kAddressMask = 0xFFFF;
constexpr int kMaxBacklightSeconds = 126;  // seconds + 1 must fit in 7 bits

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// Value of `count` hex digits at `pos`, or -1.
long hexField(const std::string& s, std::size_t pos, std::size_t count) {
    if (pos + count > s.size()) return -1;
    long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isHex(s[pos + i])) return -1;
        v = v * 16 + hexValue(s[pos + i]);
    }
    return v;
}

long decField(const std::string& s, std::size_t pos, std::size_t count) {
    if (pos + count > s.size()) return -1;
    long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(s[pos + i])) return -1;
        v = v * 10 + (s[pos + i] - '0');
    }
    return v;
}

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Three two-digit fields at 4, 7 and 10 ("XXX 12:34:56"); the separators are not
// checked, so a date typed with dots ("05.21.03") is taken like one with slashes.
bool threeFields(const std::string& line, long& a, long& b, long& c) {
    if (line.size() != 12 || line[3] != ' ') return false;
    a = decField(line, 4, 2);
    b = decField(line, 7, 2);
    c = decField(line, 10, 2);
    return a >= 0 && b >= 0 && c >= 0;
}

}  // namespace

VirtualLogger::VirtualLogger(LoggerConfig config)
    : config_(std::move(config)), firmware_(config_.firmware), rng_(config_.seed) {}

double VirtualLogger::firmwareNumber() const {
    try {
        return std::stod(firmware_);
    } catch (...) {
        return 0;
    }
}

std::string VirtualLogger::identificationText() const {
    const char* prefix = kPrefixes[config_.prefix == 2 ? 1 : 0];
    return std::string(prefix) + " " + firmware_ + " " + config_.firmwareDate + " ; " +
           config_.serial;
}

// ---- time ----------------------------------------------------------------------------

void VirtualLogger::emit(std::string_view bytes, int64_t atMs) {
    std::bernoulli_distribution lose(std::clamp(config_.loseProbability, 0.0, 1.0));
    std::bernoulli_distribution corrupt(std::clamp(config_.corruptProbability, 0.0, 1.0));
    for (char c : bytes) {
        const int64_t due = std::max(atMs * 1000, lineFreeUs_) + config_.charTimeUs;
        lineFreeUs_ = due;
        if (config_.silent) continue;
        if (config_.loseProbability > 0 && lose(rng_)) continue;
        if (config_.corruptProbability > 0 && corrupt(rng_)) {
            c = static_cast<char>(c ^ (1 << (rng_() % 7)));
        }
        out_.push_back(Output{due, c});
    }
}

void VirtualLogger::advance(int64_t nowMs) {
    for (;;) {
        const int64_t next =
            std::min({readingAtMs_, recordAtMs_, announceAtMs_, restartAtMs_, resetAtMs_});
        if (next > nowMs) return;
        runTimer(next);
    }
}

void VirtualLogger::runTimer(int64_t atMs) {
    if (restartAtMs_ == atMs) {
        restartAtMs_ = kNever;
        powerOn(atMs);
        return;
    }
    if (resetAtMs_ == atMs) {
        resetAtMs_ = kNever;
        powerOff(atMs);
        restartAtMs_ = atMs + config_.powerCycleOffMs;
        return;
    }
    if (readingAtMs_ == atMs) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d\r", readingMv(readingRange_));
        emit(buf, atMs);
        readingAtMs_ = atMs + readingPeriodMs_;
        return;
    }
    if (recordAtMs_ == atMs) {
        if (nextRecord_ < selection_.size()) {
            emit(selection_[nextRecord_++] + kCR, atMs);
            recordAtMs_ = atMs + config_.recordPeriodMs;
            return;
        }
        emit(std::string(1, kEOT), atMs);
        recordAtMs_ = kNever;
        mode_ = Mode::Command;
        return;
    }
    if (announceAtMs_ == atMs) {
        const char* text = config_.loaderVersion == 2 ? kLoaderAnnouncement2 : kLoaderAnnouncement1;
        // The CR in front closes whatever partial line the program holds, so the
        // announcement always starts a line of its own.
        emit(std::string(1, kCR) + text + kCR, atMs);
        announceAtMs_ = (config_.announceRepeatMs > 0 && !loaderHeard_)
                            ? atMs + config_.announceRepeatMs
                            : kNever;
        return;
    }
}

int64_t VirtualLogger::nextActivityMs() const {
    int64_t next = std::min({readingAtMs_, recordAtMs_, announceAtMs_, restartAtMs_, resetAtMs_});
    if (!out_.empty()) next = std::min(next, (out_.front().dueUs + 999) / 1000);
    return next;
}

std::string VirtualLogger::takeOutput(int64_t nowMs) {
    advance(nowMs);
    std::string bytes;
    while (!out_.empty() && out_.front().dueUs <= nowMs * 1000) {
        bytes += out_.front().byte;
        out_.pop_front();
    }
    return bytes;
}

// ---- power ---------------------------------------------------------------------------

void VirtualLogger::stopStreams() {
    readingAtMs_ = kNever;
    recordAtMs_ = kNever;
    if (mode_ != Mode::Loader) mode_ = Mode::Command;
}

void VirtualLogger::powerOff(int64_t nowMs) {
    advance(nowMs);
    powered_ = false;
    out_.clear();
    lineFreeUs_ = nowMs * 1000;
    readingAtMs_ = recordAtMs_ = announceAtMs_ = resetAtMs_ = kNever;
    restartAtMs_ = kNever;
    resetLine();
}

void VirtualLogger::powerOn(int64_t nowMs) {
    if (powered_) return;
    restart(nowMs);
}

void VirtualLogger::restart(int64_t nowMs) {
    powered_ = true;
    // A completed download boots the new firmware; an interrupted one the old.
    if (mode_ == Mode::Loader && loader_.finished()) firmware_ = config_.upgradedFirmware;
    mode_ = Mode::Command;
    loader_.reset();
    lineFreeUs_ = std::max(lineFreeUs_, nowMs * 1000);
    resetLine();
}

void VirtualLogger::dropCts(int64_t nowMs, int64_t durationMs) {
    const Mode before = mode_;
    powerOff(nowMs);
    mode_ = before;  // a restart after the drop knows whether a download had finished
    restartAtMs_ = nowMs + std::max<int64_t>(durationMs, 0);
}

void VirtualLogger::enterLoader(int64_t nowMs) {
    advance(nowMs);
    if (!powered_) restart(nowMs);
    stopStreams();
    resetLine();
    mode_ = Mode::Loader;
    loader_.reset();
    loaderHeard_ = false;
    announceAtMs_ = nowMs + kAnnounceDelayMs;
}

void VirtualLogger::pressResetButtons(int64_t nowMs) {
    advance(nowMs);
    const Mode before = mode_;
    powerOff(nowMs);
    mode_ = before;
    restartAtMs_ = nowMs + config_.powerCycleOffMs;
}

// ---- input ---------------------------------------------------------------------------

void VirtualLogger::receive(std::string_view bytes, int64_t nowMs) {
    advance(nowMs);
    for (char c : bytes) receiveByte(c, nowMs);
}

void VirtualLogger::receiveByte(char c, int64_t nowMs) {
    if (!powered_) return;
    switch (mode_) {
        case Mode::Loader:
            loaderByte(c, nowMs);
            return;
        case Mode::Readings:
        case Mode::Records:
            // Busy streaming: only Ctrl-C is heard.
            if (c == kCtrlC) stopStreams();
            return;
        case Mode::AwaitDC1:
            if (c == kDC1) {
                mode_ = Mode::Records;
                nextRecord_ = 0;
                recordAtMs_ = nowMs + config_.replyDelayMs;
                return;
            }
            if (c == kCtrlC) {
                stopStreams();
                return;
            }
            mode_ = Mode::Command;  // anything else abandons the download
            commandByte(c, nowMs);
            return;
        case Mode::Command:
            commandByte(c, nowMs);
            return;
    }
}

void VirtualLogger::resetLine() {
    line_.clear();
    lineBad_ = false;
    faultArmed_ = false;
}

void VirtualLogger::armFault() {
    if (faultArmed_) return;
    for (auto& rule : faults_) {
        if (rule.count > 0 && startsWith(line_, rule.prefix)) {
            --rule.count;
            faultArmed_ = true;
            armedFault_ = rule.fault;
            return;
        }
    }
}

void VirtualLogger::commandByte(char c, int64_t nowMs) {
    const bool silenced = faultArmed_ && armedFault_ == LineFault::Silent;
    if (c == kCtrlC) {
        resetLine();
        return;
    }
    if (c == kCR) {
        endOfLine(nowMs);
        return;
    }
    if (c == kLF || c == kDC1 || c == kEOT) return;  // not part of any line
    if (c == kBackspace) {
        if (!line_.empty()) {
            line_.pop_back();
            if (!silenced) emit(std::string(1, c), nowMs);
        }
        return;
    }
    if (line_.size() >= kMaxLine) {
        lineBad_ = true;  // the buffer is full: the character is dropped unechoed
        return;
    }
    line_ += c;
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) lineBad_ = true;
    const bool wasArmed = faultArmed_;
    armFault();
    const bool justArmed = faultArmed_ && !wasArmed;
    if (faultArmed_ && armedFault_ == LineFault::Silent) return;
    if (justArmed && armedFault_ == LineFault::CorruptEcho) {
        c = static_cast<char>(c ^ 0x20);
        if (c == kCR) c = '?';
    }
    emit(std::string(1, c), nowMs);
}

void VirtualLogger::endOfLine(int64_t nowMs) {
    const std::string line = line_;
    const bool bad = lineBad_;
    const bool armed = faultArmed_;
    const LineFault fault = armedFault_;
    resetLine();

    if (armed && fault == LineFault::Silent) return;
    emit(std::string(1, kCR), nowMs);
    if (line.empty() && !bad) return;  // a leading CR is only echoed
    if (armed && fault == LineFault::CtsDrop) {
        dropCts(nowMs, config_.ctsDropMs);
        return;
    }
    if (bad || (armed && fault == LineFault::NoAcceptance)) return;

    const Reply reply = execute(line, nowMs);
    if (!reply.accepted) return;
    accepted_.push_back(line);
    std::string text = reply.asterisk ? std::string(1, kAccept) : std::string();
    text += reply.payload;
    if (config_.shortReplies || (armed && fault == LineFault::ShortReply)) {
        text.resize(text.size() / 2);
    }
    emit(text, nowMs + config_.replyDelayMs);
}

void VirtualLogger::loaderByte(char c, int64_t nowMs) {
    switch (loader_.feed(static_cast<uint8_t>(c), nowMs)) {
        case SerialLoader::Answer::None:
            return;
        case SerialLoader::Answer::Ack:
            loaderHeard_ = true;
            announceAtMs_ = kNever;
            emit(std::string(1, static_cast<char>(SerialLoader::kAck)), nowMs + config_.writeMs);
            return;
        case SerialLoader::Answer::AckAfterErase:
            loaderHeard_ = true;
            announceAtMs_ = kNever;
            emit(std::string(1, static_cast<char>(SerialLoader::kAck)), nowMs + config_.eraseMs);
            return;
        case SerialLoader::Answer::Nak:
            loaderHeard_ = true;
            announceAtMs_ = kNever;
            emit(std::string(1, static_cast<char>(SerialLoader::kNak)), nowMs + config_.writeMs);
            return;
        case SerialLoader::Answer::End:
            announceAtMs_ = kNever;
            if (config_.resetAfterDownloadMs >= 0)
                resetAtMs_ = nowMs + config_.resetAfterDownloadMs;
            return;
    }
}

void VirtualLogger::addLineFault(std::string prefix, LineFault fault, int count) {
    faults_.push_back(FaultRule{std::move(prefix), fault, count});
}

// ---- commands ------------------------------------------------------------------------

VirtualLogger::Reply VirtualLogger::execute(const std::string& line, int64_t nowMs) {
    if (line.size() < 3) return {};
    const std::string cmd = line.substr(0, 3);
    if (cmd == "RST") {
        if (line == "RST") return identify();
        const uint32_t flags = LoggerMemory::kSetupBlock + LoggerMemory::kSetupDisplayFlags;
        if (line == "RST T") {
            memory_.set(flags, memory_.at(flags) | LoggerMemory::kDisplayTitleBit);
            return Reply{true, true, "\n"};
        }
        if (line == "RST D") {
            memory_.set(flags, memory_.at(flags) & ~LoggerMemory::kDisplayTitleBit);
            return Reply{true, true, "\n"};
        }
        return {};
    }
    if (cmd == "GED") return readMemory(line);
    if (cmd == "STT") return setTitle(line, nowMs);
    if (cmd == "SCV") return setCoefficient(line);
    if (cmd == "NOS") return setSampling(line);
    if (cmd == "SGV") return setGains(line);
    if (cmd == "SOV") return setVoltage(line);
    if (cmd == "WRM") return setWarmUp(line);
    if (cmd == "BLT") return setBacklight(line);
    if (cmd == "TBW") return setInterval(line);
    if (cmd == "STM") return setTime(line, nowMs);
    if (cmd == "SDT") return setDate(line, nowMs);
    if (cmd == "CAL") return startReadings(line, nowMs);
    if (cmd == "DLD") return startDownload(line);
    if (line == "CSD") {
        records_.clear();
        return Reply{true, true, "\n"};
    }
    return {};
}

VirtualLogger::Reply VirtualLogger::identify() {
    // Old firmware knows only the date-and-time display; "RST" is how it is chosen there.
    if (firmwareNumber() < kOldFirmware) {
        const uint32_t flags = LoggerMemory::kSetupBlock + LoggerMemory::kSetupDisplayFlags;
        memory_.set(flags, memory_.at(flags) & ~LoggerMemory::kDisplayTitleBit);
    }
    return Reply{true, true, std::string(1, kLF) + identificationText() + kCR};
}

VirtualLogger::Reply VirtualLogger::readMemory(const std::string& line) {
    if (firmwareNumber() < kOldFirmware) return {};
    if (line.size() != 11 || !startsWith(line, "GED XA")) return {};
    const long address = hexField(line, 6, 5);
    if (address < 0) return {};
    const uint32_t a = static_cast<uint32_t>(address) & kAddressMask;
    if (a + kBlockBytes > LoggerMemory::kSize) return {};
    unsigned sum = 0;
    for (uint32_t i = 0; i < kBlockBytes; ++i) sum += memory_.at(a + i);
    char checksum[4];
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return Reply{true, true, std::string(1, kLF) + memory_.hex(a, kBlockBytes) + checksum + kCR};
}

// "STT g UUUUUTTTTTTTTTTTTTTTT": group digit, 5 units characters, 16 title characters.
VirtualLogger::Reply VirtualLogger::setTitle(const std::string& line, int64_t nowMs) {
    if (line.size() != 27 || line[3] != ' ' || line[5] != ' ') return {};
    const long group = hexField(line, 4, 1);
    if (group < 0) return {};
    const uint32_t base = LoggerMemory::infoBase(static_cast<int>(group));
    memory_.setText(base + LoggerMemory::kInfoUnits, line.substr(6, 5), LoggerMemory::kUnitsLength);
    memory_.setText(base + LoggerMemory::kInfoTitle, line.substr(11, 16),
                    LoggerMemory::kTitleLength);
    const LoggerClock::Fields today = clock_.at(nowMs);
    memory_.set(base + LoggerMemory::kInfoDate, toBcd(today.month));
    memory_.set(base + LoggerMemory::kInfoDate + 1, toBcd(today.day));
    memory_.set(base + LoggerMemory::kInfoDate + 2, toBcd(today.year % 100));
    return Reply{true, true, "\n"};
}

// "SCV gs dddddddddd": group, slot (gain index × 4 + order), ten hex digits.
VirtualLogger::Reply VirtualLogger::setCoefficient(const std::string& line) {
    if (line.size() != 17 || line[3] != ' ' || line[6] != ' ') return {};
    const long group = hexField(line, 4, 1);
    const long slot = hexField(line, 5, 1);
    if (group < 0 || slot < 0 || hexField(line, 7, 10) < 0) return {};
    const uint32_t a = LoggerMemory::coefficientAddress(
        static_cast<int>(group), static_cast<int>(slot / 4), static_cast<int>(slot % 4));
    for (uint32_t i = 0; i < LoggerMemory::kCoefficientBytes; ++i) {
        memory_.set(a + i, static_cast<uint8_t>(hexField(line, 7 + 2 * i, 2)));
    }
    return Reply{true, true, "\n"};
}

// "NOS gXX": group and the sampling byte.
VirtualLogger::Reply VirtualLogger::setSampling(const std::string& line) {
    if (line.size() != 7 || line[3] != ' ') return {};
    const long group = hexField(line, 4, 1);
    const long sampling = hexField(line, 5, 2);
    if (group < 0 || sampling < 0) return {};
    memory_.set(LoggerMemory::infoBase(static_cast<int>(group)) + LoggerMemory::kInfoSampling,
                static_cast<uint8_t>(sampling));
    return Reply{true, true, "\n"};
}

// "SGV g G1 G2 G3 G4" with an optional " R": the ranges in use are those up to the last
// gain that is not 00.
VirtualLogger::Reply VirtualLogger::setGains(const std::string& line) {
    const bool reversed = line.size() == 19 && line.compare(17, 2, " R") == 0;
    if (line.size() != 17 && !reversed) return {};
    const long group = hexField(line, 4, 1);
    if (line[3] != ' ' || group < 0) return {};
    std::array<uint8_t, 4> gains{};
    int ranges = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t pos = 5 + 3 * i;
        const long g = hexField(line, pos + 1, 2);
        if (line[pos] != ' ' || g < 0) return {};
        gains[i] = static_cast<uint8_t>(g);
        if (g != 0) ranges = static_cast<int>(i) + 1;
    }
    const uint32_t base = LoggerMemory::infoBase(static_cast<int>(group));
    memory_.set(base + LoggerMemory::kInfoGainConfig,
                static_cast<uint8_t>(ranges << 4 | (reversed ? LoggerMemory::kReversedNibble : 0)));
    for (uint32_t i = 0; i < 4; ++i) memory_.set(base + LoggerMemory::kInfoGains + i, gains[i]);
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setVoltage(const std::string& line) {
    const long code = hexField(line, 4, 2);
    if (line.size() != 6 || line[3] != ' ' || code < 0) return {};
    memory_.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupVoltage,
                static_cast<uint8_t>(code));
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setWarmUp(const std::string& line) {
    const long code = decField(line, 4, 3);
    if (line.size() != 7 || line[3] != ' ' || code < 0 || code > 255) return {};
    memory_.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupWarmUp, static_cast<uint8_t>(code));
    return Reply{true, true, "\n"};
}

// "BLT sss" or "BLT sssL": auto shut-off seconds (000 = manual), "L" for half power.
VirtualLogger::Reply VirtualLogger::setBacklight(const std::string& line) {
    const bool low = line.size() == 8 && line[7] == 'L';
    if ((line.size() != 7 && !low) || line[3] != ' ') return {};
    const long seconds = decField(line, 4, 3);
    if (seconds < 0 || seconds > kMaxBacklightSeconds) return {};
    uint8_t value = seconds == 0 ? 0 : static_cast<uint8_t>(seconds + 1);
    if (low) value |= LoggerMemory::kBacklightLowBit;
    memory_.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupBacklight, value);
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setInterval(const std::string& line) {
    long h = 0, m = 0, s = 0;
    if (!threeFields(line, h, m, s) || m > 59 || s > 59 || h + m + s == 0) return {};
    const uint32_t a = LoggerMemory::kSetupBlock + LoggerMemory::kSetupIntervalHours;
    memory_.set(a, toBcd(static_cast<int>(h)));
    memory_.set(a + 1, toBcd(static_cast<int>(m)));
    memory_.set(a + 2, toBcd(static_cast<int>(s)));
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setTime(const std::string& line, int64_t nowMs) {
    long h = 0, m = 0, s = 0;
    if (!threeFields(line, h, m, s) || h > 23 || m > 59 || s > 59) return {};
    clock_.setTimeOfDay(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), nowMs);
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setDate(const std::string& line, int64_t nowMs) {
    long month = 0, day = 0, year = 0;
    if (!threeFields(line, month, day, year)) return {};
    if (!LoggerClock::validDate(static_cast<int>(month), static_cast<int>(day),
                                static_cast<int>(year))) {
        return {};
    }
    clock_.setDate(static_cast<int>(month), static_cast<int>(day), static_cast<int>(year), nowMs);
    return Reply{true, true, "\n"};
}

int VirtualLogger::readingMv(int rangeIndex) {
    const double gain = config_.rangeGains[static_cast<std::size_t>(rangeIndex & 3)];
    double mv = gain * (config_.offsetMv + config_.mvPerUnit * config_.solution);
    if (config_.noiseMv > 0) {
        std::normal_distribution<double> noise(0.0, config_.noiseMv);
        mv += noise(rng_);
    }
    if (!std::isfinite(mv)) mv = kMaxReadingMv;
    return static_cast<int>(std::lround(std::clamp(mv, 0.0, double{kMaxReadingMv})));
}

// "CAL brg" (bursts-1, readings-1, gain digit) or "CAL br" without a gain digit. The
// gain digit's low two bits choose the range; bit 3 (reversed outputs) changes nothing
// for a sensor wired to match.
VirtualLogger::Reply VirtualLogger::startReadings(const std::string& line, int64_t nowMs) {
    if ((line.size() != 6 && line.size() != 7) || line[3] != ' ') return {};
    const long bursts = hexField(line, 4, 1);
    if (bursts < 0 || hexField(line, 5, 1) < 0) return {};
    long gainDigit = 0;
    if (line.size() == 7) {
        gainDigit = hexField(line, 6, 1);
        if (gainDigit < 0) return {};
    }
    readingRange_ = static_cast<int>(gainDigit & 3);
    readingPeriodMs_ = config_.readingPeriodMs > 0
                           ? config_.readingPeriodMs
                           : std::max(kMinReadingPeriodMs, (bursts + 1) * 1000 / kBurstsPerSecond);
    mode_ = Mode::Readings;
    readingAtMs_ = nowMs + config_.replyDelayMs + readingPeriodMs_;
    return Reply{true, true, "\n"};
}

// "DLD" / "DLD " all records as stored, "DLD S" sorted by group, "DLD g" one group. The
// stream itself waits for DC1.
VirtualLogger::Reply VirtualLogger::startDownload(const std::string& line) {
    selection_.clear();
    if (line == "DLD" || line == "DLD ") {
        selection_ = records_;
    } else if (line == "DLD S") {
        selection_ = records_;
        std::stable_sort(selection_.begin(), selection_.end(),
                         [](const std::string& a, const std::string& b) {
                             return recordLineGroup(a) < recordLineGroup(b);
                         });
    } else if (line.size() == 5 && line[3] == ' ' && hexField(line, 4, 1) >= 0 &&
               !(line[4] >= 'a' && line[4] <= 'f')) {
        const int group = static_cast<int>(hexField(line, 4, 1)) + 1;
        for (const auto& r : records_) {
            if (recordLineGroup(r) == group) selection_.push_back(r);
        }
    } else {
        return {};
    }
    mode_ = Mode::AwaitDC1;
    nextRecord_ = 0;
    // Firmware before 1.08 confirmed a download request without the acceptance mark.
    return Reply{true, firmwareNumber() >= kOldFirmware, "\n"};
}

}  // namespace kv::sim
