/*
 * Builds the monitor's display words from catalogue texts. It gives a direction for sent and
 * received frames, a verdict name, a function code in two hex digits with its name when known, and
 * an exception code with its name. Unknown codes fall back to the number alone.
 */
#include "MonitorTexts.h"

#include "CLanguageManager.h"

#include <array>

namespace {

QString CodeText(uint8_t code)
{
    // Two uppercase hex digits: 3 gives "03", 16 gives "10".
    return QString::number(code, 16).toUpper().rightJustified(2, u'0');
}

} // namespace

QString DirectionText(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Request:
        return GetLangText(TextId::MonitorSent);
    case FrameKind::Reply:
        return GetLangText(TextId::MonitorReceived);
    case FrameKind::Timeout:
    // A timeout or a mark has no direction, so its cell stays empty.
    case FrameKind::Mark:
        break;
    }
    return {};
}

QString VerdictText(const DecodedFrame& decoded)
{
    switch (decoded.verdict) {
    case FrameVerdict::Ok:
        return GetLangText(TextId::MonitorVerdictOk);
    case FrameVerdict::BadCrc:
        return GetLangText(TextId::MonitorVerdictBadCrc);
    case FrameVerdict::Malformed:
        return GetLangText(TextId::MonitorVerdictMalformed);
    case FrameVerdict::Exception:
        return GetLangText(TextId::MonitorVerdictException);
    case FrameVerdict::Timeout:
        return GetLangText(TextId::MonitorVerdictTimeout);
    case FrameVerdict::Mark:
        return GetLangText(TextId::MonitorMark);
    }
    return {};
}

QString FunctionText(uint8_t function)
{
    using namespace ModbusFunction;
    static constexpr std::array<std::pair<uint8_t, TextId>, 8> kNames{{
        {ReadCoils, TextId::FunctionReadCoils},
        {ReadDiscreteInputs, TextId::FunctionReadDiscreteInputs},
        {ReadHoldingRegisters, TextId::FunctionReadHoldingRegisters},
        {ReadInputRegisters, TextId::FunctionReadInputRegisters},
        {WriteSingleCoil, TextId::FunctionWriteSingleCoil},
        {WriteSingleRegister, TextId::FunctionWriteSingleRegister},
        {WriteMultipleCoils, TextId::FunctionWriteMultipleCoils},
        {WriteMultipleRegisters, TextId::FunctionWriteMultipleRegisters},
    }};
    // A linear search of the eight named codes; 0x2B has no entry and shows as "2B".
    for (const auto& [code, text] : kNames) {
        if (code == function)
            return CodeText(function) + u' ' + GetLangText(text);
    }
    return CodeText(function);
}

QString ExceptionText(uint8_t code)
{
    // Relies on the exception texts being consecutive ids in code order, so code 1 maps to the
    // first and code 2 to the next.
    const auto first = quint32(TextId::ExceptionIllegalFunction);
    const quint32 id = first + code - 1;
    const QString name =
        code >= 1 && id <= quint32(TextId::ExceptionGatewayTargetFailed) ? GetLangText(id) : QString();
    return name.isEmpty() ? QString::number(code) : QStringLiteral("%1 %2").arg(code).arg(name);
}
