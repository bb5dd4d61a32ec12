// The simulated drive's non-volatile memory: a small text file of "address=value" lines holding the
// stored parameters. Without a file the memory lives only as long as the process.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

using RegisterValues = std::map<uint16_t, uint16_t>;

class NonVolatileStore
{
public:
    explicit NonVolatileStore(QString path = QString()) : m_path(std::move(path)) {}

    const QString& Path() const { return m_path; }

    // The stored values; nothing when there is no file yet. Lines that are no "address=value" with an
    // address of 0..65535 and a value of -32768..65535 are skipped with a warning; blank lines and
    // lines starting with '#' are comments.
    RegisterValues Load(QStringList& warnings) const;

    // Replaces the file in one step (a temporary file renamed over it), so a crash never leaves half
    // a file. Values are written as unsigned words. False, with the reason, when it fails.
    bool Save(const RegisterValues& values, QString& error) const;

private:
    QString m_path;
};
