#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kv::test {

// A child program started for an end-to-end test; killed (SIGKILL) and reaped when the
// object goes, so a failing test leaves nothing running.
class Process {
public:
    // `outFd`: where the child's standard output goes, `inFd` where its standard input comes
    // from (-1: /dev/null).
    Process(const std::string& program, const std::vector<std::string>& args, int outFd = -1,
            int inFd = -1) {
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ != 0) return;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(inFd >= 0 ? inFd : null, STDIN_FILENO);
        dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ~Process() { kill(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }

    // True while the child runs.
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // Sends a signal to the running child (keldervox-sim: SIGUSR1 presses the loader buttons).
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }

    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace kv::test
