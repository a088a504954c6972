#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>

#include "app/link_open.h"

// A label that behaves as a web link: coloured by state, underlined as its mode says, the
// hand cursor and the address as tool tip; a click opens the address.
class CHyperLink : public QLabel {
    Q_OBJECT
  public:
    using Opener = std::function<tarvek::LinkOpenResult(const std::string& address)>;

    // -1: underline only while the mouse is over the link; 1: always; 0: never.
    static constexpr int underline_hover = -1;
    static constexpr int underline_always = 1;
    static constexpr int underline_never = 0;
    static constexpr int hover_interval_ms = 100;

    explicit CHyperLink(QWidget* parent = nullptr);

    // The address opened on click; when empty the label's text is used. A link with
    // neither text nor image shows its address.
    void set_url(const QString& url);
    QString url() const;

    void set_colours(const QColor& link, const QColor& visited, const QColor& hover);
    QColor link_colour() const { return link_colour_; }
    QColor visited_colour() const { return visited_colour_; }
    QColor hover_colour() const { return hover_colour_; }
    // The colour the text is drawn in now.
    QColor current_colour() const;

    void set_underline(int mode);
    int underline() const { return underline_; }
    void set_adjust_to_fit(bool adjust);
    bool adjust_to_fit() const { return adjust_to_fit_; }
    void set_visited(bool visited);
    bool visited() const { return visited_; }
    bool over() const { return over_; }

    // Replaces the call that opens the address (the desktop, then $BROWSER).
    void set_opener(Opener opener);
    static tarvek::LinkOpenResult open_with_desktop(const std::string& address);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void check_hover();
    void apply_state();
    void fit();
    void open();

    QString url_;
    QColor link_colour_{0, 0, 238};
    QColor visited_colour_{85, 26, 139};
    QColor hover_colour_{255, 0, 0};
    bool over_ = false;
    bool visited_ = false;
    int underline_ = underline_hover;
    bool adjust_to_fit_ = true;
    QTimer hover_timer_{this}; // a child, so tests find it by name
    Opener opener_;
};
