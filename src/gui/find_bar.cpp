/*
 * Collects a search text and a direction and asks for the search through find_requested, which
 * carries only the direction; the receiver reads text() and answers with set_note(). The bar
 * starts hidden, open() shows it, and Escape hides it again. Keys are caught by an event filter on
 * the text field, so the field needs no subclass.
 */
#include "gui/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName("find_bar");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(QStringLiteral("Fin&d:"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName("find_text");
    text_->setPlaceholderText(
        QStringLiteral("0x10, frame or signal, bytes 01 ?? ff, NoAnswer, errors"));
    text_->setClearButtonEnabled(true);
    text_->setMinimumWidth(320);
    label->setBuddy(text_);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    next_->setObjectName("find_next");
    previous_ = new QPushButton(QStringLiteral("Previous"), this);
    previous_->setObjectName("find_previous");
    // The buttons keep the keys in the field, so Enter goes on finding.
    next_->setFocusPolicy(Qt::NoFocus);
    previous_->setFocusPolicy(Qt::NoFocus);
    note_ = new QLabel(this);
    note_->setObjectName("find_note");
    layout->addWidget(label);
    layout->addWidget(text_);
    layout->addWidget(next_);
    layout->addWidget(previous_);
    layout->addWidget(note_);
    layout->addStretch();

    connect(next_, &QPushButton::clicked, this, [this] { Q_EMIT find_requested(true); });
    connect(previous_, &QPushButton::clicked, this, [this] { Q_EMIT find_requested(false); });
    // A note belongs to the text it was given for, so the first edit removes it.
    connect(text_, &QLineEdit::textChanged, this, [this] { note_->clear(); });
    text_->installEventFilter(this);
    hide();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Hidden before closed() goes out, so a receiver that moves the focus finds the bar
            // already gone.
            hide();
            Q_EMIT closed();
            return true;
        }
        // Return is the main key and Enter the one on the keypad. Without Shift the request is
        // forward (true), with Shift backward (false). The key is consumed, so the field does not
        // handle it as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT find_requested(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::open() {
    show();
    text_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it at once.
    text_->selectAll();
}

QString FindBar::text() const {
    return text_->text().trimmed();
}

void FindBar::set_note(const QString& note) {
    note_->setText(note);
}
