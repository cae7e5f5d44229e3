-- The calibration history, schema 2, on a PostgreSQL server. The program runs this file when it
-- finds an empty database (and when it upgrades a schema 1 database in place); a lab's
-- administrator may run it instead, with dba-setup-postgresql.sql, so that the program's users
-- need no right to create tables.
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);

-- One row per entry. The chain: hash is SHA-256 over the entry's canonical text, which ends
-- with previous_hash, the hash of the logger's entry written before it in this database.
-- received_at and database_user are the server's own: set when the row arrives.
CREATE TABLE history_entries (
    seq BIGSERIAL PRIMARY KEY,
    id VARCHAR(36) NOT NULL UNIQUE,
    kind VARCHAR(16) NOT NULL,
    recorded_at TIMESTAMPTZ NOT NULL,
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
    forced BOOLEAN,
    forced_reading DOUBLE PRECISION,
    forced_value DOUBLE PRECISION,
    r2 DOUBLE PRECISION,
    standard_error DOUBLE PRECISION,
    complete BOOLEAN,
    lines_accepted INTEGER,
    detail JSONB NOT NULL,
    previous_hash CHAR(64) NOT NULL,
    hash CHAR(64) NOT NULL,
    received_at TIMESTAMPTZ NOT NULL DEFAULT clock_timestamp(),
    database_user TEXT NOT NULL DEFAULT current_user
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

-- What the server says of an entry is the server's: a client cannot send its own time or user.
CREATE FUNCTION history_stamp_received() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.received_at := clock_timestamp();
    NEW.database_user := current_user;
    RETURN NEW;
END
$$;
CREATE TRIGGER history_entries_stamp BEFORE INSERT ON history_entries
    FOR EACH ROW EXECUTE FUNCTION history_stamp_received();

-- The history is evidence: what was written stays as it was written.
CREATE FUNCTION history_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'the calibration history is kept as written: % on % is refused',
        TG_OP, TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege';
END
$$;
CREATE TRIGGER history_entries_kept BEFORE UPDATE OR DELETE ON history_entries
    FOR EACH ROW EXECUTE FUNCTION history_refuse_change();
CREATE TRIGGER history_coefficients_kept BEFORE UPDATE OR DELETE ON history_coefficients
    FOR EACH ROW EXECUTE FUNCTION history_refuse_change();
CREATE TRIGGER history_points_kept BEFORE UPDATE OR DELETE ON history_points
    FOR EACH ROW EXECUTE FUNCTION history_refuse_change();
CREATE TRIGGER history_entries_not_emptied BEFORE TRUNCATE ON history_entries
    FOR EACH STATEMENT EXECUTE FUNCTION history_refuse_change();

INSERT INTO schema_version (version) VALUES (2);
