/*
 * Runs the read and the write of the switch's four ports as jobs that go straight from opening the
 * port to handing the panel back. Begin opens the port, Exchange sends one packet and leaves the
 * reply in m_buffer, the packet functions judge those bytes, and results reach the panel through
 * InPanel. Finish comes last in both jobs, after success, an early stop or a caught exception. The
 * write job derives from the read job and shares its buffer, so the check after a write is a
 * second Exchange on the port that is still open.
 */
#include "async_quill.h"
#include "clock.h"
#include "quill/quill_device.h"
#include "quill/quill_session.h"
#include <algorithm>
#include <cstring>

namespace orven {

// Bases are initialised before members, so panel.get() is read before the move empties `panel`.
TReadConfQuillThread::TReadConfQuillThread(TAppCore& app, std::shared_ptr<IQuillPanelOps> panel)
    : TJob(app, panel.get()), QuillPanel(std::move(panel))
{
}

QString TReadConfQuillThread::CutStatus(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= kMaxStatusBytes)
        return text;
    // The limit counts bytes, not letters: 128 Cyrillic letters take 256 bytes, byte 255 is the
    // second half of the last one, so `end` steps back to 254 and 127 letters stay. bytes[end]
    // exists because the text is longer than the limit.
    qsizetype end = kMaxStatusBytes;
    // Never split a character: step back over continuation bytes.
    while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(bytes.left(end));
}

void TReadConfQuillThread::InPanel(const std::function<void(IQuillPanelOps&)>& routine)
{
    // A panel that is going away gets no calls, so the routine may not run at all and callers must
    // not depend on its effects.
    if (QuillPanel->Destroying())
        return;
    // `routine` is captured by reference, and callers' lambdas refer to their locals, so this call
    // has to be finished with them before it returns.
    Sync([this, &routine] { routine(*QuillPanel); });
}

bool TReadConfQuillThread::Begin()
{
    SetProgress(6, 0);
    Status("Ожидание соединения с com портом...");
    if (!App.Link.ConnectPort()) {
        Status("Соединение с COM портом не удалось");
        return false;
    }
    App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
    return true;
}

void TReadConfQuillThread::Finish()
{
    // Only the panel calls depend on the panel still being there; the port is closed in either
    // case.
    if (!QuillPanel->Destroying()) {
        SetProgress(1, 1);
        InPanel([](IQuillPanelOps& p) { p.UnlockPanel(); });
    }
    App.Link.ClosePort();
}

int TReadConfQuillThread::Exchange(const QByteArray& request, int expected)
{
    // Cleared first, so that after a short reply the rest of the buffer reads as 0 and not as
    // bytes of the previous exchange.
    m_buffer.fill(0);
    // The clamp keeps the first receive at one byte or more and the count left for the second, 64
    // - expected, from going negative.
    expected = std::clamp(expected, 1, kQuillBufferSize);
    QByteArray reply;
    // A whole reply ends the receive at once; anything else is read on
    // until 64 bytes or a silence of the time-out, and judged as it is.
    if (App.Link.ExchangeBuffer(request, reply, expected, kReplyTimeoutMs) == expected
        && !QuillReplyComplete(reply, expected)) {
        // Here the expected number of bytes came but their CRC does not hold, so the reply may be
        // longer than foreseen. A read expects 23 bytes and may take up to 41 more.
        QByteArray more;
        App.Link.ReceiveBuffer(more, kQuillBufferSize - expected, kReplyTimeoutMs);
        reply += more;
    }
    const int n = int(std::min<qsizetype>(reply.size(), kQuillBufferSize));
    if (n > 0)
        std::memcpy(m_buffer.data(), reply.constData(), size_t(n));
    // Callers check the CRC over these n bytes, not over the whole 64-byte buffer.
    return n;
}

void TReadConfQuillThread::Execute()
{
    try {
        if (Begin()) {
            Status("Чтение конфигурации...");
            const int n = Exchange(QuillReadRequest(), kQuillReadReplyLength);
            SetProgress(6, 1);
            // Tested before the CRC, since an empty reply would fail that check too and be shown
            // as a wrong checksum.
            if (n == 0) {
                Status("нет ответа от коммутатора (считывание настроек портов)");
            } else if (!QuillCrcAccepted(m_buffer.data(), n)) {
                Status("не совпала контрольная сумма (считывание настроек портов)");
            } else {
                TQuillPortStates states;
                int decoded = 0;
                const QString error =
                    QuillDecodeReadReply(m_buffer.data(), n, App.Meters.AdvancedIndex(), states, decoded);
                // The ports decoded before a failure are stored; they are shown only after a whole read.
                InPanel([&](IQuillPanelOps& p) {
                    // If port 3 fails, `decoded` is 2: entries 0 and 1 are replaced and ports 3
                    // and 4 keep what the panel held.
                    for (int i = 0; i < decoded; ++i)
                        p.PortState()[i] = states[i];
                });
                if (!error.isEmpty()) {
                    Status(QStringLiteral("При чтении настроек произошла ошибка: ") + error);
                } else {
                    InPanel([](IQuillPanelOps& p) { p.ShowReadSettings(); });
                    Status("Считывание настроек портов завершено.");
                    // Cleared only after a whole read; after a failure Buffer() still gives the
                    // bytes that were received.
                    m_buffer.fill(0);
                }
            }
        }
    } catch (const std::exception& e) {
        Status(QStringLiteral("При чтении настроек произошла ошибка: ") + DescribeException(e));
    }
    Finish();
}

TWriteConfQuillThread::TWriteConfQuillThread(TAppCore& app, std::shared_ptr<IQuillPanelOps> panel,
                                             const TQuillPortStates& choice, const TQuillChangedFlags& changed)
    : TReadConfQuillThread(app, std::move(panel)), m_choice(choice), m_changed(changed)
{
}

// Has to run before Finish closes the port. Its Exchange overwrites the write reply in m_buffer,
// so that reply must have been walked by then.
void TWriteConfQuillThread::Verify()
{
    // The switch is asked for its four ports again, as a read asks it.
    TVerifyReport report;
    const int n = Exchange(QuillReadRequest(), kQuillReadReplyLength);
    TQuillPortStates held;
    int decoded = 0;
    if (n == 0)
        report.Error = QStringLiteral("нет ответа от коммутатора (считывание настроек портов)");
    else if (!QuillCrcAccepted(m_buffer.data(), n))
        report.Error = QStringLiteral("не совпала контрольная сумма (считывание настроек портов)");
    else
        report.Error = QuillDecodeReadReply(m_buffer.data(), n, App.Meters.AdvancedIndex(), held, decoded);
    // A clean decode replaces the whole report with the comparison; after an error only the Error
    // text is filled in.
    if (report.Error.isEmpty())
        report = QuillVerifyReport(m_choice, m_changed, held);
    App.SetVerifyReport(report);
    if (report.Ran && !report.Differ.isEmpty() && !QuillPanel->Destroying()) {
        TQuillChangedFlags differ{};
        for (const TVerifyMismatch& m : report.Differ) {
            bool meter = false;
            // A mismatch names a field, the panel wants flags by position: "Port3" gives port 3
            // and sets differ[2].
            if (const int port = QuillFieldPort(m.Field, meter); port > 0)
                differ[size_t(port - 1)] = true;
        }
        InPanel([&](IQuillPanelOps& p) { p.ShowHeld(held, differ); });
    }
    Status(VerifyText(report));
}

void TWriteConfQuillThread::Execute()
{
    // Emptied up front, so a write that stops before Verify does not leave the report of an
    // earlier run.
    if (App.VerifyWrites)
        App.SetVerifyReport({});
    try {
        // The steps sit in a lambda called on the spot: a `return` inside leaves only the lambda,
        // and Finish below still runs.
        if (Begin())
            [&] {
                Status("Запись настроек...");
                int ports = 0;
                QString refused;
                const QByteArray request = QuillWriteRequest(m_choice, m_changed, ports, refused);
                // Must come before the test for zero ports, because a refusal sets `ports` to 0 as
                // well.
                if (!refused.isEmpty()) {
                    // Nothing is sent that the switch's lists do not hold.
                    Status(QStringLiteral("При записи настроек произошла ошибка: ") + refused);
                    return;
                }
                if (ports == 0) {
                    Status("Не выбраны настройки для записи");
                    return;
                }
                SetProgress(6, 1);
                // The reply length follows from the number of blocks sent: two changed ports give
                // 3 + 2 * 2 = 7 bytes.
                const int n = Exchange(request, QuillWriteReplyLength(ports));
                // No reply at all also ends as CrcFailed, since the walk accepts nothing shorter
                // than 3 bytes.
                const TQuillWriteOutcome out = QuillWalkWriteReply(m_buffer.data(), n);
                if (out.End == TQuillWriteOutcome::CrcFailed) {
                    Status("Не совпала контрольная сумма");
                    return;
                }
                if (out.End == TQuillWriteOutcome::WrongCommand) {
                    Status(QStringLiteral("Пришёл ответ не на ту команду ") + QString::number(out.CommandByte));
                    return;
                }
                // Ports done before a failing one are reported first. If port 1 succeeds and port
                // 3 is refused, the status shows port 1 as done, then the refusal, and the panel's
                // states stay as they were.
                for (int port : out.Reconfigured) {
                    Status(QStringLiteral("Перенастройка %1 порта завершилась успешно.").arg(port));
                    Clock::Sleep(kReconfiguredPauseMs);
                }
                if (out.End == TQuillWriteOutcome::NoSuchPort) {
                    Status(QStringLiteral("Неверный номер порта: %1").arg(out.FailedPort));
                    return;
                }
                if (out.End == TQuillWriteOutcome::Refused) {
                    Status(QStringLiteral("Неверные настройки: %1-го порта").arg(out.FailedPort));
                    return;
                }
                // Reached only when the walk ended in Done, so a failed or partly refused write
                // never alters the panel's stored states.
                InPanel([this](IQuillPanelOps& p) {
                    p.PortState() = m_choice;
                    p.ShowReadSettings();
                });
                Status("Настройка завершена.");
                if (App.VerifyWrites)
                    Verify();
            }();
    } catch (const std::exception& e) {
        Status(QStringLiteral("При записи настроек произошла ошибка: ") + DescribeException(e));
    }
    Finish();
}

} // namespace orven
