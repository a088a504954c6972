#pragma once

#include <QDialog>
#include <QTimer>

#include "app/profile.h"

class QCheckBox;
class QLabel;
class CHyperLink;

// The About dialog: title, version, description, disclaimers, three image links and the
// switch that keeps the dialog from showing at start-up.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(tarvek::Profile& profile, QWidget* parent = nullptr);

    static constexpr int title_delay_ms = 100;
    static const char* const url_top;
    static const char* const url_left;
    static const char* const url_right;

    CHyperLink* link_top() const { return link_top_; }
    CHyperLink* link_left() const { return link_left_; }
    CHyperLink* link_right() const { return link_right_; }

  private:
    void show_title();
    void welcome_clicked(bool checked);

    tarvek::Profile& profile_;
    QLabel* title_ = nullptr;
    CHyperLink* link_top_ = nullptr;
    CHyperLink* link_left_ = nullptr;
    CHyperLink* link_right_ = nullptr;
    QCheckBox* welcome_check_ = nullptr;
    QTimer title_timer_{this};
};
