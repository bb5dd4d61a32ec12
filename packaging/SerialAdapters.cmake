# The USB-serial adapters through which a drive is reached, as vendor id, product id and name. The
# udev rule gives the user at the desktop access to each of them and keeps ModemManager off them, the
# AppStream metadata offers the package for them, and the port doctor (link/) tells whether the rule
# covers an adapter, all made from this one list. Adapters of the USB communications class (CDC-ACM,
# /dev/ttyACM*) are matched by their driver in the rule instead.
set(DROVAEXT_UDEV_RULE_NAME 70-drovaext-serial.rules)
set(DROVAEXT_SERIAL_ADAPTERS
  "0403:6001:FTDI FT232R and FT245R"
  "0403:6010:FTDI FT2232"
  "0403:6011:FTDI FT4232"
  "0403:6014:FTDI FT232H"
  "0403:6015:FTDI FT-X series"
  "1a86:7523:WCH CH340"
  "1a86:5523:WCH CH341"
  "1a86:55d3:WCH CH343"
  "1a86:55d4:WCH CH9102"
  "10c4:ea60:Silicon Labs CP2102 and CP2104"
  "10c4:ea70:Silicon Labs CP2105"
  "10c4:ea71:Silicon Labs CP2108"
  "067b:2303:Prolific PL2303"
  "067b:23a3:Prolific PL2303GC"
  "067b:23b3:Prolific PL2303GB"
  "067b:23c3:Prolific PL2303GT"
  "067b:23d3:Prolific PL2303GL"
  "067b:23e3:Prolific PL2303GE"
  "067b:23f3:Prolific PL2303GS"
)
