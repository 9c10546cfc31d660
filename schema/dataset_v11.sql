/*
 * Dataset of version 11.9.9: applied on top of dataset.sql and
 * dataset_old.sql. Below 12.0.0 there is no ACCDEF1.READ_ONLY, and the
 * version is below what the export requires (16.0.0) and below the newest
 * dataset update step. Not loadable on its own.
 */

SET SQL DIALECT 3;

ALTER TABLE ACCDEF1 DROP READ_ONLY;

COMMIT;

UPDATE ACCVERSION SET MAJOR = 11, MINOR1 = 9, MINOR2 = 9 WHERE REC = 1;

COMMIT;
