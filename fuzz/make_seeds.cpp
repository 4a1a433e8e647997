// Records the simulated devices' real exchanges as the fuzz targets' seed
// inputs: each family's read against its model (the replies, one per
// command), the banners, the Quill switch's packets, and settings files as
// the panels save them. Run as build-fuzz/bin/fuzz_make_seeds fuzz/corpus; its output is kept in
// fuzz/corpus/<target>/seed-*.
#include "clock.h"
#include "family_flow.h"
#include "models.h"
#include "quill/quill_packets.h"
#include "shell/settings_ini.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace orven;
using namespace orven::fuzz;
using namespace orven::fuzz::families;

namespace {

// Turns simulated device sessions and hand-written byte strings into input files, one folder per
// fuzz target. main sets g_out first, since Seed builds its paths from it, then runs four seeding
// steps that share nothing but g_out and the count g_written. Family sessions pass through a
// recorder that pairs commands with replies; the Quill model is driven directly, and settings
// files go through the real reader and writer. Each step puts the control bytes its target expects
// in front of the data and hands the result to Seed.
QString g_out;
int g_written = 0;

void Seed(const char* target, const QByteArray& input)
{
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    // The name comes from the content (the first 16 hex digits of its SHA-1), so the same input
    // written twice lands in one file, and a rerun adds files only for new content.
    const QString name = QStringLiteral("seed-")
                         + QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex().left(16));
    QFile f(dir + QLatin1Char('/') + name);
    // The count rises for each complete write, so a repeated input is counted again although it
    // leaves one file.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(input) == input.size())
        ++g_written;
}

// Passes everything to the model and keeps what it answers to each command.
class TRecorder : public IDeviceEndpoint {
public:
    explicit TRecorder(std::shared_ptr<IDeviceEndpoint> model) : m_model(std::move(model)) {}
    void HostOpened() override { m_model->HostOpened(); }
    void HostClosed() override { m_model->HostClosed(); }
    void HostLineSettings(const TLineSettings& s) override { m_model->HostLineSettings(s); }
    void FromHost(const QByteArray& data) override
    {
        // The lock covers the model call as well as the lists, so a reply taken in TakeDue cannot
        // slip in between handing over a command and opening its slot.
        std::lock_guard lock(m_lock);
        m_model->FromHost(data);
        // A command may arrive in pieces: m_partial holds the bytes until '\r' closes it, and the
        // '\r' itself is not kept. Each close appends to both lists, so Replies[i] always answers
        // Commands[i].
        for (char c : data)
            if (c == '\r') {
                Replies.append(QByteArray());
                Commands.append(m_partial);
                m_partial.clear();
            } else {
                m_partial += c;
            }
    }
    QByteArray TakeDue(qint64 now) override
    {
        std::lock_guard lock(m_lock);
        const QByteArray out = m_model->TakeDue(now);
        // Output joins the slot of the latest command, however many calls deliver it. What the
        // model sends before the first command, such as a banner, is passed on but not recorded.
        if (!Replies.isEmpty())
            Replies.last() += out;
        return out;
    }
    qint64 NextDue() const override { return m_model->NextDue(); }
    bool Dropped() const override { return m_model->Dropped(); }
    QList<QByteArray> Replies;
    QList<QByteArray> Commands;

private:
    std::shared_ptr<IDeviceEndpoint> m_model;
    std::mutex m_lock;
    QByteArray m_partial;
};

QByteArray Joined(const QList<QByteArray>& records)
{
    QByteArray out;
    for (int i = 0; i < records.size(); ++i) {
        if (i)
            out += '\x1e';
        // Works on a copy, so the recorded reply keeps its single \x1e. Records "a" and "b\x1ec"
        // join as a, 1e, b, 1e, 1e, c.
        QByteArray r = records[i];
        out += r.replace("\x1e", "\x1e\x1e");
    }
    return out;
}

void FamilySeeds()
{
    const char* const kAtCommands[] = {"AT", "AT$VERSION?", "AT$ABLIST", "AT$PORT1?"};
    for (int which = 0; which < kFamilyCount; ++which) {
        auto model = sim::CreateModel(QLatin1String(kFamilies[which].Model));
        model->SetBannerDelay(40);
        auto recorder = std::make_shared<TRecorder>(model);
        TPortRegistry::Instance().AddVirtual(kPort, recorder);
        RunFamily(which, false);
        std::fprintf(stderr, "%s: %d exchanges\n", kFamilies[which].Model, int(recorder->Replies.size()));
        const QByteArray replies = Joined(recorder->Replies);
        // Two control bytes lead the replies: the family's index and an option byte. The same
        // replies are kept under options 0 and 3.
        Seed("replies", QByteArray(1, char(which)) + '\0' + replies);
        Seed("replies", QByteArray(1, char(which)) + '\3' + replies);
        for (int i = 0; i < recorder->Replies.size(); ++i) {
            const QByteArray& reply = recorder->Replies[i];
            const QByteArray& command = recorder->Commands[i];
            // A command outside the list keeps 0 and so counts as "AT". The loop bound 4 must
            // follow the size of kAtCommands.
            int c = 0;
            for (int k = 0; k < 4; ++k)
                if (command == kAtCommands[k])
                    c = k;
            for (int line : {-1, 1})
                Seed("at_reader", QByteArray(1, char((line + 1) | (c << 3))) + '\0' + reply);
            Seed("split", QByteArray(1, '\0') + reply);
            // These bounds are positions in kFamilies, so reordering that table changes which
            // families feed these seeds; a family appended at the end falls under the second test.
            if (which >= 6 && which <= 8)
                Seed("split", QByteArray(1, '\1') + reply);
            if (which >= 9)
                Seed("tibor", QByteArray(1, '\0') + reply);
        }
        if (!model->Banner().isEmpty()) {
            Seed("banner", model->Banner());
            // The same banner again, behind a line end and stray characters.
            Seed("banner", "\r\n##" + model->Banner());
        }
    }
}

void QuillSeeds()
{
    auto model = sim::CreateModel(QStringLiteral("quill"));
    model->HostOpened();
    auto exchange = [&](const QByteArray& request) {
        // Asking 100 seconds ahead drains whatever is still due, without waiting, so the bytes
        // returned below answer this request alone.
        model->TakeDue(MonotonicMs() + 100000);
        model->FromHost(request);
        return model->TakeDue(MonotonicMs() + 100000);
    };
    Seed("quill", QByteArray(1, '\0') + exchange(QuillReadRequest()));
    TQuillPortStates choice;
    // The values vary by port so that mixed-up ports show: port index 2 gets {9, 1, 2, 0, 0}.
    for (int i = 0; i < 4; ++i)
        choice[i] = {7 + i, 1, i % 3, i % 2, 0};
    for (TQuillChangedFlags changed : {TQuillChangedFlags{false, true, false, true}, TQuillChangedFlags{true, true, true, true}}) {
        int ports = 0;
        QString refused;
        Seed("quill", QByteArray(1, '\0') + exchange(QuillWriteRequest(choice, changed, ports, refused)));
    }
    // The round trip of every port changed, with valid indexes.
    Seed("quill", QByteArray("\x1f\x09\x02\x03\x02\x0a\x01\x01\x01\x02\x02\x02\x02\x0f\x02\x03\x01"));
}

void SettingsFileSeeds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.ini"));
    auto file = [&](const QByteArray& start, const QList<std::tuple<const char*, const char*, const char*>>& writes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(start);
        // Closed before Open so that the buffered text is on disk when the settings class reads
        // it.
        f.close();
        TSettingsIniFile ini;
        QString error;
        if (!ini.Open(path, false, error))
            return;
        for (const auto& [s, k, v] : writes)
            ini.WriteString(QString::fromUtf8(s), QString::fromUtf8(k), QString::fromUtf8(v));
        ini.Save(error);
        // The raw bytes are read back, so the seed has the layout Save produced, not the text
        // given in start.
        QFile r(path);
        r.open(QIODevice::ReadOnly);
        const QByteArray bytes = r.readAll().left(255 * 16 + 255);
        for (char mode : {'\0', '\1', '\2'})
            Seed("settings_file", QByteArray(1, mode) + char(bytes.size() / 16) + char(bytes.size() % 16) + bytes
                                      + QByteArray("\x01\x08m2m.test\x00\x05" "12345"));
    };
    const char* vanta = "Network setting Vanta";
    file("", {{vanta, "Apn", "internet"}, {vanta, "TCPPort", "5001"}, {vanta, "eServer", "10.0.0.1"},
              {vanta, "Password", "secret"}, {vanta, "SMS", "1"}, {vanta, "SMSPin", "1234"}});
    // Starts from a file with a byte-order mark, CRLF line ends, a foreign section and a trailing
    // comment.
    file("\xEF\xBB\xBF; exported\r\n[Other program]\r\nkey = value ; note\r\n\r\n",
         {{"Network setting Halden", "Mode", "RS485"}, {"Network setting Halden", "Band", "2"},
          {"Network setting Halden", "Power", "-5"}, {"Network setting Halden", "AccessKey", "ABCDEF"}});
    // Starts from a repeated key, a section repeated in other letter case and a number with a
    // letter after it.
    file("[Network setting ASSV030]\nApn=a\nApn=b\n[network SETTING assv030]\nSIM=1x\n",
         {{"Network setting ASSV030", "Login", "user"}, {"Network setting ASSV030", "AbonentTime", "10"}});
}

void OtherSeeds()
{
    // The receiver lrzsz rx is: "C", then an ACK for each block and the EOT.
    Seed("xmodem", QByteArray("\x00\x01\x00", 3) + "C" + QByteArray(8, '\x06'));
    // The receiver opens with NAK instead of "C", and later refuses a block once with another NAK
    // between ACKs.
    Seed("xmodem", QByteArray("\x01\x00\x80", 3) + "\x15\x06\x15\x06\x06");
    Seed("xmodem", QByteArray("\x00\x00\x00", 3) + "\xfe\xfe\xfe\xfe\xfe\xfe");
    Seed("tibor", QByteArray("\x01") + QByteArray(40, 'a'));
    Seed("tibor", QByteArray("\x01\x10\xc1\xc2\x01\x04m23x\x06" "123456\x01\x02\x01\x01\x01\x02\x06" "abcdef\x01" "5\x01\x0a\x00"));
    Seed("split", QByteArray("\x00MODE: ROUTER"));
    Seed("split", QByteArray("\x00SIMPIN: PIN ENABLED"));
    Seed("split", QByteArray("\x00\"a\"\"b\"::x:"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_DIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // Set before the family sessions run, so that their pauses take no real time.
    Clock::SetPauseScale(0);
    FamilySeeds();
    QuillSeeds();
    SettingsFileSeeds();
    OtherSeeds();
    std::fprintf(stderr, "%d seeds\n", g_written);
    return 0;
}
