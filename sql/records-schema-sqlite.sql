-- The field records downloaded from the loggers, kept beside the calibration history in a SQLite
-- file. The program creates these tables by itself; this file is that schema, statement by
-- statement.
CREATE TABLE IF NOT EXISTS record_schema_version (version INTEGER NOT NULL);
-- One row per import of a record file: where its records came from. history_entry is the id of
-- the download's history entry when the file is one the history knows (by its SHA-256); cut
-- marks a download that ended before the logger sent its last record.
CREATE TABLE IF NOT EXISTS record_imports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    serial VARCHAR(64) NOT NULL,
    file TEXT NOT NULL,
    file_sha256 CHAR(64) NOT NULL,
    history_entry VARCHAR(36),
    cut INTEGER NOT NULL,
    logging_interval_s INTEGER,
    records_read INTEGER NOT NULL,
    records_added INTEGER NOT NULL,
    unreadable_lines INTEGER NOT NULL,
    imported_at TEXT NOT NULL,
    operator TEXT NOT NULL,
    host TEXT NOT NULL,
    program TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS record_imports_by_serial ON record_imports (serial, id);
-- One row per record of a logger: a record is the same as another when the logger, the group,
-- the logger's time (zone-less, "YYYY-MM-DDThh:mm:ss") and the reading are the same. import_id
-- is the import that first brought it.
CREATE TABLE IF NOT EXISTS field_records (
    serial VARCHAR(64) NOT NULL,
    logged_at TEXT NOT NULL,
    group_number INTEGER NOT NULL,
    reading DOUBLE PRECISION NOT NULL,
    latitude DOUBLE PRECISION,
    longitude DOUBLE PRECISION,
    units TEXT NOT NULL,
    title TEXT,
    import_id INTEGER NOT NULL,
    PRIMARY KEY (serial, logged_at, group_number, reading)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS field_records_by_group
    ON field_records (serial, group_number, logged_at, reading);
INSERT INTO record_schema_version (version)
    SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM record_schema_version);
