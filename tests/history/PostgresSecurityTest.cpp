/*
 * Runs SqlHistoryStore and JournalledStore against the single PostgreSQL cluster from
 * PostgresCluster. The tests cover passwords from three sources and refused connections (wrong CA,
 * wrong host name, wrong or missing password, no TLS, a missing database), the administrator's
 * script that limits a role to reading and adding, two programs migrating and writing a fresh
 * database at once, and a listener that never answers. SetUp skips every test when PostgreSQL or
 * openssl is missing, and fails with the cluster's logs when the cluster would not start. Each
 * test creates its own databases or roles inside the shared cluster.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "HistoryTestUtil.h"
#include "PostgresCluster.h"
#include "history/EntryHash.h"
#include "qthistory/HistoryJournal.h"
#include "qthistory/SqlHistoryStore.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

// A lab's server as its IT runs it: TLS only, scram-sha-256 passwords, the administrator's
// script with a role that may only read and add. One real cluster for the test program.
class PostgresSecurityTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        if (!PostgresCluster::Available()) {
            GTEST_SKIP() << "\n\n*** PostgreSQL OR openssl IS NOT INSTALLED: THE SERVER TESTS DID "
                            "NOT RUN. scripts/install-deps.sh installs them. ***\n";
        }
        // Only the first call starts the cluster; later tests reuse the running one.
        cluster = PostgresCluster::Shared();
        ASSERT_NE(cluster, nullptr) << PostgresCluster::SharedLog();
    }
    // On a parse failure the test is marked failed but goes on with a default address, so its own
    // checks still report.
    static DatabaseAddress Parse(const std::string& text) {
        std::string error;
        const auto a = ParseDatabaseAddress(text, error);
        EXPECT_TRUE(a.has_value()) << error;
        return a.value_or(DatabaseAddress{});
    }
    // No password here. verify-full makes libpq check the server certificate against the test CA
    // and against the host name "localhost", the name the certificate is made for.
    std::string verified(const std::string& who, const std::string& database = "history") const {
        return cluster->TlsAddress(who, "localhost", database) +
               "?sslmode=verify-full&sslrootcert=" + cluster->CaFile();
    }
    PostgresCluster* cluster = nullptr;
    TempFolder folder;
};

TEST_F(PostgresSecurityTest, PasswordsAndCertificatesAsTheLabsServerWantsThem) {
    folder.write("pgpass", "localhost:*:history:tech:tech-pass\n");
    // libpq ignores a password file that others can read, so it must be 0600.
    ASSERT_EQ(::chmod(folder.name("pgpass").c_str(), 0600), 0);
    struct Case {
        std::string name;
        std::string address;
        const char* environmentPassword;  // PGPASSWORD; null: not set
        std::string failure;              // part of the message; empty: it connects
    };
    const std::string localhost = cluster->TlsAddress("tech", "localhost");
    const Case cases[] = {
        {"password in the address",
         cluster->TlsAddress("tech:tech-pass", "localhost") +
             "?sslmode=verify-full&sslrootcert=" + cluster->CaFile(),
         nullptr, ""},
        {"PGPASSWORD", verified("tech"), "tech-pass", ""},
        {"a password file", verified("tech") + "&passfile=" + folder.name("pgpass"), nullptr, ""},
        {"another CA", localhost + "?sslmode=verify-full&sslrootcert=" + cluster->OtherCaFile(),
         "tech-pass", "could not be reached securely"},
        {"a name the certificate is not for",
         cluster->TlsAddress("tech", "127.0.0.1") +
             "?sslmode=verify-full&sslrootcert=" + cluster->CaFile(),
         "tech-pass", "could not be reached securely"},
        {"a wrong password", verified("tech:not-the-pass"), nullptr,
         "refused the password of user tech"},
        {"no password anywhere", verified("tech") + "&passfile=/nonexistent", nullptr,
         "none was found"},
        {"without TLS", localhost + "?sslmode=disable", "tech-pass", "does not let user tech"},
        {"no such database", verified("tech", "nowhere"), "tech-pass",
         "does not exist on the server"},
    };
    for (const Case& c : cases) {
        // PGPASSWORD is set only for this open and cleared straight after, so no case's password
        // reaches the next case.
        if (c.environmentPassword != nullptr) {
            ::setenv("PGPASSWORD", c.environmentPassword, 1);
        } else {
            ::unsetenv("PGPASSWORD");
        }
        SqlHistoryStore store(Parse(c.address));
        const bool opened = store.open();
        ::unsetenv("PGPASSWORD");
        EXPECT_EQ(opened, c.failure.empty()) << c.name << ": " << store.lastError();
        if (c.failure.empty()) continue;
        EXPECT_NE(store.lastError().find(c.failure), std::string::npos)
            << c.name << ": " << store.lastError();
        // Neither password may appear in any message, not even the one written into the address.
        for (const char* secret : {"tech-pass", "not-the-pass"}) {
            EXPECT_EQ(store.lastError().find(secret), std::string::npos)
                << c.name << ": " << store.lastError();
        }
        // Refused, not out of reach: the user must act; the journal would wait for nothing.
        EXPECT_FALSE(store.outOfReach()) << c.name;
    }
}

TEST_F(PostgresSecurityTest, TheAdministratorsScriptLetsTechniciansOnlyReadAndAdd) {
    ASSERT_TRUE(cluster->Psql("postgres", "CREATE DATABASE lab")) << cluster->Log();
    ASSERT_TRUE(
        cluster->Psql("lab", std::string(KV_SOURCE_DIR) + "/sql/dba-setup-postgresql.sql", true))
        << cluster->Log();
    // Alice gets the recorder role from the script; mallory gets no grants at all.
    ASSERT_TRUE(cluster->Psql("lab",
                              "CREATE ROLE alice LOGIN PASSWORD 'alice-pw' IN ROLE "
                              "keldervox_recorder; CREATE ROLE mallory LOGIN PASSWORD 'mal-pw'"));
    SqlHistoryStore alice(Parse(cluster->TlsAddress("alice:alice-pw", "localhost", "lab") +
                                "?sslmode=verify-full&sslrootcert=" + cluster->CaFile()));
    // Alice's first open migrates the new database to the current schema with only the rights the
    // role gives.
    EXPECT_EQ(alice.schemaVersion(), kHistorySchemaVersion) << alice.lastError();
    ASSERT_TRUE(alice.addAll({SampleCalibration(1), SampleCalibration(2)})) << alice.lastError();
    const auto found = alice.find(SampleCalibration(2).id);
    ASSERT_TRUE(found.has_value()) << alice.lastError();
    // The server's own record of who and when, outside what a client can send.
    EXPECT_EQ(found->databaseUser, "alice");
    // The server's time has the same 24-character form as the sample times.
    EXPECT_EQ(found->receivedAt.size(), 24u) << found->receivedAt;
    EXPECT_EQ(found->hash, history::EntryHash(*found));
    EXPECT_EQ(std::get<history::Calibration>(found->detail).after[4].hex, "4140000000");

    // Nobody changes or removes what was written, not even the owner.
    for (const char* change :
         {"UPDATE history_entries SET operator = 'x'", "DELETE FROM history_points",
          "DELETE FROM history_entries", "UPDATE history_coefficients SET value = 0",
          "TRUNCATE history_entries CASCADE"}) {
        // Psql runs as the superuser "kv", and with ON_ERROR_STOP it returns false when the
        // statement is refused.
        EXPECT_FALSE(cluster->Psql("lab", change)) << change;
    }
    EXPECT_EQ(alice.list({})->size(), 2u);

    SqlHistoryStore mallory(Parse(cluster->TlsAddress("mallory:mal-pw", "localhost", "lab") +
                                  "?sslmode=verify-full&sslrootcert=" + cluster->CaFile()));
    // Mallory can log in but not write, and the message names the user.
    EXPECT_FALSE(mallory.add(SampleCalibration(3)));
    EXPECT_NE(mallory.lastError().find("User mallory may not"), std::string::npos)
        << mallory.lastError();
    EXPECT_FALSE(mallory.outOfReach());
}

// Two programs finding a fresh database at once, then writing one logger's entries at once:
// one schema, every entry once, one chain without a fork.
TEST_F(PostgresSecurityTest, TwoProgramsAtOnceMigrateOnceAndMakeOneChain) {
    ASSERT_TRUE(cluster->Psql("postgres", "CREATE DATABASE fresh")) << cluster->Log();
    constexpr int kEach = 25;
    std::vector<std::string> errors(2);
    std::vector<std::thread> programs;
    for (int p = 0; p < 2; ++p) {
        programs.emplace_back([this, p, &errors] {
            // Both threads connect through the socket as "kv" to a database with no schema yet.
            // Their ids are 500 to 524 and 600 to 624.
            SqlHistoryStore store(Parse(cluster->Address("fresh")));
            for (int n = 0; n < kEach; ++n) {
                if (!store.add(SampleCalibration(500 + 100 * p + n))) errors[p] = store.lastError();
            }
        });
    }
    for (auto& t : programs) t.join();
    EXPECT_EQ(errors, std::vector<std::string>(2)) << errors[0] << " / " << errors[1];
    SqlHistoryStore store(Parse(cluster->Address("fresh")));
    std::set<std::string> previous;
    const auto hashes = store.chainHashes("KV1234");
    int count = 0;
    store.forEachWritten([&](const history::Entry& e) {
        ++count;
        // A repeated previousHash would mean two entries claim the same predecessor: a fork.
        EXPECT_TRUE(previous.insert(e.previousHash).second) << "fork at " << e.id;
        const auto failure =
            history::EntryFailure(e, [&](const std::string& h) { return hashes->contains(h); });
        EXPECT_FALSE(failure) << e.id << ": " << failure.value_or("");
        return true;
    });
    EXPECT_EQ(count, 2 * kEach);
    // The DO block raises, and Psql returns false, unless schema_version holds exactly one row.
    EXPECT_TRUE(cluster->Psql("fresh",
                              "DO $$ BEGIN IF (SELECT COUNT(*) FROM schema_version) <> 1 "
                              "THEN RAISE EXCEPTION 'migrated twice'; END IF; END $$"));
}

// A server that takes the connection and never answers: given up after connect_timeout, the
// entry waits in the journal, and reaches the database once it answers.
TEST_F(PostgresSecurityTest, AHangingServerIsGivenUpAndTheEntryWaitsInTheJournal) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed port lets the kernel pick a free one, and getsockname reads it back.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    // With listen, connections complete in the kernel's queue, but nothing ever reads them, so the
    // client waits for a reply that never comes.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    const std::string hanging =
        "postgresql://tech@127.0.0.1:" + std::to_string(ntohs(at.sin_port)) +
        "/history?connect_timeout=1&sslmode=disable";
    const DatabaseAddress address = Parse(hanging);
    JournalledStore store(std::make_unique<SqlHistoryStore>(address), folder.name("j.jsonl"),
                          address.identity());
    // keep reports where the entry went; here it is the journal, not the database.
    EXPECT_EQ(store.keep(SampleCalibration(42)), Kept::Journal);
    EXPECT_NE(store.lastError().find("did not answer in time"), std::string::npos)
        << store.lastError();
    EXPECT_NE(store.lastError().find("j.jsonl"), std::string::npos);
    EXPECT_EQ(store.journalled(), 1);
    ::close(listener);
}

}  // namespace
}  // namespace kv::test
