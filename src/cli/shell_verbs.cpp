/*
 * Two jobs share this code: listing the meter types as a verb, and putting a header line in front
 * of another verb's text. RunMeters builds its own table and turns each entry's stored list
 * indexes into readable port settings before printing. WithHeaderLine wraps a verb so that it
 * writes to a temporary stream over THeaderedOutput, which passes the header and then the text on
 * to the real output. The header therefore depends on the first bytes that arrive, not on the verb
 * having been started.
 */
#include "shell_verbs.h"
#include "line_codes.h"
#include "shell/meter_table.h"
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orven::cli {

namespace {

int RunMeters(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!ParseArgs(args, {QStringLiteral("json")}, {}, a, err))
        return UsageError(QStringLiteral("meters"), err);
    TMeterTable meters;
    meters.Build();
    const bool json = a.flags.contains(QStringLiteral("json"));
    QJsonArray rows;
    if (!json)
        out << "Номер\tТип прибора учета\tСкорость\tБиты данных\tЧётность\tСтоп биты\tИнтервал, мс\tОжидание, мс\n";
    // Entry 0 is left out, so the printed number is the table index itself and can be given back
    // unchanged.
    for (int i = 1; i < meters.MeterCount; ++i) {
        const TStructSetDevice& m = meters.MeterTable[i];
        const int bits = IndexToDataBits(m.DataBitsIndex);
        const QString parity = QString(IndexToParity(m.ParityIndex)).toUpper();
        const int stop = IndexToStopBits(m.StopBitsIndex);
        const bool byHand = i == meters.AdvancedIndex();
        if (json) {
            QJsonObject o;
            o.insert(QLatin1String("Number"), i);
            o.insert(QLatin1String("Name"), m.Name);
            o.insert(QLatin1String("Speed"), m.Speed);
            o.insert(QLatin1String("DataBits"), bits);
            o.insert(QLatin1String("Parity"), parity);
            o.insert(QLatin1String("StopBits"), stop);
            o.insert(QLatin1String("Interval"), m.Interval);
            o.insert(QLatin1String("WaitTime"), m.WaitTime);
            o.insert(QLatin1String("ByHand"), byHand);
            rows.append(o);
            continue;
        }
        out << i << '\t' << m.Name << '\t' << m.Speed << '\t' << bits << '\t' << parity << '\t' << stop << '\t'
            << m.Interval << '\t' << m.WaitTime << '\n';
    }
    if (json)
        out << QJsonDocument(rows).toJson(QJsonDocument::Indented);
    out.flush();
    return 0;
}

// Passes what a verb writes on to `out`, with the header line before the first of it.
class THeaderedOutput : public QIODevice {
public:
    THeaderedOutput(QTextStream& out, QString header) : m_out(out), m_header(std::move(header))
    {
        // A QIODevice refuses writes until it is open, so the device opens itself before a stream
        // is put over it.
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (size <= 0)
            return 0;
        // An empty m_header doubles as the mark that the header is already out.
        if (!m_header.isEmpty()) {
            m_out << m_header << '\n';
            m_header.clear();
        }
        m_out << QString::fromUtf8(data, size);
        m_out.flush();
        return size;
    }

private:
    QTextStream& m_out;
    QString m_header;
};

} // namespace

TVerb WithHeaderLine(const QString& header, const QStringList& unlessFlags, TVerb run)
{
    // Captured by value, because the returned verb is run after this call's arguments are gone.
    return [header, unlessFlags, run](const QStringList& args, QTextStream& out, QTextStream& err) {
        // Words are compared whole: "--json" matches, "--json=1" does not.
        for (const QString& flag : unlessFlags)
            if (args.contains(flag))
                return run(args, out, err);
        THeaderedOutput device(out, header);
        QTextStream headed(&device);
        const int code = run(args, headed, err);
        // The verb's text may still sit in this stream's own buffer. It has to go through the
        // device before the return; an empty buffer writes nothing, and so no header.
        headed.flush();
        return code;
    };
}

std::vector<TVerbEntry> ShellVerbs()
{
    return {{QStringLiteral("meters"), QStringLiteral("[--json]"),
             QStringLiteral("list the meter types with the numbers --meter and PortNMeter take"),
             QStringLiteral("One line per meter type after a header line: its number, name, speed, data bits,\n"
                            "parity (N, O or E), stop bits, interval and wait time (ms), separated by tabs; the\n"
                            "last type stands for port settings given by hand. --json prints an array of objects\n"
                            "(ByHand marks that last type).\n"),
             &RunMeters}};
}

} // namespace orven::cli
