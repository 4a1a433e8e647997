#pragma once
// A settings file edited in the window with no device and no port.
#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace orven {
class TDevicePanel;
class TForm1;

// «Файл» → "Открыть файл настроек без устройства": the chosen device's panel
// opens a settings file as if a device holding the file's values had been
// read (change marks compare with the file; a value the panel would not take
// stays a change, marked with its reason); "Сохранить" writes the panel back
// into the file, its other sections kept, unless a value is invalid. A read,
// any other job or another device ends the editing; a write is refused while
// it lasts (a prepared file reaches a device as always: Read, the panel's
// load, Write).
class TFileAlone : public QObject {
    Q_OBJECT
public:
    explicit TFileAlone(TForm1& form);

    QAction* Open;
    QAction* Save;

    // Adds both items to `menu` for `panel`, the panel just shown: the
    // editing of another panel or device ends.
    void ShowIn(QMenu* menu, TDevicePanel* panel);
    // The file being edited (empty: none).
    QString Path() const { return m_path; }
    // Ends the editing; the panel stays as it is.
    void Leave();
    // While editing, a write is refused with a status text: true.
    bool RefusesWrite();

    void OpenClick();
    void SaveClick();

private:
    TForm1& m_form;
    TDevicePanel* m_panel = nullptr;
    int m_device = -1;
    QString m_path;
};

} // namespace orven
