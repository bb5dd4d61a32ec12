/*
 * Wraps the SQLite C API with SQLCipher keying into one read-only connection and one forward-only
 * recordset. OpenConnection parses the connection string, opens the file read-only, applies the
 * key and reads sqlite_master to prove it. OpenRecordset prepares, binds and takes the first step
 * at once. GetField turns the column's declared type into a DbValue, MoveNext steps, and Close
 * finalizes. Every failure throws CDbError with SQLite's result code.
 */
#include "CADO.h"

#include <QDate>
#include <QHash>
#include <QLocale>

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace {

struct ConnectionSettings
{
    QString provider;
    QString password;
    QString path;
};

// Splits "Name=Value;Name=Value". The text carries the password, so no error quotes any of it.
ConnectionSettings ParseConnectionString(const QString& connectionString)
{
    ConnectionSettings settings;
    // Unknown names are ignored, and a repeated name keeps its last value.
    for (const QString& part : connectionString.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(u'=');
        // Only a part without "=" is rejected here. "Data Source=" yields an empty path, which is
        // refused below.
        if (equals < 0)
            throw CDbError(SQLITE_MISUSE, QStringLiteral("malformed connection string"));
        const QString name = part.left(equals).trimmed();
        // Only the name is trimmed: in "Data Source= x.db" the blank stays part of the path.
        const QString value = part.mid(equals + 1);
        if (name.compare(u"Provider", Qt::CaseInsensitive) == 0)
            settings.provider = value;
        else if (name.compare(u"Database Password", Qt::CaseInsensitive) == 0)
            settings.password = value;
        else if (name.compare(u"Data Source", Qt::CaseInsensitive) == 0)
            settings.path = value;
    }
    if (settings.provider.compare(u"SQLCipher", Qt::CaseInsensitive) != 0)
        throw CDbError(SQLITE_MISUSE, QStringLiteral("the connection string names no SQLCipher provider"));
    if (settings.path.isEmpty())
        throw CDbError(SQLITE_MISUSE, QStringLiteral("the connection string names no Data Source"));
    return settings;
}

QString ErrorText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// sqlite3_finalize and sqlite3_close_v2 do nothing on null, so these holders, Close and
// CloseConnection can all take a handle that was never set.
struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct ConnectionCloser
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// A wrong key is only noticed when the first page is decrypted, and an empty file opens as an empty
// database; reading the schema catches both before anyone relies on the connection.
void VerifyReadable(sqlite3* db)
{
    sqlite3_stmt* raw = nullptr;
    // count(*) over sqlite_master needs the first page decrypted, so a wrong key shows up here as
    // a failed prepare or step.
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &raw, nullptr);
    // Owning the statement from here finalizes it on every path, including the throws below.
    const Statement statement(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW)
        throw CDbError(rc, ErrorText(db));
    if (sqlite3_column_int(raw, 0) == 0)
        throw CDbError(SQLITE_NOTADB, QStringLiteral("the database holds no tables"));
}

sqlite3* OpenReadOnly(const ConnectionSettings& settings)
{
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file fails to open instead of being created.
    const int opened =
        sqlite3_open_v2(settings.path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Connection db(raw); // a handle comes back even when the open fails, and must be closed
    if (opened != SQLITE_OK) {
        // raw is null when SQLite could not allocate a handle, so the reason then comes from the
        // result code alone.
        const QString reason = raw ? ErrorText(raw) : QString::fromUtf8(sqlite3_errstr(opened));
        throw CDbError(opened, reason + QStringLiteral(": ") + settings.path);
    }
    const QByteArray key = settings.password.toUtf8();
    // The key is set before anything reads the file, which is why the schema check follows it.
    const int keyed = sqlite3_key(raw, key.constData(), int(key.size()));
    if (keyed != SQLITE_OK)
        throw CDbError(keyed, ErrorText(raw));
    VerifyReadable(raw);
    // release hands the open handle to the caller. Any throw above closes it through Connection.
    return db.release();
}

void BindParameter(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // Every integer width binds as 64-bit, Float and Double bind as double, and null binds as
    // NULL. Anything else, ULongLong and QString included, binds as the UTF-8 text of toString.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        sqlite3_bind_null(statement, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        sqlite3_bind_double(statement, index, value.toDouble());
        break;
    default: {
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is destroyed when this block
        // ends.
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

void BindParameters(sqlite3_stmt* statement, const QVariantList& parameters)
{
    const int expected = sqlite3_bind_parameter_count(statement);
    // Any mismatch in count throws, too few parameters as well as too many, so no placeholder is
    // silently left NULL.
    if (parameters.size() != expected) {
        throw CDbError(
            SQLITE_RANGE,
            QStringLiteral("the query takes %1 parameters, %2 given").arg(expected).arg(parameters.size()));
    }
    for (int i = 0; i < expected; ++i)
        BindParameter(statement, i + 1, parameters[i]);
}

DbValue::Type DeclaredType(const char* declaredType)
{
    using Type = DbValue::Type;
    static const QHash<QString, Type> kTypes = {
        {"SMALLINT", Type::Int16}, {"INTEGER", Type::Int32},     {"INT", Type::Int32},
        {"LONG", Type::Int32},     {"TINYINT", Type::UInt8},     {"BYTE", Type::UInt8},
        {"BOOLEAN", Type::Bool},   {"BIT", Type::Bool},          {"YESNO", Type::Bool},
        {"REAL", Type::Real},      {"SINGLE", Type::Real},       {"FLOAT", Type::Real},
        {"DOUBLE", Type::Double},  {"CURRENCY", Type::Currency}, {"MONEY", Type::Currency},
        {"DATE", Type::Date},      {"DATETIME", Type::Date},     {"TEXT", Type::Text},
        {"CHAR", Type::Text},      {"VARCHAR", Type::Text},      {"MEMO", Type::Text},
    };
    if (!declaredType)
        return Type::Other;
    // "varchar(20)" is cut before "(" to "varchar", then trimmed and upper-cased to "VARCHAR",
    // which maps to Text.
    const QString name = QString::fromUtf8(declaredType).section(u'(', 0, 0); // VARCHAR(20) is a VARCHAR
    return kTypes.value(name.trimmed().toUpper(), Type::Other);
}

// Dates are ISO 8601 text ("2024-03-05", optionally followed by a time) or a Julian day number as
// SQLite's julianday() gives it, whose days begin at noon.
QDate ReadDate(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_TEXT) {
        const auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // Only the first ten characters, the date part, are parsed, so a trailing time is dropped.
        // Text that is no ISO date gives an invalid QDate.
        return QDate::fromString(QString::fromUtf8(text).left(10), Qt::ISODate);
    }
    // Adding 0.5 before flooring turns noon-based days into calendar days: any value from N.5 up
    // to N+1.5 gives day N+1.
    return QDate::fromJulianDay(qint64(std::floor(sqlite3_column_double(statement, column) + 0.5)));
}

DbValue ReadValue(sqlite3_stmt* statement, int column)
{
    using Type = DbValue::Type;
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    // The type comes from the column's declaration, not from the stored value's own type.
    const Type type = DeclaredType(sqlite3_column_decltype(statement, column));
    // The integer is read once and then cut to the declared width: 300 in a TINYINT column becomes
    // 44.
    const sqlite3_int64 integer = sqlite3_column_int64(statement, column);
    switch (type) {
    case Type::Int16:
        return {type, int(int16_t(integer))};
    case Type::Int32:
        return {type, int(int32_t(integer))};
    case Type::UInt8:
        return {type, int(uint8_t(integer))};
    case Type::Bool:
        return {type, integer != 0};
    case Type::Real:
        return {type, float(sqlite3_column_double(statement, column))};
    case Type::Double:
    case Type::Currency:
        return {type, sqlite3_column_double(statement, column)};
    case Type::Date:
        return {type, ReadDate(statement, column)};
    case Type::Text: {
        const auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so NUL
        // bytes inside the text are kept.
        return {type, QString::fromUtf8(text, sqlite3_column_bytes(statement, column))};
    }
    case Type::Empty:
    case Type::Other:
        break;
    }
    // Empty and Other end here as an Other value holding a null QVariant, which VariantToText
    // turns into empty text.
    return {Type::Other, {}};
}

} // namespace

CDbError::CDbError(int code, const QString& description)
    : std::runtime_error(description.toStdString()), m_code(code), m_description(description)
{}

CADO::CADO() = default;

CADO::~CADO()
{
    CloseConnection();
}

bool CADO::OpenConnection(const QString& connectionString)
{
    // If the new open then fails, the previous connection is already gone.
    CloseConnection();
    // OpenReadOnly returns only on success. A failure throws before m_db is assigned, so m_db
    // stays null.
    m_db = OpenReadOnly(ParseConnectionString(connectionString));
    return true;
}

void CADO::CloseConnection()
{
    // The statement is finalized before the connection closes; otherwise sqlite3_close_v2 would
    // keep the connection alive as a zombie.
    Close();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void CADO::ThrowLastError(int code) const
{
    throw CDbError(code, ErrorText(m_db));
}

CADO& CADO::OpenRecordset(const QString& sql, const QVariantList& parameters)
{
    // Closing first keeps one statement per instance. If this query then fails, the old recordset
    // is gone and IsOpenSet is false.
    Close();
    if (!m_db)
        throw CDbError(SQLITE_MISUSE, QStringLiteral("the database connection is not open"));
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &raw, nullptr);
    // Until it is released at the end, any throw below finalizes the new statement.
    Statement statement(raw);
    if (prepared != SQLITE_OK)
        ThrowLastError(prepared);
    BindParameters(raw, parameters);
    // The first step runs here, so a query with no rows is at EOF at once, and GetField reads row
    // one without a MoveNext.
    const int stepped = sqlite3_step(raw);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        ThrowLastError(stepped);
    // The column names are cached for GetField's case-insensitive lookup; when names repeat, the
    // first match wins.
    for (int i = 0; i < sqlite3_column_count(raw); ++i)
        m_columns << QString::fromUtf8(sqlite3_column_name(raw, i));
    m_atEnd = stepped == SQLITE_DONE;
    m_statement = statement.release();
    return *this;
}

DbValue CADO::GetField(const QString& column) const
{
    if (IsEOF())
        throw CDbError(SQLITE_MISUSE, QStringLiteral("no current row"));
    for (qsizetype index = 0; index < m_columns.size(); ++index) {
        if (m_columns[index].compare(column, Qt::CaseInsensitive) == 0)
            return ReadValue(m_statement, int(index));
    }
    throw CDbError(SQLITE_ERROR, QStringLiteral("no such column: ") + column);
}

void CADO::MoveNext()
{
    if (IsEOF())
        throw CDbError(SQLITE_MISUSE, QStringLiteral("no current row"));
    const int stepped = sqlite3_step(m_statement);
    // m_atEnd is set before the throw, so after a read failure IsEOF is true and another MoveNext
    // throws SQLITE_MISUSE.
    m_atEnd = stepped != SQLITE_ROW;
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        ThrowLastError(stepped);
}

void CADO::Close()
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_columns.clear();
    m_atEnd = true;
}

QString CADO::VariantToText(const DbValue& value)
{
    using Type = DbValue::Type;
    switch (value.type) {
    case Type::Int16:
    case Type::Int32:
    case Type::UInt8:
        return QString::number(value.value.toInt());
    case Type::Bool:
        return value.value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case Type::Real:
        return QString::asprintf("%f", double(value.value.toFloat()));
    case Type::Double:
        return QString::asprintf("%f", value.value.toDouble());
    case Type::Currency:
        // QLocale() is the application's default locale at the time of the call, so the text
        // follows QLocale::setDefault.
        return QLocale().toString(value.value.toDouble(), 'f', 2);
    case Type::Date:
        return QLocale().toString(value.value.toDate(), QStringLiteral("dddd,MMMM,dd,yyyy"));
    case Type::Text:
        return value.value.toString();
    case Type::Empty:
    case Type::Other:
        break;
    }
    return QString();
}

QString CADO::FormatDbError(const CDbError& error)
{
    return QStringLiteral("Connect error:") + error.Description();
}
