/*
 * Shows setup instructions as read-only text on three tabs, with an optional note above them.
 * OpenAt picks a tab, rewinds its text and sets the note, but leaves showing the window to the
 * caller. The note lasts for one showing, as hiding the window clears it, while the chosen tab and
 * the window's position are kept. The window is centred on its first showing and checked against
 * the screen on each one.
 */
#include "help_settings_unit.h"
#include "window_look.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The memo is created as a direct child of the page, and OpenAt relies on this to find the memo
// that belongs to a tab. The page owns both the memo and the layout.
QPlainTextEdit* MakeMemo(QWidget* page, const QString& text)
{
    auto* memo = new QPlainTextEdit(page);
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines wrap at the memo's width, so the missing horizontal scroll bar hides no text.
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setPlainText(text);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    return memo;
}

} // namespace

// The steps refer to one another by number: 4.1 sends the reader to step 9 and 4.2 to step 6,
// while 4.3 goes on to step 5. Inserting or removing a step means correcting these references.
// Adjacent literals are joined as they stand, so a sentence split over two source lines needs its
// space before the closing quote.
QString TfHelpSet::SorelText()
{
    return QStringLiteral(
        "1) Выключите модем и извлеките из него SIM-карту.\n"
        "\n"
        "2) Убедитесь, что COM-порт компьютера исправен, и подключите к нему модем.\n"
        "\n"
        "3) Включите модем.\n"
        "\n"
        "4) Выберите дальнейший порядок действий:\n"
        "4.1) модем ещё ни разу не настраивался - перейдите к пункту 9;\n"
        "4.2) модем уже настраивался под известный вам прибор учета - перейдите к пункту 6;\n"
        "4.3) модем настраивался под прибор учета, который вы не помните, - выполните "
        "следующий пункт.\n"
        "\n"
        "5) Нажмите кнопку \"Определить\". Программа определит настройки модема и выведет их "
        "на панель.\n"
        "- Если определить настройки не удалось, об этом будет сообщено в строке состояния.\n"
        "\n"
        "6) С помощью пункта справки \"Скорости обмена приборов учета\" проверьте, подходят ли "
        "определённые настройки для вашего прибора учета.\n"
        "\n"
        "7) Сотрите настройки модема кнопкой \"Стереть\" (перезагружать модем перед этим не "
        "нужно) и дождитесь окончания процесса.\n"
        "- После стирания перезагрузите модем.\n"
        "- При ошибке перезагрузите модем и повторите стирание.\n"
        "- Если стереть настройки так и не удаётся, обратитесь в службу технической поддержки.\n"
        "\n"
        "8) После стирания настроек модем обязательно нужно перезагрузить.\n"
        "\n"
        "9) Выберите тип прибора учета. Если вашего прибора нет в списке, выберите "
        "\"Расширенные настройки\" и введите на панели значения из документации на прибор "
        "учета.\n"
        "\n"
        "10) Нажмите кнопку \"Настроить\" и не выключайте модем до окончания процесса.\n"
        "- При ошибках перезагрузите модем и повторите настройку.\n"
        "- Если повторные попытки не помогают, обратитесь в службу технической поддержки.\n"
        "\n"
        "11) После успешной настройки выключите модем, установите SIM-карту и включите модем.\n"
        "- Никогда не устанавливайте SIM-карту в работающее устройство!\n"
        "\n"
        "12) Чтобы проверить, регистрируется ли модем в сети, запустите измерение уровня "
        "сигнала (\"Проверка сигнала\").\n");
}

// Used for both the Vanta and the VantaLite tab, so an edit shows on both. Unlike in SorelText,
// the modem is switched on after the button is pressed, in steps 4 and 7, so the two texts cannot
// share these steps. References here go by number too: 3.1 and 3.2 point to step 6.
QString TfHelpSet::VantaText()
{
    return QStringLiteral(
        "1) Выключите модем.\n"
        "\n"
        "2) Убедитесь, что COM-порт компьютера исправен, и подключите к нему модем.\n"
        "\n"
        "3) Выберите дальнейший порядок действий:\n"
        "3.1) модем ещё не настраивался под прибор учета - перейдите к пункту 6;\n"
        "3.2) модем уже настраивался под известный вам прибор учета - ознакомьтесь с "
        "пунктом 6;\n"
        "3.3) модем настраивался под прибор учета, который вы не помните, - выполните "
        "следующий пункт.\n"
        "\n"
        "4) Нажмите кнопку \"Определение настроек\" и включите модем. Программа определит "
        "настройки модема и выведет их на панель.\n"
        "- Если определить настройки не удалось, об этом будет сообщено в строке состояния.\n"
        "\n"
        "5) С помощью пункта справки \"Скорости обмена приборов учета\" проверьте, подходят ли "
        "определённые настройки для вашего прибора учета.\n"
        "\n"
        "6) Выберите тип прибора учета. Если вашего прибора нет в списке, выберите "
        "\"Расширенные настройки\" и введите значения из документации на прибор учета. "
        "Отметьте порты, настройки которых нужно записать.\n"
        "- Для чтения и записи сетевых настроек нужен пароль, который выдаёт служба "
        "технической поддержки.\n"
        "\n"
        "7) Нажмите кнопку \"Запись настроек\", включите модем и не выключайте его до окончания "
        "процесса.\n"
        "- При ошибках повторите этот пункт.\n"
        "- Если повторные попытки не помогают, обратитесь в сервисную службу.\n");
}

// CustomizeWindowHint turns off the default title bar buttons, leaving those listed here: the
// title and the close button.
TfHelpSet::TfHelpSet(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Справка: порядок настройки устройств"));
    CloseOnEscape(this);

    lblNote = new QLabel(this);
    lblNote->setWordWrap(true);
    lblNote->setMargin(6);
    lblNote->hide();
    PageControl1 = new QTabWidget(this);
    PageControl1->setFixedSize(536, 528);
    // The window is as large as the tabs and the note when there is one.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Ties the window to the layout's size hint. It grows when the note is shown, shrinks back
    // when it is hidden, and cannot be resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(lblNote);
    column->addWidget(PageControl1);

    // Created without a parent; addTab below hands the pages to the tab widget, which then owns
    // them.
    tsSorel = new QWidget;
    tsVanta = new QWidget;
    tsVantaLite = new QWidget;
    mSetSorel = MakeMemo(tsSorel, SorelText());
    mSetVanta = MakeMemo(tsVanta, VantaText());
    mSetVantaLite = MakeMemo(tsVantaLite, VantaText());
    PageControl1->addTab(tsSorel, QStringLiteral("Настройка Sorel/Enfora1318"));
    PageControl1->addTab(tsVanta, QStringLiteral("Настройка Vanta"));
    PageControl1->addTab(tsVantaLite, QStringLiteral("Настройка VantaLite"));
    // Counted from 0, so the VantaLite tab is in front until OpenAt or the user picks another. It
    // has to follow addTab, as the index must exist.
    PageControl1->setCurrentIndex(2);
}

// The page has to be one of the three tab pages. May be called before the window is shown, since
// the note is cleared on hiding and not on showing.
void TfHelpSet::OpenAt(QWidget* page, const QString& note)
{
    PageControl1->setCurrentWidget(page);
    for (QPlainTextEdit* memo : {mSetSorel, mSetVanta, mSetVantaLite})
        if (memo->parentWidget() == page) {
            // Moving the cursor to the start scrolls a text that was left halfway down back to its
            // first line. The other two memos keep their positions.
            memo->moveCursor(QTextCursor::Start);
            memo->ensureCursorVisible();
        }
    lblNote->setText(note);
    // An empty note is hidden rather than left blank, so that it takes no height from the layout.
    lblNote->setVisible(!note.isEmpty());
}

void TfHelpSet::showEvent(QShowEvent* event)
{
    // Centred on the desktop the first time it is opened, and always inside
    // the screen.
    if (!placed_) {
        // Set once, so a window the user has moved reopens where it was left.
        placed_ = true;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    KeepOnScreen(this);
    QWidget::showEvent(event);
}

void TfHelpSet::hideEvent(QHideEvent* event)
{
    // Without this a later plain show() would bring back a note that belonged to an earlier
    // OpenAt.
    lblNote->clear();
    lblNote->hide();
    QWidget::hideEvent(event);
}
