-- Parameter list of the DVS-256 (2-phase closed-loop stepper, 24-48 VDC): the generic rows with the
-- limits of the 24-48 VDC power stage and assignable inputs and outputs. Its rows are all shared.

BEGIN;

INSERT INTO DriveRowSets (Drive, RowSet) VALUES
('DVS256', 'Generic'), ('DVS256', 'PowerStage48V'), ('DVS256', 'AssignableIo');

DROP TABLE IF EXISTS ParamTable_DVS256;
CREATE TABLE ParamTable_DVS256 (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS256 (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS256' AND Language = 'zh' ORDER BY Number;

DROP TABLE IF EXISTS ParamTable_DVS256_EN;
CREATE TABLE ParamTable_DVS256_EN (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS256_EN (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS256' AND Language = 'en' ORDER BY Number;

COMMIT;
