#pragma once

#include <QWidget>

class QLineEdit;

namespace zp {

class PlainLabel;

// A text input in the theme's look: the label above the field (muted body), the field with its
// `border`/`blue`/`red` outline, and under it either the helper text (small) or the error
// (small, `redSoft`). Qt has no floating label, so the label stays above.
class LabeledField : public QWidget {
    Q_OBJECT
public:
    explicit LabeledField(const QString &label, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *edit() const { return m_edit; }
    void setHint(const QString &hint);
    void setHelperText(const QString &text);
    // An empty text clears the error.
    void setError(const QString &error);
    [[nodiscard]] bool hasError() const { return !m_error.isEmpty(); }
    [[nodiscard]] PlainLabel *messageLabel() const { return m_message; }
    // A letter typed at the start of a word comes out in capitals, as a name is written; what
    // is pasted, or typed inside a word, stays as it is.
    void setCapitalisesWords(bool capitalise);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMessage();
    [[nodiscard]] bool atWordStart() const;

    PlainLabel *m_label;
    QLineEdit *m_edit;
    PlainLabel *m_message;
    QString m_helper;
    QString m_error;
    bool m_capitalisesWords = false;
};

} // namespace zp
