#include "file_alone.h"
#include "job/write_values.h"
#include "main.h"
#include "shell/refusal_texts.h"
#include "shell/settings_ini.h"
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

namespace orven {

namespace {

const QString kOpenText = QStringLiteral("Открыть файл настроек без устройства");
const QString kSaveText = QStringLiteral("Сохранить");
const QString kEditingText = QStringLiteral("Файл настроек без устройства: %1");
const QString kWriteRefusedText
    = QStringLiteral("Открыт файл настроек без устройства: прочитайте устройство, затем загрузите в него файл");

// The family and --device name of the device menu's `index` when its panel
// has a settings file: each family's device takes the index it stands for.
bool FamilyOfMenu(int index, TFamilyDeviceInfo& family, QString& device)
{
    for (const TFamilyDeviceInfo& f : FamilyDevices())
        for (const QString& d : f.Devices) {
            TAppCore app;
            const std::unique_ptr<IFamilyDevice> made = f.Make(app, d);
            if (made && app.SelectedDevice == index && !made->IniSection().isEmpty()) {
                family = f;
                device = d;
                return true;
            }
        }
    return false;
}

TPanelMessage Failure(const QString& text) { return {TPanelMessage::Error, QStringLiteral("Ошибка"), text}; }

} // namespace

TFileAlone::TFileAlone(TForm1& form) : QObject(&form), m_form(form)
{
    Open = new QAction(kOpenText, this);
    Open->setObjectName(QStringLiteral("miOpenFileAlone"));
    Save = new QAction(kSaveText, this);
    Save->setObjectName(QStringLiteral("miSaveFileAlone"));
    Save->setEnabled(false);
    connect(Open, &QAction::triggered, this, &TFileAlone::OpenClick);
    connect(Save, &QAction::triggered, this, &TFileAlone::SaveClick);
}

void TFileAlone::ShowIn(QMenu* menu, TDevicePanel* panel)
{
    Leave();
    m_panel = panel;
    menu->addSeparator();
    menu->addAction(Open);
    menu->addAction(Save);
}

void TFileAlone::Leave()
{
    if (m_path.isEmpty())
        return;
    m_path.clear();
    Save->setEnabled(false);
}

bool TFileAlone::RefusesWrite()
{
    if (m_path.isEmpty())
        return false;
    m_form.ShowStatusText(kWriteRefusedText);
    return true;
}

void TFileAlone::OpenClick()
{
    TFamilyDeviceInfo family;
    QString device;
    if (!m_panel || !FamilyOfMenu(m_form.SelectedDevice(), family, device))
        return;
    const QString path = m_form.AskOpenFileName();
    if (path.isEmpty())
        return;
    TAppCore app;
    const std::unique_ptr<IFamilyDevice> judge = family.Make(app, device);
    const TSettingsFileJudgement judged = JudgeSettingsFile(family, *judge, path);
    if (!judged.Fault.isEmpty()) {
        m_panel->ShowFileMessage(Failure(judged.Fault));
        return;
    }
    // The values the panel takes are loaded first and taken as read; then the
    // file as it is, so that a value the panel would not take stands as a
    // change, marked with its reason.
    QTemporaryDir dir;
    QString first = path;
    if (!judged.Invalid.isEmpty()) {
        first = dir.filePath(QStringLiteral("valid.ini"));
        TSettingsIniFile ini;
        QString error;
        bool made = QFile::copy(path, first) && ini.Open(first, true, error);
        for (const TFileValueFault& f : judged.Invalid)
            made = made && ini.WriteString(judge->IniSection(), QLatin1String(f.Setting->IniKey), QString());
        if (!made || !ini.Save(error)) {
            m_panel->ShowFileMessage(Failure(reason::SettingsFile(path, error)));
            return;
        }
    }
    Leave();
    m_panel->OpenWithoutDevice();
    const TPanelMessage loaded = m_panel->LoadFileNamed(first);
    if (loaded.Kind != TPanelMessage::Information) {
        m_panel->ShowFileMessage(loaded);
        return;
    }
    m_panel->TakeShownAsRead();
    if (first != path)
        m_panel->LoadFileNamed(path);
    m_path = path;
    m_device = m_form.SelectedDevice();
    Save->setEnabled(true);
    m_form.ShowStatusText(kEditingText.arg(path));
}

void TFileAlone::SaveClick()
{
    TFamilyDeviceInfo family;
    QString device;
    if (m_path.isEmpty() || !m_panel || !FamilyOfMenu(m_device, family, device))
        return;
    // What the panel saves is judged on a copy first: a value the panel marks
    // invalid leaves the file as it is.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("saved.ini"));
    QFile::copy(m_path, copy);
    TPanelMessage saved = m_panel->SaveFileNamed(copy);
    if (saved.Kind == TPanelMessage::Information) {
        const TSettingsFileJudgement judged = JudgeSettingsFile(family, device, copy);
        QStringList marks;
        for (const TFileValueFault& f : judged.Invalid)
            marks << f.Reason;
        if (!judged.Fault.isEmpty())
            saved = Failure(judged.Fault);
        else if (!marks.isEmpty())
            saved = Failure(reason::InvalidValues(marks));
        else
            saved = m_panel->SaveFileNamed(m_path);
    }
    m_panel->ShowFileMessage(saved);
    // The file now holds what is shown: nothing is a change any more.
    if (saved.Kind == TPanelMessage::Information)
        m_panel->TakeShownAsRead();
}

} // namespace orven
