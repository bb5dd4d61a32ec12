// Read-only access to the program's SQLCipher database DATA.db: one connection and one recordset per
// instance. An instance is not safe for concurrent use: the program's start-up owns one and hands it
// by reference to the readers on the user-interface thread; the drive session has its own.
//
// Every reader follows one pattern, inside a handler for CDbError:
//
//     database.OpenRecordset(sql, {parameters});
//     if (!database.IsOpenSet()) { report; return; }
//     while (!database.IsEOF()) {
//         const QString name = CADO::VariantToText(database.GetField("Name"));
//         ...
//         database.MoveNext();
//     }
//     database.Close();
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A database failure: the SQLite result code and its description. The description never contains
// the database password. Every reader catches it.
class CDbError : public std::runtime_error
{
public:
    CDbError(int code, const QString& description);
    int Code() const { return m_code; }
    QString Description() const { return m_description; }

private:
    int m_code;
    QString m_description;
};

// A field value of the current row, typed by the column's declared type (see CADO::VariantToText).
// The value already has the width of its type: a SMALLINT holding 40000 reads as -25536.
struct DbValue
{
    enum class Type
    {
        Empty,
        Int16,
        Bool,
        Int32,
        UInt8,
        Real,
        Double,
        Currency,
        Date,
        Text,
        Other
    };
    Type type = Type::Empty;
    QVariant value;
};

class CADO
{
public:
    CADO();
    virtual ~CADO();
    CADO(const CADO&) = delete;
    CADO& operator=(const CADO&) = delete;

    // "Provider=SQLCipher;Database Password=<password>;Data Source=<path>" (names in any letter case,
    // in any order). Closes an open connection first, then opens the file read-only and proves the
    // password by reading the schema. A missing, empty or damaged file, or another password, throws
    // CDbError and leaves the connection closed. Returns true.
    bool OpenConnection(const QString& connectionString);
    bool IsConnectionOpen() const { return m_db != nullptr; }

    // Runs the query on the one recordset of this instance, closing the previous one first, and
    // steps to the first row. Parameters bind to the "?" placeholders in order, so a value never
    // changes what the query does; their number must match. Throws CDbError when the connection is
    // closed or the query fails.
    CADO& OpenRecordset(const QString& sql, const QVariantList& parameters = {});
    bool IsOpenSet() const { return m_statement != nullptr; }

    bool IsEOF() const { return m_statement == nullptr || m_atEnd; }
    // The named column of the current row, the name matched without regard to letter case. Throws
    // CDbError for an unknown column or when there is no current row.
    DbValue GetField(const QString& column) const;
    void MoveNext(); // throws CDbError on a read failure or when there is no current row
    void Close();    // closes the recordset; the connection stays open

    // Text of a field value, by the declared type of its column:
    //   SMALLINT                    16-bit signed, "%d"
    //   INTEGER, INT, LONG          32-bit signed, "%d"
    //   TINYINT, BYTE               8-bit unsigned, "%d"
    //   BOOLEAN, BIT, YESNO         -1 for true (non-zero), 0 for false
    //   REAL, SINGLE, FLOAT         the value as single precision, widened, "%f": 1.5 gives 1.500000
    //   DOUBLE                      "%f"
    //   CURRENCY, MONEY             the amount with two decimals in the default locale's number
    //                               format (group and decimal separators), no currency symbol
    //   DATE, DATETIME              "%A,%B,%d,%Y" in the default locale: Tuesday,March,05,2024;
    //                               stored as ISO 8601 text or as a Julian day number
    //   TEXT, CHAR, VARCHAR, MEMO   the text
    // A null value, any other declared type (BIGINT, BLOB, ...) and a column without a declared type
    // (an expression) give empty text. A size such as VARCHAR(20) is ignored; letter case does not count.
    static QString VariantToText(const DbValue& value);
    static QString FormatDbError(const CDbError& error); // "Connect error:" + description

private:
    void CloseConnection();
    [[noreturn]] void ThrowLastError(int code) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QStringList m_columns; // column names of the open recordset
    bool m_atEnd = true;
};
