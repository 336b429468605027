/*
 * Stacks a label, a line edit and a message line. Helper and error texts are stored separately,
 * and both setters go through updateMessage, which picks the one to show and restyles the edit.
 * Capitalising is independent of this: an event filter on the edit, installed only while the
 * option is on.
 */
#include "kit/widgets/labeled_field.h"

#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace zp {

LabeledField::LabeledField(const QString &label, QWidget *parent)
    : QWidget(parent), m_label(styledText(label, TextStyles::mutedBody(), this)),
      m_edit(new QLineEdit(this)), m_message(styledText({}, TextStyles::smallText(), this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(m_label);
    col->addWidget(m_edit);
    col->addWidget(m_message);
    m_edit->setFont(TextStyles::body().font());
    m_edit->setProperty("error", false);
    updateMessage();
}

void LabeledField::setCapitalisesWords(bool capitalise)
{
    if (capitalise == m_capitalisesWords)
        return;
    m_capitalisesWords = capitalise;
    if (capitalise)
        m_edit->installEventFilter(this);
    else
        m_edit->removeEventFilter(this);
}

bool LabeledField::atWordStart() const
{
    // Typing replaces a selection, so the letter lands at the selection's start, not at the
    // cursor.
    const int at = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    // Testing for 0 first keeps the index valid. In "anna b" with the cursor at 5, character 4 is
    // a space, so a word starts there.
    return at == 0 || m_edit->text().at(at - 1).isSpace();
}

bool LabeledField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress && !m_edit->isReadOnly()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool plain =
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && text.at(0).isLower() && atWordStart()) {
            // insert() replaces any selection, as typing would; returning true then keeps the edit
            // from adding the lower-case letter as well.
            m_edit->insert(text.toUpper());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LabeledField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void LabeledField::setHelperText(const QString &text)
{
    m_helper = text;
    updateMessage();
}

void LabeledField::setError(const QString &error)
{
    m_error = error;
    updateMessage();
}

void LabeledField::updateMessage()
{
    // An error hides the helper text but doesn't discard it: once the error is cleared, the helper
    // shows again.
    const bool error = !m_error.isEmpty();
    m_message->setText(error ? m_error : m_helper);
    applyTextStyle(*m_message, error ? TextStyles::smallText().withColour(Palette::redSoft)
                                     : TextStyles::smallText());
    m_message->setVisible(!m_message->text().isEmpty());
    // Polishing is needed only when the error state flips, not when one error text replaces
    // another.
    if (m_edit->property("error").toBool() != error) {
        m_edit->setProperty("error", error);
        // The style sheet reads the property only when the widget is polished again.
        m_edit->style()->unpolish(m_edit);
        m_edit->style()->polish(m_edit);
        m_edit->update();
    }
}

} // namespace zp
