#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace orven {

// Key filter of the panels' edits: digits only, or Latin letters, digits, "-" and ".".
bool IsAllowedKey(QChar key, bool digitsOnly);

// A reply piece that does not exist.
class TSplitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cuts a reply into pieces at `delimiter`: blanks and control characters before
// a piece are skipped, a quoted piece runs to its closing quote ("" inside
// stands for "), any other piece ends at a blank/control character or the next
// delimiter.
class TDelimitedText {
public:
    TDelimitedText() = default;
    TDelimitedText(const QString& text, QChar delimiter) { Set(text, delimiter); }
    void Set(const QString& text, QChar delimiter);
    int Count() const { return m_pieces.size(); }
    // Throws TSplitError for a piece that does not exist.
    QString Piece(int index) const;
    const QStringList& Pieces() const { return m_pieces; }

private:
    QStringList m_pieces;
};

QStringList SplitDelimited(const QString& text, QChar delimiter);

// The rest of `reply` after the first `prefix`, whole: blanks, colons and
// double quotes included, nothing trimmed. Empty when the prefix is missing.
QString ReplyRest(const QString& reply, const QString& prefix, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The success text of a write; `notResent` names the values read that were
// not sent back because they cannot go to the device unchanged.
QString WriteDoneText(const QStringList& notResent);

} // namespace orven
