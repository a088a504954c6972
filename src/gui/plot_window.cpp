/*
 * Lets the user check signals, data bytes and bus figures in a tree and plots them in a
 * PlotWidget. A changed check leads to rebuild(), which makes new collectors for the checked
 * items, replays the held records through take() and hands the resulting series to the chart. Live
 * records go through add() into the same take(), and refresh() repaints. Tree items and series are
 * matched by full name, the item's name_role. Code that edits the tree in bulk sets rebuilding_,
 * since item changes would otherwise start a rebuild for each edit.
 */
#include "gui/plot_window.h"

#include <QBuffer>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "capture/whole_file.h"
#include "gui/plot_widget.h"
#include "lin/lin_rules.h"
#include "plot/series_csv.h"

using namespace tarvek;
using namespace tarvek::plot;

namespace {
// What a tree item plots: the series name it stands for, in the item's user role, with the
// bus it belongs to (0 with one bus), the name in that bus's file and what kind it is.
constexpr int name_role = Qt::UserRole;
constexpr int port_role = Qt::UserRole + 1;
constexpr int bare_role = Qt::UserRole + 2;
constexpr int kind_role = Qt::UserRole + 3;
constexpr int kind_signal = 0;
constexpr int kind_byte = 1;
constexpr int kind_figure = 2;

// These texts serve as label and as item name. show_checked() looks items up by series name, so a
// figure's text must equal the name its series carries.
const char* const bus_figures[] = {"bus load", "frames/s", "errors/s"};
} // namespace

PlotWindow::PlotWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("plot_window");
    setWindowTitle(QStringLiteral("Plot"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tree_signals");
    tree_->setHeaderLabel(QStringLiteral("Signals"));
    chart_ = new PlotWidget(this);
    window_ = new QDoubleSpinBox(this);
    window_->setObjectName("spin_window");
    // A zoom may show a few milliseconds.
    window_->setRange(0.001, 86400);
    window_->setDecimals(3);
    // The same value as PlotWidget's initial window_. The signals are connected further down, so
    // nothing passes this one on to the chart.
    window_->setValue(10);
    window_->setSuffix(QStringLiteral(" s"));
    follow_ = new QPushButton(QStringLiteral("&Follow"), this);
    follow_->setObjectName("button_follow");
    follow_->setCheckable(true);
    follow_->setChecked(true);
    auto* png = new QPushButton(QStringLiteral("PNG..."), this);
    auto* svg = new QPushButton(QStringLiteral("SVG..."), this);
    auto* csv = new QPushButton(QStringLiteral("CSV..."), this);
    status_ = new QLabel(this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Window:"), this));
    controls->addWidget(window_);
    controls->addWidget(follow_);
    controls->addStretch(1);
    controls->addWidget(status_);
    controls->addWidget(png);
    controls->addWidget(svg);
    controls->addWidget(csv);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tree_);
    splitter->addWidget(chart_);
    splitter->setStretchFactor(1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(controls);

    // The guard keeps code that fills the tree from starting a rebuild per item, which would also
    // replay the held records each time.
    connect(tree_, &QTreeWidget::itemChanged, this, [this] {
        if (!rebuilding_) rebuild();
    });
    connect(window_, &QDoubleSpinBox::valueChanged, chart_, &PlotWidget::set_window_seconds);
    // The button and the chart drive each other. The loop ends because set_following() returns on
    // an unchanged state and setChecked() emits toggled only on a change.
    connect(follow_, &QPushButton::toggled, chart_, &PlotWidget::set_following);
    connect(chart_, &PlotWidget::following_changed, follow_, &QPushButton::setChecked);
    connect(chart_, &PlotWidget::window_changed, this, [this](double seconds) {
        // The box rounds to three decimals and stops at 0.001. Unblocked, its valueChanged would
        // push that value back into the chart: a zoom to 0.0004 s would spring out to 0.001 s.
        const QSignalBlocker quiet(window_);
        window_->setValue(seconds);
    });
    auto save = [this](const QString& filter, bool (PlotWindow::*write)(const QString&) const) {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), QString(), filter);
        if (!path.isEmpty() && !(this->*write)(path))
            status_->setText(QStringLiteral("Could not write %1").arg(path));
    };
    // save is a local of the constructor, so the slots capture a copy of it by value.
    connect(png, &QPushButton::clicked, this,
            [=] { save(QStringLiteral("PNG (*.png)"), &PlotWindow::export_png); });
    connect(svg, &QPushButton::clicked, this,
            [=] { save(QStringLiteral("SVG (*.svg)"), &PlotWindow::export_svg); });
    connect(csv, &QPushButton::clicked, this, [this] {
        // The range is asked first: everything held, what is in view or between the cursors.
        QStringList ranges = {QStringLiteral("All samples"), QStringLiteral("Samples in view")};
        const ChartView& view = chart_->view();
        if (view.cursor && view.second) ranges << QStringLiteral("Between the cursors");
        bool ok = false;
        const QString choice = QInputDialog::getItem(
            this, QStringLiteral("Export CSV"), QStringLiteral("Samples:"), ranges, 0, false, &ok);
        if (!ok) return;
        // The position in the list is the enum value, so the entries must stay in the order of
        // CsvRange: all is 0, in_view 1, between_cursors 2. The third is offered only while both
        // cursors are down, and it has to stay last.
        const auto range = static_cast<CsvRange>(ranges.indexOf(choice));
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"),
                                                          QString(), QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty() && !export_csv(path, range))
            status_->setText(QStringLiteral("Could not write %1").arg(path));
    });
    fill_tree();
    // Creates collector_ even with nothing checked; take() uses it without a null test, so this
    // must happen before the first record arrives.
    rebuild();
    resize(1000, 600);
}

PlotWindow::~PlotWindow() = default;

void PlotWindow::set_tables(const RuntimeTables* tables, double baud) {
    set_ports({{0, QString(), tables}}, baud);
}

void PlotWindow::set_ports(std::vector<Port> ports, double baud) {
    ports_ = std::move(ports);
    // Only a single bus is read through tables_. With several buses it stays null, and each port's
    // tables go to that port's own collector in rebuild().
    tables_ = ports_.size() == 1 ? ports_.front().tables : nullptr;
    baud_ = baud;
    // fill_tree() drops the byte items, so the record of what was offered has to go too, or
    // add_byte_items() would take them as still present. The new tree starts with everything
    // unchecked, so the previous choice of signals is lost.
    bytes_seen_.clear();
    fill_tree();
    rebuild();
}

namespace {
// The item sits in the tree from its construction, so the flags and data set here emit
// itemChanged. Callers must have rebuilding_ set.
QTreeWidgetItem* checkable(QTreeWidgetItem* parent, const QString& text, const QString& name,
                           std::uint8_t port, const QString& bare, int kind) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, name_role, name);
    item->setData(0, port_role, port);
    item->setData(0, bare_role, bare);
    item->setData(0, kind_role, kind);
    return item;
}
} // namespace

void PlotWindow::add_frames(QTreeWidgetItem* parent, const RuntimeTables& tables, std::uint8_t port,
                            const QString& prefix) {
    for (const RtFrame& f : tables.frames) {
        // A frame without signals would be a heading with nothing to check beneath it.
        if (f.signals.empty()) continue;
        auto* frame = parent ? new QTreeWidgetItem(parent, {QString::fromStdString(f.name)})
                             : new QTreeWidgetItem(tree_, {QString::fromStdString(f.name)});
        for (const RtPlacement& p : f.signals) {
            const RtSignal& s = tables.signals[static_cast<std::size_t>(p.signal)];
            const QString name = QString::fromStdString(s.name);
            checkable(frame, name, prefix + name, port, name, kind_signal);
        }
    }
}

void PlotWindow::fill_tree() {
    rebuilding_ = true;
    tree_->clear();
    bus_ = new QTreeWidgetItem(tree_, {QStringLiteral("Bus")});
    for (const char* figure : bus_figures)
        checkable(bus_, QString::fromLatin1(figure), QString::fromLatin1(figure), 0,
                  QString::fromLatin1(figure), kind_figure);
    // tree_->clear() has deleted the items these pointed to. Left as they were, add_byte_items()
    // and clear() would use freed items.
    bytes_ = nullptr;
    port_bytes_.clear();
    if (several()) {
        for (const Port& port : ports_) {
            auto* branch = new QTreeWidgetItem(tree_, {port.name});
            if (port.tables)
                add_frames(branch, *port.tables, port.number, port.name + QLatin1Char(':'));
            else
                port_bytes_[port.number] =
                    new QTreeWidgetItem(branch, {QStringLiteral("Data bytes")});
        }
    } else if (tables_) {
        add_frames(nullptr, *tables_, 0, QString());
    } else {
        bytes_ = new QTreeWidgetItem(tree_, {QStringLiteral("Data bytes")});
    }
    tree_->expandAll();
    rebuilding_ = false;
}

void PlotWindow::add_byte_items(std::uint8_t port, int id, int length) {
    const auto branch = port_bytes_.find(port);
    QTreeWidgetItem* parent =
        several() ? (branch == port_bytes_.end() ? nullptr : branch->second) : bytes_;
    // This runs for records as they come, so a combination already offered must return before the
    // tree is searched. A length of 0 offers nothing.
    if (!parent || length <= 0 || bytes_seen_.count({port, id, length})) return;
    const QString prefix =
        several() ? QString::fromStdString(tarvek::com_port_name(port) + ":") : QString();
    // Adding an item emits itemChanged. Without the guard that would call rebuild(), which replays
    // the history and comes back here in the middle of the loop.
    rebuilding_ = true;
    for (int b = 0; b < length; ++b) {
        const QString bare = QStringLiteral("0x%1[%2]").arg(id, 2, 16, QLatin1Char('0')).arg(b);
        // The same identifier may come with another length: after 4 bytes, a record with 8 adds
        // only [4] to [7], and the existing items keep their checks.
        if (find_item(prefix + bare)) continue;
        checkable(parent, bare, prefix + bare, several() ? port : 0, bare, kind_byte);
    }
    bytes_seen_.insert({port, id, length});
    // Identifiers have two lower-case hex digits and byte indexes one digit, so text order is
    // numeric order: 0x09[7] comes before 0x0a[0].
    parent->sortChildren(0, Qt::AscendingOrder);
    rebuilding_ = false;
}

QTreeWidgetItem* PlotWindow::find_item(const QString& name) const {
    // Compares the full name, not the visible text: with several buses the item shown as
    // "RearWiper" is found as "COM2:RearWiper". The search walks the whole tree, and the first
    // match wins.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, name_role).toString() == name) return *it;
    return nullptr;
}

bool PlotWindow::plot(const QString& name, bool on) {
    QTreeWidgetItem* item = find_item(name);
    if (!item) return false;
    // A changed check emits itemChanged, so rebuild() has already run when this returns. Setting
    // the state the item already has does nothing.
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    return true;
}

int PlotWindow::plot_all(const QStringList& names) {
    int found = 0;
    // Holds back the rebuild each check would start; the single one below replays the history once
    // for all names. Names the tree lacks are skipped, a name given twice counts twice, and items
    // checked earlier stay checked.
    rebuilding_ = true;
    for (const QString& name : names) {
        QTreeWidgetItem* item = find_item(name);
        if (!item) continue;
        item->setCheckState(0, Qt::Checked);
        ++found;
    }
    rebuilding_ = false;
    rebuild();
    return found;
}

const std::vector<Series>* PlotWindow::series() const {
    return collector_ ? &collector_->series() : nullptr;
}

// The pointers lead into the collectors, so they hold only until the next rebuild() replaces
// those. Fetch them anew instead of keeping them.
std::vector<const Series*> PlotWindow::all_series() const {
    std::vector<const Series*> all;
    if (collector_)
        for (const Series& s : collector_->series())
            all.push_back(&s);
    for (const auto& [port, collector] : port_collectors_)
        for (const Series& s : collector->series())
            all.push_back(&s);
    return all;
}

// A new choice of signals: a collector for exactly those, filled from what the monitor holds.
void PlotWindow::rebuild() {
    // This frees the series the chart still points to. The chart gets its new list only in
    // show_checked() at the end, so nothing may paint or process events in between. With several
    // buses tables_ is null here, and signals go to the port collectors below.
    collector_ = std::make_unique<SeriesCollector>(tables_, baud_);
    port_collectors_.clear();
    if (several())
        for (const Port& port : ports_)
            port_collectors_[port.number] = std::make_unique<SeriesCollector>(
                port.tables, baud_, port.name.toStdString() + ":");
    bool figures = false;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // Headings such as "Bus" have no check state set, so they read as unchecked and are passed
        // over.
        if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState(0) != Qt::Checked)
            continue;
        // A collector knows its signals by the name in the bus's own file, hence the bare name.
        // The port prefix was given to the collector when it was made.
        const std::string name = item->data(0, bare_role).toString().toStdString();
        const auto port = static_cast<std::uint8_t>(item->data(0, port_role).toUInt());
        // With one bus port_collectors_ is empty, so the lookup fails and the item goes to
        // collector_.
        const auto own = port_collectors_.find(port);
        SeriesCollector& collector = own == port_collectors_.end() ? *collector_ : *own->second;
        std::string error;
        const int kind = item->data(0, kind_role).toInt();
        if (kind == kind_figure) {
            figures = true;
        } else if (kind == kind_byte) {
            // Takes apart the text add_byte_items() made: "0x20[3]" gives id 0x20 and byte 3.
            unsigned id = 0;
            int byte = 0;
            if (std::sscanf(name.c_str(), "0x%x[%d]", &id, &byte) == 2)
                collector.add_byte(static_cast<int>(id), byte, error);
        } else if (!collector.add_signal(name, error)) {
            item->setCheckState(0, Qt::Unchecked);
            status_->setText(QString::fromStdString(error));
        }
    }
    // One call adds all three figures, so it is made once however many are checked; show_checked()
    // leaves out the unchecked ones. It must come before the history is replayed, so that the held
    // records fill the figures too.
    if (figures) collector_->add_bus_figures();
    // The held records also offer their data bytes: a capture opened before the window was
    // never added record by record.
    if (history_) history_([this](const LinFrameRecord& r, double s) { take(r, s); });
    // Comes last because the pointers it collects must not be taken while series are still being
    // added: a growing vector may move its elements.
    show_checked();
}

// The chart shows the checked series only (the bus figures come as three).
void PlotWindow::show_checked() {
    std::vector<const Series*> shown;
    for (const Series* s : all_series()) {
        QTreeWidgetItem* item = find_item(QString::fromStdString(s->name));
        if (item && item->checkState(0) == Qt::Checked) shown.push_back(s);
    }
    chart_->set_series(std::move(shown));
}

void PlotWindow::offer_bytes(const LinFrameRecord& record) {
    // The mask strips the two parity bits from the protected identifier, so 0xC1 is offered as
    // 0x01. With a description file loaded bytes_ is null and nothing is offered; a LIN frame
    // carries at most 8 data bytes.
    if (bytes_ && record.state != FrameState::sync_break && record.data_length <= 8)
        add_byte_items(record.port, record.protected_id() & 0x3F, record.data_length);
}

void PlotWindow::take(const LinFrameRecord& record, double seconds) {
    offer_bytes(record);
    // This collector gets the records of every port, so with several buses its figures cover them
    // all. The port's own collector gets only that port's records.
    collector_->take(record, seconds);
    if (const auto own = port_collectors_.find(record.port); own != port_collectors_.end())
        own->second->take(record, seconds);
}

void PlotWindow::add(const LinFrameRecord& record, double seconds) {
    take(record, seconds);
}

void PlotWindow::refresh() {
    // A pause stops only the repainting. add() keeps collecting, so the samples that came
    // meanwhile are there when the pause ends.
    if (!paused_) chart_->samples_changed();
}

void PlotWindow::set_paused(bool paused) {
    paused_ = paused;
    // Ending a pause turns following on, even if the user had stopped it before the pause. The
    // button is disabled meanwhile, so it cannot restart following during a pause.
    chart_->set_following(!paused);
    follow_->setEnabled(!paused);
}

void PlotWindow::clear() {
    bytes_seen_.clear();
    rebuilding_ = true;
    // takeChildren() detaches the items and passes their ownership on, so they must be deleted
    // here.
    if (bytes_) qDeleteAll(bytes_->takeChildren());
    for (const auto& [port, branch] : port_bytes_)
        qDeleteAll(branch->takeChildren());
    rebuilding_ = false;
    // Refills the checked signals from whatever the history still hands out, so the chart comes
    // out empty only if the monitor's records were dropped before this call.
    rebuild();
}

bool PlotWindow::export_png(const QString& path) const {
    QByteArray png;
    QBuffer buffer(&png);
    // The picture is encoded in memory first, so a failed encoding returns before the target file
    // is touched.
    if (!buffer.open(QIODevice::WriteOnly) || !chart_->picture().save(&buffer, "PNG")) return false;
    std::string error;
    return tarvek::write_whole_file(QFile::encodeName(path).toStdString(), png.constData(),
                                    static_cast<std::size_t>(png.size()), error);
}

bool PlotWindow::export_svg(const QString& path) const {
    const std::string doc = chart_->svg();
    std::string error;
    return tarvek::write_whole_file(QFile::encodeName(path).toStdString(), doc.data(), doc.size(),
                                    error);
}

bool PlotWindow::export_csv(const QString& path, CsvRange range) const {
    // The same choice as in show_checked(): the export holds the checked series, not everything
    // collected.
    std::vector<const Series*> plotted;
    for (const Series* s : all_series()) {
        QTreeWidgetItem* item = find_item(QString::fromStdString(s->name));
        if (item && item->checkState(0) == Qt::Checked) plotted.push_back(s);
    }
    const ChartView& view = chart_->view();
    // Infinite bounds stand for "all samples"; the other ranges replace them.
    double t0 = -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    if (range == CsvRange::in_view) {
        t0 = view.t0;
        t1 = view.t1;
    } else if (range == CsvRange::between_cursors) {
        // Callers other than the dialog may ask for this range without both cursors down. That
        // fails before anything is written.
        if (!view.cursor || !view.second) return false;
        // The second cursor may lie before the first: cursors at 7 and 4 give a range starting at
        // 4.
        t0 = std::min(view.cursor_t, view.second_t);
        // The later cursor's own sample is in the range.
        t1 = std::nextafter(std::max(view.cursor_t, view.second_t),
                            std::numeric_limits<double>::infinity());
    }
    const std::string text = series_csv(plotted, t0, t1);
    std::string error;
    return tarvek::write_whole_file(QFile::encodeName(path).toStdString(), text.data(), text.size(),
                                    error);
}
