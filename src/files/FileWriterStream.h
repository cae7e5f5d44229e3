#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "files/FileWriter.h"

namespace kv {

// A stream into a FileWriter, for text made piece by piece (a CSV export made as a file is
// read): it holds at most one buffer of it, however long the file.
class FileWriterBuf : public std::streambuf {
public:
    explicit FileWriterBuf(FileWriter& writer) : writer_(writer) { setp(buf_, buf_ + sizeof buf_); }
    FileWriterBuf(const FileWriterBuf&) = delete;
    FileWriterBuf& operator=(const FileWriterBuf&) = delete;

    // The writer's first failure, once the stream has been flushed.
    const std::optional<FileError>& error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (pass() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return pass(); }

private:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    int pass() {
        const auto n = static_cast<std::size_t>(pptr() - pbase());
        if (n > 0 && !error_) error_ = writer_.write(std::string_view(pbase(), n));
        setp(buf_, buf_ + sizeof buf_);
        return error_ ? -1 : 0;
    }

    FileWriter& writer_;
    char buf_[kBufferBytes];
    std::optional<FileError> error_;
};

// Writes a file whole or not at all (replacing it through a temporary file) with the text that
// `fill` writes into the stream. `fill` returns false to give up: the file is then as it was and
// nothing is reported here (the caller knows why it gave up).
template <typename Fill>
std::optional<FileError> WriteFileThrough(const std::string& name, Fill&& fill) {
    FileWriter writer;
    if (auto error = writer.open(name, false)) return error;
    FileWriterBuf buf(writer);
    std::ostream out(&buf);
    if (!fill(out)) {
        writer.abandon();
        return std::nullopt;
    }
    out.flush();
    if (buf.error()) return buf.error();
    return writer.commit();
}

}  // namespace kv
