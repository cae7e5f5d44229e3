#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sim/LoggerClock.h"
#include "sim/LoggerMemory.h"
#include "sim/SerialLoader.h"

namespace kv::sim {

// Everything that makes one virtual logger differ from another.
struct LoggerConfig {
    // Identification: "<prefix> <firmware> <firmwareDate> ; <serial>", serial at column 53.
    std::string firmware = "3.16";  // four characters, "1.08", "3.16" ...
    std::string firmwareDate = "05/20/09";
    int prefix = 1;  // 1: "Varsko Designs, Inc.; Firmware Ver.", 2: "Quendal Instruments ; ..."
    std::string serial = "S/N 2900000";
    std::string upgradedFirmware = "3.16";  // reported after a completed download
    int loaderVersion = 1;                  // 1: announces "ADuC812 ...", 2: "ADI 8..."

    // Timing. Replies leave at the line speed, one character per charTimeUs.
    int64_t charTimeUs = 1042;        // 9600 baud, 8N1
    int64_t replyDelayMs = 2;         // from the terminating CR to the acceptance mark
    int64_t readingPeriodMs = 0;      // CAL stream; 0: bursts per sample / 30 s, at least 100 ms
    int64_t recordPeriodMs = 125;     // DLD stream, about eight records a second
    int64_t eraseMs = 1500;           // loader: erase takes this long before its ACK
    int64_t writeMs = 5;              // loader: ACK or NAK of any other packet
    int64_t announceRepeatMs = 3000;  // loader repeats its announcement until a packet; 0: once
    int64_t resetAfterDownloadMs = 3000;  // power cycle after the end byte; negative: never
    int64_t powerCycleOffMs = 1000;       // CTS low during such a power cycle
    int64_t ctsDropMs = 500;              // CTS low for the CtsDrop line fault

    // Sensor: reading (mV) = range gain × (offsetMv + mvPerUnit × solution) + noise,
    // limited to 0..5000 as the converter is.
    double solution = 0;
    double offsetMv = 2.0;
    double mvPerUnit = 1.0;
    std::array<double, 4> rangeGains{1, 10, 100, 1000};
    double noiseMv = 0;

    // Faults applied to every character the logger sends.
    double loseProbability = 0;
    double corruptProbability = 0;
    // Record lines only: the chance that a line of the record stream arrives with one digit
    // turned into another ("404.182" as "504.182"). The line keeps its form, so nothing but a
    // second read can tell it from the record.
    double recordDigitProbability = 0;
    uint32_t seed = 1;
    bool silent = false;        // sends nothing at all (CTS stays high)
    bool shortReplies = false;  // every reply after the echo cut to half its length
};

// What can be done to chosen lines (see addLineFault).
enum class LineFault {
    NoAcceptance,  // echoed, but no '*' and not executed
    CorruptEcho,   // the echo of the character completing the prefix is garbled; executed
    LoseEcho,      // the echo of the character completing the prefix is lost; executed
    ShortReply,    // accepted and executed, reply after the echo cut to half
    Silent,        // nothing echoed from the prefix on, not executed
    CtsDrop,       // at the CR: CR echoed, then CTS drops for ctsDropMs (a brown-out)
};

// A virtual Keldervox: the logger's side of the serial protocol, and nothing else. Bytes
// come in through receive(), bytes go out through takeOutput(), both stamped with a time
// in milliseconds that the owner supplies: tests drive it on virtual time, the
// pseudo-terminal server on the steady clock. Time must not go backwards.
//
// Line protocol: every character of a line is echoed as it arrives; the terminating CR
// is echoed, and an accepted line is followed by "*" and its reply:
//   ordinary line          "*" LF                          (line length + 3 in all)
//   identification "RST"   "*" LF <63-character text> CR   (CR+"RST": 71 in all)
//   memory read "GED XA.." "*" LF <32 hex digits> <2 hex checksum> CR
//                                       (CR+"GED XA00000": 50 in all, "GED XA6xxxx": 49)
// A CR on an empty line is echoed alone. A line the logger does not know, or one with
// a bad operand, is echoed with its CR and nothing more. Ctrl-C empties the line, stops a
// stream and is not echoed. Old firmware (below 1.08) reads no memory and answers DLD
// without the "*".
class VirtualLogger {
public:
    static constexpr char kCR = '\r';
    static constexpr char kLF = '\n';
    static constexpr char kCtrlC = 0x03;
    static constexpr char kEOT = 0x04;
    static constexpr char kBackspace = 0x08;
    static constexpr char kDC1 = 0x11;
    static constexpr char kAccept = '*';
    static constexpr std::size_t kMaxLine = 40;  // longer input is not stored or echoed
    static constexpr int kMaxReadingMv = 5000;
    static constexpr double kOldFirmware = 1.08;  // below: no memory reads, DLD without "*"

    enum class Mode { Command, Readings, AwaitDC1, Records, Loader };

    explicit VirtualLogger(LoggerConfig config = {});

    // Bytes from the program, all arriving at nowMs.
    void receive(std::string_view bytes, int64_t nowMs);
    // Bytes the logger has sent by nowMs (and runs its streams up to then).
    std::string takeOutput(int64_t nowMs);
    // Runs streams and timers up to nowMs without taking output.
    void advance(int64_t nowMs);
    // When something next happens (output due or a timer); max() when idle.
    int64_t nextActivityMs() const;

    bool cts() const { return powered_; }
    bool poweredOn() const { return powered_; }
    void powerOff(int64_t nowMs);
    void powerOn(int64_t nowMs);
    // CTS low for durationMs, then the logger restarts.
    void dropCts(int64_t nowMs, int64_t durationMs);

    // The user's button sequence that starts the serial download loader.
    void enterLoader(int64_t nowMs);
    // The four buttons pressed after a download: a restart into the firmware.
    void pressResetButtons(int64_t nowMs);
    // A logger whose upgrade was cut short after the erase: no firmware, silent to commands,
    // its loader announcing itself now and whenever it is switched on, until a download ends.
    void eraseFirmware(int64_t nowMs);
    bool firmwareErased() const { return firmwareErased_; }
    Mode mode() const { return mode_; }
    const SerialLoader& loader() const { return loader_; }
    void nakNextPackets(int n) { loader_.nakNext(n); }
    // The loader carries out its next n packets but their ACK or NAK is lost on the line.
    void silenceNextLoaderAnswers(int n) { loaderAnswersLost_ = n; }

    void setSolution(double solution) { config_.solution = solution; }
    double solution() const { return config_.solution; }
    int readingMv(int rangeIndex);  // what the sensor model gives now (noise included)

    // Record lines without their CR, in the order stored.
    void setRecords(std::vector<std::string> lines) { records_ = std::move(lines); }
    const std::vector<std::string>& records() const { return records_; }

    // The next `count` lines beginning with `prefix` ("" = any line) get the fault.
    void addLineFault(std::string prefix, LineFault fault, int count = 1);

    LoggerConfig& config() { return config_; }
    const LoggerConfig& config() const { return config_; }
    LoggerMemory& memory() { return memory_; }
    const LoggerMemory& memory() const { return memory_; }
    LoggerClock& clock() { return clock_; }
    const LoggerClock& clock() const { return clock_; }

    std::string identificationText() const;
    static std::string versionText(const std::string& version);
    std::string firmware() const { return firmware_; }
    double firmwareNumber() const;
    // Lines executed, in order, for tests and the console.
    const std::vector<std::string>& acceptedLines() const { return accepted_; }
    // Every line that reached its CR, executed or not (a resend shows as a line of its own).
    const std::vector<std::string>& receivedLines() const { return received_; }

private:
    struct Output {
        int64_t dueUs;
        char byte;
    };
    struct FaultRule {
        std::string prefix;
        LineFault fault;
        int count;
    };
    struct Reply {
        bool accepted = false;
        bool asterisk = true;
        std::string payload;  // after the "*"
    };
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    void receiveByte(char c, int64_t nowMs);
    void commandByte(char c, int64_t nowMs);
    void endOfLine(int64_t nowMs);
    void loaderByte(char c, int64_t nowMs);
    void armFault();
    void resetLine();
    Reply execute(const std::string& line, int64_t nowMs);
    void emit(std::string_view bytes, int64_t atMs);
    // A record line as it leaves, with recordDigitProbability's damage.
    std::string recordLineSent(std::string line);
    void stopStreams();
    void runTimer(int64_t atMs);
    void restart(int64_t nowMs);
    void startLoader(int64_t nowMs);

    Reply identify();
    Reply readMemory(const std::string& line);
    Reply setTitle(const std::string& line, int64_t nowMs);
    Reply setCoefficient(const std::string& line);
    Reply setSampling(const std::string& line);
    Reply setGains(const std::string& line);
    Reply setVoltage(const std::string& line);
    Reply setWarmUp(const std::string& line);
    Reply setBacklight(const std::string& line);
    Reply setInterval(const std::string& line);
    Reply setTime(const std::string& line, int64_t nowMs);
    Reply setDate(const std::string& line, int64_t nowMs);
    Reply startReadings(const std::string& line, int64_t nowMs);
    Reply startDownload(const std::string& line);

    LoggerConfig config_;
    std::string firmware_;
    LoggerMemory memory_;
    std::vector<std::string> received_;
    LoggerClock clock_;
    SerialLoader loader_;
    std::mt19937 rng_;

    bool powered_ = true;
    Mode mode_ = Mode::Command;
    std::deque<Output> out_;
    int64_t lineFreeUs_ = 0;

    std::string line_;
    bool lineBad_ = false;
    bool faultArmed_ = false;
    LineFault armedFault_ = LineFault::NoAcceptance;
    std::vector<FaultRule> faults_;

    int readingRange_ = 0;
    int64_t readingPeriodMs_ = 0;
    std::vector<std::string> records_;
    std::vector<std::string> selection_;
    std::size_t nextRecord_ = 0;
    bool loaderHeard_ = false;
    int loaderAnswersLost_ = 0;
    bool firmwareErased_ = false;

    // Timers, kNever when off.
    int64_t readingAtMs_ = kNever;
    int64_t recordAtMs_ = kNever;
    int64_t announceAtMs_ = kNever;
    int64_t restartAtMs_ = kNever;  // power back on after a CTS drop
    int64_t resetAtMs_ = kNever;    // power cycle after a completed download

    std::vector<std::string> accepted_;
};

}  // namespace kv::sim
