// Names of the catalogue texts. Every user-visible text is looked up by its numeric id in LanguageTable
// (GetLangText); code names the id through TextId, and kAllTextIds lists every id the program uses.
#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>

// X(name, id): one entry per text, in ascending id order. Texts marked "format" are printf formats; the
// comment gives their conversions in order.
#define DROVAEXT_TEXT_IDS(X)                                                                                 \
    /* database access */                                                                                    \
    X(DbRecordsetNotOpen, 39000)                                                                             \
    X(DbRecordsetNotOpenCaption, 39001)                                                                      \
    X(DbErrorRowCount, 39002) /* format: %d, rows read before the error; follows the error description */    \
    X(DbAccessFailed, 39003)  /* start-up failure text, and caption of row-reading errors */                 \
    X(DbOpenFailedCaption, 39004)                                                                            \
    X(DbTableErrorCaption, 39005) /* format: %s, table name */                                               \
    /* shared buttons */                                                                                     \
    X(OkButton, 39010)                                                                                       \
    X(CancelButton, 39011)                                                                                   \
    X(ReadButton, 39025)                                                                                     \
    X(ContinuousReadCheck, 39026)                                                                            \
    X(WriteButton, 39027)                                                                                    \
    X(ConnectButton, 39045)                                                                                  \
    X(DisconnectButton, 39046)                                                                               \
    /* diagnostic input errors */                                                                            \
    X(RegisterAddressInvalid, 39103)                                                                         \
    X(ObjectValueInvalid, 39105)                                                                             \
    X(ObjectIndexInvalid, 39106)                                                                             \
    X(ObjectSubindexInvalid, 39107)                                                                          \
    /* value checks, oscilloscope zoom, page and test refusals */                                            \
    X(ValueOutOfRangeCaption, 39130)                                                                         \
    X(ValueOutOfRangeText, 39131)                                                                            \
    X(ZoomRefusedCaption, 39150)                                                                             \
    X(ZoomRefusedText, 39151)                                                                                \
    X(TestRunningRefusalCaption, 39154)                                                                      \
    X(TestRunningRefusalText, 39155) /* format: %s, name of the run-test page */                             \
    X(PageNotSupportedCaption, 39156)                                                                        \
    X(PageNotSupportedText, 39157) /* format: %s, name of the refused page */                                \
    X(CaptureReadFailed, 39160)                                                                              \
    X(ObjectDictionaryPageCaption, 39600)                                                                    \
    /* drive quantities, in list order; 40011 belongs to no quantity and stays empty */                      \
    X(QuantityNone, 40000)                                                                                   \
    X(QuantityPositionError, 40001)                                                                          \
    X(QuantitySpeedFeedback, 40002)                                                                          \
    X(QuantityPositionFeedback, 40003)                                                                       \
    X(QuantitySpeedCommand, 40004)                                                                           \
    X(QuantityPositionCommand, 40005)                                                                        \
    X(QuantityQAxisCurrent, 40006)                                                                           \
    X(QuantityTotalCurrent, 40007)                                                                           \
    X(QuantityBusVoltage, 40008)                                                                             \
    X(QuantityAccelerationCommand, 40009)                                                                    \
    X(QuantityAccelerationFeedback, 40010)                                                                   \
    X(QuantityUnused, 40011)                                                                                 \
    X(QuantityPhaseACurrent, 40012)                                                                          \
    X(QuantityPhaseBCurrent, 40013)                                                                          \
    /* IO function lists: entries "code:name", the code in hexadecimal, each list read in id order. */       \
    /* DriverTable's IO columns say which drive type lists which of these. */                                \
    X(Io256InputFunction0, 40020)                                                                            \
    X(Io256InputFunction1, 40021)                                                                            \
    X(Io256InputFunction2, 40022)                                                                            \
    X(Io256InputFunction3, 40023)                                                                            \
    X(Io256InputFunction4, 40024)                                                                            \
    X(Io256InputFunction5, 40025)                                                                            \
    X(Io256InputFunction6, 40026)                                                                            \
    X(Io256InputFunction7, 40027)                                                                            \
    X(Io256InputFunction8, 40028)                                                                            \
    X(Io256OutputFunction0, 40030)                                                                           \
    X(Io256OutputFunction1, 40031)                                                                           \
    X(Io256OutputFunction2, 40032)                                                                           \
    X(Io256OutputFunction3, 40033)                                                                           \
    X(Io258InputFunction0, 40040)                                                                            \
    X(Io258InputFunction1, 40041)                                                                            \
    X(Io258InputFunction2, 40042)                                                                            \
    X(Io258InputFunction3, 40043)                                                                            \
    X(Io258InputFunction4, 40044)                                                                            \
    X(Io258InputFunction5, 40045)                                                                            \
    X(Io258InputFunction6, 40046)                                                                            \
    X(Io258InputFunction7, 40047)                                                                            \
    X(Io258InputFunction8, 40048)                                                                            \
    X(Io258InputFunction9, 40049)                                                                            \
    X(Io258InputFunction10, 40050)                                                                           \
    X(Io258InputFunction11, 40051)                                                                           \
    X(Io258InputFunction12, 40052)                                                                           \
    X(Io258InputFunction13, 40053)                                                                           \
    X(Io258InputFunction14, 40054)                                                                           \
    X(Io258OutputFunction0, 40060)                                                                           \
    X(Io258OutputFunction1, 40061)                                                                           \
    X(Io258OutputFunction2, 40062)                                                                           \
    X(Io258OutputFunction3, 40063)                                                                           \
    X(Io258OutputFunction4, 40064)                                                                           \
    X(Io258OutputFunction5, 40065)                                                                           \
    X(Io258OutputFunction6, 40066)                                                                           \
    /* alarm page */                                                                                         \
    X(AlarmReadButton, 40100)                                                                                \
    X(AlarmClearButton, 40101)                                                                               \
    X(CurrentAlarmTab, 40102)                                                                                \
    X(AlarmHistoryTab, 40103)                                                                                \
    X(NoAlarmRow, 40104)                                                                                     \
    /* failed exchanges, said in place of a value; failed writes */                                          \
    X(DriveDidNotAnswer, 40110)                                                                              \
    X(NoDriveConnected, 40111)                                                                               \
    X(DriveReplyDamaged, 40112)                                                                              \
    X(DriveRefusedRequest, 40113) /* format: %d, the drive's exception code */                               \
    X(UnknownAlarm, 40114)        /* name of an alarm code without a row in the alarm table */               \
    X(NoSuchObjectEntry, 40115)                                                                              \
    X(NoSuchRegister, 40116)                                                                                 \
    X(WriteFailedText, 40117) /* format: %s, why the write failed */                                         \
    X(WriteFailedCaption, 40118)                                                                             \
    /* trapezoidal-wave panel */                                                                             \
    X(TWaveSpeedLabel, 40150)                                                                                \
    X(TWaveDwellLabel, 40151)                                                                                \
    X(TWaveAccelerationLabel, 40152)                                                                         \
    X(TWaveRepeatCountLabel, 40153)                                                                          \
    X(TWaveStrokeLabel, 40154)                                                                               \
    X(TWaveDirectionGroup, 40155)                                                                            \
    X(TWaveForwardRadio, 40156)                                                                              \
    X(TWaveReverseRadio, 40157)                                                                              \
    X(TWaveModeGroup, 40158)                                                                                 \
    X(TWaveOneWayRadio, 40159)                                                                               \
    X(TWaveRoundTripRadio, 40160)                                                                            \
    /* connection page */                                                                                    \
    X(PortLabel, 40200)                                                                                      \
    X(BaudRateLabel, 40201)                                                                                  \
    X(StationLabel, 40202)                                                                                   \
    X(OfflineModeButton, 40203)                                                                              \
    X(PortNotChosen, 40204)                                                                                  \
    X(PortNotFound, 40205) /* format: %s, port path */                                                       \
    X(NoDriveAnswerText, 40206)                                                                              \
    X(NoDriveAnswerCaption, 40207)                                                                           \
    X(PortAccessDenied, 40208) /* format: %s port path, %s group that owns the port */                       \
    X(PortOpenFailed, 40209)   /* format: %s, port path */                                                   \
    X(StationInvalid, 40210)                                                                                 \
    X(PortOnlyOwnerMayOpen, 40211) /* format: %s, port path */                                               \
    X(PortBusy, 40212)             /* format: %s, port path */                                               \
    X(PortNotSerialDevice, 40213)  /* format: %s, port path */                                               \
    X(BaudRateUnsupported, 40214)  /* format: %s the baud rate typed, %s the supported ones */               \
    X(PageBusyCaption, 40215)                                                                                \
    X(PageBusyText, 40216) /* format: %s, name of the busy page */                                           \
    X(OtherDriveCaption, 40217)                                                                              \
    X(OtherDriveText, 40218) /* format: %s drive type name, %d drive code */                                 \
    X(FirmwareUnreadable, 40219)                                                                             \
    X(ConnectingButton, 40220)                                                                               \
    X(PortAccessRefused, 40221) /* format: %s, port path */                                                  \
    /* alarm list columns */                                                                                 \
    X(AlarmCodeColumn, 40300)                                                                                \
    X(AlarmNameColumn, 40301)                                                                                \
    X(AlarmGradeColumn, 40302)                                                                               \
    X(AlarmDisposeColumn, 40303)                                                                             \
    /* page captions; also the words drawn on the navigation buttons */                                      \
    X(ConnectPageCaption, 40400)                                                                             \
    X(ParametersPageCaption, 40401)                                                                          \
    X(RunTestPageCaption, 40402)                                                                             \
    X(AlarmsPageCaption, 40403)                                                                              \
    X(InformationPageCaption, 40404)                                                                         \
    /* main window: leaving with a test running or edits unsaved */                                          \
    X(UnsavedEditsCaption, 40410)                                                                            \
    X(UnsavedEditsText, 40411)                                                                               \
    X(StopNotConfirmedCaption, 40412)                                                                        \
    X(StopNotConfirmedQuitText, 40413)                                                                       \
    /* parameter page, transfers and parameter files */                                                      \
    X(OpenFileButton, 40500)                                                                                 \
    X(SaveFileButton, 40501) /* also the title of the save dialog */                                         \
    X(ReadParametersButton, 40502)                                                                           \
    X(DownloadParametersButton, 40503)                                                                       \
    X(StoreParametersButton, 40504)                                                                          \
    X(FactoryResetButton, 40505)                                                                             \
    X(UnknownDriveType, 40506)                                                                               \
    X(DriveTypeMismatchText, 40507) /* format: %s connected drive type, %s drive type of the file */         \
    X(DriveTypeMismatchCaption, 40510)                                                                       \
    X(AddressColumn, 40511)                                                                                  \
    X(NumberColumn, 40512)                                                                                   \
    X(ParameterNameColumn, 40513) /* also the name label of the IO function editor */                        \
    X(ParameterValueColumn, 40514)                                                                           \
    X(UnitsColumn, 40518)                                                                                    \
    X(RemarkColumn, 40519)                                                                                   \
    X(AllClassesEntry, 40520)                                                                                \
    X(EdgeFlagName, 40521) /* matched inside upper-cased parameter names of register 255 */                  \
    X(ModeFlagName, 40522)                                                                                   \
    X(DirectionFlagName, 40523)                                                                              \
    X(StoreSucceeded, 40524)                                                                                 \
    X(StoreFailed, 40525)                                                                                    \
    X(FactoryResetQuestion, 40527)                                                                           \
    X(FactoryResetCaption, 40528)                                                                            \
    X(FactoryResetSucceeded, 40529)                                                                          \
    X(FactoryResetFailed, 40530)                                                                             \
    X(OpenFileDialogTitle, 40537)                                                                            \
    X(RowFailureLine, 40540)     /* format: %s number, %s name, %s reason */                                 \
    X(ReadRowsFailed, 40541)     /* format: %d failed, %d rows, %s the failed rows, one a line */            \
    X(DownloadRowsFailed, 40542) /* format: %d not written, %d rows, %s the rows, one a line */              \
    X(RowWriteFailed, 40543)     /* format: %s the row and its reason */                                     \
    X(DriveNotAnswering, 40544)  /* format: %d rows handled, %d rows */                                      \
    X(TransferCancelled, 40545)  /* format: %d rows handled, %d rows; shown in the progress bar */           \
    X(ReasonNoValue, 40546)                                                                                  \
    X(ReasonNoAddress, 40547)       /* format: %s the Address cell */                                        \
    X(ReasonNoAddressInFile, 40548) /* format: %d line of the file, %s the Address field */                  \
    X(ReasonOutOfRange, 40549)      /* format: %s value, %s range */                                         \
    X(ReasonRefused, 40550)         /* format: %d exception code */                                          \
    X(ReasonNoReply, 40551)                                                                                  \
    X(ReasonLinkFailed, 40552) /* format: %s the link's description of the failure */                        \
    X(ReasonFlagWordUnreadable, 40553)                                                                       \
    X(ReasonReadBackFailed, 40554)                                                                           \
    X(DriveCodeMismatch, 40555) /* format: %d identified drive code, %s what register 253 gave */            \
    X(BackupFailed, 40556)      /* format: %s why */                                                         \
    X(FileCreateFailed, 40557)  /* format: %s path, %s reason */                                             \
    X(FileOpenFailed, 40558)    /* format: %s path, %s reason */                                             \
    X(FileInvalid, 40559)       /* format: %s path, %s one of the file reasons below */                      \
    X(FileBadSize, 40560)       /* format: %d size in bytes */                                               \
    X(FileByteOrderMark, 40561)                                                                              \
    X(FileNotUtf16, 40562)                                                                                   \
    X(FileBadCharacter, 40563) /* format: %d line */                                                         \
    X(FileLineTooLong, 40564)  /* format: %d line, %d longest line allowed */                                \
    X(BackupsButton, 40565)                                                                                  \
    X(RestoreBackupEntry, 40566) /* the menu entry, also the title of the backup list */                     \
    X(RestoreButton, 40567)                                                                                  \
    X(NoBackups, 40568)         /* format: %s folder */                                                      \
    X(DriveValueTooltip, 40569) /* format: %s the drive's value */                                           \
    X(NotReadMark, 40570)       /* in the value cell of a row without a value */                             \
    X(ReasonNotRead, 40571)                                                                                  \
    X(ReasonReadFailedNoValue, 40572)                                                                        \
    X(ReasonNoValueInFile, 40573)                                                                            \
    X(DownloadRowsSkipped, 40574) /* format: %d skipped, %d rows, %s the rows, one a line */                 \
    X(ReasonNotInTable, 40575)    /* format: %s the Address cell */                                          \
    X(ReasonOutside16Bits, 40576) /* format: %s value */                                                     \
    X(IoUnknownFunction, 40577)   /* format: %s the function code in hexadecimal */                          \
    X(FileRowsLeftOut, 40578)     /* format: %d rows left out, %d rows of the file, %s the rows */           \
    X(MoreRows, 40579)            /* format: %d rows not named */                                            \
    /* information page */                                                                                   \
    X(DriveModelLabel, 40600)                                                                                \
    X(ToolVersionLabel, 40601)                                                                               \
    X(FirmwareVersionLabel, 40634)                                                                           \
    /* run-test page */                                                                                      \
    X(ChannelCheckPrefix, 40700) /* followed by the channel number 1 to 4 */                                 \
    X(TWaveTestButton, 40702)                                                                                \
    X(WaveformSamplingButton, 40703)                                                                         \
    X(CurrentLoopTestButton, 40704)                                                                          \
    X(StartButton, 40705)                                                                                    \
    X(StopButton, 40706)                                                                                     \
    X(TrackTimeLabel, 40800)                                                                                 \
    X(TestCurrentLabel, 40900) /* followed by "(A)" */                                                       \
    X(PowerOnAutoTuneCheck, 40901)                                                                           \
    /* oscilloscope context menu */                                                                          \
    X(ScopeBackgroundColorItem, 41102)                                                                       \
    X(Channel1ColorItem, 41103)                                                                              \
    X(Channel2ColorItem, 41104)                                                                              \
    X(Channel3ColorItem, 41105)                                                                              \
    X(Channel4ColorItem, 41106)                                                                              \
    /* sampling controls */                                                                                  \
    X(TriggerSamplingRadio, 41114)                                                                           \
    X(TriggerTypeLabel, 41116)                                                                               \
    X(TriggerModeLabel, 41117)                                                                               \
    X(TriggerLevelLabel, 41118)                                                                              \
    X(SampleIntervalLabel, 41124) /* followed by the base period in parentheses */                           \
    X(CyclicSamplingRadio, 41125)                                                                            \
    /* oscilloscope: cursors, measurements, exports, comparison */                                           \
    X(ScopeCursorAItem, 41130)                                                                               \
    X(ScopeCursorBItem, 41131)                                                                               \
    X(ScopeRemoveCursorsItem, 41132)                                                                         \
    X(ScopeKeepPreviousItem, 41133)                                                                          \
    X(ScopeSaveCsvItem, 41134)                                                                               \
    X(ScopeSavePngItem, 41135)                                                                               \
    X(CsvFileFilter, 41136)                                                                                  \
    X(PngFileFilter, 41137)                                                                                  \
    X(ExportFailedCaption, 41138)                                                                            \
    X(ExportFailedText, 41139) /* format: %s path, %s reason */                                              \
    X(CsvTimeHeading, 41140)                                                                                 \
    X(RiseTimeLabel, 41141)                                                                                  \
    X(OvershootLabel, 41142)                                                                                 \
    X(SettlingTimeLabel, 41143)                                                                              \
    X(PeakLabel, 41144)                                                                                      \
    X(MeanLabel, 41145)                                                                                      \
    X(ScopeToolTip, 41146)                                                                                   \
    /* run-test page: a test that did not start */                                                           \
    X(StartFailedCaption, 41147)                                                                             \
    X(StartRefusedText, 41148) /* format: %s, the field whose value the drive refused */                     \
    X(StartFailedText, 41149)  /* format: %s, the field whose value could not be written */                  \
    /* oscilloscope: the reference of a step response, the measured channel, a capture's gains */            \
    X(ReadoutAgainstCommand, 41150)     /* format: %s the command's name, %s its final value */              \
    X(ReadoutAgainstSettledMean, 41151) /* format: %s the mean */                                            \
    X(ReadoutNoStep, 41152)                                                                                  \
    X(ScopeMeasuredChannelMenu, 41153)                                                                       \
    X(CaptureGainsLabel, 41154) /* format: %d speed KP, %d speed KI, %d position KP */                       \
    /* run-test page: the wait for a capture, the stop, the drive's silence and alarms */                    \
    X(CaptureWaitText, 41170) /* format: %s, seconds left */                                                 \
    X(TriggerWaitText, 41171) /* format: %s, seconds left */                                                 \
    X(ReadingSamplesText, 41172)                                                                             \
    X(CaptureNotCompletedText, 41173) /* format: %s, seconds waited */                                       \
    X(TriggerNotFiredText, 41174)     /* format: %s, seconds waited */                                       \
    X(StoppingTestText, 41175)                                                                               \
    X(StopNotConfirmedText, 41176)                                                                           \
    X(DriveSilentText, 41177)                                                                                \
    X(TestStillRunningText, 41178)                                                                           \
    X(TestEndedText, 41179)                                                                                  \
    X(TestMayBeRunningText, 41180)                                                                           \
    X(AlarmEndedTestText, 41181) /* format: %d alarm code, %s alarm name */                                  \
    X(AlarmEndedTestCaption, 41182)                                                                          \
    X(DriveSilentCaption, 41183)                                                                             \
    X(RunningTestFoundText, 41184) /* format: %s, the test's name */                                         \
    X(TestDriveGoneText, 41185)                                                                              \
    /* IO function editor, parameter list, diagnostic pages */                                               \
    X(IoFunctionLabel, 43002)                                                                                \
    X(RangeColumn, 43910)                                                                                    \
    X(RegisterToolPageCaption, 43950)                                                                        \
    X(RegisterToolGroup, 43951)                                                                              \
    X(RegisterAddressLabel, 43953)                                                                           \
    X(ValueHexLabel, 43955)                                                                                  \
    X(ValueDecLabel, 43956)                                                                                  \
    X(ObjectIndexLabel, 43958)                                                                               \
    X(ObjectSubindexLabel, 43959)                                                                            \
    X(ObjectWriteGroup, 43972)                                                                               \
    X(ObjectRead1Group, 43973)                                                                               \
    X(ObjectRead2Group, 43974)                                                                               \
    X(ListAllPortsCheck, 43981)                                                                              \
    X(TriggerModeRisingEdge, 44078)                                                                          \
    X(TriggerModeFallingEdge, 44079)                                                                         \
    X(FilterTimeLabel, 44302)                                                                                \
    /* bus monitor */                                                                                        \
    X(MonitorWindowTitle, 46000)                                                                             \
    X(MonitorSequenceColumn, 46001)                                                                          \
    X(MonitorTimeColumn, 46002)                                                                              \
    X(MonitorGapColumn, 46003)                                                                               \
    X(MonitorDirectionColumn, 46004)                                                                         \
    X(MonitorStationColumn, 46005)                                                                           \
    X(MonitorFunctionColumn, 46006)                                                                          \
    X(MonitorAddressColumn, 46007)                                                                           \
    X(MonitorRegisterColumn, 46008)                                                                          \
    X(MonitorValuesColumn, 46009)                                                                            \
    X(MonitorVerdictColumn, 46010)                                                                           \
    X(MonitorLatencyColumn, 46011)                                                                           \
    X(MonitorBytesColumn, 46012)                                                                             \
    X(MonitorSent, 46013)                                                                                    \
    X(MonitorReceived, 46014)                                                                                \
    X(MonitorVerdictOk, 46015)                                                                               \
    X(MonitorVerdictBadCrc, 46016)                                                                           \
    X(MonitorVerdictMalformed, 46017)                                                                        \
    X(MonitorVerdictException, 46018)                                                                        \
    X(MonitorVerdictTimeout, 46019)                                                                          \
    X(MonitorMark, 46020)                                                                                    \
    X(MonitorAllFilter, 46021)                                                                               \
    X(MonitorProblemsFilter, 46022)                                                                          \
    X(MonitorPauseButton, 46023)                                                                             \
    X(MonitorClearButton, 46024)                                                                             \
    X(MonitorSaveButton, 46025)                                                                              \
    X(MonitorFreezeLabel, 46026)                                                                             \
    X(MonitorAlarmTrigger, 46027)                                                                            \
    X(MonitorFramesAfterLabel, 46028)                                                                        \
    X(MonitorResumeButton, 46029)                                                                            \
    X(MonitorCountStatus, 46030)  /* format: %d kept, %d recorded */                                         \
    X(MonitorFrozenStatus, 46031) /* format: %d entry, %s what happened, %d frames after it */               \
    X(MonitorPausedStatus, 46032)                                                                            \
    X(MonitorSaveDialogCaption, 46033)                                                                       \
    X(MonitorSaveFilter, 46034)                                                                              \
    X(MonitorSaveFailed, 46035) /* format: %s reason */                                                      \
    X(MonitorFilterLabel, 46036)                                                                             \
    X(FunctionReadCoils, 46040)                                                                              \
    X(FunctionReadDiscreteInputs, 46041)                                                                     \
    X(FunctionReadHoldingRegisters, 46042)                                                                   \
    X(FunctionReadInputRegisters, 46043)                                                                     \
    X(FunctionWriteSingleCoil, 46044)                                                                        \
    X(FunctionWriteSingleRegister, 46045)                                                                    \
    X(FunctionWriteMultipleCoils, 46046)                                                                     \
    X(FunctionWriteMultipleRegisters, 46047)                                                                 \
    X(ExceptionIllegalFunction, 46051)                                                                       \
    X(ExceptionIllegalDataAddress, 46052)                                                                    \
    X(ExceptionIllegalDataValue, 46053)                                                                      \
    X(ExceptionServerDeviceFailure, 46054)                                                                   \
    X(ExceptionAcknowledge, 46055)                                                                           \
    X(ExceptionServerDeviceBusy, 46056)                                                                      \
    X(ExceptionNegativeAcknowledge, 46057)                                                                   \
    X(ExceptionMemoryParityError, 46058)                                                                     \
    X(ExceptionGatewayPathUnavailable, 46060)                                                                \
    X(ExceptionGatewayTargetFailed, 46061)                                                                   \
    /* port doctor */                                                                                        \
    X(DoctorNoSuchPort, 46100) /* format: %s port */                                                         \
    X(DoctorNoSuchPortFix, 46101)                                                                            \
    X(DoctorNoPermission, 46102) /* format: %s port, %s owner, %s group */                                   \
    X(DoctorRuleCovers, 46103)   /* format: %s adapter */                                                    \
    X(DoctorRuleDoesNotCover, 46104)                                                                         \
    X(DoctorApplyRuleFix, 46105) /* format: %s rule file */                                                  \
    X(DoctorJoinGroupFix, 46106) /* format: %s group, %s group */                                            \
    X(DoctorOwnerOnlyFix, 46107)                                                                             \
    X(DoctorHeldByProcess, 46110)         /* format: %s port, %s program, %d process id */                   \
    X(DoctorHeldByProcessFix, 46111)      /* format: %d process id */                                        \
    X(DoctorHeldUnseen, 46112)            /* format: %s port */                                              \
    X(DoctorHeldUnseenFix, 46113)         /* format: %s port */                                              \
    X(DoctorModemManager, 46120)          /* format: %d process id, %s port */                               \
    X(DoctorModemManagerIgnoreFix, 46121) /* format: %s vendor, %s product, %s file name part */             \
    X(DoctorBrltty, 46130)                /* format: %d process id, %s adapter */                            \
    X(DoctorBrlttyFix, 46131)                                                                                \
    X(DoctorFtdiLatency, 46140)    /* format: %s port, %d milliseconds */                                    \
    X(DoctorFtdiLatencyFix, 46141) /* format: %s sysfs file */                                               \
    X(DoctorNothingFound, 46150)   /* format: %s port */                                                     \
    X(DoctorFixLabel, 46151)       /* format: %s fix */                                                      \
    X(DoctorHeading, 46152)        /* format: %s port */                                                     \
    X(DoctorCheckButton, 46153)                                                                              \
    /* register names of the bus monitor */                                                                  \
    X(RegisterCurrentLoopTest, 46200)                                                                        \
    X(RegisterCurrentLoopSamplesLegacy, 46201)                                                               \
    X(RegisterTestMove, 46202)                                                                               \
    X(RegisterStoreParameters, 46203)                                                                        \
    X(RegisterCurrentAlarm, 46204)                                                                           \
    X(RegisterCapture, 46205)                                                                                \
    X(RegisterChannel1Quantity, 46206)                                                                       \
    X(RegisterChannel2Quantity, 46207)                                                                       \
    X(RegisterChannel3Quantity, 46208)                                                                       \
    X(RegisterChannel4Quantity, 46209)                                                                       \
    X(RegisterChannelCount, 46210)                                                                           \
    X(RegisterSamplesPerChannel, 46211)                                                                      \
    X(RegisterProtocolVersion, 46212)                                                                        \
    X(RegisterFeatureBits, 46213)                                                                            \
    X(RegisterFirmwareVersion, 46214)                                                                        \
    X(RegisterPositionReadOut, 46215)                                                                        \
    X(RegisterSampleInterval, 46216)                                                                         \
    X(RegisterBaseSamplingPeriod, 46217)                                                                     \
    X(RegisterCaptureStatus, 46218)                                                                          \
    X(RegisterTriggerSource, 46219)                                                                          \
    X(RegisterTriggerMode, 46220)                                                                            \
    X(RegisterTriggerLevel, 46221)                                                                           \
    X(RegisterTriggerStatus, 46222)                                                                          \
    X(RegisterFactoryReset, 46223)                                                                           \
    X(RegisterDriveCode, 46224)                                                                              \
    X(RegisterFlagWord, 46225)                                                                               \
    X(RegisterRegisterWindowAddress, 46226)                                                                  \
    X(RegisterRegisterWindowValue, 46227)                                                                    \
    X(RegisterObjectWrite, 46230)                                                                            \
    X(RegisterObjectRead1, 46231)                                                                            \
    X(RegisterObjectRead2, 46232)                                                                            \
    X(RegisterWindowIndex, 46233)                                                                            \
    X(RegisterWindowSubindex, 46234)                                                                         \
    X(RegisterWindowValueHigh, 46235)                                                                        \
    X(RegisterWindowValueLow, 46236)                                                                         \
    X(RegisterSampleMemory, 46237) /* format: %d channel */                                                  \
    /* tuning assistant */                                                                                   \
    X(TuningCancelled, 47000)                                                                                \
    X(TuningLinkFailed, 47001) /* format: %s the link's failure */                                           \
    X(TuningBackupFailed, 47002)                                                                             \
    X(TuningAlarmStands, 47003)          /* format: %d the alarm code */                                     \
    X(TuningProtectionsTightened, 47004) /* format: %d rpm, %d counts, %d % */                               \
    X(TuningWriteNotTaken, 47005)        /* format: %d register, %d value read back */                       \
    X(TuningBudgetSpent, 47006)                                                                              \
    X(TuningIdentifying, 47007) /* format: %d move number */                                                 \
    X(TuningNotIdentified, 47008)                                                                            \
    X(TuningPlantFound, 47009)         /* format: %s gain, %s friction, %s delay */                          \
    X(TuningAccelerationChosen, 47010) /* format: %s acceleration */                                         \
    X(TuningAlarmBackOff, 47011)       /* format: %d alarm code */                                           \
    X(TuningVerifying, 47012)          /* format: %d move number */                                          \
    X(TuningResonanceFound, 47013)     /* format: %d frequency */                                            \
    X(TuningBackingOff, 47014)         /* format: %s the cap */                                              \
    X(TuningHeld, 47015)               /* format: %s the rule */                                             \
    X(TuningNothingVerified, 47016)                                                                          \
    X(TuningSpeedLoopNotTuned, 47017) /* format: %s margin, %s peak, %s required margin, %s required peak */ \
    X(TuningDone, 47018)              /* format: %s the gains */                                             \
    X(TuningTravelOutOfRange, 47019)                                                                         \
    X(TuningSpeedOutOfRange, 47020)                                                                          \
    X(TuningCurrentOutOfRange, 47021)                                                                        \
    X(TuningBudgetOutOfRange, 47022)                                                                         \
    X(TuningNoCapture, 47023)                                                                                \
    X(TuningTableUnreadable, 47024) /* format: %s the table */                                               \
    X(TuningBusy, 47025)                                                                                     \
    X(TuningRestorePending, 47026)                                                                           \
    X(TuningRestoreFailed, 47027) /* format: %s the failure */                                               \
    X(TuningRestored, 47028)                                                                                 \
    X(TuningStored, 47029)                                                                                   \
    X(TuningStoreFailed, 47030)                                                                              \
    X(TuningRolledBack, 47031)                                                                               \
    X(TuningClosed, 47032)                                                                                   \
    X(TuningReportWritten, 47033)    /* format: %s the JSON path */                                          \
    X(TuningReportNotWritten, 47034) /* format: %s the failure */                                            \
    X(TuningWindowCaption, 47035)                                                                            \
    X(TuningEntryButton, 47036)                                                                              \
    X(TuningEnvelopeGroup, 47037)                                                                            \
    X(TuningTravelLabel, 47038)                                                                              \
    X(TuningMaxSpeedLabel, 47039)                                                                            \
    X(TuningMaxCurrentLabel, 47040)                                                                          \
    X(TuningLoopLabel, 47041)                                                                                \
    X(TuningSpeedLoopItem, 47042)                                                                            \
    X(TuningPositionLoopItem, 47043)                                                                         \
    X(TuningBudgetLabel, 47044)                                                                              \
    X(TuningAcceptButton, 47045)                                                                             \
    X(TuningStoreBox, 47046)                                                                                 \
    X(TuningRollBackButton, 47047)                                                                           \
    X(TuningConfirmText, 47048) /* format: %s travel, %d speed, %s current */                                \
    X(TuningRatedCurrent, 47049)                                                                             \
    X(TuningCommandLegend, 47050)                                                                            \
    X(TuningPredictedLegend, 47051) /* format: %s the gains */                                               \
    X(TuningMeasuredLegend, 47052)  /* format: %s the gains */                                               \
    X(TuningPredictedColumn, 47053)                                                                          \
    X(TuningMeasuredColumn, 47054)                                                                           \
    X(TuningFollowingErrorLabel, 47055)                                                                      \
    X(TuningCurrentCapText, 47056) /* format: %s amperes */

// TextId is a scoped enum over quint32, so an id becomes a number only through an explicit cast,
// as GetLangText does with uint32_t(id). Each enumerator's value is the LanguageTable id written
// beside its name in DROVAEXT_TEXT_IDS: DbAccessFailed is 39003, and the catalogue looks it up
// under that key. The enum and kAllTextIds are generated from the same list, so adding one X entry
// adds both the name and its place in the list.
enum class TextId : quint32
{
// Turns one X(name, id) entry into the enumerator `name = id,`: X(OkButton, 39010) yields OkButton
// = 39010. A trailing comma after the last enumerator is allowed, so the final entry needs no
// special form. The macro is undefined right after the expansion, so it does not reach files that
// include this header.
#define DROVAEXT_TEXT_ID_ENUMERATOR(name, id) name = id,
    // Expands every entry in its written order. The notes inside the list are block comments. The
    // preprocessor joins the backslash-continued lines before it removes comments, so a line
    // comment there would swallow the rest of the macro. Block comments end where they close and
    // add nothing to the enum.
    DROVAEXT_TEXT_IDS(DROVAEXT_TEXT_ID_ENUMERATOR)
#undef DROVAEXT_TEXT_ID_ENUMERATOR
};

// The element type and size of the std::array are deduced from the TextId initialisers, so its
// size always equals the number of X entries. The elements are the enumerators in list order:
// element 0 is DbRecordsetNotOpen (39000) and element 1 is DbRecordsetNotOpenCaption (39001).
// Because it is inline constexpr, every including file shares one definition that can be used in
// constant expressions, which the static_assert below needs.
inline constexpr std::array kAllTextIds = {
#define DROVAEXT_TEXT_ID_ELEMENT(name, id) TextId::name,
    DROVAEXT_TEXT_IDS(DROVAEXT_TEXT_ID_ELEMENT)
#undef DROVAEXT_TEXT_ID_ELEMENT
};

// Listing every id once, in ascending order, keeps duplicates out of the catalogue.
static_assert(
    [] {
        // The loop starts at index 1 and compares each element with the one before it, so a list
        // of zero or one element passes without any comparison. The lambda is invoked at once
        // inside static_assert and is implicitly constexpr, so the check runs at compile time and
        // a bad list stops the build.
        for (std::size_t i = 1; i < kAllTextIds.size(); ++i) {
            // Requiring strictly ascending values rejects both a repeated id and an entry out of
            // place. With 39010 followed by 39010, or 39025 followed by 39011, this test is true
            // and the assert fails. The comparison is made on the quint32 values, and strict order
            // also keeps two names from sharing one LanguageTable row.
            if (quint32(kAllTextIds[i - 1]) >= quint32(kAllTextIds[i]))
                return false;
        }
        // Reached only when every neighbouring pair ascends, which makes the static_assert hold; a
        // false return fails the build with the message that follows.
        return true;
    }(),
    "text ids must be listed once each, in ascending order");

// A run of consecutive ids read in ascending order: the quantity names and the IO function lists.
struct TextIdRange
{
    // The first id of the run, counted in the run. Callers keep first at or below last, since
    // count() and at() rely on that order. TextRangeOf in the drive traits builds a range only
    // when the first id is positive and the last is not below it.
    TextId first;
    // The last id, also counted in the run, so a run of one text has first equal to last and a
    // count of 1. at() yields every id from first to last whether or not the list names it. An id
    // with no catalogue row reads as an empty text through GetLangText.
    TextId last;

    // Both ends count: for kQuantityNames, 40013 - 40000 + 1 = 14 texts. The arithmetic is
    // unsigned quint32, so the result is meaningful only while last is not below first; with last
    // one below first, the subtraction wraps and the + 1 brings it back to 0.
    constexpr quint32 count() const { return quint32(last) - quint32(first) + 1; }
    // Maps a zero-based position in the run to its id by adding it to first. at(0) is first, and
    // for kQuantityNames at(11) is 40011 (QuantityUnused) and at(13) is 40013. No bound check is
    // made against count(), so callers keep the index below count(); a larger index gives an id
    // beyond last.
    constexpr TextId at(quint32 index) const { return TextId(quint32(first) + index); }
};

// The drive quantities in list order, 40000 to 40013: fourteen ids, where position n in the run is
// id 40000 + n, so a quantity's position in the list picks its text. 40011 sits inside the run, so
// that position reads QuantityUnused, which the list's comment says stays empty. A new quantity
// needs an id after 40013 in the list and a new last here, or its text falls outside the run.
inline constexpr TextIdRange kQuantityNames{TextId::QuantityNone, TextId::QuantityPhaseBCurrent};
