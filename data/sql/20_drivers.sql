-- Drive types by drive code (register 253) and protocol version (register 71; every version
-- below 300 is looked up as 200). ParaTable is the base name of the drive's parameter table;
-- the English table carries the suffix _EN. Code 0 is offline mode, looked up with the protocol
-- version of the last connection (0 before any).

BEGIN;

DROP TABLE IF EXISTS DriverTable;
CREATE TABLE DriverTable (DriverCode SMALLINT, ProtocolVerssion SMALLINT, DriverType TEXT, ParaTable TEXT);
INSERT INTO DriverTable (DriverCode, ProtocolVerssion, DriverType, ParaTable) VALUES
(0, 0, 'Offline (generic parameters)', 'ParameterTable'),
(0, 200, 'Offline (generic parameters)', 'ParameterTable'),
(0, 310, 'Offline (generic parameters)', 'ParameterTable'),
(256, 200, 'DVS-256 Closed-loop stepper 2-phase 24-48VDC', 'ParamTable_DVS256'),
(256, 310, 'DVS-256 Closed-loop stepper 2-phase 24-48VDC', 'ParamTable_DVS256'),
(257, 200, 'DVS-257 Closed-loop stepper 2-phase 24-80VDC', 'ParamTable_DVS257'),
(257, 310, 'DVS-257 Closed-loop stepper 2-phase 24-80VDC', 'ParamTable_DVS257'),
(258, 200, 'DVS-258 Closed-loop stepper 2-phase, homing and paths', 'ParamTable_DVS258'),
(258, 310, 'DVS-258 Closed-loop stepper 2-phase, homing and paths', 'ParamTable_DVS258'),
(259, 200, 'DVS-259 Closed-loop stepper 3-phase 220VAC', 'ParamTable_DVS259'),
(259, 310, 'DVS-259 Closed-loop stepper 3-phase 220VAC', 'ParamTable_DVS259');

COMMIT;
