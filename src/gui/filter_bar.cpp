/*
 * Turns the identifier text, the state choice and the port choice into one ViewFilter and reports
 * it when it differs from the last one. Every way in, whether typing, Enter, Escape, a combo
 * choice or a call from the profile, ends in parse(), the only place that changes filter_. Typing
 * goes through a timer first, while the other ways apply at once and cancel a waiting timer.
 */
#include "gui/filter_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "app/id_filter_text.h"

FilterBar::FilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName("filter_bar");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(QStringLiteral("F&ilter:"), this);
    ids_ = new QLineEdit(this);
    ids_->setObjectName("filter_ids");
    ids_->setPlaceholderText(QStringLiteral("identifiers, e.g. 10 3c 20-2f"));
    ids_->setClearButtonEnabled(true);
    ids_->setMinimumWidth(220);
    label->setBuddy(ids_);
    states_ = new QComboBox(this);
    states_->setObjectName("filter_states");
    states_->addItems({QStringLiteral("all"), QStringLiteral("errors only")});
    ports_ = new QComboBox(this);
    ports_->setObjectName("filter_ports");
    ports_->addItem(QStringLiteral("All ports"), 0);
    ports_->hide();
    note_ = new QLabel(this);
    note_->setObjectName("filter_note");
    layout->addWidget(label);
    layout->addWidget(ids_);
    layout->addWidget(states_);
    layout->addWidget(ports_);
    layout->addWidget(note_);
    layout->addStretch();

    apply_timer_.setSingleShot(true);
    apply_timer_.setInterval(apply_delay_ms);
    // The signals are connected after the combos are filled, so adding the first items does not
    // set off parse() on a half-built bar.
    connect(&apply_timer_, &QTimer::timeout, this, [this] { parse(); });
    // Each change restarts the single-shot timer, so parse() runs once, 400 ms after the last key.
    connect(ids_, &QLineEdit::textChanged, this, [this] { apply_timer_.start(); });
    connect(states_, &QComboBox::currentIndexChanged, this, [this] { parse(); });
    connect(ports_, &QComboBox::currentIndexChanged, this, [this] { parse(); });
    // The filter is applied before the text is handed on, so a receiver of ids_committed already
    // finds filter() up to date.
    connect(ids_, &QLineEdit::editingFinished, this, [this] {
        parse();
        Q_EMIT ids_committed(ids_text());
    });
    ids_->installEventFilter(this);
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ids_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        parse();
        Q_EMIT escaped();
        // The key ends here and does not travel on to the field or its parents.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FilterBar::set_ids_text(const QString& text) {
    // Only the bar's own signals are blocked. The field still starts the timer, which parse()
    // stops; filter_ changes without filter_changed, so the caller has to fetch filter() itself.
    const QSignalBlocker block(this);
    ids_->setText(text);
    parse();
}

QString FilterBar::ids_text() const {
    return ids_->text().trimmed();
}

tarvek::ViewFilter FilterBar::filter() const {
    return filter_;
}

void FilterBar::focus_ids() {
    ids_->setFocus(Qt::ShortcutFocusReason);
    ids_->selectAll();
}

void FilterBar::parse() {
    apply_timer_.stop();
    const tarvek::ParsedIdFilter parsed = tarvek::parse_id_filter(ids_->text().toStdString());
    // What is no identifier is named beside the field and left out, the rest applies.
    note_->setText(QString::fromStdString(tarvek::id_filter_notice(parsed)));
    tarvek::ViewFilter next{parsed.filter, states_->currentIndex() == 1,
                            static_cast<std::uint8_t>(ports_->currentData().toUInt())};
    // Enter on unchanged text, or a change that yields the same filter, makes the views do no
    // work.
    if (next == filter_) return;
    filter_ = next;
    Q_EMIT filter_changed(filter_);
}

void FilterBar::set_ports(const std::vector<PortEntry>& ports) {
    // Read before the list is cleared, since the selection is lost with it. With port 2 chosen, a
    // new list of 1 and 2 keeps 2, while a list of 1 and 3 falls back to "All ports".
    const unsigned chosen = ports_->currentData().toUInt();
    {
        // Clearing and refilling would otherwise run parse() on passing selections and send out
        // filters nobody chose; one parse() after the block reports the final state.
        const QSignalBlocker block(ports_);
        ports_->clear();
        ports_->addItem(QStringLiteral("All ports"), 0);
        for (const PortEntry& port : ports)
            ports_->addItem(port.name, port.number);
        const int again = ports_->findData(chosen);
        // One port: nothing to choose, the filter shows it all.
        ports_->setCurrentIndex(again < 0 || ports.size() < 2 ? 0 : again);
    }
    ports_->setVisible(ports.size() > 1);
    parse();
}
