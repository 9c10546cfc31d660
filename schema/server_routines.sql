-- The server file routines of the system database (mraccdef.fdb): a UDR
-- library built from src/udr, installed as <plugins>/udr/ruvato_fileops.so on
-- the database server. Load into the system database of a server installation:
--   isql-fb -q -user SYSDBA -i schema/server_routines.sql /path/mraccdef.fdb
-- (or append to the loader script after system.sql). The data roots the
-- routines may touch are listed in <server root>/ruvato_udr.conf on the server.
SET TERM ^ ;

CREATE OR ALTER PROCEDURE FILEOPERATION (
  MODE      VARCHAR(10)  CHARACTER SET ASCII,
  FILEPATH1 VARCHAR(255) CHARACTER SET SJIS_0208,
  FILEPATH2 VARCHAR(255) CHARACTER SET SJIS_0208)
RETURNS (WBOOL INTEGER)
EXTERNAL NAME 'ruvato_fileops!fileoperation' ENGINE UDR^

CREATE OR ALTER PROCEDURE DIRECTORYTEST (
  MODE      VARCHAR(10)  CHARACTER SET ASCII,
  FILEPATH1 VARCHAR(255) CHARACTER SET SJIS_0208)
RETURNS (WBOOL INTEGER)
EXTERNAL NAME 'ruvato_fileops!directorytest' ENGINE UDR^

CREATE OR ALTER PROCEDURE LONGTOSHORTFILENAME (
  LONGNAME  VARCHAR(255) CHARACTER SET SJIS_0208)
RETURNS (SHORTNAME VARCHAR(255) CHARACTER SET SJIS_0208)
EXTERNAL NAME 'ruvato_fileops!longtoshortfilename' ENGINE UDR^

SET TERM ; ^
COMMIT;
