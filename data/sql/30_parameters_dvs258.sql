-- Parameter list of the DVS-258 (2-phase closed-loop stepper with homing and four stored paths): the
-- generic rows with the limits of the 24-48 VDC power stage, its homing and path rows, and its own
-- factory assignment of the inputs and outputs.
-- Registers 101 to 120 assign a function to each input (SI, 101-110) and output (SO, 111-120):
-- bits 0-5 function code, bit 7 contact type (0 = A, 1 = B), bits 8-11 input filter index.

BEGIN;

INSERT INTO DriveRowSets (Drive, RowSet) VALUES
('DVS258', 'Generic'), ('DVS258', 'PowerStage48V'), ('DVS258', 'DVS258');

INSERT INTO ParameterRows (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('DVS258', 230, 220, '控制参数', '回零方式', 0, '0~5', '-', '0: 正向找原点, 1: 反向找原点, 2: 正限位, 3: 负限位, 4: 当前位置为原点, 5: 堵转回零'),
('DVS258', 231, 221, '控制参数', '回零高速', 200, '1~1000', 'rpm', '寻找原点信号时的速度'),
('DVS258', 232, 222, '控制参数', '回零低速', 30, '1~300', 'rpm', '离开原点信号时的速度, 决定回零精度'),
('DVS258', 233, 223, '控制参数', '回零加减速时间', 100, '10~5000', 'ms', '从0加速到1000rpm的时间'),
('DVS258', 234, 224, '控制参数', '原点偏移', 0, '-32768~32767', '0.01r', '回零完成后移动到该位置并设为零点'),
('DVS258', 235, 225, '控制参数', '上电自动回零', 0, '0~1', '-', '0: 关闭, 1: 使能后自动回零'),
('DVS258', 236, 226, '控制参数', '回零超时时间', 60, '0~600', 's', '超时未完成则报回零失败; 0: 不检测'),
('DVS258', 240, 260, '控制参数', '路径0 定位方式', 1, '0~1', '-', '0: 绝对定位, 1: 相对定位'),
('DVS258', 241, 261, '控制参数', '路径0 目标位置', 1000, '-32768~32767', '0.01r', '绝对定位时为目标点, 相对定位时为移动量'),
('DVS258', 242, 262, '控制参数', '路径0 速度', 600, '1~3000', 'rpm', '该段匀速运行的速度'),
('DVS258', 243, 263, '控制参数', '路径0 加速时间', 100, '10~10000', 'ms', '从0加速到1000rpm的时间'),
('DVS258', 244, 264, '控制参数', '路径0 减速时间', 100, '10~10000', 'ms', '从1000rpm减速到0的时间'),
('DVS258', 245, 265, '控制参数', '路径0 停留时间', 0, '0~30000', 'ms', '到位后等待该时间再执行下一段'),
('DVS258', 246, 266, '控制参数', '路径0 完成后跳转', -1, '-1~3', '-', '-1: 结束, 0~3: 自动执行该路径'),
('DVS258', 250, 268, '控制参数', '路径1 定位方式', 1, '0~1', '-', '0: 绝对定位, 1: 相对定位'),
('DVS258', 251, 269, '控制参数', '路径1 目标位置', -1000, '-32768~32767', '0.01r', '绝对定位时为目标点, 相对定位时为移动量'),
('DVS258', 252, 270, '控制参数', '路径1 速度', 600, '1~3000', 'rpm', '该段匀速运行的速度'),
('DVS258', 253, 271, '控制参数', '路径1 加速时间', 100, '10~10000', 'ms', '从0加速到1000rpm的时间'),
('DVS258', 254, 272, '控制参数', '路径1 减速时间', 100, '10~10000', 'ms', '从1000rpm减速到0的时间'),
('DVS258', 255, 273, '控制参数', '路径1 停留时间', 0, '0~30000', 'ms', '到位后等待该时间再执行下一段'),
('DVS258', 256, 274, '控制参数', '路径1 完成后跳转', -1, '-1~3', '-', '-1: 结束, 0~3: 自动执行该路径'),
('DVS258', 260, 276, '控制参数', '路径2 定位方式', 0, '0~1', '-', '0: 绝对定位, 1: 相对定位'),
('DVS258', 261, 277, '控制参数', '路径2 目标位置', 0, '-32768~32767', '0.01r', '绝对定位时为目标点, 相对定位时为移动量'),
('DVS258', 262, 278, '控制参数', '路径2 速度', 300, '1~3000', 'rpm', '该段匀速运行的速度'),
('DVS258', 263, 279, '控制参数', '路径2 加速时间', 200, '10~10000', 'ms', '从0加速到1000rpm的时间'),
('DVS258', 264, 280, '控制参数', '路径2 减速时间', 200, '10~10000', 'ms', '从1000rpm减速到0的时间'),
('DVS258', 265, 281, '控制参数', '路径2 停留时间', 500, '0~30000', 'ms', '到位后等待该时间再执行下一段'),
('DVS258', 266, 282, '控制参数', '路径2 完成后跳转', -1, '-1~3', '-', '-1: 结束, 0~3: 自动执行该路径'),
('DVS258', 270, 284, '控制参数', '路径3 定位方式', 0, '0~1', '-', '0: 绝对定位, 1: 相对定位'),
('DVS258', 271, 285, '控制参数', '路径3 目标位置', 5000, '-32768~32767', '0.01r', '绝对定位时为目标点, 相对定位时为移动量'),
('DVS258', 272, 286, '控制参数', '路径3 速度', 1200, '1~3000', 'rpm', '该段匀速运行的速度'),
('DVS258', 273, 287, '控制参数', '路径3 加速时间', 300, '10~10000', 'ms', '从0加速到1000rpm的时间'),
('DVS258', 274, 288, '控制参数', '路径3 减速时间', 300, '10~10000', 'ms', '从1000rpm减速到0的时间'),
('DVS258', 275, 289, '控制参数', '路径3 停留时间', 0, '0~30000', 'ms', '到位后等待该时间再执行下一段'),
('DVS258', 276, 290, '控制参数', '路径3 完成后跳转', 2, '-1~3', '-', '-1: 结束, 0~3: 自动执行该路径'),
('DVS258', 300, 101, '输入输出', 'SI1 输入功能', 520, '0~4095', '-', '出厂: 使能, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 301, 102, '输入输出', 'SI2 输入功能', 519, '0~4095', '-', '出厂: 报警清除, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 302, 103, '输入输出', 'SI3 输入功能', 544, '0~4095', '-', '出厂: 触发命令, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 303, 104, '输入输出', 'SI4 输入功能', 677, '0~4095', '-', '出厂: 正向限位, B触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 304, 105, '输入输出', 'SI5 输入功能', 678, '0~4095', '-', '出厂: 反向限位, B触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 305, 106, '输入输出', 'SI6 输入功能', 551, '0~4095', '-', '出厂: 原点信号, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 306, 107, '输入输出', 'SI7 输入功能', 552, '0~4095', '-', '出厂: 路径地址0, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 307, 108, '输入输出', 'SI8 输入功能', 553, '0~4095', '-', '出厂: 路径地址1, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 308, 109, '输入输出', 'SI9 输入功能', 674, '0~4095', '-', '出厂: 强制急停, B触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 309, 110, '输入输出', 'SI10 输入功能', 545, '0~4095', '-', '出厂: 回零信号, A触点, 滤波3ms; 位0-5功能码, 位7触点(0=A 1=B), 位8-11滤波序号'),
('DVS258', 310, 111, '输入输出', 'SO1 输出功能', 165, '0~4095', '-', '出厂: 报警, B常闭; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 311, 112, '输入输出', 'SO2 输出功能', 36, '0~4095', '-', '出厂: 抱闸, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 312, 113, '输入输出', 'SO3 输出功能', 35, '0~4095', '-', '出厂: 到位完成, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 313, 114, '输入输出', 'SO4 输出功能', 34, '0~4095', '-', '出厂: 回零完成, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 314, 115, '输入输出', 'SO5 输出功能', 32, '0~4095', '-', '出厂: 指令完成, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 315, 116, '输入输出', 'SO6 输出功能', 33, '0~4095', '-', '出厂: 路径完成, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 316, 117, '输入输出', 'SO7 输出功能', 6, '0~4095', '-', '出厂: 转矩限制, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 317, 118, '输入输出', 'SO8 输出功能', 0, '0~4095', '-', '出厂: 未分配, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 318, 119, '输入输出', 'SO9 输出功能', 0, '0~4095', '-', '出厂: 未分配, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)'),
('DVS258', 319, 120, '输入输出', 'SO10 输出功能', 0, '0~4095', '-', '出厂: 未分配, A常开; 位0-5功能码, 位7输出(0=A常开 1=B常闭)');

INSERT INTO ParameterRows_EN (RowSet, Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark) VALUES
('DVS258', 230, 220, 'Control', 'Homing method', 0, '0~5', '-', '0: home switch forward, 1: home switch reverse, 2: positive limit, 3: negative limit, 4: current position, 5: hard stop'),
('DVS258', 231, 221, 'Control', 'Homing fast speed', 200, '1~1000', 'rpm', 'Speed while searching for the home signal'),
('DVS258', 232, 222, 'Control', 'Homing creep speed', 30, '1~300', 'rpm', 'Speed while leaving the home signal; sets the homing accuracy'),
('DVS258', 233, 223, 'Control', 'Homing acceleration time', 100, '10~5000', 'ms', 'Time to accelerate from 0 to 1000 rpm'),
('DVS258', 234, 224, 'Control', 'Home offset', 0, '-32768~32767', '0.01r', 'After homing the motor moves by this offset, which becomes zero'),
('DVS258', 235, 225, 'Control', 'Homing at power-on', 0, '0~1', '-', '0: off, 1: home automatically after enable'),
('DVS258', 236, 226, 'Control', 'Homing timeout', 60, '0~600', 's', 'Homing failed alarm when not done in time; 0: no check'),
('DVS258', 240, 260, 'Control', 'Path 0 move type', 1, '0~1', '-', '0: absolute, 1: relative'),
('DVS258', 241, 261, 'Control', 'Path 0 target position', 1000, '-32768~32767', '0.01r', 'Target for an absolute move, distance for a relative one'),
('DVS258', 242, 262, 'Control', 'Path 0 speed', 600, '1~3000', 'rpm', 'Cruise speed of this path'),
('DVS258', 243, 263, 'Control', 'Path 0 acceleration time', 100, '10~10000', 'ms', 'Time to accelerate from 0 to 1000 rpm'),
('DVS258', 244, 264, 'Control', 'Path 0 deceleration time', 100, '10~10000', 'ms', 'Time to decelerate from 1000 rpm to 0'),
('DVS258', 245, 265, 'Control', 'Path 0 dwell time', 0, '0~30000', 'ms', 'Wait after arrival before the next path starts'),
('DVS258', 246, 266, 'Control', 'Path 0 next path', -1, '-1~3', '-', '-1: stop, 0 to 3: run that path next'),
('DVS258', 250, 268, 'Control', 'Path 1 move type', 1, '0~1', '-', '0: absolute, 1: relative'),
('DVS258', 251, 269, 'Control', 'Path 1 target position', -1000, '-32768~32767', '0.01r', 'Target for an absolute move, distance for a relative one'),
('DVS258', 252, 270, 'Control', 'Path 1 speed', 600, '1~3000', 'rpm', 'Cruise speed of this path'),
('DVS258', 253, 271, 'Control', 'Path 1 acceleration time', 100, '10~10000', 'ms', 'Time to accelerate from 0 to 1000 rpm'),
('DVS258', 254, 272, 'Control', 'Path 1 deceleration time', 100, '10~10000', 'ms', 'Time to decelerate from 1000 rpm to 0'),
('DVS258', 255, 273, 'Control', 'Path 1 dwell time', 0, '0~30000', 'ms', 'Wait after arrival before the next path starts'),
('DVS258', 256, 274, 'Control', 'Path 1 next path', -1, '-1~3', '-', '-1: stop, 0 to 3: run that path next'),
('DVS258', 260, 276, 'Control', 'Path 2 move type', 0, '0~1', '-', '0: absolute, 1: relative'),
('DVS258', 261, 277, 'Control', 'Path 2 target position', 0, '-32768~32767', '0.01r', 'Target for an absolute move, distance for a relative one'),
('DVS258', 262, 278, 'Control', 'Path 2 speed', 300, '1~3000', 'rpm', 'Cruise speed of this path'),
('DVS258', 263, 279, 'Control', 'Path 2 acceleration time', 200, '10~10000', 'ms', 'Time to accelerate from 0 to 1000 rpm'),
('DVS258', 264, 280, 'Control', 'Path 2 deceleration time', 200, '10~10000', 'ms', 'Time to decelerate from 1000 rpm to 0'),
('DVS258', 265, 281, 'Control', 'Path 2 dwell time', 500, '0~30000', 'ms', 'Wait after arrival before the next path starts'),
('DVS258', 266, 282, 'Control', 'Path 2 next path', -1, '-1~3', '-', '-1: stop, 0 to 3: run that path next'),
('DVS258', 270, 284, 'Control', 'Path 3 move type', 0, '0~1', '-', '0: absolute, 1: relative'),
('DVS258', 271, 285, 'Control', 'Path 3 target position', 5000, '-32768~32767', '0.01r', 'Target for an absolute move, distance for a relative one'),
('DVS258', 272, 286, 'Control', 'Path 3 speed', 1200, '1~3000', 'rpm', 'Cruise speed of this path'),
('DVS258', 273, 287, 'Control', 'Path 3 acceleration time', 300, '10~10000', 'ms', 'Time to accelerate from 0 to 1000 rpm'),
('DVS258', 274, 288, 'Control', 'Path 3 deceleration time', 300, '10~10000', 'ms', 'Time to decelerate from 1000 rpm to 0'),
('DVS258', 275, 289, 'Control', 'Path 3 dwell time', 0, '0~30000', 'ms', 'Wait after arrival before the next path starts'),
('DVS258', 276, 290, 'Control', 'Path 3 next path', 2, '-1~3', '-', '-1: stop, 0 to 3: run that path next'),
('DVS258', 300, 101, 'IO', 'SI1 input function', 520, '0~4095', '-', 'Factory: enable, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 301, 102, 'IO', 'SI2 input function', 519, '0~4095', '-', 'Factory: alarm clear, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 302, 103, 'IO', 'SI3 input function', 544, '0~4095', '-', 'Factory: trigger command, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 303, 104, 'IO', 'SI4 input function', 677, '0~4095', '-', 'Factory: forward limit, contact B, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 304, 105, 'IO', 'SI5 input function', 678, '0~4095', '-', 'Factory: reverse limit, contact B, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 305, 106, 'IO', 'SI6 input function', 551, '0~4095', '-', 'Factory: home switch, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 306, 107, 'IO', 'SI7 input function', 552, '0~4095', '-', 'Factory: path address 0, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 307, 108, 'IO', 'SI8 input function', 553, '0~4095', '-', 'Factory: path address 1, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 308, 109, 'IO', 'SI9 input function', 674, '0~4095', '-', 'Factory: forced emergency stop, contact B, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 309, 110, 'IO', 'SI10 input function', 545, '0~4095', '-', 'Factory: start homing, contact A, filter 3 ms; bits 0-5 function, bit 7 contact (0=A 1=B), bits 8-11 filter index'),
('DVS258', 310, 111, 'IO', 'SO1 output function', 165, '0~4095', '-', 'Factory: alarm, B, normally closed; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 311, 112, 'IO', 'SO2 output function', 36, '0~4095', '-', 'Factory: brake, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 312, 113, 'IO', 'SO3 output function', 35, '0~4095', '-', 'Factory: in position, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 313, 114, 'IO', 'SO4 output function', 34, '0~4095', '-', 'Factory: homing complete, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 314, 115, 'IO', 'SO5 output function', 32, '0~4095', '-', 'Factory: command complete, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 315, 116, 'IO', 'SO6 output function', 33, '0~4095', '-', 'Factory: path complete, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 316, 117, 'IO', 'SO7 output function', 6, '0~4095', '-', 'Factory: torque limit, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 317, 118, 'IO', 'SO8 output function', 0, '0~4095', '-', 'Factory: not assigned, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 318, 119, 'IO', 'SO9 output function', 0, '0~4095', '-', 'Factory: not assigned, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)'),
('DVS258', 319, 120, 'IO', 'SO10 output function', 0, '0~4095', '-', 'Factory: not assigned, A, normally open; bits 0-5 function, bit 7 output (0=A normally open, 1=B normally closed)');

DROP TABLE IF EXISTS ParamTable_DVS258;
CREATE TABLE ParamTable_DVS258 (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS258 (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS258' AND Language = 'zh' ORDER BY Number;

DROP TABLE IF EXISTS ParamTable_DVS258_EN;
CREATE TABLE ParamTable_DVS258_EN (Number INTEGER, Address INTEGER, Class TEXT, ParameterName TEXT, ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO ParamTable_DVS258_EN (Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark)
SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units, Remark FROM DriveParameterRows WHERE Drive = 'DVS258' AND Language = 'en' ORDER BY Number;

COMMIT;
