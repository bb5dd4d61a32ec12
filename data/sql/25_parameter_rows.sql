-- Parameter rows that several parameter tables share, and the view that assembles a drive's table.
--
-- A parameter table is made of row sets. ParameterRows (Chinese) and ParameterRows_EN hold the rows
-- of every set, named in RowSet: the shared sets below, and each drive's own rows as the set named
-- after the drive. DriveRowSets lists the sets of each drive. DriveParameterRows gives a drive's
-- rows: every row of its sets, except a Generic row whose Number another of its sets also has.
-- Two sets other than Generic must not share a Number.
--
-- All of these are TEMP objects: the build applies every SQL file in one session, so the later files
-- read them, and they vanish with the session instead of reaching DATA.db.
--
-- Register 255 packs three flag bits, one row each: MODE bit 0, EDGE bit 1, DIRECTION bit 2.
-- Registers 14, 18 and 165 are unsigned 16-bit.
-- Registers 101 to 120 assign a function to each input (SI, 101-110) and output (SO, 111-120):
-- bits 0-5 function code, bit 7 contact type (0 = A, 1 = B), bits 8-11 input filter index.

BEGIN;

CREATE TEMP TABLE ParameterRows (RowSet TEXT, Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
CREATE TEMP TABLE ParameterRows_EN (RowSet TEXT, Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
CREATE TEMP TABLE DriveRowSets (Drive TEXT, RowSet TEXT);

CREATE TEMP VIEW DriveParameterRows AS
WITH Candidate AS (
    SELECT DriveRowSets.Drive, Tagged.*
    FROM DriveRowSets
    JOIN (SELECT 'zh' AS Language, * FROM ParameterRows
          UNION ALL
          SELECT 'en' AS Language, * FROM ParameterRows_EN) AS Tagged USING (RowSet))
SELECT Drive, Language, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark
FROM Candidate
WHERE RowSet <> 'Generic'
   OR NOT EXISTS (SELECT 1 FROM Candidate AS Replacement
                  WHERE Replacement.Drive = Candidate.Drive AND Replacement.Language = Candidate.Language
                    AND Replacement.Number = Candidate.Number AND Replacement.RowSet <> 'Generic');

-- The generic list: the parameter table shown before a drive is identified and in offline mode
-- (ParameterTable), and the rows every drive starts from.

INSERT INTO ParameterRows (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('Generic', 100, 11, '基本参数', '控制模式', 1, '0~1', '-', '0: 开环, 1: 闭环(编码器反馈)'),
('Generic', 101, 3, '基本参数', '电机额定电流', 3000, '100~8000', 'mA', '按电机铭牌的相电流设置, 闭环时为峰值电流上限'),
('Generic', 102, 6, '基本参数', '锁机电流比例', 50, '10~100', '%', '电机静止时保持电流占额定电流的百分比, 降低发热'),
('Generic', 103, 7, '基本参数', '锁机电流延时', 500, '50~5000', 'ms', '最后一个脉冲后经过该时间切换为锁机电流'),
('Generic', 104, 14, '基本参数', '每转脉冲数', 4000, '0~65535', '脉冲', '电机转一圈所需的指令脉冲数; 为0时使用电子齿轮比(参数105/106)'),
('Generic', 105, 18, '基本参数', '电子齿轮分子', 1, '1~65535', '-', '每转脉冲数为0时有效; 编码器计数 = 指令脉冲 × 分子 / 分母'),
('Generic', 106, 165, '基本参数', '电子齿轮分母', 1, '1~65535', '-', '每转脉冲数为0时有效'),
('Generic', 107, 255, '基本参数', '脉冲有效边沿 EDGE', 0, '0~1', '-', '0: 上升沿计数, 1: 下降沿计数'),
('Generic', 108, 255, '基本参数', '脉冲输入模式 MODE', 0, '0~1', '-', '0: 脉冲+方向, 1: 双脉冲(CW/CCW)'),
('Generic', 109, 255, '基本参数', '电机运行方向 DIRECTION', 0, '0~1', '-', '0: 正向指令时顺时针旋转(面向轴端), 1: 逆时针'),
('Generic', 110, 10, '基本参数', '编码器线数', 1000, '250~10000', '线', '每转线数, 四倍频后为每转计数; 按电机编码器设置'),
('Generic', 111, 13, '基本参数', '电机极对数', 50, '1~100', '-', '1.8°两相及1.2°三相混合式步进电机为50'),
('Generic', 112, 15, '基本参数', '电机相电阻', 800, '10~30000', 'mΩ', '用于电流环自整定'),
('Generic', 113, 29, '基本参数', '电机相电感', 280, '1~30000', '0.01mH', '用于电流环自整定'),
('Generic', 114, 40, '基本参数', '最高转速', 3000, '1~3000', 'rpm', '指令速度超过该值时被限幅'),
('Generic', 115, 51, '基本参数', '点动速度', 60, '1~1000', 'rpm', '点动输入或面板点动时的速度'),
('Generic', 200, 0, '控制参数', '电流环比例增益 KP', 1000, '0~30000', '-', '增大可加快电流响应, 过大时电机发出啸叫'),
('Generic', 201, 1, '控制参数', '电流环积分增益 KI', 300, '0~30000', '-', '消除电流稳态误差, 过大时电流振荡'),
('Generic', 202, 4, '控制参数', '测试电流', 1000, '0~8000', 'mA', '电流环测试时注入的电流, 不应超过电机额定电流'),
('Generic', 203, 64, '控制参数', '上电电流环自整定', 1, '0~1', '-', '1: 上电时按电机电阻电感整定KP/KI, 0: 使用设定值'),
('Generic', 204, 8, '控制参数', '位置环比例增益', 400, '0~3000', '0.1/s', '增大可减小跟随误差, 过大时停止时抖动'),
('Generic', 205, 30, '控制参数', '位置环积分增益', 20, '0~3000', '-', '消除静态位置误差'),
('Generic', 206, 31, '控制参数', '速度环比例增益', 800, '0~30000', '-', '负载惯量大时适当增大'),
('Generic', 207, 32, '控制参数', '速度环积分增益', 100, '0~30000', '-', '增大可提高抗扰能力, 过大时产生超调'),
('Generic', 208, 33, '控制参数', '速度前馈增益', 30, '0~100', '%', '减小高速时的跟随误差'),
('Generic', 209, 34, '控制参数', '转矩前馈增益', 0, '0~100', '%', '减小加减速时的跟随误差'),
('Generic', 210, 35, '控制参数', '位置指令平滑时间', 0, '0~500', 'ms', '对指令脉冲做低通滤波, 减小启停冲击; 0: 关闭'),
('Generic', 211, 36, '控制参数', '速度反馈滤波时间', 5, '0~100', '0.1ms', '电机噪音大时适当增大'),
('Generic', 212, 37, '控制参数', '转矩指令滤波时间', 50, '0~2500', '0.01ms', '抑制高频振动, 过大降低响应'),
('Generic', 213, 38, '控制参数', '陷波器频率', 5000, '50~5000', 'Hz', '设为机械共振频率; 5000: 陷波器关闭'),
('Generic', 214, 39, '控制参数', '陷波器宽度', 2, '0~20', '-', '值越大陷波越宽'),
('Generic', 215, 41, '控制参数', '脉冲输入滤波', 10, '0~255', '0.1us', '滤除指令脉冲上的干扰; 脉冲频率高时减小'),
('Generic', 216, 44, '控制参数', '闭环电流上限', 100, '10~100', '%', '闭环时输出电流占额定电流的上限'),
('Generic', 217, 45, '控制参数', '中频共振抑制', 1, '0~1', '-', '0: 关闭, 1: 开启'),
('Generic', 218, 46, '控制参数', '定位完成范围', 10, '0~1000', '计数', '位置误差小于该值时输出到位信号'),
('Generic', 219, 47, '控制参数', '定位完成保持时间', 5, '0~1000', 'ms', '误差持续在范围内达到该时间才判为到位'),
('Generic', 220, 48, '控制参数', '速度到达阈值', 30, '0~3000', 'rpm', '实际速度与指令速度之差小于该值时判为速度到达'),
('Generic', 221, 49, '控制参数', '负载惯量比', 100, '0~3000', '%', '负载惯量与电机转子惯量之比'),
('Generic', 222, 52, '控制参数', '点动加减速时间', 200, '10~10000', 'ms', '从0加速到1000rpm的时间'),
('Generic', 320, 121, '输入输出', '抱闸释放延时', 100, '0~1000', 'ms', '使能后经过该时间才输出脉冲指令, 等待抱闸完全打开'),
('Generic', 321, 122, '输入输出', '抱闸闭合延时', 100, '0~1000', 'ms', '抱闸输出断开后保持电流的时间, 防止负载下滑'),
('Generic', 322, 123, '输入输出', '上电自动使能', 0, '0~1', '-', '0: 由使能输入控制, 1: 上电即使能'),
('Generic', 400, 190, '通信参数', '站号', 1, '1~247', '-', 'Modbus从站地址, 重新上电后生效'),
('Generic', 401, 191, '通信参数', '波特率', 2, '0~4', '-', '0: 9600, 1: 19200, 2: 38400, 3: 57600, 4: 115200; 重新上电后生效'),
('Generic', 402, 192, '通信参数', '数据格式', 0, '0~3', '-', '0: 8N1, 1: 8E1, 2: 8O1, 3: 8N2'),
('Generic', 403, 193, '通信参数', '通信超时时间', 0, '0~30000', 'ms', '超过该时间未收到主站报文则报警; 0: 不检测'),
('Generic', 404, 194, '通信参数', '应答延时', 2, '0~100', 'ms', '收到请求后至少等待该时间再应答, 适配慢速RS485转换器'),
('Generic', 405, 195, '通信参数', '写入即保存', 0, '0~1', '-', '0: 写入后需执行保存命令, 1: 每次写入都存入EEPROM(寿命有限, 慎用)'),
('Generic', 406, 196, '通信参数', '通信中断处理', 0, '0~2', '-', '0: 继续运行, 1: 减速停止, 2: 立即停止并报警'),
('Generic', 500, 200, '保护参数', '过流保护阈值', 9000, '1000~14000', 'mA', '相电流瞬时值超过该值时报过流'),
('Generic', 501, 201, '保护参数', '位置超差阈值', 4000, '0~30000', '计数', '位置误差超过该值时报位置超差; 0: 不检测'),
('Generic', 502, 202, '保护参数', '过压保护阈值', 600, '300~4200', '0.1V', '母线电压超过该值时报过压'),
('Generic', 503, 203, '保护参数', '欠压保护阈值', 180, '150~2500', '0.1V', '母线电压低于该值时报欠压'),
('Generic', 504, 204, '保护参数', '过载保护时间', 3000, '100~10000', 'ms', '电流持续超过过载电流达到该时间时报过载'),
('Generic', 505, 214, '保护参数', '过载电流', 150, '100~300', '%', '占额定电流的百分比'),
('Generic', 506, 205, '保护参数', '过温保护阈值', 85, '60~100', '°C', '散热器温度超过该值时报过温'),
('Generic', 507, 206, '保护参数', '堵转检测时间', 500, '0~5000', 'ms', '有指令而电机不转达到该时间时报堵转; 0: 不检测'),
('Generic', 508, 207, '保护参数', '超速报警阈值', 3300, '100~6000', 'rpm', '实际转速超过该值时报超速'),
('Generic', 509, 210, '保护参数', '缺相检测', 1, '0~1', '-', '0: 关闭, 1: 开启'),
('Generic', 510, 211, '保护参数', '编码器故障检测', 1, '0~1', '-', '0: 关闭(仅开环调试时), 1: 开启'),
('Generic', 511, 213, '保护参数', '报警停机方式', 0, '0~1', '-', '0: 立即释放电机, 1: 减速停止后释放'),
('Generic', 512, 212, '保护参数', '限位动作', 0, '0~2', '-', '0: 立即停止, 1: 减速停止, 2: 停止并报警');

INSERT INTO ParameterRows_EN (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('Generic', 100, 11, 'Basic', 'Control mode', 1, '0~1', '-', '0: open loop, 1: closed loop with encoder feedback'),
('Generic', 101, 3, 'Basic', 'Motor rated current', 3000, '100~8000', 'mA', 'Set to the motor''s nameplate phase current; caps the peak current in closed loop'),
('Generic', 102, 6, 'Basic', 'Standstill current ratio', 50, '10~100', '%', 'Holding current at standstill as a share of the rated current; lowers heating'),
('Generic', 103, 7, 'Basic', 'Standstill current delay', 500, '50~5000', 'ms', 'Time after the last pulse before the standstill current applies'),
('Generic', 104, 14, 'Basic', 'Pulses per revolution', 4000, '0~65535', 'pulse', 'Command pulses for one motor revolution; 0 applies the electronic gear (parameters 105 and 106)'),
('Generic', 105, 18, 'Basic', 'Electronic gear numerator', 1, '1~65535', '-', 'Used when pulses per revolution is 0; encoder counts = command pulses x numerator / denominator'),
('Generic', 106, 165, 'Basic', 'Electronic gear denominator', 1, '1~65535', '-', 'Used when pulses per revolution is 0'),
('Generic', 107, 255, 'Basic', 'Pulse EDGE select', 0, '0~1', '-', '0: count on the rising edge, 1: count on the falling edge'),
('Generic', 108, 255, 'Basic', 'Pulse input MODE', 0, '0~1', '-', '0: pulse and direction, 1: double pulse (CW/CCW)'),
('Generic', 109, 255, 'Basic', 'Motor DIRECTION', 0, '0~1', '-', '0: clockwise on a forward command (facing the shaft), 1: counter-clockwise'),
('Generic', 110, 10, 'Basic', 'Encoder resolution', 1000, '250~10000', 'lines', 'Lines per revolution (counts per revolution / 4); set to match the motor''s encoder'),
('Generic', 111, 13, 'Basic', 'Motor pole pairs', 50, '1~100', '-', '50 for 1.8 degree 2-phase and 1.2 degree 3-phase hybrid steppers'),
('Generic', 112, 15, 'Basic', 'Motor phase resistance', 800, '10~30000', 'mOhm', 'Used by the current-loop auto-tuning'),
('Generic', 113, 29, 'Basic', 'Motor phase inductance', 280, '1~30000', '0.01mH', 'Used by the current-loop auto-tuning'),
('Generic', 114, 40, 'Basic', 'Maximum speed', 3000, '1~3000', 'rpm', 'Speed commands above this value are clamped'),
('Generic', 115, 51, 'Basic', 'Jog speed', 60, '1~1000', 'rpm', 'Speed of a jog from an input or from the keypad'),
('Generic', 200, 0, 'Control', 'Current loop KP', 1000, '0~30000', '-', 'Higher values speed up the current response; too high makes the motor whine'),
('Generic', 201, 1, 'Control', 'Current loop KI', 300, '0~30000', '-', 'Removes the steady-state current error; too high makes the current oscillate'),
('Generic', 202, 4, 'Control', 'Test current', 1000, '0~8000', 'mA', 'Current injected by the current-loop test; keep it below the motor''s rated current'),
('Generic', 203, 64, 'Control', 'Current loop auto-tuning at power-on', 1, '0~1', '-', '1: tune KP/KI from the motor resistance and inductance at power-on, 0: use the set values'),
('Generic', 204, 8, 'Control', 'Position loop KP', 400, '0~3000', '0.1/s', 'Higher values reduce the following error; too high causes hunting at standstill'),
('Generic', 205, 30, 'Control', 'Position loop KI', 20, '0~3000', '-', 'Removes the static position error'),
('Generic', 206, 31, 'Control', 'Speed loop KP', 800, '0~30000', '-', 'Raise it for loads with high inertia'),
('Generic', 207, 32, 'Control', 'Speed loop KI', 100, '0~30000', '-', 'Higher values stiffen against disturbances; too high causes overshoot'),
('Generic', 208, 33, 'Control', 'Speed feed-forward gain', 30, '0~100', '%', 'Reduces the following error at high speed'),
('Generic', 209, 34, 'Control', 'Torque feed-forward gain', 0, '0~100', '%', 'Reduces the following error during acceleration'),
('Generic', 210, 35, 'Control', 'Position command smoothing', 0, '0~500', 'ms', 'Low-pass filter on the command pulses that softens starts and stops; 0: off'),
('Generic', 211, 36, 'Control', 'Speed feedback filter', 5, '0~100', '0.1ms', 'Raise it when the motor is noisy'),
('Generic', 212, 37, 'Control', 'Torque command filter', 50, '0~2500', '0.01ms', 'Suppresses high-frequency vibration; too high slows the response'),
('Generic', 213, 38, 'Control', 'Notch filter frequency', 5000, '50~5000', 'Hz', 'Set to the mechanical resonance; 5000: notch filter off'),
('Generic', 214, 39, 'Control', 'Notch filter width', 2, '0~20', '-', 'Larger values widen the notch'),
('Generic', 215, 41, 'Control', 'Pulse input filter', 10, '0~255', '0.1us', 'Filters noise on the command pulses; lower it for high pulse rates'),
('Generic', 216, 44, 'Control', 'Closed-loop current limit', 100, '10~100', '%', 'Upper limit of the output current in closed loop, as a share of the rated current'),
('Generic', 217, 45, 'Control', 'Mid-band resonance damping', 1, '0~1', '-', '0: off, 1: on'),
('Generic', 218, 46, 'Control', 'In-position window', 10, '0~1000', 'counts', 'The in-position signal is set while the position error is below this value'),
('Generic', 219, 47, 'Control', 'In-position hold time', 5, '0~1000', 'ms', 'The error must stay inside the window for this time'),
('Generic', 220, 48, 'Control', 'Speed-reached threshold', 30, '0~3000', 'rpm', 'Speed counts as reached when it is within this value of the command'),
('Generic', 221, 49, 'Control', 'Load inertia ratio', 100, '0~3000', '%', 'Load inertia relative to the rotor inertia'),
('Generic', 222, 52, 'Control', 'Jog acceleration time', 200, '10~10000', 'ms', 'Time to accelerate from 0 to 1000 rpm'),
('Generic', 320, 121, 'IO', 'Brake release delay', 100, '0~1000', 'ms', 'Motion is held off for this time after enable until the brake has opened'),
('Generic', 321, 122, 'IO', 'Brake engage delay', 100, '0~1000', 'ms', 'Current is kept for this time after the brake output drops, so the load cannot sag'),
('Generic', 322, 123, 'IO', 'Enable at power-on', 0, '0~1', '-', '0: the enable input controls the motor, 1: enabled at power-on'),
('Generic', 400, 190, 'Communication', 'Station number', 1, '1~247', '-', 'Modbus slave address; takes effect after a power cycle'),
('Generic', 401, 191, 'Communication', 'Baud rate', 2, '0~4', '-', '0: 9600, 1: 19200, 2: 38400, 3: 57600, 4: 115200; takes effect after a power cycle'),
('Generic', 402, 192, 'Communication', 'Data format', 0, '0~3', '-', '0: 8N1, 1: 8E1, 2: 8O1, 3: 8N2'),
('Generic', 403, 193, 'Communication', 'Communication timeout', 0, '0~30000', 'ms', 'Alarm when no request arrives within this time; 0: no check'),
('Generic', 404, 194, 'Communication', 'Reply delay', 2, '0~100', 'ms', 'Minimum wait before replying, for slow RS485 converters'),
('Generic', 405, 195, 'Communication', 'Store on write', 0, '0~1', '-', '0: written values need the store command, 1: every write goes to EEPROM (limited write cycles)'),
('Generic', 406, 196, 'Communication', 'Action on link loss', 0, '0~2', '-', '0: keep running, 1: decelerate to stop, 2: stop at once and raise an alarm'),
('Generic', 500, 200, 'Protection', 'Over-current limit', 9000, '1000~14000', 'mA', 'Over-current alarm when the instantaneous phase current exceeds it'),
('Generic', 501, 201, 'Protection', 'Position error limit', 4000, '0~30000', 'counts', 'Position error alarm above this value; 0: no check'),
('Generic', 502, 202, 'Protection', 'Over-voltage limit', 600, '300~4200', '0.1V', 'Over-voltage alarm when the bus voltage exceeds it'),
('Generic', 503, 203, 'Protection', 'Under-voltage limit', 180, '150~2500', '0.1V', 'Under-voltage alarm when the bus voltage falls below it'),
('Generic', 504, 204, 'Protection', 'Overload time', 3000, '100~10000', 'ms', 'Overload alarm when the current stays above the overload current this long'),
('Generic', 505, 214, 'Protection', 'Overload current', 150, '100~300', '%', 'Share of the rated current'),
('Generic', 506, 205, 'Protection', 'Over-temperature limit', 85, '60~100', '°C', 'Over-temperature alarm above this heat-sink temperature'),
('Generic', 507, 206, 'Protection', 'Stall detection time', 500, '0~5000', 'ms', 'Stall alarm when the motor stands still under a command this long; 0: no check'),
('Generic', 508, 207, 'Protection', 'Over-speed limit', 3300, '100~6000', 'rpm', 'Over-speed alarm above this actual speed'),
('Generic', 509, 210, 'Protection', 'Phase-loss detection', 1, '0~1', '-', '0: off, 1: on'),
('Generic', 510, 211, 'Protection', 'Encoder fault detection', 1, '0~1', '-', '0: off (open-loop commissioning only), 1: on'),
('Generic', 511, 213, 'Protection', 'Stop method on alarm', 0, '0~1', '-', '0: release the motor at once, 1: decelerate, then release'),
('Generic', 512, 212, 'Protection', 'Limit switch action', 0, '0~2', '-', '0: stop at once, 1: decelerate to stop, 2: stop and raise an alarm');

-- Current and bus-voltage limits of the 6 A, 24-48 VDC power stage, in place of the generic ones.
INSERT INTO ParameterRows (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('PowerStage48V', 101, 3, '基本参数', '电机额定电流', 3000, '100~6000', 'mA', '按电机铭牌的相电流设置, 闭环时为峰值电流上限'),
('PowerStage48V', 202, 4, '控制参数', '测试电流', 1000, '0~6000', 'mA', '电流环测试时注入的电流, 不应超过电机额定电流'),
('PowerStage48V', 500, 200, '保护参数', '过流保护阈值', 8000, '1000~10000', 'mA', '相电流瞬时值超过该值时报过流'),
('PowerStage48V', 502, 202, '保护参数', '过压保护阈值', 600, '300~650', '0.1V', '母线电压超过该值时报过压'),
('PowerStage48V', 503, 203, '保护参数', '欠压保护阈值', 180, '150~300', '0.1V', '母线电压低于该值时报欠压');
INSERT INTO ParameterRows_EN (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('PowerStage48V', 101, 3, 'Basic', 'Motor rated current', 3000, '100~6000', 'mA', 'Set to the motor''s nameplate phase current; caps the peak current in closed loop'),
('PowerStage48V', 202, 4, 'Control', 'Test current', 1000, '0~6000', 'mA', 'Current injected by the current-loop test; keep it below the motor''s rated current'),
('PowerStage48V', 500, 200, 'Protection', 'Over-current limit', 8000, '1000~10000', 'mA', 'Over-current alarm when the instantaneous phase current exceeds it'),
('PowerStage48V', 502, 202, 'Protection', 'Over-voltage limit', 600, '300~650', '0.1V', 'Over-voltage alarm when the bus voltage exceeds it'),
('PowerStage48V', 503, 203, 'Protection', 'Under-voltage limit', 180, '150~300', '0.1V', 'Under-voltage alarm when the bus voltage falls below it');

-- Factory assignment of the assignable inputs (SI1-SI10) and outputs (SO1-SO10).
INSERT INTO ParameterRows (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('AssignableIo', 300, 101, '输入输出', 'SI1 输入功能', 515, '0~4095', '-', '出厂: 使能SRVON, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 301, 102, '输入输出', 'SI2 输入功能', 516, '0~4095', '-', '出厂: 报警清除ERR_CLEAR, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 302, 103, '输入输出', 'SI3 输入功能', 641, '0~4095', '-', '出厂: 正极限POT, B触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 303, 104, '输入输出', 'SI4 输入功能', 642, '0~4095', '-', '出厂: 负极限NOT, B触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 304, 105, '输入输出', 'SI5 输入功能', 534, '0~4095', '-', '出厂: 原点ORG, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 305, 106, '输入输出', 'SI6 输入功能', 660, '0~4095', '-', '出厂: 急停EMG, B触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 306, 107, '输入输出', 'SI7 输入功能', 537, '0~4095', '-', '出厂: 用户自定义, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 307, 108, '输入输出', 'SI8 输入功能', 537, '0~4095', '-', '出厂: 用户自定义, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 308, 109, '输入输出', 'SI9 输入功能', 537, '0~4095', '-', '出厂: 用户自定义, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 309, 110, '输入输出', 'SI10 输入功能', 537, '0~4095', '-', '出厂: 用户自定义, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('AssignableIo', 310, 111, '输入输出', 'SO1 输出功能', 129, '0~4095', '-', '出厂: 报警输出, B常闭; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 311, 112, '输入输出', 'SO2 输出功能', 2, '0~4095', '-', '出厂: 抱闸输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 312, 113, '输入输出', 'SO3 输出功能', 4, '0~4095', '-', '出厂: 到位输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 313, 114, '输入输出', 'SO4 输出功能', 5, '0~4095', '-', '出厂: 主站控制输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 314, 115, '输入输出', 'SO5 输出功能', 5, '0~4095', '-', '出厂: 主站控制输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 315, 116, '输入输出', 'SO6 输出功能', 5, '0~4095', '-', '出厂: 主站控制输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 316, 117, '输入输出', 'SO7 输出功能', 5, '0~4095', '-', '出厂: 主站控制输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 317, 118, '输入输出', 'SO8 输出功能', 5, '0~4095', '-', '出厂: 主站控制输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 318, 119, '输入输出', 'SO9 输出功能', 5, '0~4095', '-', '出厂: 主站控制输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('AssignableIo', 319, 120, '输入输出', 'SO10 输出功能', 5, '0~4095', '-', '出厂: 主站控制输出, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)');
INSERT INTO ParameterRows_EN (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('AssignableIo', 300, 101, 'IO', 'SI1 input function', 515, '0~4095', '-', 'Factory: servo on SRVON, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 301, 102, 'IO', 'SI2 input function', 516, '0~4095', '-', 'Factory: alarm clear ERR_CLEAR, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 302, 103, 'IO', 'SI3 input function', 641, '0~4095', '-', 'Factory: positive limit POT, contact B, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 303, 104, 'IO', 'SI4 input function', 642, '0~4095', '-', 'Factory: negative limit NOT, contact B, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 304, 105, 'IO', 'SI5 input function', 534, '0~4095', '-', 'Factory: home switch ORG, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 305, 106, 'IO', 'SI6 input function', 660, '0~4095', '-', 'Factory: emergency stop EMG, contact B, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 306, 107, 'IO', 'SI7 input function', 537, '0~4095', '-', 'Factory: general purpose, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 307, 108, 'IO', 'SI8 input function', 537, '0~4095', '-', 'Factory: general purpose, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 308, 109, 'IO', 'SI9 input function', 537, '0~4095', '-', 'Factory: general purpose, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 309, 110, 'IO', 'SI10 input function', 537, '0~4095', '-', 'Factory: general purpose, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('AssignableIo', 310, 111, 'IO', 'SO1 output function', 129, '0~4095', '-', 'Factory: alarm, B, normally closed; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 311, 112, 'IO', 'SO2 output function', 2, '0~4095', '-', 'Factory: brake, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 312, 113, 'IO', 'SO3 output function', 4, '0~4095', '-', 'Factory: in position, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 313, 114, 'IO', 'SO4 output function', 5, '0~4095', '-', 'Factory: master controlled, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 314, 115, 'IO', 'SO5 output function', 5, '0~4095', '-', 'Factory: master controlled, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 315, 116, 'IO', 'SO6 output function', 5, '0~4095', '-', 'Factory: master controlled, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 316, 117, 'IO', 'SO7 output function', 5, '0~4095', '-', 'Factory: master controlled, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 317, 118, 'IO', 'SO8 output function', 5, '0~4095', '-', 'Factory: master controlled, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 318, 119, 'IO', 'SO9 output function', 5, '0~4095', '-', 'Factory: master controlled, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('AssignableIo', 319, 120, 'IO', 'SO10 output function', 5, '0~4095', '-', 'Factory: master controlled, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)');

COMMIT;
