#pragma once
#include "job/job.h"
#include "quill/quill_panel_ops.h"
#include <array>
#include <memory>

namespace orven {

// Reads the line settings of the four ports of a Quill switch with one binary
// request and reply.
class TReadConfQuillThread : public TJob {
public:
    TReadConfQuillThread(TAppCore& app, std::shared_ptr<IQuillPanelOps> panel);

    static constexpr int kReplyTimeoutMs = 1000;
    // Texts of this unit are cut to this many bytes (UTF-8, whole characters).
    static constexpr int kMaxStatusBytes = 255;
    static QString CutStatus(const QString& text);

    // The bytes of the last reply received (what the packet buffer holds).
    const std::array<std::uint8_t, kQuillBufferSize>& Buffer() const { return m_buffer; }

protected:
    void Execute() override;
    // The shared start: bar, status, port opened at 115200 8N1. False when the
    // port could not be opened (status shown).
    bool Begin();
    // The shared end, whatever happened: full bar, panel handed back, port closed.
    void Finish();
    // Sends `request` and receives the reply into the packet buffer; the
    // number of bytes received. The reply is read until 64 bytes have come or
    // the line has been silent for 1000 ms, except that it ends as soon as
    // the bytes form a whole reply of `expected` bytes with a valid CRC.
    int Exchange(const QByteArray& request, int expected);
    void Status(const char* text) { ShowStatus(CutStatus(QString::fromUtf8(text))); }
    void Status(const QString& text) { ShowStatus(CutStatus(text)); }
    void InPanel(const std::function<void(IQuillPanelOps&)>& routine);

    std::shared_ptr<IQuillPanelOps> QuillPanel;
    std::array<std::uint8_t, kQuillBufferSize> m_buffer{};
};

// Writes the ports the user changed and, when the switch took them all, makes
// the written values the panel's port states.
class TWriteConfQuillThread : public TReadConfQuillThread {
public:
    // `choice` and `changed`: every port's list indexes and changed flag as
    // the panel held them when it started the job.
    TWriteConfQuillThread(TAppCore& app, std::shared_ptr<IQuillPanelOps> panel, const TQuillPortStates& choice,
                          const TQuillChangedFlags& changed);
    static constexpr int kReconfiguredPauseMs = 100;

protected:
    void Execute() override;

private:
    // After a whole write, with App.VerifyWrites: reads the ports again,
    // stores the report and shows it.
    void Verify();
    TQuillPortStates m_choice;
    TQuillChangedFlags m_changed;
};

} // namespace orven
