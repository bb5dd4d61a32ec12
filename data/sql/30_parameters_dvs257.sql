-- Parameter list of the DVS-257 (2-phase closed-loop stepper, 24-80 VDC): the generic rows with
-- assignable inputs and outputs, and its own current, motor and voltage rows.

BEGIN;

INSERT INTO DriveRowSets (Drive, RowSet) VALUES
('DVS257', 'Generic'), ('DVS257', 'AssignableIo'), ('DVS257', 'DVS257');

INSERT INTO ParameterRows (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('DVS257', 101, 3, '基本参数', '电机额定电流', 4200, '100~8000', 'mA', '按电机铭牌的相电流设置, 闭环时为峰值电流上限'),
('DVS257', 112, 15, '基本参数', '电机相电阻', 500, '10~30000', 'mΩ', '用于电流环自整定'),
('DVS257', 113, 29, '基本参数', '电机相电感', 350, '1~30000', '0.01mH', '用于电流环自整定'),
('DVS257', 500, 200, '保护参数', '过流保护阈值', 11000, '1000~14000', 'mA', '相电流瞬时值超过该值时报过流'),
('DVS257', 502, 202, '保护参数', '过压保护阈值', 950, '500~1000', '0.1V', '母线电压超过该值时报过压'),
('DVS257', 503, 203, '保护参数', '欠压保护阈值', 200, '150~400', '0.1V', '母线电压低于该值时报欠压');

INSERT INTO ParameterRows_EN (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('DVS257', 101, 3, 'Basic', 'Motor rated current', 4200, '100~8000', 'mA', 'Set to the motor''s nameplate phase current; caps the peak current in closed loop'),
('DVS257', 112, 15, 'Basic', 'Motor phase resistance', 500, '10~30000', 'mOhm', 'Used by the current-loop auto-tuning'),
('DVS257', 113, 29, 'Basic', 'Motor phase inductance', 350, '1~30000', '0.01mH', 'Used by the current-loop auto-tuning'),
('DVS257', 500, 200, 'Protection', 'Over-current limit', 11000, '1000~14000', 'mA', 'Over-current alarm when the instantaneous phase current exceeds it'),
('DVS257', 502, 202, 'Protection', 'Over-voltage limit', 950, '500~1000', '0.1V', 'Over-voltage alarm when the bus voltage exceeds it'),
('DVS257', 503, 203, 'Protection', 'Under-voltage limit', 200, '150~400', '0.1V', 'Under-voltage alarm when the bus voltage falls below it');

DROP TABLE IF EXISTS ParamTable_DVS257;
CREATE TABLE ParamTable_DVS257 (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS257 (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS257' AND Language = 'zh' ORDER BY Number;

DROP TABLE IF EXISTS ParamTable_DVS257_EN;
CREATE TABLE ParamTable_DVS257_EN (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS257_EN (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS257' AND Language = 'en' ORDER BY Number;

COMMIT;
