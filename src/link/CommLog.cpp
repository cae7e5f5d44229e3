/*
 * Keeps a bounded in-memory record of the serial exchange and renders it as text. Each recording
 * call goes through add() and push(), which stamp the time from nowMs_ and append to a deque.
 * push() drops the oldest entries beyond kCapacity and counts them. Every change bumps revision_.
 * Unasked data takes its own path and merges into the last entry when that entry is also unasked.
 * format() and visible() make lines with control bytes named; text() joins them under a header and
 * saveTo() writes that text whole.
 */
#include "link/CommLog.h"

#include <cstdio>
#include <fstream>

namespace kv {

namespace {

// Of unasked data the log keeps this much of the latest arrival, enough to recognise a reading
// or a record without letting a long download fill the log.
constexpr size_t kUnaskedTail = 80;

// Every name is padded to eight characters, so the bytes column lines up.
const char* kindName(CommLog::Kind kind) {
    switch (kind) {
        case CommLog::Kind::Sent:
            return "sent    ";
        case CommLog::Kind::Reply:
            return "reply   ";
        case CommLog::Kind::EchoFailed:
            return "FAILED  ";
        case CommLog::Kind::Resend:
            return "RESEND  ";
        case CommLog::Kind::GiveUp:
            return "GIVE UP ";
        case CommLog::Kind::CtrlC:
            return "Ctrl-C  ";
        case CommLog::Kind::DC1:
            return "DC1     ";
        case CommLog::Kind::LoaderPacket:
            return "packet  ";
        case CommLog::Kind::LoaderAnswer:
            return "loader  ";
        case CommLog::Kind::Unasked:
            return "unasked ";
        case CommLog::Kind::Note:
            return "--      ";
    }
    return "";
}

}  // namespace

// Times count from construction on the steady clock, so a change of the wall clock does not
// disturb them.
CommLog::CommLog() {
    const auto start = std::chrono::steady_clock::now();
    nowMs_ = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
}

void CommLog::add(Kind kind, std::string_view bytes) {
    push({nowMs_(), kind, std::string(bytes)});
}

// At capacity each new entry drops the oldest; the 10,001st entry removes the first and sets
// dropped_ to 1.
void CommLog::push(Entry entry) {
    entries_.push_back(std::move(entry));
    while (entries_.size() > kCapacity) {
        entries_.pop_front();
        ++dropped_;
    }
    ++revision_;
}

// Only the last kUnaskedTail bytes are kept. Arrivals of 50 and then 100 bytes leave byteCount
// 150, the summed line count, and the last 80 bytes of the second arrival.
void CommLog::unasked(std::string_view bytes, size_t lines) {
    if (bytes.empty()) return;
    const std::string_view tail =
        bytes.size() > kUnaskedTail ? bytes.substr(bytes.size() - kUnaskedTail) : bytes;
    // Merging bypasses push(), so the entry count stays the same; revision_ is still bumped so
    // views redraw.
    if (!entries_.empty() && entries_.back().kind == Kind::Unasked) {
        Entry& last = entries_.back();
        last.ms = nowMs_();
        last.lines += lines;
        last.byteCount += bytes.size();
        last.bytes = std::string(tail);
        ++revision_;
        return;
    }
    Entry entry{nowMs_(), Kind::Unasked, std::string(tail)};
    entry.lines = lines;
    entry.byteCount = bytes.size();
    push(std::move(entry));
}

// dropped_ is reset too, so the header stops reporting losses from before the clear.
void CommLog::clear() {
    entries_.clear();
    dropped_ = 0;
    ++revision_;
}

// Named control bytes get their names; other bytes below 0x20 or at and above 0x7F become hex,
// such as 0x1B as "<0x1B>". The 8-byte buffer fits "<0xFF>" and its terminator.
std::string CommLog::visible(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
            case 0x00:
                out += "<NUL>";
                break;
            case 0x03:
                out += "<^C>";
                break;
            case 0x04:
                out += "<EOT>";
                break;
            case 0x06:
                out += "<ACK>";
                break;
            case 0x07:
                out += "<NAK>";
                break;
            case 0x0A:
                out += "<LF>";
                break;
            case 0x0D:
                out += "<CR>";
                break;
            case 0x11:
                out += "<DC1>";
                break;
            default:
                if (u < 0x20 || u >= 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "<0x%02X>", u);
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string CommLog::format(const Entry& entry) {
    char time[32];
    // The time is right-aligned in ten characters ahead of the kind column.
    std::snprintf(time, sizeof time, "%10lld ms  ", static_cast<long long>(entry.ms));
    std::string line = time;
    line += kindName(entry.kind);
    switch (entry.kind) {
        case Kind::Unasked:
            line += std::to_string(entry.lines) + " lines, " + std::to_string(entry.byteCount) +
                    " bytes; latest: " + visible(entry.bytes);
            break;
        case Kind::Reply:
            line += entry.bytes.empty() ? std::string("(nothing received)") : visible(entry.bytes);
            break;
        case Kind::EchoFailed:
        case Kind::GiveUp:
        // These kinds hold the program's own text, so it is appended without naming control bytes.
        case Kind::Note:
            line += entry.bytes;
            break;
        default:
            line += visible(entry.bytes);
    }
    return line;
}

std::string CommLog::text() const {
    std::string all =
        "Keldervox communication log: " + std::to_string(entries_.size()) + " entries";
    if (dropped_ > 0) all += " (" + std::to_string(dropped_) + " older entries dropped)";
    all += "\n";
    for (const Entry& entry : entries_) all += format(entry) + "\n";
    return all;
}

std::optional<FileError> CommLog::saveTo(const std::string& path) const {
    return WriteWholeFile(path, text(), false);
}

}  // namespace kv
