-- Parameter list of the DVS-259 (3-phase closed-loop stepper, 220 VAC); its inputs and outputs
-- have fixed functions. The generic rows with its own current, motor, voltage and input/output rows;
-- it has no limit inputs, so no limit switch action (512).

BEGIN;

INSERT INTO DriveRowSets (Drive, RowSet) VALUES
('DVS259', 'Generic'), ('DVS259', 'DVS259');

INSERT INTO ParameterRows (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('DVS259', 101, 3, '基本参数', '电机额定电流', 5000, '100~7000', 'mA', '按电机铭牌的相电流设置, 闭环时为峰值电流上限'),
('DVS259', 110, 10, '基本参数', '编码器线数', 2500, '250~10000', '线', '每转线数, 四倍频后为每转计数; 按电机编码器设置'),
('DVS259', 112, 15, '基本参数', '电机相电阻', 1500, '10~30000', 'mΩ', '用于电流环自整定'),
('DVS259', 113, 29, '基本参数', '电机相电感', 600, '1~30000', '0.01mH', '用于电流环自整定'),
('DVS259', 202, 4, '控制参数', '测试电流', 1000, '0~7000', 'mA', '电流环测试时注入的电流, 不应超过电机额定电流'),
('DVS259', 330, 130, '输入输出', '使能输入逻辑 ENA', 0, '0~1', '-', '0: 输入导通时电机释放, 1: 输入导通时电机使能'),
('DVS259', 331, 131, '输入输出', '报警输出逻辑 ALM', 0, '0~1', '-', '0: 报警时输出断开, 1: 报警时输出导通'),
('DVS259', 332, 132, '输入输出', '到位输出逻辑 PEND', 1, '0~1', '-', '0: 到位时输出断开, 1: 到位时输出导通'),
('DVS259', 333, 133, '输入输出', 'OUT2 输出功能', 0, '0~2', '-', '0: 到位, 1: 抱闸, 2: 速度到达'),
('DVS259', 334, 134, '输入输出', '输入滤波时间', 2, '0~20', 'ms', 'ENA及报警清除输入的滤波时间'),
('DVS259', 500, 200, '保护参数', '过流保护阈值', 10000, '1000~12000', 'mA', '相电流瞬时值超过该值时报过流'),
('DVS259', 502, 202, '保护参数', '过压保护阈值', 3900, '3000~4200', '0.1V', '母线电压超过该值时报过压'),
('DVS259', 503, 203, '保护参数', '欠压保护阈值', 1900, '1500~2500', '0.1V', '母线电压低于该值时报欠压');

INSERT INTO ParameterRows_EN (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('DVS259', 101, 3, 'Basic', 'Motor rated current', 5000, '100~7000', 'mA', 'Set to the motor''s nameplate phase current; caps the peak current in closed loop'),
('DVS259', 110, 10, 'Basic', 'Encoder resolution', 2500, '250~10000', 'lines', 'Lines per revolution (counts per revolution / 4); set to match the motor''s encoder'),
('DVS259', 112, 15, 'Basic', 'Motor phase resistance', 1500, '10~30000', 'mOhm', 'Used by the current-loop auto-tuning'),
('DVS259', 113, 29, 'Basic', 'Motor phase inductance', 600, '1~30000', '0.01mH', 'Used by the current-loop auto-tuning'),
('DVS259', 202, 4, 'Control', 'Test current', 1000, '0~7000', 'mA', 'Current injected by the current-loop test; keep it below the motor''s rated current'),
('DVS259', 330, 130, 'IO', 'ENA input logic', 0, '0~1', '-', '0: motor released while the input conducts, 1: motor enabled while it conducts'),
('DVS259', 331, 131, 'IO', 'ALM output logic', 0, '0~1', '-', '0: output opens on an alarm, 1: output closes on an alarm'),
('DVS259', 332, 132, 'IO', 'PEND output logic', 1, '0~1', '-', '0: output opens when in position, 1: output closes when in position'),
('DVS259', 333, 133, 'IO', 'OUT2 output function', 0, '0~2', '-', '0: in position, 1: brake, 2: speed reached'),
('DVS259', 334, 134, 'IO', 'Input filter time', 2, '0~20', 'ms', 'Filter time of the ENA and alarm-clear inputs'),
('DVS259', 500, 200, 'Protection', 'Over-current limit', 10000, '1000~12000', 'mA', 'Over-current alarm when the instantaneous phase current exceeds it'),
('DVS259', 502, 202, 'Protection', 'Over-voltage limit', 3900, '3000~4200', '0.1V', 'Over-voltage alarm when the bus voltage exceeds it'),
('DVS259', 503, 203, 'Protection', 'Under-voltage limit', 1900, '1500~2500', '0.1V', 'Under-voltage alarm when the bus voltage falls below it');

DROP TABLE IF EXISTS ParamTable_DVS259;
CREATE TABLE ParamTable_DVS259 (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS259 (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS259' AND Language = 'zh' AND Number <> 512 ORDER BY Number;

DROP TABLE IF EXISTS ParamTable_DVS259_EN;
CREATE TABLE ParamTable_DVS259_EN (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS259_EN (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS259' AND Language = 'en' AND Number <> 512 ORDER BY Number;

COMMIT;
