/*
 * Simulates a data-collection console that answers "AT$" text commands and takes driver files by
 * XMODEM. Incoming bytes go to the base class's command handling until "AT$UPLOAD=" switches the
 * model to packet reading, and the acknowledged end of the file switches it back. Subscriber edits
 * go through a working copy: "AT$ABONENT=" selects a key and clears the copy, "AT$ABLOAD" fills it
 * from the store, the field commands change it and "AT$ABSAVE" writes it back. The public setters
 * and getters take the model lock, so a test can change or read the content while a host is
 * connected. Two factory functions at the end build ready-filled consoles.
 */
#include "tibor_model.h"
#include "tibor/xmodem.h"
#include <QStringEncoder>

namespace orven::sim {

using namespace orven::xmodem;

TTiborModel::TTiborModel()
{
    // The banner comes as the port opens and again every 450 ms until the first
    // command: a host that purges its input as it starts listening still hears
    // it, and the 65-byte banner read ends on a 200 ms silence well before the
    // next one, so no banner tail is left to be taken for an upload invitation.
    SetBannerDelay(0);
    SetBannerRepeat(450);
    m_log = {QStringLiteral("2026-12-01 08:00:02 START"), QStringLiteral("2026-12-01 08:00:05 POLL 1: OK"),
             QStringLiteral("2026-12-01 08:00:06 POLL 2: NO ANSWER")};
}

// At 21 bytes, one banner cannot fill the host's 65-byte read, so that read ends on silence.
QByteArray TTiborModel::Banner() const { return "\r\nORVEN-TIBOR READY\r\n"; }

namespace {

// A subscriber's items a save can keep as they were stored, by command.
struct TKeptItem {
    const char* Name;
    // Copies one field from the stored subscriber over the one about to be saved.
    void (*Keep)(TTiborModel::TSubscriber& saved, const TTiborModel::TSubscriber& old);
};
// The names are the command names without "AT$". KeptNames() lists them and "AT$ABSAVE" looks them
// up with KeepsOld(), so a new subscriber field needs a row here before a save can keep its old
// value.
const TKeptItem kKeptItems[] = {
    {"ABNAME", [](TTiborModel::TSubscriber& s, const TTiborModel::TSubscriber& o) { s.Name = o.Name; }},
    {"ABDRIVER", [](TTiborModel::TSubscriber& s, const TTiborModel::TSubscriber& o) { s.Driver = o.Driver; }},
    {"ABDEVID", [](TTiborModel::TSubscriber& s, const TTiborModel::TSubscriber& o) { s.DevId = o.DevId; }},
    {"ABPORT", [](TTiborModel::TSubscriber& s, const TTiborModel::TSubscriber& o) { s.Port = o.Port; }},
    {"ABPARAMS", [](TTiborModel::TSubscriber& s, const TTiborModel::TSubscriber& o) { s.Params = o.Params; }},
};

} // namespace

QStringList TTiborModel::KeptNames() const
{
    QStringList names;
    for (const TKeptItem& item : kKeptItems)
        names << QLatin1String(item.Name);
    return names;
}

void TTiborModel::SetIdentity(const QString& serial, const QString& version, const QString& freeSpace)
{
    std::lock_guard lock(m_lock);
    m_serial = serial;
    m_version = version;
    m_freeSpace = freeSpace;
}

// A driver of the same name is replaced in its place, so the list order stays and any size text
// set by SetDriverSizeText is recomputed.
void TTiborModel::AddDriver(const QString& name, const QByteArray& data)
{
    std::lock_guard lock(m_lock);
    for (TDriver& d : m_drivers)
        if (d.Name == name) {
            d.Data = data;
            d.SizeText = QString::number(data.size());
            return;
        }
    m_drivers.append({name, QString::number(data.size()), data});
}

// An unknown name changes nothing, so the driver has to be added first. A later AddDriver or
// upload of that name puts the real size back.
void TTiborModel::SetDriverSizeText(const QString& name, const QString& text)
{
    std::lock_guard lock(m_lock);
    for (TDriver& d : m_drivers)
        if (d.Name == name)
            d.SizeText = text;
}

QList<TTiborModel::TDriver> TTiborModel::Drivers() const
{
    std::lock_guard lock(m_lock);
    return m_drivers;
}

void TTiborModel::SetSubscriber(int key, const TSubscriber& s)
{
    std::lock_guard lock(m_lock);
    m_subs[key] = s;
}

QMap<int, TTiborModel::TSubscriber> TTiborModel::Subscribers() const
{
    std::lock_guard lock(m_lock);
    return m_subs;
}

void TTiborModel::SetSysLog(const QStringList& lines)
{
    std::lock_guard lock(m_lock);
    m_log = lines;
}

void TTiborModel::SetInvitation(char invitation)
{
    std::lock_guard lock(m_lock);
    m_invitation = invitation;
}

void TTiborModel::SetUploadFaults(const TUploadFaults& faults)
{
    std::lock_guard lock(m_lock);
    m_uploadFaults = faults;
}

void TTiborModel::SetViewWithoutAbonent(int key)
{
    std::lock_guard lock(m_lock);
    m_viewWithout = key;
}

QList<int> TTiborModel::BlockNumbers() const
{
    std::lock_guard lock(m_lock);
    return m_blockNumbers;
}

// During an upload the bytes bypass command handling altogether, even if they spell a command.
// They are gathered in m_in because a packet may arrive in several pieces.
void TTiborModel::OnBytes(const QByteArray& data)
{
    if (!m_uploading) {
        TAtDeviceModel::OnBytes(data);
        return;
    }
    m_in += data;
    UploadBytes();
}

void TTiborModel::UploadBytes()
{
    // Three header bytes and 128 data bytes are followed by a two-byte CRC (133 in all) or a
    // one-byte checksum (132). The invitation sent to the host decides which, so it has to stay
    // the same for the whole upload.
    const int packetSize = m_invitation == kCrcInvite ? 133 : 132;
    while (m_uploading && !m_in.isEmpty()) {
        if (m_in[0] == kEot) {
            m_in.remove(0, 1);
            if (m_uploadFaults.EotNeverAcked)
                continue;
            // The file is stored before the ACK is decided, so it is kept even when that ACK is
            // lost. With EotAcksLost = 2 the first two EOTs get no answer and the third is
            // acknowledged.
            KeepUpload();
            if (m_eotAcksLost < m_uploadFaults.EotAcksLost) {
                ++m_eotAcksLost;
                continue;
            }
            FinishUpload();
            continue;
        }
        if (m_in[0] != kSoh) {
            m_in.remove(0, 1);  // line noise between packets
            continue;
        }
        // An incomplete packet stays in m_in until more bytes come. Packets are removed whole, so
        // an EOT value inside the data is never taken for the end of the file.
        if (m_in.size() < packetSize)
            return;
        const QByteArray packet = m_in.left(packetSize);
        m_in.remove(0, packetSize);
        const quint8 n = quint8(packet[1]);
        const QByteArray block = packet.mid(3, kBlockSize);
        // The third byte must be the complement of the block number: block 5 comes with 250.
        bool good = quint8(packet[2]) == quint8(255 - n);
        if (packetSize == 133) {
            // The CRC arrives high byte first.
            const quint16 crc = quint16(quint8(packet[131]) << 8 | quint8(packet[132]));
            good = good && crc == Crc16(block);
        } else {
            good = good && quint8(packet[131]) == Checksum(block);
        }
        // Recorded before the checks, so damaged and refused blocks appear in BlockNumbers() too.
        m_blockNumbers << n;
        const quint8 previous = m_expected == 1 ? 255 : quint8(m_expected - 1);
        // If our ACK was lost, the host sends the same block again; it is acknowledged but not
        // appended, or the file would hold it twice. The m_blockIndex test matters at the start:
        // with block 1 expected, the previous number computes as 255, yet nothing has been taken,
        // so a block 255 gets NAK.
        if (good && n == previous && m_blockIndex > 0) {
            Send(QByteArray(1, kAck));  // a resend of a block already taken
            continue;
        }
        if (!good || n != m_expected) {
            Send(QByteArray(1, kNak));
            continue;
        }
        // NakBlock is compared with the running count, not the wrapped number, so it can name a
        // block beyond 255. With NakBlock = 3 and NakTimes = 2, the third block is refused twice
        // and taken on its third arrival. The default 0 matches no block.
        if (m_uploadFaults.NakBlock == m_blockIndex + 1 && m_naksSent < m_uploadFaults.NakTimes) {
            ++m_naksSent;
            Send(QByteArray(1, kNak));
            continue;
        }
        m_uploadData += block;
        ++m_blockIndex;
        // The console counts 1 ... 255, then 1 again.
        m_expected = m_expected == 255 ? 1 : quint8(m_expected + 1);
        Send(QByteArray(1, kAck));
    }
}

// Clearing m_uploading ends the loop in UploadBytes and sends later bytes to the command handling.
// Whatever followed the EOT in the buffer is dropped.
void TTiborModel::FinishUpload()
{
    m_uploading = false;
    m_in.clear();
    Send(QByteArray(1, kAck));
}

// Runs once per upload, however often the EOT is repeated. XMODEM pads the last block, so trailing
// filler is cut: a 200-byte file arrives as 256 bytes and loses 56. Filler bytes that really end
// the file cannot be told from padding and go as well.
void TTiborModel::KeepUpload()
{
    if (m_uploadKept)
        return;
    m_uploadKept = true;
    QByteArray data = m_uploadData;
    while (data.endsWith(char(kFiller)))
        data.chop(1);
    bool replaced = false;
    for (TDriver& d : m_drivers)
        if (d.Name == m_uploadName) {
            d.Data = data;
            d.SizeText = QString::number(data.size());
            replaced = true;
        }
    if (!replaced)
        m_drivers.append({m_uploadName, QString::number(data.size()), data});
}

void TTiborModel::OnCommand(const QString& command)
{
    auto value = [&](const char* prefix) { return command.mid(int(qstrlen(prefix))); };
    auto starts = [&](const char* prefix) { return command.startsWith(QLatin1String(prefix)); };
    if (command == QLatin1String("AT") || command == QLatin1String("AT$EXIT")) {
        ReplyOk();
    } else if (command == QLatin1String("AT$MDMID?")) {
        ReplyInfo(QStringLiteral("MDMID: ") + m_serial);
    } else if (command == QLatin1String("AT$VERSION?")) {
        ReplyInfo(QStringLiteral("VERSION: ") + m_version);
    } else if (command == QLatin1String("AT$FSPACE?")) {
        ReplyInfo(QStringLiteral("FSPACE: ") + m_freeSpace);
    } else if (command == QLatin1String("AT$DRVLIST")) {
        QStringList lines{QString()};
        for (const TDriver& d : m_drivers)
            lines << QStringLiteral("DRIVER: %1 %2").arg(d.Name, d.SizeText);
        lines << QString() << QStringLiteral("OK");
        ReplyLines(lines);
    } else if (starts("AT$REMOVE=")) {
        // The match is exact, including case, while uploads store their names in upper case: a
        // file uploaded as "m23x" is removed as "M23X".
        const QString name = value("AT$REMOVE=");
        const auto before = m_drivers.size();
        m_drivers.removeIf([&](const TDriver& d) { return d.Name == name; });
        before != m_drivers.size() ? ReplyOk() : ReplyError();
    } else if (command == QLatin1String("AT$ABLIST")) {
        QStringList lines{QString()};
        for (auto it = m_subs.cbegin(); it != m_subs.cend(); ++it)
            lines << QStringLiteral("ABONENT: %1").arg(it.key());
        lines << QString() << QStringLiteral("OK");
        ReplyLines(lines);
    } else if (starts("AT$ABONENT=")) {
        bool ok = false;
        const int key = value("AT$ABONENT=").toInt(&ok);
        if (!ok || key < 1 || key > 16777215) {
            ReplyError();
            return;
        }
        // The key need not exist yet, which is how a new subscriber is begun. The working copy
        // starts blank even for a stored key, so saving without "AT$ABLOAD" overwrites the fields
        // not set since.
        m_current = key;
        m_working = TSubscriber{};
        ReplyOk();
    } else if (command == QLatin1String("AT$ABLOAD")) {
        if (m_current == 0 || !m_subs.contains(m_current)) {
            ReplyError();  // a new subscriber: nothing to load
            return;
        }
        m_working = m_subs[m_current];
        ReplyOk();
    } else if (command == QLatin1String("AT$ABVIEW")) {
        if (m_current == 0) {
            ReplyError();
            return;
        }
        QStringList lines{QString()};
        if (m_current != m_viewWithout)
            lines << QStringLiteral("ABONENT: %1").arg(m_current);
        lines << QStringLiteral("ABNAME: ") + QString::fromLatin1(m_working.Name)
              << QStringLiteral("ABDRIVER: ") + m_working.Driver << QStringLiteral("ABDEVID: ") + m_working.DevId
              << QStringLiteral("ABPORT: ") + m_working.Port << QStringLiteral("ABPARAMS: ") + m_working.Params
              << QString() << QStringLiteral("OK");
        ReplyLines(lines);
    } else if (starts("AT$ABNAME=")) {
        // Latin-1 maps each character to one byte, so the Windows-1251 bytes pass through
        // unchanged here and in "AT$ABVIEW", and the limit of 16 counts bytes.
        const QByteArray name = value("AT$ABNAME=").toLatin1();
        if (m_current == 0 || name.size() > 16) {
            ReplyError();
            return;
        }
        m_working.Name = name;
        ReplyOk();
    } else if (starts("AT$ABDRIVER=") || starts("AT$ABDEVID=") || starts("AT$ABPORT=") || starts("AT$ABPARAMS=")) {
        if (m_current == 0) {
            ReplyError();
            return;
        }
        // Only the first "=" splits the command, so a value such as "a=f" stays whole. For
        // "AT$ABPORT=5", eq is 9 and the name is the six characters from index 3, "ABPORT".
        const int eq = command.indexOf(QLatin1Char('='));
        const QString name = command.mid(3, eq - 3);
        const QString v = command.mid(eq + 1);
        if (name == QLatin1String("ABDRIVER"))
            m_working.Driver = v;
        else if (name == QLatin1String("ABDEVID"))
            m_working.DevId = v;
        else if (name == QLatin1String("ABPORT"))
            m_working.Port = v;
        else
            m_working.Params = v;
        ReplyOk();
    } else if (command == QLatin1String("AT$ABSAVE")) {
        if (m_current == 0) {
            ReplyError();
            return;
        }
        // A console that keeps one item: the save is answered as done and
        // that item stays as it was stored (empty for a new subscriber).
        TSubscriber saved = m_working;
        // value() gives an empty subscriber for a new key without inserting one. The kept items go
        // into `saved` only, so "AT$ABVIEW" goes on showing the values sent until "AT$ABLOAD"
        // reads the stored ones.
        const TSubscriber old = m_subs.value(m_current);
        for (const TKeptItem& item : kKeptItems)
            if (KeepsOld(QLatin1String(item.Name)))
                item.Keep(saved, old);
        m_subs[m_current] = saved;
        ReplyOk();
    } else if (starts("AT$ABDEL=")) {
        const int key = value("AT$ABDEL=").toInt();
        m_subs.remove(key) ? ReplyOk() : ReplyError();
    } else if (command == QLatin1String("AT$SYSLOG")) {
        QStringList lines{QString()};
        lines << m_log << QString() << QStringLiteral("OK");
        ReplyLines(lines);
    } else if (starts("AT$UPLOAD=")) {
        const QString name = value("AT$UPLOAD=");
        if (name.isEmpty() || name.size() > 8) {
            ReplyError();
            return;
        }
        // There is no "OK" to this command: the invitation byte is the answer. All counters
        // restart here, so an upload does not inherit block numbers or used-up faults from the one
        // before. Only FinishUpload leaves upload mode, so with NoInvitation set, later commands
        // are still read as packet bytes.
        m_uploadName = name.toUpper();
        m_uploading = true;
        m_uploadData.clear();
        m_in.clear();
        m_expected = 1;
        m_blockIndex = 0;
        m_naksSent = 0;
        m_uploadKept = false;
        m_eotAcksLost = 0;
        m_blockNumbers.clear();
        if (!m_uploadFaults.NoInvitation)
            Send(QByteArray(1, m_invitation));
    } else {
        ReplyError();
    }
}

std::shared_ptr<TTiborModel> MakeTiborWithSubscribers(int count)
{
    auto model = std::make_shared<TTiborModel>();
    // Key 7, for example, gets the name "A7" and device id "7". A count of zero or less leaves the
    // console empty.
    for (int key = 1; key <= count; ++key)
        model->SetSubscriber(key, {QByteArray("A") + QByteArray::number(key), QStringLiteral("m23x"),
                                   QString::number(key), QStringLiteral("9600,8,N,1,10,1000"), QStringLiteral("a=f")});
    return model;
}

std::shared_ptr<TTiborModel> MakeTiborDemo()
{
    auto model = std::make_shared<TTiborModel>();
    model->AddDriver(QStringLiteral("M23X"), QByteArray(3210, '\x5a'));
    model->AddDriver(QStringLiteral("SET4TM"), QByteArray(1877, '\x33'));
    QStringEncoder cp("windows-1251");
    // The literals are UTF-8, but the console holds one byte per letter, so each name is
    // re-encoded; the longest here takes 12 of the 16 bytes allowed.
    auto name = [&cp](const char* utf8) { return QByteArray(cp.encode(QString::fromUtf8(utf8))); };
    model->SetSubscriber(1, {name("Котельная №1"), QStringLiteral("m23x"), QStringLiteral("17"),
                             QStringLiteral("9600,8,N,1,10,1000"), QStringLiteral("p=123456h;n=5;a=f;t=10")});
    model->SetSubscriber(2, {name("Школа"), QStringLiteral("m23x"), QStringLiteral("4"),
                             QStringLiteral("115200,8,E,1,10,1000"), QStringLiteral("a=t")});
    // Key 5 leaves a gap after 2, so a host has to take the keys from "AT$ABLIST" rather than
    // count up to them.
    model->SetSubscriber(5, {name("Насосная"), QStringLiteral("SET4TM"), QStringLiteral("112"),
                             QStringLiteral("19200,8,O,2,20,2000"), QStringLiteral("p=0000;a=f;t=60")});
    return model;
}

} // namespace orven::sim
