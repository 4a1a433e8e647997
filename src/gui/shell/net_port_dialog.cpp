/*
 * Builds a small form for a network port and turns its three fields into a port name. The
 * constructor fills the fields from an existing name when that name parses. PortName() does double
 * duty: it gives the caller the result, and its being empty or not decides whether OK is enabled.
 */
#include "net_port_dialog.h"
#include "link/net_transport.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace orven {

TfNetPort::TfNetPort(const QString& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Сетевой порт"));
    auto* form = new QFormLayout(this);
    Kind = new QComboBox(this);
    Kind->setObjectName(QStringLiteral("cbNetPortKind"));
    Kind->addItem(QStringLiteral("RFC 2217 (сервер задаёт скорость и формат линии)"),
                  int(TNetAddress::TKind::Rfc2217));
    Kind->addItem(QStringLiteral("TCP (линия сервера настроена заранее)"), int(TNetAddress::TKind::RawTcp));
    Host = new QLineEdit(this);
    Host->setObjectName(QStringLiteral("eNetPortHost"));
    Host->setMaxLength(253);
    Port = new QSpinBox(this);
    Port->setObjectName(QStringLiteral("eNetPortPort"));
    // Zero is left out as no usable TCP port; the upper bound keeps the cast to quint16 in
    // PortName() lossless.
    Port->setRange(1, 65535);
    Port->setValue(2217);
    form->addRow(QStringLiteral("Вид:"), Kind);
    form->addRow(QStringLiteral("Узел:"), Host);
    form->addRow(QStringLiteral("Порт TCP:"), Port);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A name that does not parse leaves the defaults: the first kind, an empty host and port 2217.
    if (const std::optional<TNetAddress> a = ParseNetPort(current)) {
        // Looked up by the stored enum value, so the items can be reordered without breaking this.
        Kind->setCurrentIndex(Kind->findData(int(a->Kind)));
        Host->setText(a->Host);
        Port->setValue(a->Port);
    }
    auto judge = [this] { OkButton->setEnabled(!PortName().isEmpty()); };
    connect(Host, &QLineEdit::textChanged, this, judge);
    // The host was filled before the connection was made, so OK gets its first state here; with an
    // empty host it starts disabled.
    judge();
}

QString TfNetPort::PortName() const
{
    TNetAddress a;
    a.Kind = TNetAddress::TKind(Kind->currentData().toInt());
    a.Host = Host->text().trimmed();
    a.Port = quint16(Port->value());
    // Only a name the transport takes: a host without spaces, colons or slashes.
    return !a.Host.isEmpty() && ParseNetPort(a.Name()) ? a.Name() : QString();
}

} // namespace orven
