#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/FileUtilities.h"

namespace kv {

// The communication log: every line sent, every reply as received, and the events around them
// (echo failures, resends, give-ups, Ctrl-C, DC1, loader packets and their answers, unasked
// data). It is what a technician sends to support when the logger does not answer, so replies
// are kept byte for byte; only a stream of unasked data is collapsed into a count.
class CommLog {
public:
    enum class Kind {
        Sent,          // a command line as it leaves, CR included
        Reply,         // everything read for one attempt
        EchoFailed,    // the attempt was not accepted; the text says why
        Resend,        // the line goes out again
        GiveUp,        // the line was abandoned
        CtrlC,         // abort: Ctrl-C and CR
        DC1,           // download start
        LoaderPacket,  // a packet to the serial download loader
        LoaderAnswer,  // the loader's ACK or NAK
        Unasked,       // data the logger sent without a command in flight
        Note,          // the program's own remark (port opened, search result)
    };

    struct Entry {
        int64_t ms = 0;  // since the log was started
        Kind kind = Kind::Note;
        std::string bytes;  // exact bytes, or the remark's text
        // Unasked data: completed lines and bytes this entry stands for.
        size_t lines = 0;
        size_t byteCount = 0;
    };

    static constexpr size_t kCapacity = 10000;

    CommLog();

    // Milliseconds for the entries' times; tests set a virtual source.
    void setTimeSource(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

    void sent(std::string_view bytes) { add(Kind::Sent, bytes); }
    void reply(std::string_view bytes) { add(Kind::Reply, bytes); }
    void echoFailed(std::string_view why) { add(Kind::EchoFailed, why); }
    void resend(std::string_view line) { add(Kind::Resend, line); }
    void giveUp(std::string_view why) { add(Kind::GiveUp, why); }
    void ctrlC() { add(Kind::CtrlC, std::string{char{0x03}, '\r'}); }
    void dc1() { add(Kind::DC1, std::string(1, char{0x11})); }
    void loaderPacket(std::string_view bytes) { add(Kind::LoaderPacket, bytes); }
    void loaderAnswer(std::string_view bytes) { add(Kind::LoaderAnswer, bytes); }
    void note(std::string_view text) { add(Kind::Note, text); }
    // Data that arrived unasked, `lines` of them completed. Consecutive arrivals share one entry.
    void unasked(std::string_view bytes, size_t lines);

    const std::deque<Entry>& entries() const { return entries_; }
    // Entries that fell out of the log because it was full.
    uint64_t dropped() const { return dropped_; }
    // Grows with every change; a view redraws only when it moved.
    uint64_t revision() const { return revision_; }
    void clear();

    // One entry as a line of text: time, kind, bytes with control characters named.
    static std::string format(const Entry& entry);
    // Control characters spelled out (<CR>, <^C>, <DC1>, <ACK>, <NAK>, <0x1F>).
    static std::string visible(std::string_view bytes);
    // The whole log as text, with a header line.
    std::string text() const;
    // Writes text() into a file, whole or not at all: a failure leaves an earlier file of that
    // name as it was.
    std::optional<FileError> saveTo(const std::string& path) const;

private:
    void add(Kind kind, std::string_view bytes);
    void push(Entry entry);

    std::deque<Entry> entries_;
    std::function<int64_t()> nowMs_;
    uint64_t dropped_ = 0;
    uint64_t revision_ = 0;
};

}  // namespace kv
