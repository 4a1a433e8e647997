// The delimited split that cuts every reply into pieces, and the small reply
// readers built on it. The split is checked against the rules worked out
// here, piece by piece; asking for a piece that does not exist is an error
// and nothing else is; pieces quoted and joined again split back to the same
// pieces.
#include "fuzz_common.h"
#include "shell/text_rules.h"
#include "sorel/settings_sorel.h"

using namespace orven;
using namespace orven::fuzz;

namespace {

bool Blank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// The split's rules, one character at a time. The text ends at its first NUL.
QStringList Reference(QString text, QChar delimiter)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    QStringList pieces;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && Blank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        QString piece;
        if (text[i] == QLatin1Char('"')) {
            for (++i; i < text.size(); ++i) {
                if (text[i] != QLatin1Char('"')) {
                    piece += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    piece += QLatin1Char('"');
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < text.size() && !Blank(text[i]) && text[i] != delimiter)
                piece += text[i++];
        }
        pieces << piece;
        skipBlanks();
        if (i < text.size() && text[i] == delimiter) {
            ++i;
            skipBlanks();
            // Nothing but blanks after the delimiter: "NAME: " holds an empty value.
            if (i == text.size())
                pieces << QString();
        }
    }
    return pieces;
}

QString Quoted(const QStringList& pieces, QChar delimiter)
{
    QStringList quoted;
    for (QString p : pieces)
        quoted << QLatin1Char('"') + p.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return quoted.join(delimiter);
}

} // namespace

ORVEN_FUZZ_TARGET(split)
{
    TBytes in(data, size);
    const std::uint8_t mode = in.Byte();
    static const char kDelimiters[] = {':', ',', '.', ';', '=', ' ', '"', '\t'};
    const QChar delimiter = QLatin1Char(kDelimiters[mode & 7]);
    const QByteArray bytes = in.Rest();
    // Replies come one character per byte; a text may also hold any character.
    const QString text = (mode & 8) ? QString::fromUtf8(bytes) : Latin1(bytes);

    const QStringList pieces = SplitDelimited(text, delimiter);
    const QStringList expected = Reference(text, delimiter);
    Require(pieces == expected, "the split follows its rules",
            QStringLiteral("got %1 pieces, expected %2").arg(pieces.size()).arg(expected.size()));

    const TDelimitedText cut(text, delimiter);
    Require(cut.Count() == pieces.size(), "the piece count is the split's");
    for (int index : {-1, 0, 1, 2, 3, int(pieces.size()), int(pieces.size()) + 1}) {
        bool thrown = false;
        try {
            Require(cut.Piece(index) == pieces.value(index), "a piece is the split's");
        } catch (const TSplitError&) {
            thrown = true;
        }
        Require(thrown == (index < 0 || index >= pieces.size()), "only a missing piece is an error");
    }

    // Quoted and joined, the pieces split back to themselves.
    bool joinable = delimiter.unicode() > 32 && delimiter != QLatin1Char('"');
    for (const QString& p : pieces)
        joinable = joinable && !p.contains(QChar(0));
    if (joinable)
        Require(SplitDelimited(Quoted(pieces, delimiter), delimiter) == pieces, "quoted pieces split back");

    // The readers built on the split take any reply.
    TReadSettingsSorel sorel;
    ParseVzlRead(text, sorel);
    Require(sorel.SpeedIndex >= -1 && sorel.SpeedIndex <= 10 && sorel.DataBitsIndex >= -1 && sorel.DataBitsIndex <= 1
                && sorel.ParityIndex >= -1 && sorel.ParityIndex <= 2 && sorel.StopBitsIndex >= -1
                && sorel.StopBitsIndex <= 1,
            "the meter port read holds list indexes or -1");
    Assv30FwIdentityOk(text);
    return 0;
}
