-- Sets up a PostgreSQL database for the Keldervox calibration history, for a lab's database
-- administrator. Run it once, as the database's owner, in the new, empty database:
--
--     createdb -O history_owner keldervox_history
--     psql -d keldervox_history -U history_owner -v ON_ERROR_STOP=1 -f dba-setup-postgresql.sql
--
-- It creates the tables of the history and of the field records (with triggers that refuse
-- every UPDATE, DELETE and TRUNCATE of entries, and every UPDATE and DELETE of records) and a
-- role, keldervox_recorder, that may read and add entries and records and nothing else.
-- Then give that role to each technician's login:
--
--     CREATE ROLE alice LOGIN PASSWORD '...' IN ROLE keldervox_recorder;
--
-- The program finds the schema in place and never needs more rights than these.
\set ON_ERROR_STOP 1
BEGIN;
\ir history-schema-postgresql.sql
\ir records-schema-postgresql.sql

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'keldervox_recorder') THEN
        CREATE ROLE keldervox_recorder NOLOGIN;
    END IF;
END
$$;
REVOKE ALL ON history_entries, history_coefficients, history_points, schema_version
    FROM PUBLIC;
GRANT SELECT ON schema_version TO keldervox_recorder;
GRANT SELECT, INSERT ON history_entries, history_coefficients, history_points
    TO keldervox_recorder;
GRANT USAGE ON SEQUENCE history_entries_seq_seq TO keldervox_recorder;
REVOKE ALL ON record_imports, field_records, record_schema_version FROM PUBLIC;
GRANT SELECT ON record_schema_version TO keldervox_recorder;
GRANT SELECT, INSERT ON record_imports, field_records TO keldervox_recorder;
GRANT USAGE ON SEQUENCE record_imports_id_seq TO keldervox_recorder;
COMMIT;
