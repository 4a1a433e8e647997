#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QPushButton;

namespace orven {

// A port behind a serial server on the network: its kind (RFC 2217, which
// carries the line's settings, or raw TCP), host and TCP port.
class TfNetPort : public QDialog {
    Q_OBJECT
public:
    // `current`: a network port's name to start from (anything else: none).
    TfNetPort(const QString& current, QWidget* parent);
    // The port's name ("rfc2217://HOST:PORT"), or empty while the host is.
    QString PortName() const;

    QComboBox* Kind;
    QLineEdit* Host;
    QSpinBox* Port;
    QPushButton* OkButton;
};

} // namespace orven
