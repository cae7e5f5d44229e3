#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace kv::test {

// A throwaway PostgreSQL cluster in a temporary folder: a Unix socket where its superuser "kv"
// is trusted (for setting up), and TCP on 127.0.0.1 with TLS only and scram-sha-256 passwords,
// as a lab's server is. Its certificate (for "localhost") is signed by a CA made at the start
// with openssl. PostgreSQL refuses to run as root: as root, the cluster runs as "nobody".
class PostgresCluster {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

    static bool Available() {
        return std::filesystem::exists(std::string(kBin) + "/initdb") &&
               std::filesystem::exists(std::string(kBin) + "/pg_ctl") &&
               std::system("command -v openssl >/dev/null 2>&1") == 0;
    }

    // Initialises and starts the cluster with database "history"; false (and `log` says why)
    // when it could not.
    bool Start() {
        port_ = 20000 + static_cast<int>(::getpid() % 20000);
        if (::geteuid() == 0) asUser_ = "runuser -u nobody -- ";
        // A copy of the machine's template (certificates and an initialised cluster) takes a
        // fraction of what initdb and openssl take; each test program starts a cluster or more.
        const std::string from = Template();
        if (from.empty()) {
            if (!Initialise(folder.name(""))) return false;
        } else if (Shell("cp -a " + Quote(from + "/.") + " " + Quote(folder.name("")) +
                         (::geteuid() == 0 ? " && chown nobody " + Quote(folder.name("")) : "")) !=
                   0) {
            return false;
        }
        std::filesystem::create_directories(folder.path("sock"));
        if (::geteuid() == 0 && Shell("chown nobody " + Quote(folder.name("sock"))) != 0) {
            return false;
        }
        if (!Resume()) return false;
        return Psql("postgres", "CREATE DATABASE history") &&
               Psql("postgres", "CREATE ROLE tech LOGIN PASSWORD 'tech-pass' SUPERUSER");
    }
    // Starts the stopped cluster again.
    bool Resume() {
        const std::string options =
            "-k " + Socket() + " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
            " -c fsync=off -c ssl=on -c ssl_cert_file=" + folder.name("server.crt") +
            " -c ssl_key_file=" + folder.name("server.key") +
            " -c password_encryption=scram-sha-256";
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

    // One cluster for the whole test program, started by the first suite that asks, stopped at
    // the program's end.
    static PostgresCluster* Shared() {
        if (shared_ == nullptr && Available()) {
            shared_ = new PostgresCluster;
            sharedStarted_ = shared_->Start();
            std::atexit([] { delete shared_; });
        }
        return sharedStarted_ ? shared_ : nullptr;
    }
    static std::string SharedLog() { return shared_ != nullptr ? shared_->Log() : std::string(); }

    // The --database address of a database through the socket, as the trusted superuser.
    std::string Address(const std::string& database = "history") const {
        std::string encoded;
        for (const char c : folder.name("sock"))
            encoded += c == '/' ? std::string("%2F") : std::string(1, c);
        return "postgresql://kv@" + encoded + ":" + std::to_string(port_) + "/" + database;
    }
    // Over TCP and TLS: "postgresql://USER@HOST:PORT/DB?" with the query to add.
    std::string TlsAddress(const std::string& user, const std::string& host,
                           const std::string& database = "history") const {
        return "postgresql://" + user + "@" + host + ":" + std::to_string(port_) + "/" + database;
    }
    std::string CaFile() const { return folder.name("ca.crt"); }
    std::string OtherCaFile() const { return folder.name("other-ca.crt"); }
    std::string File(const std::string& leaf) const { return folder.name(leaf); }
    // Runs SQL (or, with `file`, a script) in `database` as the superuser, through psql.
    bool Psql(const std::string& database, const std::string& sql, bool file = false) const {
        return Shell("psql -X -q -v ON_ERROR_STOP=1 -h " + Socket() + " -p " +
                     std::to_string(port_) + " -U kv -d " + database + (file ? " -f " : " -c ") +
                     Quote(sql) + " >>" + Quote(folder.name("psql.log")) + " 2>&1") == 0;
    }
    std::string Log() const {
        return folder.read("initdb.log") + folder.read("server.log") + folder.read("psql.log") +
               folder.read("openssl.log");
    }

private:
    // Certificates and an initialised cluster (not started) in `dir`, owned by the user the
    // server runs as.
    bool Initialise(const std::string& dir) const {
        if (!MakeCertificates(dir)) return false;
        if (::geteuid() == 0 && Shell("chown -R nobody " + Quote(dir)) != 0) return false;
        const std::string init = asUser_ + std::string(kBin) + "/initdb -D " +
                                 Quote(dir + "/data") +
                                 " -U kv --auth-local=trust --auth-host=reject -E UTF8 "
                                 "--no-sync";
        if (Shell(init + " >" + Quote(dir + "/initdb.log") + " 2>&1") != 0) return false;
        const std::string hba =
            "local all kv trust\n"
            "local all all scram-sha-256\n"
            "hostssl all all 127.0.0.1/32 scram-sha-256\n"
            "host all all 127.0.0.1/32 reject\n";
        return Shell("printf '%s' " + Quote(hba) + " > " + Quote(dir + "/data/pg_hba.conf")) == 0;
    }
    // The machine's template for this user, made by the first program that needs it (made
    // afresh after a day, within the certificates' two days); empty when it cannot be made.
    // Programs that make it at once each make their own, and the first one renamed into place
    // is kept.
    std::string Template() const {
        namespace fs = std::filesystem;
        const fs::path at =
            fs::temp_directory_path() / ("kv-pg-template-15-" + std::to_string(::geteuid()));
        std::error_code ec;
        const auto made = fs::last_write_time(at / "ready", ec);
        if (!ec && fs::file_time_type::clock::now() - made < std::chrono::hours(20)) {
            return at.string();
        }
        const std::string pid = std::to_string(::getpid());
        if (fs::exists(at, ec)) {
            const fs::path old = at.string() + ".old-" + pid;
            fs::rename(at, old, ec);
            fs::remove_all(old, ec);
        }
        const fs::path building = at.string() + ".new-" + pid;
        fs::create_directories(building, ec);
        if (ec || !Initialise(building.string()) ||
            Shell("touch " + Quote((building / "ready").string())) != 0) {
            fs::remove_all(building, ec);
            return {};
        }
        fs::rename(building, at, ec);
        if (ec) fs::remove_all(building, ec);
        return fs::exists(at / "ready") ? at.string() : std::string();
    }
    bool MakeCertificates(const std::string& dir) const {
        const std::string log = " >>" + Quote(dir + "/openssl.log") + " 2>&1";
        const auto at = [&dir](const char* leaf) { return Quote(dir + "/" + leaf); };
        const std::string days = " -days 2 -nodes -newkey rsa:2048";
        return Shell("openssl req -x509" + days + " -subj /CN=kv-test-ca -keyout " + at("ca.key") +
                     " -out " + at("ca.crt") + log) == 0 &&
               Shell("openssl req -x509" + days + " -subj /CN=kv-other-ca -keyout " +
                     at("other-ca.key") + " -out " + at("other-ca.crt") + log) == 0 &&
               Shell("openssl req -new -nodes -newkey rsa:2048 -subj /CN=localhost -keyout " +
                     at("server.key") + " -out " + at("server.csr") + log) == 0 &&
               Shell("printf 'subjectAltName=DNS:localhost\\n' > " + at("san.ext")) == 0 &&
               Shell("openssl x509 -req -days 2 -in " + at("server.csr") + " -CA " + at("ca.crt") +
                     " -CAkey " + at("ca.key") + " -CAcreateserial -extfile " + at("san.ext") +
                     " -out " + at("server.crt") + log) == 0 &&
               Shell("chmod 600 " + at("server.key")) == 0;
    }
    // For the shell: single quotes, each quote inside closed, escaped and opened again.
    static std::string Quote(const std::string& text) {
        std::string out = "'";
        for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    static int Shell(const std::string& command) { return std::system(command.c_str()); }
    std::string Data() const { return Quote(folder.name("data")); }
    std::string Socket() const { return folder.name("sock"); }

    TempFolder folder;
    std::string asUser_;
    int port_ = 0;
    static inline PostgresCluster* shared_ = nullptr;
    static inline bool sharedStarted_ = false;
};

}  // namespace kv::test
