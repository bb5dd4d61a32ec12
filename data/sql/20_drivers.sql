-- Drive types by drive code (register 253) and protocol version (register 71; every version
-- below 300 is looked up as 200). ParaTable is the base name of the drive's parameter table;
-- the English table carries the suffix _EN. Code 0 is offline mode, looked up with the protocol
-- version of the last connection (0 before any).
--
-- The IO columns say which registers hold an input's or an output's function (IoFirstRegister to
-- IoLastRegister; an input's parameter name holds "SI", an output's "SO") and which runs of
-- LanguageTable list the functions each can take ("code:name" entries); NULL where the drive type has
-- no such registers. A new drive type with IO functions is a row here and its texts, nothing more.

BEGIN;

DROP TABLE IF EXISTS DriverTable;
CREATE TABLE DriverTable (DriverCode SMALLINT, ProtocolVerssion SMALLINT, DriverType TEXT, ParaTable TEXT,
  IoFirstRegister INTEGER, IoLastRegister INTEGER, IoInputFirstText INTEGER, IoInputLastText INTEGER,
  IoOutputFirstText INTEGER, IoOutputLastText INTEGER);
INSERT INTO DriverTable (DriverCode, ProtocolVerssion, DriverType, ParaTable,
  IoFirstRegister, IoLastRegister, IoInputFirstText, IoInputLastText, IoOutputFirstText, IoOutputLastText) VALUES
(0, 0, 'Offline (generic parameters)', 'ParameterTable', NULL, NULL, NULL, NULL, NULL, NULL),
(0, 200, 'Offline (generic parameters)', 'ParameterTable', NULL, NULL, NULL, NULL, NULL, NULL),
(0, 310, 'Offline (generic parameters)', 'ParameterTable', NULL, NULL, NULL, NULL, NULL, NULL),
(256, 200, 'DVS-256 Closed-loop stepper 2-phase 24-48VDC', 'ParamTable_DVS256', 101, 120, 40020, 40028, 40030, 40033),
(256, 310, 'DVS-256 Closed-loop stepper 2-phase 24-48VDC', 'ParamTable_DVS256', 101, 120, 40020, 40028, 40030, 40033),
(257, 200, 'DVS-257 Closed-loop stepper 2-phase 24-80VDC', 'ParamTable_DVS257', 101, 120, 40020, 40028, 40030, 40033),
(257, 310, 'DVS-257 Closed-loop stepper 2-phase 24-80VDC', 'ParamTable_DVS257', 101, 120, 40020, 40028, 40030, 40033),
(258, 200, 'DVS-258 Closed-loop stepper 2-phase, homing and paths', 'ParamTable_DVS258', 101, 120, 40040, 40054, 40060, 40066),
(258, 310, 'DVS-258 Closed-loop stepper 2-phase, homing and paths', 'ParamTable_DVS258', 101, 120, 40040, 40054, 40060, 40066),
(259, 200, 'DVS-259 Closed-loop stepper 3-phase 220VAC', 'ParamTable_DVS259', NULL, NULL, NULL, NULL, NULL, NULL),
(259, 310, 'DVS-259 Closed-loop stepper 3-phase 220VAC', 'ParamTable_DVS259', NULL, NULL, NULL, NULL, NULL, NULL);

COMMIT;
