/*
 * Keeps a list of widgets under integer ids and moves data between them and a panel's logic
 * through three callbacks. User input goes out by id through the text and select callbacks, while
 * Refresh asks the state callback for each entry and puts the answer on the widget. The
 * connections capture the binder itself, so it must stay alive at the same address for as long as
 * the widgets can emit.
 */
#include "row_binder.h"
#include "panels/panel_widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace orven {

void TRowBinder::Register(int id, QWidget* w)
{
    m_bound.push_back({id, w, nullptr});
    if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this, id](int i) { m_select(id, i); });
}

void TRowBinder::Bind(int id, QWidget* control, int captionId, QLabel* caption, const TSettingDesc& d)
{
    if (caption) {
        caption->setText(QString::fromUtf8(d.Caption));
        caption->setBuddy(control);
        Register(captionId, caption);
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // A descriptor whose Max is not above Min sets no range, so the spin box keeps Qt's
        // default of 0 to 99.
        if (d.Max > d.Min)
            spin->setRange(d.Min, d.Max);
        // Unlike textEdited and activated, textChanged also fires when the program sets the value,
        // which is why Refresh blocks the spin box's signals.
        QObject::connect(spin, &QSpinBox::textChanged, spin, [this, id](const QString& t) { m_setText(id, t); });
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        if (d.Rule.MaxLength > 0)
            e->setValidator(new TLengthValidator(d.Rule.MaxLength, e));
        QObject::connect(e, &QLineEdit::textEdited, e, [this, id](const QString& t) { m_setText(id, t); });
        if (d.Secret)
            MakeSecretEdit(e);
    }
    // Only the descriptor's address is kept, so `d` must outlive the binder; Refresh reads its
    // rule to word the reason.
    m_bound.push_back({id, control, &d});
    if (auto* c = qobject_cast<QComboBox*>(control))
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this, id](int i) { m_select(id, i); });
}

QWidget* TRowBinder::MakeControl(TRowControl how, const TSettingDesc& d, QWidget* parent)
{
    switch (how) {
    case TRowControl::ListText:
    case TRowControl::ListNumber:
        return new QComboBox(parent);
    case TRowControl::Check:
        return new QCheckBox(parent);
    case TRowControl::Edit:
    case TRowControl::None:
        break;
    }
    if (d.Kind == TSettingKind::Number)
        return new QSpinBox(parent);
    return new QLineEdit(parent);
}

QLineEdit* TRowBinder::NumberText(int id) const
{
    for (const TBound& b : m_bound)
        if (b.Id == id && qobject_cast<QSpinBox*>(b.Widget))
            return b.Widget->findChild<QLineEdit*>();
    return nullptr;
}

void TRowBinder::Refresh(const QPalette& normal) const
{
    for (const TBound& b : m_bound) {
        const TPanelControlState& s = m_state(b.Id);
        QWidget* w = b.Widget;
        w->setEnabled(s.Enabled);
        const QPalette p = s.Invalid ? InvalidPalette(normal) : normal;
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            QLineEdit* text = spin->findChild<QLineEdit*>();
            // Text that already matches is left alone, so the caret and selection survive a
            // refresh caused by the user's own typing.
            if (spin->text() != s.Text) {
                const QSignalBlocker block(spin);
                bool ok = false;
                const int v = s.Text.toInt(&ok);
                // setValue would clamp a number outside the range: with a range of 1 to 100, "250"
                // would turn into 100. Such text, like text that is no number, goes straight into
                // the inner edit and stays visible as it is.
                if (ok && v >= spin->minimum() && v <= spin->maximum())
                    spin->setValue(v);
                else
                    text->setText(s.Text);
            }
            if (s.MaxLength > 0 && text->maxLength() != s.MaxLength)
                SetMaxLengthKeepingSelection(text, s.MaxLength);
            spin->setPalette(p);
            ShowInvalidReason(spin, s.Invalid ? reason::WholeNumberBetween(spin->minimum(), spin->maximum()) : QString());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text() != s.Text)
                e->setText(s.Text);
            e->setPalette(p);
            ShowInvalidReason(e, s.Invalid && b.Desc ? FieldReason(e, b.Desc->Rule, s.Text, kEmptyReason) : QString());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            ShowComboState(c, s.Items, s.ItemIndex);
            c->setPalette(p);
            ShowInvalidReason(c, s.Invalid ? kNoSelectionReason : QString());
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            const QSignalBlocker block(box);
            box->setChecked(s.Checked);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            ShowMarkedCaption(l, s.Marked, normal.color(QPalette::WindowText));
        }
    }
}

} // namespace orven
