// The names of the drive's registers as the bus monitor shows them: those of the register map (drive
// code, capture status, sample memory of a channel, ...) and, over them, those of the connected drive's
// parameter table, which the user knows from the parameter page.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

// The register map's names in English, as the command-line tool writes them without DATA.db, or in the
// catalogue's language (English where the catalogue cannot be read).
enum class MapNameLanguage
{
    English,
    Catalogue,
};

class RegisterNames
{
public:
    // The register map's names alone.
    explicit RegisterNames(MapNameLanguage language = MapNameLanguage::English);

    // A name from a parameter table; it takes precedence over the register map's.
    void Add(uint16_t address, const QString& name);
    // Forgets the parameter table's names (another drive, another table).
    void ClearTableNames();

    // The name of the register, or an empty text when neither knows it.
    QString Name(uint16_t address) const;

private:
    MapNameLanguage m_language;
    QHash<uint16_t, QString> m_tableNames;
};

// The register map's name of the register: "drive code", "sample memory, channel 2"; empty when the
// map does not name it.
QString RegisterMapName(uint16_t address, MapNameLanguage language = MapNameLanguage::English);
