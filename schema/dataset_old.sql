/*
 * Dataset without the optional columns: applied on top of dataset.sql.
 * The version stays 16.0.0, so a reader must tolerate the missing columns
 * on its own. READ_ONLY stays, since every dataset from version 12.0.0 has
 * it (dataset_v11.sql removes it together with the version).
 * Not loadable on its own.
 */

SET SQL DIALECT 3;

ALTER TABLE ACCDEF1
  DROP KESSAN_KIKAN, DROP CASHFLOW_KIKAN1, DROP CASHFLOW_KIKAN2,
  DROP SDAI_HASUU3, DROP KURIKOSI1, DROP KURIKOSI2, DROP GENKA_HWORD6,
  DROP WEB_HOLDER, DROP CLOUD_LINE, DROP CLOUD_TIME;

ALTER TABLE KS_SISAN
  DROP TEIRITU250, DROP TEIRITU200, DROP SYUTOKUKAGAKUCHOSEI;

DROP TABLE TUSIN_ID;

COMMIT;
