-- The field records downloaded from the loggers, kept beside the calibration history on a
-- PostgreSQL server. The program runs this file when it first imports into a database that
-- lacks the tables; a lab's administrator may run it instead (dba-setup-postgresql.sql does).
CREATE TABLE IF NOT EXISTS record_schema_version (version INTEGER NOT NULL);

-- One row per import of a record file: where its records came from. history_entry is the id of
-- the download's history entry when the file is one the history knows (by its SHA-256); cut
-- marks a download that ended before the logger sent its last record. imported_at and
-- database_user are the server's own.
CREATE TABLE IF NOT EXISTS record_imports (
    id BIGSERIAL PRIMARY KEY,
    serial VARCHAR(64) NOT NULL,
    file TEXT NOT NULL,
    file_sha256 CHAR(64) NOT NULL,
    history_entry VARCHAR(36),
    cut BOOLEAN NOT NULL,
    logging_interval_s INTEGER,
    records_read BIGINT NOT NULL,
    records_added BIGINT NOT NULL,
    unreadable_lines BIGINT NOT NULL,
    imported_at TIMESTAMPTZ NOT NULL DEFAULT clock_timestamp(),
    operator TEXT NOT NULL,
    host TEXT NOT NULL,
    program TEXT NOT NULL,
    database_user TEXT NOT NULL DEFAULT current_user
);
CREATE INDEX IF NOT EXISTS record_imports_by_serial ON record_imports (serial, id);

-- One row per record of a logger: a record is the same as another when the logger, the group,
-- the logger's time (zone-less, as the logger keeps it) and the reading are the same. import_id
-- is the import that first brought it.
CREATE TABLE IF NOT EXISTS field_records (
    serial VARCHAR(64) NOT NULL,
    logged_at TIMESTAMP NOT NULL,
    group_number INTEGER NOT NULL,
    reading DOUBLE PRECISION NOT NULL,
    latitude DOUBLE PRECISION,
    longitude DOUBLE PRECISION,
    units TEXT NOT NULL,
    title TEXT,
    import_id BIGINT NOT NULL,
    PRIMARY KEY (serial, logged_at, group_number, reading)
);
CREATE INDEX IF NOT EXISTS field_records_by_group
    ON field_records (serial, group_number, logged_at, reading);

-- Records are evidence of the field: what was imported stays as it was imported.
CREATE OR REPLACE FUNCTION records_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'the field records are kept as imported: % on % is refused',
        TG_OP, TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege';
END
$$;
CREATE TRIGGER field_records_kept BEFORE UPDATE OR DELETE ON field_records
    FOR EACH ROW EXECUTE FUNCTION records_refuse_change();
CREATE TRIGGER record_imports_kept BEFORE UPDATE OR DELETE ON record_imports
    FOR EACH ROW EXECUTE FUNCTION records_refuse_change();

INSERT INTO record_schema_version (version)
    SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM record_schema_version);
