-- The calibration history, schema 2, in a SQLite file. The program creates it (and upgrades a
-- schema 1 file in place) by itself; this file is that schema, statement by statement.
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
-- One row per entry. The chain: hash is SHA-256 over the entry's canonical text, which ends
-- with previous_hash, the hash of the logger's entry written before it in this database.
CREATE TABLE history_entries (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id VARCHAR(36) NOT NULL UNIQUE,
    kind VARCHAR(16) NOT NULL,
    recorded_at TEXT NOT NULL,
    serial VARCHAR(64) NOT NULL,
    firmware VARCHAR(16) NOT NULL,
    operator TEXT NOT NULL,
    host TEXT NOT NULL,
    program TEXT NOT NULL,
    program_version TEXT NOT NULL,
    group_number INTEGER,
    title TEXT,
    units TEXT,
    gain INTEGER,
    method TEXT,
    fit_order INTEGER,
    forced INTEGER,
    forced_reading DOUBLE PRECISION,
    forced_value DOUBLE PRECISION,
    r2 DOUBLE PRECISION,
    standard_error DOUBLE PRECISION,
    complete INTEGER,
    lines_accepted INTEGER,
    detail TEXT NOT NULL,
    previous_hash CHAR(64) NOT NULL,
    hash CHAR(64) NOT NULL,
    received_at TEXT,
    database_user TEXT
);
CREATE INDEX history_entries_by_time ON history_entries (recorded_at, id);
CREATE INDEX history_entries_by_serial ON history_entries (serial, recorded_at);
CREATE INDEX history_entries_by_hash ON history_entries (serial, hash);
-- The sixteen coefficients of the group before and after a calibration.
CREATE TABLE history_coefficients (
    entry_id VARCHAR(36) NOT NULL REFERENCES history_entries (id),
    stage VARCHAR(6) NOT NULL CHECK (stage IN ('before', 'after')),
    gain INTEGER NOT NULL,
    coefficient_order INTEGER NOT NULL,
    hex VARCHAR(10) NOT NULL,
    value DOUBLE PRECISION,
    PRIMARY KEY (entry_id, stage, gain, coefficient_order)
);
-- The standards read for a calibration, in the order they were taken.
CREATE TABLE history_points (
    entry_id VARCHAR(36) NOT NULL REFERENCES history_entries (id),
    position INTEGER NOT NULL,
    reading DOUBLE PRECISION NOT NULL,
    value DOUBLE PRECISION NOT NULL,
    residual DOUBLE PRECISION NOT NULL,
    PRIMARY KEY (entry_id, position)
);
INSERT INTO schema_version (version) VALUES (2);
