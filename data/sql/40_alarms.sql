-- Alarm texts by the code the drive reports in register 16 and in its history (registers 16 to 25).
-- Code 0 means no alarm and has no row. A code with several possible causes has one row per cause.
-- A read that failed is no code and has no row here: the alarm page says so in words of its own.
-- Grades: 严重/Severe stops the motor and needs a power cycle or repair; 一般/Moderate stops the motor
-- until the cause is removed and the alarm cleared; 警告/Warning stops motion only.

BEGIN;

DROP TABLE IF EXISTS AlarmTable;
CREATE TABLE AlarmTable (AlarmCode SMALLINT, AlarmName TEXT, Grade TEXT, Dispose TEXT);
INSERT INTO AlarmTable (AlarmCode, AlarmName, Grade, Dispose) VALUES
(1, '过流', '严重', '检查电机线是否短路或对地短路; 核对电机额定电流与电流环增益; 排除后断电重启'),
(2, '过压', '严重', '检查电源电压是否超出规格; 急减速时回馈能量过大, 延长减速时间或加装泄放电路'),
(3, '欠压', '一般', '检查电源电压与容量及接线端子是否松动; 加速时电压跌落则换用功率更大的电源'),
(4, '位置超差', '一般', '负载过重或加速过快: 减小负载或延长加速时间, 检查机械是否卡滞'),
(4, '位置超差', '一般', '编码器线数或电机方向与电机不符: 核对参数110及电机相序, 必要时增大位置超差阈值(参数501)'),
(5, '编码器故障', '严重', '检查编码器线缆及插头; 确认编码器线数设置正确; 编码器线远离动力线布线'),
(6, '过温', '一般', '改善通风散热或降低环境温度; 检查负载率与锁机电流比例; 冷却后清除报警'),
(7, 'EEPROM错误', '严重', '参数存储器读写失败: 恢复出厂设置后重新保存参数; 反复出现请返厂维修'),
(8, '电机缺相', '严重', '检查电机各相接线是否断开或接触不良; 测量电机相电阻是否一致'),
(9, '过载', '一般', '负载超过电机能力: 减小负载或加速度, 检查机械阻力; 核对过载电流与过载时间设置'),
(10, '超速', '严重', '检查指令脉冲频率与每转脉冲数; 电机失控时检查电机相序与编码器方向是否一致'),
(11, '电机堵转', '一般', '检查机械是否卡死、抱闸是否已释放; 适当提高闭环电流上限'),
(12, '电流检测异常', '严重', '驱动器内部电流检测异常: 断电重启; 反复出现请返厂维修'),
(13, '参数校验错误', '一般', '保存的参数已损坏: 恢复出厂设置, 重新下载参数并保存'),
(14, '正向限位', '警告', '反向运行离开限位开关; 检查限位输入的触点类型设置'),
(15, '负向限位', '警告', '正向运行离开限位开关; 检查限位输入的触点类型设置'),
(16, '外部急停', '警告', '急停输入有效: 排除危险并复位急停开关后清除报警'),
(17, '通信超时', '警告', '检查通信线缆与主站轮询周期; 或增大通信超时时间(参数403), 0为不检测'),
(18, '回零失败', '警告', '检查原点开关接线与回零方式设置; 行程较长时增大回零超时时间'),
(19, '功率模块故障', '严重', '功率器件保护动作: 检查电机是否短路; 断电1分钟后重启, 反复出现请返厂维修'),
(20, '电子齿轮设置错误', '警告', '电子齿轮比超出1/100~100: 修改参数105/106, 保存后重新上电'),
(21, '指令频率过高', '一般', '输入脉冲频率超过驱动器上限: 降低上位机脉冲频率或减小每转脉冲数'),
(22, '电机参数不匹配', '一般', '测得的电机电阻电感与设置不符: 核对电机型号及参数112/113, 开启上电电流环自整定'),
(23, '电流环自整定失败', '一般', '检查电机接线并确认整定时电机静止; 关闭自整定后手动设置KP/KI'),
(24, '看门狗复位', '严重', '固件运行异常已复位: 断电重启; 反复出现请升级固件或返厂维修');

DROP TABLE IF EXISTS AlarmTable_EN;
CREATE TABLE AlarmTable_EN (AlarmCode SMALLINT, AlarmName TEXT, Grade TEXT, Dispose TEXT);
INSERT INTO AlarmTable_EN (AlarmCode, AlarmName, Grade, Dispose) VALUES
(1, 'Over-current', 'Severe', 'Check the motor leads for a short circuit or a short to earth; check the rated current and current-loop gains; power cycle once fixed'),
(2, 'Over-voltage', 'Severe', 'Check that the supply voltage is within rating; energy fed back on hard braking: lengthen the deceleration or add a brake circuit'),
(3, 'Under-voltage', 'Moderate', 'Check the supply voltage, its capacity and loose terminals; use a stronger supply if the voltage sags during acceleration'),
(4, 'Position error too large', 'Moderate', 'Load too heavy or acceleration too fast: reduce the load or lengthen the acceleration, check the mechanics for binding'),
(4, 'Position error too large', 'Moderate', 'Encoder resolution or motor direction does not match the motor: check parameter 110 and the phase order, raise the position error limit (parameter 501) if needed'),
(5, 'Encoder fault', 'Severe', 'Check the encoder cable and connector; check the encoder resolution setting; route the encoder cable away from power cables'),
(6, 'Over-temperature', 'Moderate', 'Improve ventilation or lower the ambient temperature; check the load and the standstill current ratio; clear the alarm once cooled'),
(7, 'EEPROM error', 'Severe', 'Parameter memory cannot be read or written: restore the factory settings and store the parameters again; return the drive if it recurs'),
(8, 'Motor phase loss', 'Severe', 'Check each motor phase for a broken lead or poor contact; measure that the phase resistances match'),
(9, 'Overload', 'Moderate', 'The load exceeds the motor''s capacity: reduce the load or acceleration and check for friction; check the overload current and time'),
(10, 'Over-speed', 'Severe', 'Check the command pulse rate and the pulses per revolution; if the motor runs away, check that phase order and encoder direction agree'),
(11, 'Motor stall', 'Moderate', 'Check for a jammed mechanism or a brake that did not release; raise the closed-loop current limit if needed'),
(12, 'Current sensing fault', 'Severe', 'Internal current sensing failed: power cycle the drive; return it if the alarm recurs'),
(13, 'Parameter checksum error', 'Moderate', 'The stored parameters are corrupt: restore the factory settings, download the parameters and store them again'),
(14, 'Positive limit reached', 'Warning', 'Move in the reverse direction off the limit switch; check the contact type of the limit input'),
(15, 'Negative limit reached', 'Warning', 'Move in the forward direction off the limit switch; check the contact type of the limit input'),
(16, 'Emergency stop input', 'Warning', 'The emergency stop input is active: remove the hazard, reset the switch, then clear the alarm'),
(17, 'Communication timeout', 'Warning', 'Check the cable and the master''s polling period, or raise the communication timeout (parameter 403; 0 disables the check)'),
(18, 'Homing failed', 'Warning', 'Check the home switch wiring and the homing method; raise the homing timeout for long travels'),
(19, 'Power stage fault', 'Severe', 'The power stage protection tripped: check the motor for a short circuit; power off for one minute, return the drive if it recurs'),
(20, 'Invalid electronic gear', 'Warning', 'The electronic gear ratio is outside 1/100 to 100: correct parameters 105 and 106, store them and power cycle'),
(21, 'Command frequency too high', 'Moderate', 'The pulse input rate exceeds the drive''s limit: lower the controller''s pulse rate or the pulses per revolution'),
(22, 'Motor mismatch', 'Moderate', 'Measured motor resistance and inductance differ from the settings: check the motor model and parameters 112 and 113, enable the auto-tuning'),
(23, 'Current loop auto-tuning failed', 'Moderate', 'Check the motor wiring and keep the motor still while tuning; or turn the auto-tuning off and set KP/KI by hand'),
(24, 'Watchdog reset', 'Severe', 'The firmware stalled and was reset: power cycle the drive; update the firmware or return the drive if it recurs');

COMMIT;
