-- Tallyvo base schema: report tree and the text functions the report statements call.
-- Columns that the schema upgrade adds on connect are left out here on purpose.

CREATE TABLE REPORT_MENU (
    ITEM_NO     INTEGER NOT NULL,
    ITEM_NAME   VARCHAR(100),
    PARENT_NO   INTEGER,
    LINK_MODULE VARCHAR(50),
    SEQ         VARCHAR(10),
    U_YN        VARCHAR(1),
    CONSTRAINT PK_REPORT_MENU PRIMARY KEY (ITEM_NO)
);


SET TERM ^ ;

-- The trial balance and the ledgers call SUBSTR(text, first, last) and STRLEN(text), which
-- Firebird 3 does not provide without its old function library. Positions are 1-based and
-- both ends are included; a last position before the first gives the empty text.
CREATE FUNCTION SUBSTR (S VARCHAR(8191), FIRST_POS INTEGER, LAST_POS INTEGER)
RETURNS VARCHAR(8191)
AS
BEGIN
  IF (S IS NULL OR FIRST_POS IS NULL OR LAST_POS IS NULL) THEN
    RETURN NULL;
  IF (FIRST_POS < 1) THEN
    FIRST_POS = 1;
  IF (LAST_POS < FIRST_POS) THEN
    RETURN '';
  RETURN SUBSTRING(S FROM FIRST_POS FOR LAST_POS - FIRST_POS + 1);
END^

CREATE FUNCTION STRLEN (S VARCHAR(8191))
RETURNS INTEGER
AS
BEGIN
  RETURN CHAR_LENGTH(S);
END^

SET TERM ; ^
