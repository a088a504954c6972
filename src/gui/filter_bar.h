#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "monitor/id_filter.h"

class QComboBox;
class QLabel;
class QLineEdit;

// The filter above the views: identifiers and ranges as the "ID-Filter" key reads them, and
// all states or errors only, and every port or one while several are open. Typed identifiers apply
// on Enter, when the field is left, or after a short pause in the typing (a filter over millions of
// rows at every key is a stutter); the state choice applies at once. Escape applies what is typed
// and hands the keys back to the views. The identifier text is handed on for the profile when the
// field is left.
class FilterBar final : public QWidget {
    Q_OBJECT
  public:
    explicit FilterBar(QWidget* parent = nullptr);

    // Sets the identifier text (from the profile) without telling anyone.
    void set_ids_text(const QString& text);
    QString ids_text() const;
    tarvek::ViewFilter filter() const;
    // Moves the keyboard focus to the identifier field (Ctrl+F).
    void focus_ids();

    // The pause in the typing after which the identifiers apply.
    static constexpr int apply_delay_ms = 400;

    // The ports the "Port" choice offers ("All ports", then each); shown only for two or more.
    // A chosen port that is no longer offered goes back to all ports.
    struct PortEntry {
        std::uint8_t number;
        QString name;
    };
    void set_ports(const std::vector<PortEntry>& ports);

    QLineEdit* ids_edit() const { return ids_; }
    QComboBox* states_box() const { return states_; }
    QComboBox* ports_box() const { return ports_; }

  Q_SIGNALS:
    void filter_changed(const tarvek::ViewFilter& filter);
    void ids_committed(const QString& text);
    void escaped();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void parse();

    QLineEdit* ids_ = nullptr;
    QComboBox* states_ = nullptr;
    QComboBox* ports_ = nullptr;
    QLabel* note_ = nullptr;
    QTimer apply_timer_;
    tarvek::ViewFilter filter_;
};
