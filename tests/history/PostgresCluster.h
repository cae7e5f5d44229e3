#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace kv::test {

// A throwaway PostgreSQL cluster in a temporary folder, reached through a Unix socket only.
// PostgreSQL refuses to run as root: as root, the cluster runs as "nobody".
class PostgresCluster {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

    static bool Available() {
        return std::filesystem::exists(std::string(kBin) + "/initdb") &&
               std::filesystem::exists(std::string(kBin) + "/pg_ctl");
    }

    // Initialises and starts the cluster with database "history"; false (and `log` says why)
    // when it could not.
    bool Start() {
        std::filesystem::create_directories(folder.path("sock"));
        if (::geteuid() == 0) {
            if (Shell("chown -R nobody " + Quote(folder.name(""))) != 0) return false;
            asUser_ = "runuser -u nobody -- ";
        }
        const std::string init = asUser_ + std::string(kBin) + "/initdb -D " + Data() +
                                 " -U kv --auth=trust -E UTF8 --no-sync";
        if (Shell(init + " >" + Quote(folder.name("initdb.log")) + " 2>&1") != 0) return false;
        if (!Resume()) return false;
        return Shell(asUser_ + std::string(kBin) + "/createdb -h " + Socket() +
                     " -U kv history >>" + Quote(folder.name("server.log")) + " 2>&1") == 0;
    }
    // Starts the stopped cluster again.
    bool Resume() {
        const std::string options = "-k " + Socket() + " -c listen_addresses='' -c fsync=off";
        return Shell(asUser_ + std::string(kBin) + "/pg_ctl -D " + Data() + " -l " +
                     Quote(folder.name("server.log")) + " -w -o \"" + options +
                     "\" start >/dev/null 2>&1") == 0;
    }
    // Stops it at once, as a server that goes away does.
    void Stop() {
        Shell(asUser_ + std::string(kBin) + "/pg_ctl -D " + Data() +
              " -m immediate -w stop >/dev/null 2>&1");
    }
    ~PostgresCluster() { Stop(); }

    // The --database address of the cluster's database.
    std::string Address() const {
        std::string encoded;
        for (const char c : folder.name("sock"))
            encoded += c == '/' ? std::string("%2F") : std::string(1, c);
        return "postgresql://kv@" + encoded + "/history";
    }
    std::string Log() const { return folder.read("initdb.log") + folder.read("server.log"); }

private:
    static std::string Quote(const std::string& text) { return "'" + text + "'"; }
    static int Shell(const std::string& command) { return std::system(command.c_str()); }
    std::string Data() const { return Quote(folder.name("data")); }
    std::string Socket() const { return folder.name("sock"); }

    TempFolder folder;
    std::string asUser_;
};

}  // namespace kv::test
