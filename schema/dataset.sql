/*
 * Dataset database of the accounting product (mracc.fdb, one per data
 * folder), current schema: ACCVERSION 16.0.0 with every optional column
 * and the optional table TUSIN_ID.
 *
 * Covers the tables this link system reads or writes: company settings,
 * accounts, facilities and rights, typed settings, the fixed-asset register
 * and the journal tables it counts. Meant for tests, fixtures and the demo.
 *
 * Load into a database created with DEFAULT CHARACTER SET SJIS_0208, dialect 3
 * (schema/create-db.sh). VARCHAR(n) CHARACTER SET SJIS_0208 holds at most 2n
 * bytes. Dates of the dataset are DATE (calendar days; the catalogue in the
 * system database uses TIMESTAMP). Money and rates use the domain CURRENCY,
 * a four-decimal fixed point held as a 64-bit integer (1 = 0.0001).
 */

SET SQL DIALECT 3;

CREATE DOMAIN CURRENCY AS NUMERIC(18,4);

COMMIT;

/* ---------------------------------------------------------------- version */

/* Schema version of the dataset. Readers use both "WHERE REC=1" and the
   newest row, so a fixture keeps one row, REC 1 = the current version. */
CREATE TABLE ACCVERSION (
  REC    INTEGER NOT NULL,
  MAJOR  INTEGER NOT NULL,
  MINOR1 INTEGER NOT NULL,
  MINOR2 INTEGER NOT NULL,
  CONSTRAINT PK_ACCVERSION PRIMARY KEY (REC)
);

/* -------------------------------------------------------- company settings */

/* Exactly one row (REC 1) per dataset. Text widths follow the catalogue
   where a value is copied there (ENTTEXT, SHOUGOU 20; SCODE1 10) and common
   sizes elsewhere. Tax rates are percentages (8.0000 = 8 %).
   Optional columns (absent in older schemas; readers look them up by name):
   KESSAN_KIKAN, CASHFLOW_KIKAN1, CASHFLOW_KIKAN2, SDAI_HASUU3, KURIKOSI1,
   KURIKOSI2, GENKA_HWORD6, WEB_HOLDER, CLOUD_LINE, CLOUD_TIME, READ_ONLY
   (READ_ONLY exists from dataset version 12.0.0). */
CREATE TABLE ACCDEF1 (
  REC             INTEGER NOT NULL,
  GROUPID         INTEGER DEFAULT 10000,
  ENTTEXT         VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  SERIAL          VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  TANTOU          INTEGER DEFAULT 0,
  GYOUSHU         INTEGER DEFAULT 0,
  DATATYPE        INTEGER DEFAULT 0,
  CODETYPE        INTEGER DEFAULT 0,
  SCODE1          VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  SCODE2          VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  SKANA           VARCHAR(40)  CHARACTER SET SJIS_0208 DEFAULT '',
  SHOUGOU         VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  POST            VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  ADD1            VARCHAR(40)  CHARACTER SET SJIS_0208 DEFAULT '',
  ADD2            VARCHAR(40)  CHARACTER SET SJIS_0208 DEFAULT '',
  TEL             VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_ADD1         VARCHAR(40)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_ADD2         VARCHAR(40)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_KANA         VARCHAR(40)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_SIMEI        VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_GYOUSHU      VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_YAGO         VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_KANYU        VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_TEL          VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_SHOKUGYO1    VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  AO_SHOKUGYO2    VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  MAIL            VARCHAR(100) CHARACTER SET SJIS_0208 DEFAULT '',
  ZZKISHU         DATE,
  ZKISHU          DATE,
  NENDO           INTEGER DEFAULT 0,
  KISHU           DATE,
  KIMATU          DATE,
  KAISI           DATE,
  SIME            INTEGER DEFAULT 99,
  KAISINO         INTEGER DEFAULT 1,
  GENGOU_FLG      INTEGER DEFAULT 0,
  GENGOU_HOSEI    INTEGER DEFAULT 0,
  GENGOU_NAME     VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  YAKUMEI1        VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  YAKUMEI2        VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  YAKUMEI3        VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  OLD_TAX_RATE1   CURRENCY DEFAULT 0,
  OLD_TAX_RATE2   CURRENCY DEFAULT 0,
  OLD_TAX_RATE3   CURRENCY DEFAULT 0,
  OLD_TAX_RATE4   CURRENCY DEFAULT 0,
  OLD_TAX_RATE5   CURRENCY DEFAULT 0,
  NEW_TAX_RATE1   CURRENCY DEFAULT 0,
  NEW_TAX_RATE2   CURRENCY DEFAULT 0,
  NEW_TAX_RATE3   CURRENCY DEFAULT 0,
  NEW_TAX_RATE4   CURRENCY DEFAULT 0,
  NEW_TAX_RATE5   CURRENCY DEFAULT 0,
  CHG_DAYS1       DATE,
  CHG_DAYS2       DATE,
  CHG_DAYS3       DATE,
  CHG_DAYS4       DATE,
  CHG_DAYS5       DATE,
  KANSA_FIXDATE   DATE,
  KANSA_DATE      DATE,
  CALCU           INTEGER DEFAULT 0,
  TAXU_HASUU      INTEGER DEFAULT 0,
  TAXH_HASUU      INTEGER DEFAULT 0,
  TAXDEFUH        INTEGER DEFAULT 0,
  TAXKANNI        INTEGER DEFAULT 0,
  TAXJIGYOU       INTEGER DEFAULT 0,
  GENKAPRINT      INTEGER DEFAULT 0,
  KANSA_LOCK      INTEGER DEFAULT 0,
  TEGATADICSW     INTEGER DEFAULT 0,
  KESSAN_KIKAN    INTEGER DEFAULT 0,
  CASHFLOW_KIKAN1 INTEGER DEFAULT 0,
  CASHFLOW_KIKAN2 INTEGER DEFAULT 0,
  CASHFLOWSW      INTEGER DEFAULT 0,
  SDAI_HASUU1     INTEGER DEFAULT 0,
  SDAI_HASUU2     INTEGER DEFAULT 0,
  SDAI_HASUU3     INTEGER DEFAULT 0,
  CONVERT         INTEGER DEFAULT 0,
  SHOUHYOU        INTEGER DEFAULT 0,
  SITEN           INTEGER DEFAULT 0,
  BUMON           INTEGER DEFAULT 0,
  DATALOCK        INTEGER DEFAULT 0,
  GENKA_USE       INTEGER DEFAULT 0,
  GENKA_HWORD1    VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  GENKA_HWORD2    VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  GENKA_HWORD3    VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  GENKA_HWORD4    VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  GENKA_HWORD5    VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  GENKA_HWORD6    VARCHAR(10)  CHARACTER SET SJIS_0208 DEFAULT '',
  PASWORD         VARCHAR(16)  CHARACTER SET SJIS_0208 DEFAULT '',
  WEB_HOLDER      VARCHAR(20)  CHARACTER SET SJIS_0208 DEFAULT '',
  FUMEI_KCODE     VARCHAR(6)   CHARACTER SET ASCII DEFAULT '',
  KURIKOSI1       INTEGER DEFAULT 0,
  KURIKOSI2       INTEGER DEFAULT 0,
  CLOUD_LINE      INTEGER DEFAULT 0,
  CLOUD_TIME      TIMESTAMP,
  READ_ONLY       INTEGER DEFAULT 0,
  CONSTRAINT PK_ACCDEF1 PRIMARY KEY (REC)
);

/* --------------------------------------------------------------- accounts */

/* Chart of accounts. KCODE is the internal code the register joins on;
   USERCODE the code shown to users. */
CREATE TABLE KAMOKUMST (
  KCODE    VARCHAR(6)  CHARACTER SET ASCII NOT NULL,
  USERCODE VARCHAR(10) CHARACTER SET SJIS_0208 DEFAULT '',
  KNAME    VARCHAR(20) CHARACTER SET SJIS_0208 DEFAULT '',
  CONSTRAINT PK_KAMOKUMST PRIMARY KEY (KCODE)
);

/* Special accounts by fixed name ("現金", "仮払消費税", ...). */
CREATE TABLE ACCDEF2 (
  KNAME VARCHAR(20) CHARACTER SET SJIS_0208 NOT NULL,
  KCODE VARCHAR(6)  CHARACTER SET ASCII DEFAULT '',
  CONSTRAINT PK_ACCDEF2 PRIMARY KEY (KNAME)
);

/* Names of total groups ("5880", "5580", ...). Readers keep the last row
   of a group, so KGROUP is not unique. */
CREATE TABLE ACCTOTALNAME (
  KGROUP   VARCHAR(10) CHARACTER SET ASCII NOT NULL,
  PLUSNAME VARCHAR(20) CHARACTER SET SJIS_0208 DEFAULT ''
);
CREATE INDEX IX_ACCTOTALNAME_KGROUP ON ACCTOTALNAME (KGROUP);

/* Departments; a blank code row may exist and is not counted. */
CREATE TABLE BUMONMST (
  BCODE VARCHAR(10) CHARACTER SET SJIS_0208 NOT NULL,
  BNAME VARCHAR(20) CHARACTER SET SJIS_0208 DEFAULT '',
  CONSTRAINT PK_BUMONMST PRIMARY KEY (BCODE)
);

/* Facilities (head office and branches). The row with SCODE ' ' is the
   company-wide row (blank codes are never counted as branches; Firebird
   compares ' ' and '' as equal, so there is at most one). XSTR holds
   name=value lines (e.g. "RENDOCODE="), XSTR7 a settings text up to 8000
   bytes. MB_JIGYOU 16 = head-office kind of a medical corporation. */
CREATE TABLE SISETUMST (
  SCODE       VARCHAR(10)   CHARACTER SET ASCII NOT NULL,
  SNAME       VARCHAR(20)   CHARACTER SET SJIS_0208 DEFAULT '',
  BUMEX       INTEGER DEFAULT 0,
  XSTR        VARCHAR(1000) CHARACTER SET SJIS_0208 DEFAULT '',
  MB_JIGYOU   INTEGER DEFAULT 0,
  XSTR7       VARCHAR(4000) CHARACTER SET SJIS_0208 DEFAULT '',
  SIWAKECOUNT INTEGER DEFAULT 0,
  CONSTRAINT PK_SISETUMST PRIMARY KEY (SCODE)
);

/* Branch rights and default branch per operator (full code). Not keyed:
   the accounting product does not prevent duplicate grant rows. */
CREATE TABLE OPLICENSE (
  OPCODE INTEGER NOT NULL,
  SCODE  VARCHAR(10) CHARACTER SET ASCII NOT NULL
);
CREATE INDEX IX_OPLICENSE_OPCODE ON OPLICENSE (OPCODE);

CREATE TABLE OPDEFSISETU (
  OPCODE INTEGER NOT NULL,
  SCODE  VARCHAR(10) CHARACTER SET ASCII NOT NULL
);
CREATE INDEX IX_OPDEFSISETU_OPCODE ON OPDEFSISETU (OPCODE);

/* --------------------------------------------------------- typed settings */

/* Typed name/value settings ("基本設定" / "合算データ区分", ...). Names reach
   28 bytes ("250%定率法で償却する経過措置"), hence 40 characters. */
CREATE TABLE ACCREG (
  AGROUP VARCHAR(20)   CHARACTER SET SJIS_0208 NOT NULL,
  ACODE  VARCHAR(40)   CHARACTER SET SJIS_0208 NOT NULL,
  ATYPE  VARCHAR(10)   CHARACTER SET SJIS_0208 DEFAULT '',
  ATEXT  VARCHAR(1000) CHARACTER SET SJIS_0208 DEFAULT '',
  CONSTRAINT PK_ACCREG PRIMARY KEY (AGROUP, ACODE)
);

/* Pictures (file bytes) and memos (CP932 text lines) per group and key;
   FVALUE is a binary blob so both pass unchanged. */
CREATE TABLE ACCREG_BLOB_BINARY (
  FGROUP VARCHAR(20) CHARACTER SET SJIS_0208 NOT NULL,
  FKEY   VARCHAR(40) CHARACTER SET SJIS_0208 NOT NULL,
  FTYPE  VARCHAR(10) CHARACTER SET SJIS_0208 DEFAULT '',
  FVALUE BLOB SUB_TYPE 0 SEGMENT SIZE 80,
  CONSTRAINT PK_ACCREG_BLOB_BINARY PRIMARY KEY (FGROUP, FKEY)
);

/* Communication accounts 1..5 (optional table: newer schemas only). */
CREATE TABLE TUSIN_ID (
  REC     INTEGER NOT NULL,
  HOLDER  VARCHAR(20) CHARACTER SET SJIS_0208 DEFAULT '',
  PASWORD VARCHAR(16) CHARACTER SET SJIS_0208 DEFAULT '',
  CONSTRAINT PK_TUSIN_ID PRIMARY KEY (REC)
);

/* Operators working in the dataset; emptied after every restore. */
CREATE TABLE OPINF (
  OPCODE    INTEGER NOT NULL,
  PCNAME    VARCHAR(255) CHARACTER SET SJIS_0208 DEFAULT '',
  LOGONTIME TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

/* ------------------------------------------------- consumption tax */

/* Consumption tax categories, read whole in code order. TAX_CODE is text
   so that codes keep their leading zeros ("00", "10"); TAX_REC, TAX_HOUSIKI
   (calculation method), TAX_UH (tax included / excluded) and TAX_DAC are
   numbers; TAX_GNAM is the group name, TAX_NAME and TAX_NAME2 the short and
   the long name. Widths are common sizes (the product's are not documented). */
CREATE TABLE TAXMST (
  TAX_CODE    VARCHAR(4)  CHARACTER SET ASCII NOT NULL,
  TAX_REC     INTEGER DEFAULT 0,
  TAX_GNAM    VARCHAR(20) CHARACTER SET SJIS_0208 DEFAULT '',
  TAX_NAME    VARCHAR(20) CHARACTER SET SJIS_0208 DEFAULT '',
  TAX_HOUSIKI INTEGER DEFAULT 0,
  TAX_UH      INTEGER DEFAULT 0,
  TAX_DAC     INTEGER DEFAULT 0,
  TAX_NAME2   VARCHAR(40) CHARACTER SET SJIS_0208 DEFAULT '',
  CONSTRAINT PK_TAXMST PRIMARY KEY (TAX_CODE)
);

/* ------------------------------------------------------------- journal */

/* Journal entries, only as far as they are counted: DELFLG 0 = valid,
   1 = replaced by a change, 2 = deleted. KAKOSIWAKE1/2 hold the entries
   of the two previous fiscal years in the same form. SISETUMST.SIWAKECOUNT
   is the facility's running entry number (entries numbered per facility). */
CREATE TABLE SIWAKE (
  REC     INTEGER NOT NULL,
  SCODE   VARCHAR(10) CHARACTER SET ASCII DEFAULT '',
  DENDATE DATE,
  KINGAKU CURRENCY DEFAULT 0,
  DELFLG  INTEGER DEFAULT 0,
  CONSTRAINT PK_SIWAKE PRIMARY KEY (REC)
);

CREATE TABLE KAKOSIWAKE1 (
  REC     INTEGER NOT NULL,
  SCODE   VARCHAR(10) CHARACTER SET ASCII DEFAULT '',
  DENDATE DATE,
  KINGAKU CURRENCY DEFAULT 0,
  DELFLG  INTEGER DEFAULT 0,
  CONSTRAINT PK_KAKOSIWAKE1 PRIMARY KEY (REC)
);

CREATE TABLE KAKOSIWAKE2 (
  REC     INTEGER NOT NULL,
  SCODE   VARCHAR(10) CHARACTER SET ASCII DEFAULT '',
  DENDATE DATE,
  KINGAKU CURRENCY DEFAULT 0,
  DELFLG  INTEGER DEFAULT 0,
  CONSTRAINT PK_KAKOSIWAKE2 PRIMARY KEY (REC)
);

/* ------------------------------------------------------ fixed-asset register */

/* GSHOUHOU: 1 straight-line, 2 declining-balance, 3 deferred (equal
   amortisation), 4 lump-sum, 5 small-amount, 6 lease-period straight-line.
   SYOUKIKANSTR/SYOUKIKANEND: first and last month (1..12) of depreciation in
   the fiscal year. TEIRITU250, TEIRITU200 and SYUTOKUKAGAKUCHOSEI are
   optional (newer schemas). BCODE and BIKOU stand for the many register
   columns this system does not read. */
CREATE TABLE KS_SISAN (
  REC                       INTEGER NOT NULL,
  KANRI                     VARCHAR(10) CHARACTER SET ASCII,
  KCODE                     VARCHAR(6)  CHARACTER SET ASCII,
  MEISYOU                   VARCHAR(20) CHARACTER SET SJIS_0208,
  GSHOUHOU                  INTEGER DEFAULT 1,
  SYUTODATE                 DATE,
  TAIYOUYY                  INTEGER,
  SYUTOKIN                  CURRENCY,
  KISOKIN                   CURRENCY,
  SYOURITU                  CURRENCY,
  SYOUKIKANSTR              INTEGER,
  SYOUKIKANEND              INTEGER,
  FUTUSYOUKIN               CURRENCY,
  WARISYOUKIN               CURRENCY,
  SYOUKINKEI                CURRENCY,
  MATUMISYOUKIN             CURRENCY,
  KAITEISYUTOKUKAGAKU       CURRENCY DEFAULT 0,
  ISINPKAITEISYUTOKUKAGAKU  INTEGER DEFAULT 0,
  KAITEISYUTOKUKAGAKU_INPUT CURRENCY DEFAULT 0,
  ZANKAHOSYOUGAKU           CURRENCY DEFAULT 0,
  BCODE                     VARCHAR(10) CHARACTER SET ASCII DEFAULT '',
  BIKOU                     VARCHAR(40) CHARACTER SET SJIS_0208 DEFAULT '',
  TEIRITU250                INTEGER DEFAULT 0,
  TEIRITU200                INTEGER DEFAULT 0,
  SYUTOKUKAGAKUCHOSEI       CURRENCY DEFAULT 0,
  CONSTRAINT PK_KS_SISAN PRIMARY KEY (REC)
);
CREATE INDEX IX_KS_SISAN_GSHOUHOU ON KS_SISAN (GSHOUHOU);

COMMIT;

/* ----------------------------------------------------------------- seeds */

INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, 16, 0, 0);

COMMIT;
