#include "gui/checks_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/tarvek_dlg.h"
#include "ldf/ldf.h"

using namespace tarvek;

ChecksWindow::ChecksWindow(CTarvekDlg& main) : QWidget(&main, Qt::Window), main_(main) {
    setObjectName("checks_window");
    setWindowTitle(QStringLiteral("Checks"));
    schedule_label_ = new QLabel(this);
    schedule_label_->setObjectName("label_schedule");
    counts_label_ = new QLabel(this);
    counts_label_->setObjectName("label_counts");
    counts_label_->setWordWrap(true);
    model_ = new ChecksModel(this);
    view_ = new QTableView(this);
    view_->setObjectName("view_findings");
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    view_->setColumnWidth(ChecksModel::time_column, 12 * digit);
    view_->setColumnWidth(ChecksModel::check_column, 16 * digit);
    view_->setColumnWidth(ChecksModel::frame_column, 18 * digit);
    auto* restart_button = new QPushButton(QStringLiteral("&Restart"), this);
    restart_button->setObjectName("button_restart");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(schedule_label_);
    layout->addWidget(counts_label_);
    layout->addWidget(view_, 1);
    layout->addWidget(restart_button, 0, Qt::AlignRight);
    connect(view_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { show_record(index.row()); });
    connect(restart_button, &QPushButton::clicked, this, &ChecksWindow::restart);
    resize(120 * digit, 30 * fontMetrics().height());
    restart();
}

ChecksWindow::~ChecksWindow() = default;

std::vector<ChecksWindow::Source> ChecksWindow::sources() const {
    const auto source = [](std::optional<std::uint8_t> port, const MonitorDecoding& decoding) {
        return decoding.has_file() ? Source{port, decoding.path(), &decoding.tables()}
                                   : Source{port, {}, nullptr};
    };
    if (!main_.several_ports()) return {source(std::nullopt, main_.decoding())};
    std::vector<Source> out;
    for (const auto& port : main_.shown_ports())
        out.push_back(source(port.number, main_.decoding_for(port.number)));
    return out;
}

void ChecksWindow::restart() {
    model_->clear();
    checks_.reset();
    found_.clear();
    sources_ = sources();
    auto checks =
        std::make_unique<PortChecks>([this](std::optional<std::uint8_t> port, const Finding& f) {
            const PortChecks::Bus* bus = checks_->bus_of(port.value_or(0));
            found_.push_back({f, main_.monitor().log().seconds_of(f.time_stamp),
                              bus ? bus->tables : nullptr, port});
        });
    for (const Source& source : sources_) {
        if (!source.tables) continue;
        // The jitter, the nodes' protocols and P2_min stand in the file, not in its tables.
        const ldf::LDF file(source.path, false);
        CheckOptions options;
        options.ticks_per_second = main_.clock().frequency();
        checks->add_bus(source.port, *source.tables,
                        file.file_read ? check_rules(file, *source.tables)
                                       : default_check_rules(*source.tables),
                        options);
    }
    if (!checks->empty()) {
        checks_ = std::move(checks);
        // What the log holds first, as a capture opened before the window was.
        const LogStore& log = main_.monitor().log();
        for (std::size_t row = 0; row < log.size(); ++row)
            checks_->add(log.entry(row));
        model_->add(found_);
        found_.clear();
    }
    update_labels();
}

void ChecksWindow::add(std::span<const TraceEntry> batch) {
    if (sources() != sources_) restart();
    if (!checks_) return;
    for (const TraceEntry& entry : batch)
        checks_->add(entry);
    model_->add(found_);
    if (!found_.empty() && view_->currentIndex().row() < 0) view_->scrollToBottom();
    found_.clear();
    update_labels();
}

QString ChecksWindow::summary_text(const CheckSummary& s) const {
    QStringList counts;
    for (std::size_t k = 0; k < check_kind_count; ++k)
        if (s.counts[k] > 0)
            counts << QStringLiteral("%1: %2")
                          .arg(QString::fromLatin1(check_kind_name(static_cast<CheckKind>(k))))
                          .arg(s.counts[k]);
    QString text =
        counts.isEmpty() ? QStringLiteral("No findings") : counts.join(QStringLiteral(", "));
    QStringList unmeasured;
    for (const auto& [kind, why] : s.not_measurable)
        unmeasured << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(check_kind_name(kind)),
                                                    QString::fromStdString(why));
    if (!unmeasured.isEmpty())
        text += QStringLiteral("\nNot measurable: ") + unmeasured.join(QStringLiteral("; "));
    return text;
}

void ChecksWindow::update_labels() {
    if (!checks_) {
        schedule_label_->setText(QStringLiteral(
            "No description file: File > Open description file... to check the bus"));
        counts_label_->clear();
        return;
    }
    QStringList schedules;
    QStringList counts;
    for (const Source& source : sources_) {
        // With several buses each line names its port; a port without a file is not checked.
        const QString port = source.port ? QStringLiteral("COM%1: ").arg(*source.port) : QString();
        const PortChecks::Bus* bus =
            source.port ? checks_->bus_of(*source.port) : &checks_->buses().front();
        if (!source.tables || !bus) {
            schedules << port + QStringLiteral("no description file, not checked");
            continue;
        }
        const CheckSummary s = bus->check->summary();
        schedules << port +
                         (s.schedule >= 0
                              ? QStringLiteral("Schedule table: %1")
                                    .arg(QString::fromStdString(
                                        bus->tables->schedules[static_cast<std::size_t>(s.schedule)]
                                            .name))
                              : QStringLiteral("Schedule table: not found yet"));
        counts << port + summary_text(s);
    }
    if (checks_->left_out() > 0)
        schedules << QStringLiteral("COM%1 checked, %2 records of other ports left out")
                         .arg(*checks_->single_port())
                         .arg(checks_->left_out());
    schedule_label_->setText(schedules.join(QStringLiteral("; ")));
    counts_label_->setText(counts.join(QStringLiteral("\n")));
}

bool ChecksWindow::show_record(int row) {
    if (row < 0 || row >= model_->rowCount()) return false;
    const std::int64_t stamp = model_->time_stamp(row);
    const LogStore& log = main_.monitor().log();
    // The log holds its records in time order.
    std::size_t lo = 0, hi = log.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (log.record(mid).time_stamp < stamp)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Two buses may stamp a record alike: the finding's port picks its own.
    const std::optional<std::uint8_t> port = model_->port(row);
    while (port && lo < log.size() && log.record(lo).time_stamp == stamp &&
           log.record(lo).port != *port)
        ++lo;
    if (lo == log.size() || log.record(lo).time_stamp != stamp) return false;
    // The model's rows show log rows in order, some left out by the filter.
    MonitorLogModel* model = main_.log_model();
    int first = 0, last = model->rowCount();
    while (first < last) {
        const int mid = first + (last - first) / 2;
        const auto shown = model->log_row(mid);
        if (!shown || *shown < lo)
            first = mid + 1;
        else
            last = mid;
    }
    const auto shown = first < model->rowCount() ? model->log_row(first) : std::nullopt;
    if (!shown || *shown != lo) return false;
    main_.set_table_shown(false);
    main_.set_signals_shown(false);
    main_.log_view()->show_row(first);
    return true;
}
