-- Generic parameter list, shown before a drive is identified and in offline mode: the Generic row
-- set of 25_parameter_rows.sql. Its distinct Class values also fill the class filter of each language.

BEGIN;

DROP TABLE IF EXISTS ParameterTable;
CREATE TABLE ParameterTable (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParameterTable (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM ParameterRows WHERE RowSet = 'Generic' ORDER BY Number;

DROP TABLE IF EXISTS ParameterTable_EN;
CREATE TABLE ParameterTable_EN (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParameterTable_EN (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM ParameterRows_EN WHERE RowSet = 'Generic' ORDER BY Number;

COMMIT;
