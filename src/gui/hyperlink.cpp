/*
 * A label that acts as a link: it shows one of three colours, opens its address on a left click
 * and remembers that it was visited. The flags over_ and visited_ hold the state, and
 * apply_state() turns them into colour and underline, so it has to follow every change to them.
 * Opening goes through a replaceable opener function, which by default asks the desktop.
 */
#include "gui/hyperlink.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMouseEvent>
#include <QUrl>

#include <cstdlib>

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent), opener_(&open_with_desktop) {
    // Without tracking, move events come only while a button is held, and the hover would go
    // unnoticed.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
    hover_timer_.setObjectName("hover_timer");
    hover_timer_.setInterval(hover_interval_ms);
    connect(&hover_timer_, &QTimer::timeout, this, &CHyperLink::check_hover);
    apply_state();
    fit();
}

void CHyperLink::set_url(const QString& url) {
    url_ = url;
    // The address becomes the visible text only if the label has neither text nor picture of its
    // own.
    if (text().isEmpty() && pixmap().isNull()) setText(url_);
    setToolTip(this->url());
    fit();
}

QString CHyperLink::url() const {
    // A label whose text is itself an address works without set_url().
    return url_.isEmpty() ? text() : url_;
}

void CHyperLink::set_colours(const QColor& link, const QColor& visited, const QColor& hover) {
    link_colour_ = link;
    visited_colour_ = visited;
    hover_colour_ = hover;
    apply_state();
}

QColor CHyperLink::current_colour() const {
    // Hover comes before visited, and visited before the plain link colour.
    if (over_) return hover_colour_;
    return visited_ ? visited_colour_ : link_colour_;
}

void CHyperLink::set_underline(int mode) {
    underline_ = mode;
    apply_state();
}

void CHyperLink::set_adjust_to_fit(bool adjust) {
    adjust_to_fit_ = adjust;
    fit();
}

void CHyperLink::set_visited(bool visited) {
    visited_ = visited;
    apply_state();
}

void CHyperLink::set_opener(Opener opener) {
    opener_ = std::move(opener);
}

tarvek::LinkOpenResult CHyperLink::open_with_desktop(const std::string& address) {
    const auto desktop = [](const std::string& a) {
        // Strict mode makes a malformed address an invalid URL instead of quietly correcting it.
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(a), QUrl::StrictMode));
    };
    return tarvek::open_link(address, desktop, std::getenv("BROWSER"));
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    // Only the first move onto the link changes the look and starts the timer; further moves skip
    // this until check_hover() clears over_.
    if (!over_) {
        over_ = true;
        apply_state();
        hover_timer_.start();
    }
    QLabel::mouseMoveEvent(event);
}

// No leave event is relied on: the timer looks where the cursor is, so a fast move off the
// link (or into another window) is noticed too.
void CHyperLink::check_hover() {
    if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
    over_ = false;
    hover_timer_.stop();
    apply_state();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the link before the release opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

void CHyperLink::showEvent(QShowEvent* event) {
    // The text may have been set since construction and can serve as the address, so tooltip and
    // size are worked out again.
    setToolTip(url());
    fit();
    QLabel::showEvent(event);
}

void CHyperLink::open() {
    // The hover look is dropped first, because a failure below shows a message box that holds this
    // function until it is closed.
    over_ = false;
    apply_state();
    const tarvek::LinkOpenResult result =
        opener_ ? opener_(url().toStdString())
                : tarvek::LinkOpenResult{false, tarvek::link_code::no_association};
    if (result.opened) {
        visited_ = true;
        apply_state();
        return;
    }
    QApplication::beep();
    QMessageBox::warning(this, QStringLiteral("Tarvek"),
                         QString::fromStdString(tarvek::link_failure_text(result.code)));
}

void CHyperLink::apply_state() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, current_colour());
    setPalette(p);
    QFont f = font();
    const bool underlined =
        underline_ == underline_always || (underline_ == underline_hover && over_);
    // The font is set only when the underline really changes, which avoids needless font changes
    // on every call.
    if (f.underline() != underlined) {
        f.setUnderline(underlined);
        setFont(f);
    }
    update();
}

void CHyperLink::fit() {
    if (adjust_to_fit_) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Hover and click are tested against rect(), so shrinking to the size hint also limits the
        // active area to the content.
        resize(sizeHint());
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
}
