#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace kv::test {

// A program run to its end, with what it wrote and how it ended.
struct RunResult {
    int exitCode = -1;  // -1: killed at the time limit or by a signal
    std::string out;
    std::string err;
};

// A program started with an empty standard input and its standard output and error collected;
// the test may do other things (play the logger) before it waits for the end.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args) {
        int outPipe[2];
        int errPipe[2];
        if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            dup2(outPipe[1], STDOUT_FILENO);
            dup2(errPipe[1], STDERR_FILENO);
            ::close(outPipe[0]);
            ::close(errPipe[0]);
            std::vector<std::string> all{program};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        fds_[0] = {outPipe[0], POLLIN, 0};
        fds_[1] = {errPipe[0], POLLIN, 0};
    }
    ~Child() {
        if (pid_ > 0) wait(std::chrono::milliseconds(0));
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // Sends a signal to the running program (SIGINT as Ctrl-C does).
    void signal(int number) const {
        if (pid_ > 0) ::kill(pid_, number);
    }

    // Collects the output until standard error holds `text`; false when the program ended or
    // `timeout` passed first. What was collected stays for wait().
    bool waitForErr(const std::string& text, std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (collected_.err.find(text) == std::string::npos) {
            if (open_ == 0 || std::chrono::steady_clock::now() >= until) return false;
            collect();
        }
        return true;
    }

    // Collects the output until the program ends; kills it when it still runs after `timeout`.
    RunResult wait(std::chrono::milliseconds timeout) {
        if (pid_ <= 0) return {};
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (open_ > 0 && std::chrono::steady_clock::now() < until) collect();
        for (pollfd& p : fds_) {
            if (p.fd >= 0) ::close(p.fd);
            p.fd = -1;
        }
        if (open_ > 0) ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        RunResult r = std::move(collected_);
        r.exitCode = open_ == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

private:
    // One poll of both pipes, up to 50 ms.
    void collect() {
        if (::poll(fds_, 2, 50) <= 0) return;
        std::string* sinks[2] = {&collected_.out, &collected_.err};
        for (int i = 0; i < 2; ++i) {
            if (fds_[i].fd < 0 || (fds_[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds_[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
                continue;
            }
            ::close(fds_[i].fd);
            fds_[i].fd = -1;
            --open_;
        }
    }

    pid_t pid_ = -1;
    int open_ = 2;
    RunResult collected_;
    pollfd fds_[2] = {{-1, 0, 0}, {-1, 0, 0}};
};

inline RunResult Run(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout) {
    return Child(program, args).wait(timeout);
}

}  // namespace kv::test
