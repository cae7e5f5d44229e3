/*
 * Models the logger's side of the serial link on millisecond times that the caller supplies. Bytes
 * in go through receive and receiveByte, which dispatch by mode. Command lines are edited and
 * echoed by commandByte, and endOfLine executes them and queues the reply. Loader bytes go to
 * SerialLoader. Every byte out goes through emit, which stamps it with a microsecond due time
 * following line speed; takeOutput hands over those that are due. Streams, announcements and power
 * cycles are timer stamps (kNever when off) that advance fires in time order. Calls must come with
 * times that never go backwards.
 */
#include "sim/VirtualLogger.h"

#include <algorithm>
#include <cstdio>

namespace kv::sim {

namespace {

constexpr const char* kLoaderAnnouncement1 = "ADuC812 Loader V1.4";
constexpr const char* kLoaderAnnouncement2 = "ADI 812 Loader V2.1";
constexpr int64_t kAnnounceDelayMs = 50;

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// config_ is declared before firmware_ and rng_, so it is already moved in when their initializers
// read it.
VirtualLogger::VirtualLogger(LoggerConfig config)
    : config_(std::move(config)), firmware_(versionText(config_.firmware)), rng_(config_.seed) {}

// The identification has four columns for the version: "3.1" is shown as 3.10, so that the
// serial number stays at column 53. Text that is no number is kept as it is.
std::string VirtualLogger::versionText(const std::string& version) {
    // Four characters pass unchanged. Otherwise "3.1" parses fully as 3.1 and prints as "3.10",
    // while "10.5" (too large), "3.1a" (unparsed tail) and "abc" (stod throws) are returned as
    // given.
    if (version.size() == 4) return version;
    try {
        std::size_t used = 0;
        const double v = std::stod(version, &used);
        if (used != version.size() || v < 0 || v >= 10) return version;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%4.2f", v);
        return buf;
    } catch (...) {
        return version;
    }
}

// ---- time ----------------------------------------------------------------------------

void VirtualLogger::emit(std::string_view bytes, int64_t atMs) {
    // bernoulli_distribution needs a probability in [0,1], hence the clamps; both distributions
    // are built on each call from the current config.
    std::bernoulli_distribution lose(std::clamp(config_.loseProbability, 0.0, 1.0));
    std::bernoulli_distribution corrupt(std::clamp(config_.corruptProbability, 0.0, 1.0));
    for (char c : bytes) {
        // Each byte is due when its character time ends, queued behind the line. Two bytes emitted
        // at 10 ms on a free line are due at 11042 and 12084 µs.
        const int64_t due = std::max(atMs * 1000, lineFreeUs_) + config_.charTimeUs;
        lineFreeUs_ = due;
        // Silent, lost and corrupted bytes still take their character time, so timing of later
        // bytes is unchanged.
        if (config_.silent) continue;
        if (config_.loseProbability > 0 && lose(rng_)) continue;
        if (config_.corruptProbability > 0 && corrupt(rng_)) {
            // rng_() % 7 picks one of bits 0 to 6 to flip.
            c = static_cast<char>(c ^ (1 << (rng_() % 7)));
        }
        out_.push_back(Output{due, c});
    }
}

std::string VirtualLogger::recordLineSent(std::string line) {
    if (config_.recordDigitProbability <= 0) return line;
    std::bernoulli_distribution damaged(std::clamp(config_.recordDigitProbability, 0.0, 1.0));
    // One draw per line decides the damage, and at most one digit is changed.
    if (!damaged(rng_)) return line;
    std::vector<std::size_t> digits;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] >= '0' && line[i] <= '9') digits.push_back(i);
    }
    if (digits.empty()) return line;
    char& digit = line[digits[rng_() % digits.size()]];
    // Another digit, never the same one: one to nine steps on, round the ten.
    digit = static_cast<char>('0' + (digit - '0' + 1 + static_cast<int>(rng_() % 9)) % 10);
    return line;
}

void VirtualLogger::advance(int64_t nowMs) {
    for (;;) {
        // Fires the earliest timer until none is due by nowMs; a timer that reschedules itself,
        // such as the reading stream, is picked up again in the same call.
        const int64_t next =
            std::min({readingAtMs_, recordAtMs_, announceAtMs_, restartAtMs_, resetAtMs_});
        if (next > nowMs) return;
        runTimer(next);
    }
}

// One timer per call, tested in this order, so when two share a millisecond the power timers win
// and the other stays due for advance's next pass.
void VirtualLogger::runTimer(int64_t atMs) {
    if (restartAtMs_ == atMs) {
        restartAtMs_ = kNever;
        powerOn(atMs);
        return;
    }
    if (resetAtMs_ == atMs) {
        resetAtMs_ = kNever;
        powerOff(atMs);
        // powerOff clears restartAtMs_, so the restart must be scheduled after it.
        restartAtMs_ = atMs + config_.powerCycleOffMs;
        return;
    }
    if (readingAtMs_ == atMs) {
        char buf[8];
        // A zero-padded four-digit value: 23 mV becomes "0023\r". The 8 bytes fit four digits, the
        // CR and the terminator.
        std::snprintf(buf, sizeof buf, "%04d\r", readingMv(readingRange_));
        emit(buf, atMs);
        readingAtMs_ = atMs + readingPeriodMs_;
        return;
    }
    if (recordAtMs_ == atMs) {
        if (nextRecord_ < selection_.size()) {
            // Records go out one per recordPeriodMs, each with its CR, possibly damaged by
            // recordLineSent.
            emit(recordLineSent(selection_[nextRecord_++]) + kCR, atMs);
            recordAtMs_ = atMs + config_.recordPeriodMs;
            return;
        }
        // After the last record an EOT closes the stream and the logger takes commands again.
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
        // Repeats continue only while no loader answer has been heard and a repeat period is set.
        announceAtMs_ = (config_.announceRepeatMs > 0 && !loaderHeard_)
                            ? atMs + config_.announceRepeatMs
                            : kNever;
        return;
    }
}

int64_t VirtualLogger::nextActivityMs() const {
    int64_t next = std::min({readingAtMs_, recordAtMs_, announceAtMs_, restartAtMs_, resetAtMs_});
    // Due times only grow along the queue, so the front is the earliest. Rounding up keeps a byte
    // due at 11042 µs from waking the caller at 11 ms, before it is ready.
    if (!out_.empty()) next = std::min(next, (out_.front().dueUs + 999) / 1000);
    return next;
}

std::string VirtualLogger::takeOutput(int64_t nowMs) {
    advance(nowMs);
    std::string bytes;
    // Stops at the first byte not yet due; the queue's order means none behind it is due either.
    while (!out_.empty() && out_.front().dueUs <= nowMs * 1000) {
        bytes += out_.front().byte;
        out_.pop_front();
    }
    return bytes;
}

// ---- power ---------------------------------------------------------------------------

void VirtualLogger::stopStreams() {
    // Ctrl-C ends a stream but leaves the loader running.
    readingAtMs_ = kNever;
    recordAtMs_ = kNever;
    if (mode_ != Mode::Loader) mode_ = Mode::Command;
}

void VirtualLogger::powerOff(int64_t nowMs) {
    advance(nowMs);
    powered_ = false;
    out_.clear();
    // Queued bytes are dropped, so the line counts as free from now.
    lineFreeUs_ = nowMs * 1000;
    // Every timer is cleared, the restart too; callers that want a restart set it after this call.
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
    // A completed download boots the new firmware. One cut short after the erase has left no
    // firmware to boot: only the loader runs, and it announces itself.
    if (mode_ == Mode::Loader && loader_.erased()) {
        firmwareErased_ = !loader_.finished();
        if (loader_.finished()) firmware_ = versionText(config_.upgradedFirmware);
    }
    // max keeps due times from moving backwards across a power cycle.
    lineFreeUs_ = std::max(lineFreeUs_, nowMs * 1000);
    resetLine();
    if (firmwareErased_) {
        startLoader(nowMs);
        return;
    }
    mode_ = Mode::Command;
    loader_.reset();
}

void VirtualLogger::eraseFirmware(int64_t nowMs) {
    advance(nowMs);
    loader_.erase();
    firmwareErased_ = true;
    // Switched off, the logger is only marked; restart then finds firmwareErased_ and starts the
    // loader.
    if (!powered_) return;  // it announces itself when switched on
    stopStreams();
    resetLine();
    startLoader(nowMs);
}

void VirtualLogger::startLoader(int64_t nowMs) {
    mode_ = Mode::Loader;
    loader_.reset();
    loaderHeard_ = false;
    announceAtMs_ = nowMs + kAnnounceDelayMs;
}

void VirtualLogger::dropCts(int64_t nowMs, int64_t durationMs) {
    const Mode before = mode_;
    powerOff(nowMs);
    mode_ = before;  // a restart after the drop knows whether a download had finished
    // A negative duration counts as 0, so the restart is due at nowMs itself.
    restartAtMs_ = nowMs + std::max<int64_t>(durationMs, 0);
}

void VirtualLogger::enterLoader(int64_t nowMs) {
    advance(nowMs);
    // A logger that is off is powered first; startLoader then resets the loader whether or not
    // restart had already started it.
    if (!powered_) restart(nowMs);
    stopStreams();
    resetLine();
    startLoader(nowMs);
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
    // Timers due before these bytes fire first, so the bytes meet the mode those timers left.
    advance(nowMs);
    for (char c : bytes) receiveByte(c, nowMs);
}

void VirtualLogger::receiveByte(char c, int64_t nowMs) {
    // Bytes sent to a switched-off logger are lost.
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
                // DC1 starts the record stream from the first record, replyDelayMs later.
                nextRecord_ = 0;
                recordAtMs_ = nowMs + config_.replyDelayMs;
                return;
            }
            if (c == kCtrlC) {
                stopStreams();
                return;
            }
            // The byte is then handled as the first character of a new command line.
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

// Only one fault per line: the first rule with count left whose prefix the line now starts with.
// The line already holds at least one character here, so "" matches any line. Each arming uses up
// one count.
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
    // Taken before the byte is handled, so once Silent is armed even a backspace goes unechoed.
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
    // The 41st character and any later one is dropped and marks the line bad, so it is never
    // executed.
    if (line_.size() >= kMaxLine) {
        lineBad_ = true;  // the buffer is full: the character is dropped unechoed
        return;
    }
    line_ += c;
    const auto u = static_cast<unsigned char>(c);
    // Titles and units are Latin-1 text in the logger: only control characters spoil a line.
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) lineBad_ = true;
    const bool wasArmed = faultArmed_;
    armFault();
    // LoseEcho and CorruptEcho hit only the character that completes the prefix; later characters
    // echo normally.
    const bool justArmed = faultArmed_ && !wasArmed;
    if (faultArmed_ && armedFault_ == LineFault::Silent) return;
    if (justArmed && armedFault_ == LineFault::LoseEcho) return;
    if (justArmed && armedFault_ == LineFault::CorruptEcho) {
        // 0x20 flips letter case, 'D' to 'd'. '-' (0x2D) would become CR, so it is echoed as '?'
        // instead and cannot look like a line end.
        c = static_cast<char>(c ^ 0x20);
        if (c == kCR) c = '?';
    }
    emit(std::string(1, c), nowMs);
}

void VirtualLogger::endOfLine(int64_t nowMs) {
    // Copies are taken because resetLine clears the originals before the line is handled.
    const std::string line = line_;
    const bool bad = lineBad_;
    const bool armed = faultArmed_;
    const LineFault fault = armedFault_;
    resetLine();
    // Bad lines are recorded even when empty, since a buffer overrun can leave nothing stored.
    if (!line.empty() || bad) received_.push_back(line);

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
        // Integer halving: "*\n" becomes "*".
        text.resize(text.size() / 2);
    }
    // emit queues the reply behind the CR echo, since the line is already busy until then.
    emit(text, nowMs + config_.replyDelayMs);
}

void VirtualLogger::loaderByte(char c, int64_t nowMs) {
    const SerialLoader::Answer answer = loader_.feed(static_cast<uint8_t>(c), nowMs);
    // A lost answer is still carried out and still counts as heard, so the announcements stop.
    if (answer != SerialLoader::Answer::None && answer != SerialLoader::Answer::End &&
        loaderAnswersLost_ > 0) {
        --loaderAnswersLost_;
        loaderHeard_ = true;
        announceAtMs_ = kNever;
        return;
    }
    switch (answer) {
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
            // The ACK for an erase comes eraseMs later, and other packets are answered after
            // writeMs.
            emit(std::string(1, static_cast<char>(SerialLoader::kAck)), nowMs + config_.eraseMs);
            return;
        case SerialLoader::Answer::Nak:
            loaderHeard_ = true;
            announceAtMs_ = kNever;
            emit(std::string(1, static_cast<char>(SerialLoader::kNak)), nowMs + config_.writeMs);
            return;
        case SerialLoader::Answer::End:
            announceAtMs_ = kNever;
            // The reset timer later powers off and restarts. mode_ is still Loader then, so
            // restart finds the download finished and boots the upgraded firmware.
            if (config_.resetAfterDownloadMs >= 0)
                resetAtMs_ = nowMs + config_.resetAfterDownloadMs;
            return;
    }
}

void VirtualLogger::addLineFault(std::string prefix, LineFault fault, int count) {
    // Rules are tried in the order added, so an earlier rule wins over a later one with the same
    // prefix.
    faults_.push_back(FaultRule{std::move(prefix), fault, count});
}

}  // namespace kv::sim
