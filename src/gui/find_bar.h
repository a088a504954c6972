#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The find bar under the filter: what to look for in the log, Next and Previous, and a note
// (nothing found, or why the text is no query). Enter finds the next row, Shift+Enter the
// previous one; Escape closes the bar and hands the keys back to the log. The window does the
// search: the bar only asks for it.
class FindBar final : public QWidget {
    Q_OBJECT
  public:
    explicit FindBar(QWidget* parent = nullptr);

    // Shows the bar with the keyboard in its field, the text selected (Ctrl+Shift+F).
    void open();
    QString text() const;
    void set_note(const QString& note);

    QLineEdit* text_edit() const { return text_; }
    QLabel* note() const { return note_; }
    QPushButton* next_button() const { return next_; }
    QPushButton* previous_button() const { return previous_; }

  Q_SIGNALS:
    void find_requested(bool forward);
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* text_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* previous_ = nullptr;
    QLabel* note_ = nullptr;
};
