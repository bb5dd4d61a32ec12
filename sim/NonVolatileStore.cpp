/*
 * Reads and writes the store's text file of register values. Load turns each "address=value" line
 * into a map keyed by register and records bad lines as warnings instead of failing. Save writes
 * the whole map back through a save file that takes effect only when committed at the end. An
 * empty path makes both calls do nothing.
 */
#include "NonVolatileStore.h"

#include "TextConvert.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

RegisterValues NonVolatileStore::Load(QStringList& warnings) const
{
    RegisterValues values;
    if (m_path.isEmpty())
        return values;
    QFile file(m_path);
    // A missing file is the normal first-run case, not an error, so no warning is added.
    if (!file.exists())
        return values;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        warnings << QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return values;
    }
    QTextStream in(&file);
    // Line numbers count every line read, blanks and comments included, so a warning points at the
    // real line in the file.
    for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Decimal, or hexadecimal with 0x.
        const std::optional<int64_t> address =
            equals < 0 ? std::nullopt : ParseWholeNumber(QStringView(line).left(equals).trimmed(), 0, 0xFFFF);
        const std::optional<int64_t> value =
            equals < 0 ? std::nullopt
                       : ParseWholeNumber(QStringView(line).mid(equals + 1).trimmed(), INT16_MIN, 0xFFFF);
        if (!address || !value) {
            warnings
                << QStringLiteral("%1:%2: not \"address=value\": %3").arg(m_path).arg(lineNumber).arg(line);
            continue;
        }
        // Values may be -32768..65535, and the cast keeps the low 16 bits, so "-1" is stored as
        // 65535, the same word Save later writes.
        values[static_cast<uint16_t>(*address)] = static_cast<uint16_t>(*value);
    }
    return values;
}

bool NonVolatileStore::Save(const RegisterValues& values, QString& error) const
{
    if (m_path.isEmpty())
        return true;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    QTextStream out(&file);
    out << "# Parameters stored by drovaext-sim: register address=value\n";
    // The map iterates in ascending address order, so the file comes out sorted by register.
    for (const auto& [address, value] : values)
        out << address << '=' << value << '\n';
    out.flush();
    // The existing file is replaced only if commit succeeds; on failure the old file stays as it
    // was.
    if (!file.commit()) {
        error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}
