// drovaext-fuzz-vxr: feeds the parameter file reader generated and mutated inputs and checks what it
// makes of each. Built with the sanitizers, any read past a buffer or undefined behaviour ends the run
// with their report; the checks here add:
//   - a file the reader accepts is written back to bytes that read as the same content (unless the
//     writer's separators push a line past the longest the reader takes, which it must then say);
//   - a file it refuses carries no content, and a problem of a line names a line of the file.
// A failed check prints the input in hexadecimal and ends the run with status 1.
//
//   drovaext-fuzz-vxr [INPUTS [SEED]]      (default 1000000 inputs, seed 1)
#include "ParameterFile.h"

#include <QByteArray>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

namespace {

const QString Unknown = QStringLiteral("?");

// Code units that matter to the reader: line ends, the separator, NUL and other controls, surrogates,
// noncharacters, byte-order marks, digits and a Chinese character.
constexpr std::array<char16_t, 16> kInterestingUnits = {0x000A, 0x000D, u'|',   0x0000, 0x0001, 0x0009,
                                                        0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFFFE, 0xFFFF,
                                                        0xFEFF, u'7',   u'-',   0x6B65};

class Fuzzer
{
public:
    explicit Fuzzer(uint32_t seed) : m_random(seed) {}

    int Run(long inputs)
    {
        CheckSpecials();
        for (long i = 0; i < inputs; ++i) {
            switch (i % 4) {
            case 0:
                Check(RandomBytes());
                break;
            case 1:
                Check(FormatParameterFile(RandomContent()));
                break;
            case 2:
                Check(Mutated(FormatParameterFile(RandomContent())));
                break;
            default:
                Check(Mutated(StructuredLines()));
                break;
            }
        }
        std::printf("%ld generated and mutated inputs, %ld special ones; accepted %ld; refused:", inputs,
                    m_specials, m_accepted);
        for (const auto& [problem, count] : m_refused)
            std::printf(" %s %ld,", ProblemName(problem), count);
        std::printf(" findings %ld\n", m_findings);
        return m_findings == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }

private:
    static const char* ProblemName(FileProblem problem)
    {
        switch (problem) {
        case FileProblem::None:
            return "none";
        case FileProblem::BadSize:
            return "size";
        case FileProblem::ByteOrderMark:
            return "byte-order-mark";
        case FileProblem::NotUtf16:
            return "not-utf16";
        case FileProblem::BadCharacter:
            return "bad-character";
        case FileProblem::LineTooLong:
            return "long-line";
        }
        return "?";
    }

    // Inputs at and beyond the limits: the longest line, one unit more, a file one byte too large, and
    // a line of a hundred million units.
    void CheckSpecials()
    {
        const QByteArray longest = Units(QString(MaxParameterLineUnits, u'a'));
        Check(longest);
        Check(longest + Units(QStringLiteral("b")));
        Check(QByteArray(MaxParameterFileBytes + 1, 'x'));
        QByteArray hundredMillion(200'000'000, '\0');
        for (qsizetype i = 0; i < hundredMillion.size(); i += 2)
            hundredMillion[i] = 'a';
        Check(hundredMillion);
        m_specials = 4;
    }

    int Below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(m_random); }
    bool OneIn(int n) { return Below(n) == 0; }

    static QByteArray Units(const QString& text)
    {
        QByteArray bytes;
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }

    QByteArray RandomBytes()
    {
        QByteArray bytes(Below(OneIn(8) ? 4096 : 96), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(Below(256));
        return bytes;
    }

    QString RandomText(int longest)
    {
        QString text;
        const int length = Below(longest + 1);
        for (int i = 0; i < length; ++i) {
            const int pick = Below(10);
            if (pick < 6)
                text += QChar(u'0' + Below(75)); // digits, signs, letters, "|" and more
            else if (pick < 8)
                text += QChar(char16_t(0x4E00 + Below(0x5000))); // Chinese
            else if (pick < 9)
                text += QStringLiteral("😀");
            else
                text += OneIn(2) ? QStringLiteral("\r") : QStringLiteral("\t");
        }
        return text;
    }

    ParameterFileContent RandomContent()
    {
        ParameterFileContent content;
        content.driverCode = Below(70000) - 2000;
        content.driverType = RandomText(24);
        const int rows = Below(OneIn(16) ? 200 : 12);
        for (int i = 0; i < rows; ++i)
            content.rows.push_back({.address = RandomText(6).remove(u'|'),
                                    .number = RandomText(4).remove(u'|'),
                                    .name = RandomText(20).remove(u'|'),
                                    .value = RandomText(7).remove(u'|'),
                                    .range = RandomText(12).remove(u'|'),
                                    .units = RandomText(4).remove(u'|'),
                                    .remark = RandomText(40)});
        return content;
    }

    // Lines of interesting units, ended in any of the ways a file may end them.
    QByteArray StructuredLines()
    {
        QString text;
        const int lines = Below(8);
        for (int line = 0; line < lines; ++line) {
            const int length = Below(24);
            for (int i = 0; i < length; ++i)
                text += OneIn(3) ? QChar(kInterestingUnits[size_t(Below(int(kInterestingUnits.size())))])
                                 : QChar(u'0' + Below(75));
            text += OneIn(4) ? QStringLiteral("\n") : QStringLiteral("\r\n");
        }
        return Units(text);
    }

    QByteArray Mutated(QByteArray bytes)
    {
        const int mutations = 1 + Below(6);
        for (int m = 0; m < mutations; ++m) {
            const qsizetype at = bytes.isEmpty() ? 0 : Below(int(bytes.size()));
            switch (Below(7)) {
            case 0: // a bit flipped
                if (!bytes.isEmpty())
                    bytes[at] = char(bytes[at] ^ (1 << Below(8)));
                break;
            case 1: { // an interesting unit put in, on an even or an odd byte
                const char16_t unit = kInterestingUnits[size_t(Below(int(kInterestingUnits.size())))];
                bytes.insert(at, QByteArray{char(unit & 0xFF), char(unit >> 8)});
                break;
            }
            case 2: // bytes taken out
                bytes.remove(at, Below(8));
                break;
            case 3: // a run repeated
                bytes.insert(at, bytes.mid(at, Below(32)));
                break;
            case 4: // cut short
                bytes.truncate(at);
                break;
            case 5: // a byte-order mark in front
                bytes.prepend(OneIn(2) ? QByteArray("\xFF\xFE") : QByteArray("\xEF\xBB\xBF"));
                break;
            default: // a byte set to a value that matters
                if (!bytes.isEmpty())
                    bytes[at] = "\x00\x0A\x0D\x7C\xFF\xFE\xD8\xDC"[Below(8)];
                break;
            }
        }
        return bytes;
    }

    static bool SameContent(const ParameterFileContent& a, const ParameterFileContent& b)
    {
        if (a.driverCode != b.driverCode || a.driverType != b.driverType || a.rows.size() != b.rows.size())
            return false;
        for (size_t i = 0; i < a.rows.size(); ++i) {
            if (a.rows[i].fileLine != b.rows[i].fileLine)
                return false;
            for (QString ParameterListRow::*cell : kRowCells) {
                if (a.rows[i].*cell != b.rows[i].*cell)
                    return false;
            }
        }
        return true;
    }

    void Check(const QByteArray& bytes)
    {
        const ParameterFileRead read = ParseParameterFile(bytes, Unknown);
        if (read.problem != FileProblem::None) {
            ++m_refused[read.problem];
            const bool namesLine =
                read.problem == FileProblem::BadCharacter || read.problem == FileProblem::LineTooLong;
            if (read.content || read.size != bytes.size() || (namesLine && read.line < 1))
                Finding("a refused input carries content, a wrong size or no line", bytes);
            return;
        }
        ++m_accepted;
        if (!read.content) {
            Finding("an accepted input carries no content", bytes);
            return;
        }
        const ParameterFileRead again = ParseParameterFile(FormatParameterFile(*read.content), Unknown);
        if (again.problem == FileProblem::LineTooLong)
            return; // the six separators took a line past the longest the reader takes
        if (again.problem != FileProblem::None || !SameContent(*read.content, *again.content))
            Finding("written back, the content reads differently", bytes);
    }

    void Finding(const char* what, const QByteArray& bytes)
    {
        ++m_findings;
        std::fprintf(stderr, "finding: %s: %s\n", what, bytes.left(512).toHex(' ').constData());
        std::exit(EXIT_FAILURE);
    }

    std::mt19937 m_random;
    long m_accepted = 0;
    long m_specials = 0;
    long m_findings = 0;
    std::map<FileProblem, long> m_refused;
};

} // namespace

int main(int argc, char** argv)
{
    const long inputs = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const uint32_t seed = argc > 2 ? uint32_t(std::atol(argv[2])) : 1;
    return Fuzzer(seed).Run(inputs);
}
